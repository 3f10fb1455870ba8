/*
 * Checks the reading of GUID partition tables, from a single header up to the rows shown in the
 * partition tree. Images are held in memory or overlaid sector by sector, damaged or edited there,
 * and resealed with new CRCs when the edit should look like a partitioning tool's work. The result
 * is then compared by rows, by table kind and by whether the backup was used. With the primary
 * header or array unusable, the backup is expected to give the same rows; with both headers
 * unusable, the entries of the MBR are expected instead.
 */
#include "volume/gpt.h"

#include <array>
#include <cstring>
#include <functional>
#include <map>

#include <gtest/gtest.h>

#include "app/partition_list.h"
#include "app/scan_session.h"
#include "support/fault_source.h"
#include "support/fixtures.h"
#include "support/partition_rows.h"
#include "support/recording_surface.h"
#include "support/sparse_guard.h"
#include "volume/partition_table.h"
#include "volume/volume_session.h"

namespace vesker {
namespace {

using Row = test::PartitionRow;

// The partition step over a drive, with the tree's root as the wizard creates it.
struct Step {
    ScanSession session;
    test::RecordingSurface surface;
    TreeItem root = 0;

    explicit Step(std::unique_ptr<SectorSource> src)
    {
        session.DriveHandle = std::move(src);
        session.WizardStep = 1;
        session.Settings.BadSectorRetries = 1;
        // The tree has to exist before its root item can be inserted; that item is then handed to
        // ReadPartitionTables, and GptDamage checks that the rows hang directly below it.
        surface.CreateTree(TreeRole::Partition);
        root = surface.InsertTreeItem(TreeRole::Partition, 0, "Storage Device 0", 0, 0);
    }
    int Read() { return ReadPartitionTables(session, surface, root); }
};

uint64_t Le64At(const std::string& b, size_t off)
{
    // Goes from the highest byte down, shifting each one in. The cast to uint8_t matters because
    // char may be signed, and a byte of 0x80 or more would then fill the upper bits with ones.
    uint64_t v = 0;
    for (int i = 7; i >= 0; --i)
        v = v << 8 | static_cast<uint8_t>(b[off + static_cast<size_t>(i)]);
    return v;
}

void PutLe32(std::string& b, size_t off, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[off + static_cast<size_t>(i)] = static_cast<char>(v >> (8 * i));
}

void PutLe64(std::string& b, size_t off, uint64_t v)
{
    for (int i = 0; i < 8; ++i)
        b[off + static_cast<size_t>(i)] = static_cast<char>(v >> (8 * i));
}

const uint8_t* U8(const std::string& b, size_t off)
{
    return reinterpret_cast<const uint8_t*>(b.data() + off);
}

// Recomputes the CRCs of the header at lba and of the array it names, as a tool would after
// editing them.
void Reseal(std::string& b, uint64_t lba)
{
    const size_t h = lba * 512;
    const uint64_t arrayLba = Le64At(b, h + 72);
    // Only the low 16 bits of the entry count and entry size are read, enough for the 128 entries
    // of 128 bytes used here, 16384 bytes in all.
    const uint32_t count = static_cast<uint8_t>(b[h + 80]) | static_cast<uint8_t>(b[h + 81]) << 8;
    const uint32_t size = static_cast<uint8_t>(b[h + 84]) | static_cast<uint8_t>(b[h + 85]) << 8;
    // The array's CRC comes first because its field at offset 88 is itself covered by the header's
    // CRC. An array that lies outside the image is skipped, and the header is still sealed, so a
    // header with an impossible array position can carry a correct CRC. Testing the LBA first also
    // keeps the multiplication by 512 from overflowing.
    if (arrayLba < b.size() / 512 && arrayLba * 512 + uint64_t {count} * size <= b.size())
        PutLe32(b, h + 88, Crc32(U8(b, arrayLba * 512), static_cast<size_t>(count) * size));
    // The header's CRC is defined over the header with this field set to zero, so the old value
    // must go before the new one is computed.
    PutLe32(b, h + 16, 0);
    PutLe32(b, h + 16, Crc32(U8(b, h), 92));
}

// gpt_basic: 50 MiB, so the backup header sits at LBA 102399 and its array at 102367.
constexpr uint64_t kBackupLba = 102399;
// The 32 sectors of the backup array end at 102398, directly before the backup header.
constexpr uint64_t kBackupArray = 102367;
constexpr size_t kEntry = 128;

// The index counts from zero and the array starts at LBA 2, so index 1 gives byte 1024 + 128 =
// 1152.
size_t PrimaryEntry(int index)
{
    return 2 * 512 + static_cast<size_t>(index) * kEntry;
}

void SetMbrEntry(std::string& b, int slot, uint8_t type, uint32_t start, uint32_t count)
{
    // Slots run from 0 to 3. Slot 3 covers bytes 494 to 509, so the signature at 510 is never
    // touched. The entry is zeroed first, and a call with type, start and count 0 therefore
    // empties the slot.
    const size_t e = 446 + 16 * static_cast<size_t>(slot);
    std::fill(b.begin() + static_cast<long>(e), b.begin() + static_cast<long>(e + 16), '\0');
    b[e + 4] = static_cast<char>(type);
    PutLe32(b, e + 8, start);
    PutLe32(b, e + 12, count);
}

void ZeroSectors(std::string& b, uint64_t lba, uint64_t n)
{
    std::fill(b.begin() + static_cast<long>(lba * 512), b.begin() + static_cast<long>((lba + n) * 512), '\0');
}

// Entries 1, 2 and 5 of gpt_basic as rows; entry 4 (Linux) and the unused entry 3 are not.
const std::vector<Row> kBasicRows = {{"Partition 1 - NTFS", 81920, 8192, kFsNtfs},
                                     {"Partition 2 - FAT32", 10240, 69632, kFsFat32},
                                     {"Partition 3 - FAT16", 2048, 8192, kFsFat16}};

// The MBR of a hybrid disk: 0xEE covering the GPT, and the FAT32 and NTFS partitions again.
void MakeHybrid(std::string& b, int protectiveSlot)
{
    // Collects the three slots left free, in ascending order, so FAT32 comes before NTFS wherever
    // the 0xEE entry sits: slots 1 and 2 when it is in slot 0, slots 0 and 1 when it is in slot 3.
    std::vector<int> others;
    for (int k = 0; k < 4; ++k) {
        SetMbrEntry(b, k, 0, 0, 0);
        if (k != protectiveSlot)
            others.push_back(k);
    }
    // Covers sectors 1 to 2047, ending right before the FAT16 partition at 2048.
    SetMbrEntry(b, protectiveSlot, 0xEE, 1, 2047);
    SetMbrEntry(b, others[0], 0x0C, 10240, 69632);
    SetMbrEntry(b, others[1], 0x07, 81920, 8192);
}

void BreakBothHeaders(std::string& b)
{
    // Flips one bit inside the 92 bytes the CRC covers. The signature, sizes and positions stay as
    // they were, so it is the CRC that no longer matches.
    b[512 + 60] ^= 0x01;
    b[kBackupLba * 512 + 60] ^= 0x01;
}

// gpt_basic read once per suite; the guard checks at the suite's end that it is unchanged.
class BasicImageSuite : public ::testing::Test {
public:
    // Runs once for each suite derived from this class. The static members are shared between
    // those suites, and each suite loads them again and clears them at its end, so a test may use
    // Bytes() only while its suite is running.
    static void SetUpTestSuite()
    {
        guard_ = std::make_unique<test::ImageGuard>(test::FixturePath("gpt_basic.img"));
        bytes_ = test::ReadWholeFile(guard_->path());
    }
    static void TearDownTestSuite()
    {
        guard_.reset();
        bytes_.clear();
    }
    static const std::string& Bytes() { return bytes_; }

private:
    static inline std::unique_ptr<test::ImageGuard> guard_;
    static inline std::string bytes_;
};

// The damage function gets both the bytes and the source, so a case can change contents or make a
// sector unreadable. The other fields are what the reading must then report.
struct DamageCase {
    const char* name;
    std::function<void(std::string&, test::FaultSource&)> damage;
    int table;
    bool fromBackup;
    std::vector<Row> rows;
};

class GptDamage : public BasicImageSuite, public ::testing::WithParamInterface<DamageCase> {};

TEST_P(GptDamage, ReadsTheUsableHeaderOrFallsBackToTheMbr)
{
    const DamageCase& c = GetParam();
    auto src = std::make_unique<test::FaultSource>(Bytes());
    // The LBA constants for the backup hold only for an image of exactly 102400 sectors; with a
    // smaller one the edits below would write past its end.
    ASSERT_EQ(src->Bytes().size(), (kBackupLba + 1) * 512);
    c.damage(src->Bytes(), *src);
    // Taken before the move, since Step's session owns the source from then on. The pointer is
    // valid as long as step lives.
    test::FaultSource* fault = src.get();
    Step step(std::move(src));

    GptTable gpt;
    // The table is first read alone and then through the whole partition step below; both must
    // come to the same verdict.
    const bool usable = ReadGptTable(step.session, &gpt);
    EXPECT_EQ(usable, c.table == kPartitionTableGpt);
    if (usable) {
        EXPECT_EQ(gpt.fromBackup, c.fromBackup);
    }

    fault->ClearReads();
    EXPECT_EQ(step.Read(), static_cast<int>(c.rows.size()));
    EXPECT_EQ(step.session.PartitionTableKind, c.table);
    test::ExpectPartitionRows(test::PartitionRows(step.session, step.surface), c.rows);
    // A table read from its backup says so, once; nothing else is shown.
    const bool backupUsed = usable && c.fromBackup;
    EXPECT_EQ(step.session.PartitionTableFromBackup, backupUsed);
    const auto messages = step.surface.Messages();
    ASSERT_EQ(messages.size(), backupUsed ? 1u : 0u);
    if (backupUsed) {
        EXPECT_EQ(messages[0].text, kGptFromBackupNotice);
        EXPECT_EQ(messages[0].kind, kMessageInfo);
    }
    // The rows form a flat list: every item other than the root is its direct child.
    for (const auto& item : step.surface.Tree(TreeRole::Partition).items) {
        if (item.handle != step.root) {
            EXPECT_EQ(item.parent, step.root);
        }
    }
}

// FAT32 comes first here, as in the MBR's slots, while the GPT lists NTFS first. The order of the
// rows therefore shows which table was read.
const std::vector<Row> kHybridMbrRows = {{"Partition 1 - FAT32", 10240, 69632, kFsFat32},
                                         {"Partition 2 - NTFS", 81920, 8192, kFsNtfs}};

INSTANTIATE_TEST_SUITE_P(
    Cases, GptDamage,
    ::testing::Values(
        DamageCase {"Intact", [](std::string&, test::FaultSource&) {}, kPartitionTableGpt, false, kBasicRows},
        // Any changed byte of the primary header breaks its CRC; the backup lists the same rows.
        DamageCase {"PrimaryHeaderCrc", [](std::string& b, test::FaultSource&) { b[512 + 60] ^= 0x01; },
                    kPartitionTableGpt, true, kBasicRows},
        DamageCase {"PrimaryHeaderUnreadable", [](std::string&, test::FaultSource& s) { s.FailSector(1); },
                    kPartitionTableGpt, true, kBasicRows},
        // The primary array loses the NTFS entry without a new CRC: it is not trusted.
        DamageCase {"PrimaryArrayCrc",
                    [](std::string& b, test::FaultSource&) {
                        // The first 16 bytes are the entry's type GUID, and all zeros there mark
                        // it unused even though its start and end are still filled in.
                        std::fill_n(b.begin() + static_cast<long>(PrimaryEntry(0)), 16, '\0');
                    },
                    kPartitionTableGpt, true, kBasicRows},
        // The same edit resealed, as a partitioning tool makes it: the entry is gone.
        DamageCase {"PrimaryArrayEditedAndResealed",
                    [](std::string& b, test::FaultSource&) {
                        // Later rows are numbered without a gap, so FAT32 moves from Partition 2
                        // to Partition 1.
                        std::fill_n(b.begin() + static_cast<long>(PrimaryEntry(0)), 16, '\0');
                        Reseal(b, 1);
                    },
                    kPartitionTableGpt,
                    false,
                    {{"Partition 1 - FAT32", 10240, 69632, kFsFat32}, {"Partition 2 - FAT16", 2048, 8192, kFsFat16}}},
        // An entry that ends before it starts is not a partition.
        DamageCase {"EntryEndsBeforeStart",
                    [](std::string& b, test::FaultSource&) {
                        // Offset 40 holds the last LBA, which belongs to the partition. The entry
                        // starts at 10240, so 10239 is the nearest value that is wrong.
                        PutLe64(b, PrimaryEntry(1) + 40, 10239);
                        Reseal(b, 1);
                    },
                    kPartitionTableGpt,
                    false,
                    {{"Partition 1 - NTFS", 81920, 8192, kFsNtfs}, {"Partition 2 - FAT16", 2048, 8192, kFsFat16}}},
        // A header whose array lies past the end of the disk is not read from.
        DamageCase {"ArrayBeyondTheDisk",
                    [](std::string& b, test::FaultSource&) {
                        // LBA 2^40 is far beyond the image's 102400 sectors. Reseal leaves the
                        // array's CRC alone here but gives the header a matching one, so a bad
                        // header CRC is not what turns the reader to the backup.
                        PutLe64(b, 512 + 72, uint64_t {1} << 40);
                        Reseal(b, 1);
                    },
                    kPartitionTableGpt, true, kBasicRows},
        DamageCase {"BackupArrayCrcWithPrimaryIntact",
                    [](std::string& b, test::FaultSource&) { b[kBackupArray * 512 + 60] ^= 0x01; }, kPartitionTableGpt,
                    false, kBasicRows},
        // Hybrid MBRs: the GPT is read whichever slot holds the protective entry.
        DamageCase {"HybridMbr", [](std::string& b, test::FaultSource&) { MakeHybrid(b, 0); }, kPartitionTableGpt,
                    false, kBasicRows},
        DamageCase {"HybridMbrProtectiveInSlot3", [](std::string& b, test::FaultSource&) { MakeHybrid(b, 3); },
                    kPartitionTableGpt, false, kBasicRows},
        // Without a usable GPT the MBR's own entries are read, the 0xEE one not listed.
        DamageCase {"HybridMbrWithoutUsableGpt",
                    [](std::string& b, test::FaultSource&) {
                        MakeHybrid(b, 0);
                        BreakBothHeaders(b);
                    },
                    kPartitionTableMbr, false, kHybridMbrRows},
        DamageCase {"ProtectiveMbrWithoutUsableGpt",
                    [](std::string& b, test::FaultSource&) {
                        // 33 sectors are a header and its 32 array sectors: LBA 1 to 33 at the
                        // front, and 102367 to 102399 at the back, where the array comes first.
                        ZeroSectors(b, 1, 33);
                        ZeroSectors(b, kBackupArray, 33);
                    },
                    kPartitionTableMbr,
                    false,
                    {}}),
    [](const auto& info) { return std::string(info.param.name); });

using GptFallback = BasicImageSuite;

TEST_F(GptFallback, UnusableGptFallsBackToTheWholeTableSequence)
{
    auto src = std::make_unique<test::FaultSource>(Bytes());
    BreakBothHeaders(src->Bytes());
    test::FaultSource* fault = src.get();
    Step step(std::move(src));
    EXPECT_EQ(step.Read(), 0);
    int zeros = 0, at61 = 0, at62 = 0;
    // Counts reads by their starting offset, each match adding 1. Sector 0 has to be read twice
    // and sectors 61 and 62 once each, which shows that the search goes on past an MBR without
    // usable rows and does not repeat the later places.
    for (const auto& r : fault->Reads()) {
        zeros += r.offset == 0;
        at61 += r.offset == 61 * 512;
        at62 += r.offset == 62 * 512;
    }
    EXPECT_EQ(zeros, 2);
    EXPECT_EQ(at61, 1);
    EXPECT_EQ(at62, 1);
}

// Reseal uses the same Crc32 as the reader, so a mistake in it could agree with itself in the
// other tests. This known value is the independent check. The length 9 leaves out the terminating
// zero.
TEST(Gpt, Crc32MatchesThePublishedCheckValue)
{
    const char* text = "123456789";
    EXPECT_EQ(Crc32(reinterpret_cast<const uint8_t*>(text), 9), 0xCBF43926u);
}

struct HeaderCase {
    const char* name;
    std::function<void(std::string&)> edit; // on the header sector alone, resealed afterwards
    bool reseal;
    uint64_t lba;
    bool accepted;
};

class GptHeaderChecks : public BasicImageSuite, public ::testing::WithParamInterface<HeaderCase> {};

TEST_P(GptHeaderChecks, AcceptOnlyAConsistentHeader)
{
    const HeaderCase& c = GetParam();
    // Takes LBA 1 alone, so header offsets count from 0 here and not from 512.
    std::string h = Bytes().substr(512, 512);
    c.edit(h);
    if (c.reseal) {
        uint32_t size = static_cast<uint8_t>(h[12]) | static_cast<uint8_t>(h[13]) << 8;
        // Keeps the CRC's range between 92 and 512 bytes, so the cases that write 91 or 513 into
        // the size field neither cut off the fixed fields nor read past the sector.
        size = std::min<uint32_t>(std::max<uint32_t>(size, 92), 512);
        PutLe32(h, 16, 0);
        PutLe32(h, 16, Crc32(U8(h, 0), size));
    }
    GptHeader out;
    EXPECT_EQ(ParseGptHeader(U8(h, 0), c.lba, &out), c.accepted);
    if (c.accepted) {
        EXPECT_EQ(out.myLba, c.lba);
        EXPECT_EQ(out.alternateLba, kBackupLba);
        EXPECT_EQ(out.entriesLba, 2u);
        EXPECT_EQ(out.entryCount, 128u);
    }
}

// An intact header is refused when read from LBA 2, as it names LBA 1 as its own place. Entry
// sizes must be 128 times a power of two: 100 fails, 384 fails although it is 3 * 128, and 256
// passes. A size of 2^17 fits that rule, but 128 such entries make 16 MiB, which is refused.
INSTANTIATE_TEST_SUITE_P(
    Cases, GptHeaderChecks,
    ::testing::Values(HeaderCase {"AsWritten", [](std::string&) {}, false, 1, true},
                      HeaderCase {"ReadAtAnotherLba", [](std::string&) {}, false, 2, false},
                      HeaderCase {"ChangedWithoutNewCrc", [](std::string& h) { h[56] ^= 1; }, false, 1, false},
                      HeaderCase {"Signature", [](std::string& h) { h[7] = 't'; }, true, 1, false},
                      HeaderCase {"HeaderSize91", [](std::string& h) { PutLe32(h, 12, 91); }, true, 1, false},
                      HeaderCase {"HeaderSize513", [](std::string& h) { PutLe32(h, 12, 513); }, true, 1, false},
                      HeaderCase {"EntrySize100", [](std::string& h) { PutLe32(h, 84, 100); }, true, 1, false},
                      HeaderCase {"EntrySize384", [](std::string& h) { PutLe32(h, 84, 384); }, true, 1, false},
                      HeaderCase {"EntrySize256", [](std::string& h) { PutLe32(h, 84, 256); }, true, 1, true},
                      HeaderCase {"ArrayOf16MiB", [](std::string& h) { PutLe32(h, 84, 1u << 17); }, true, 1, false}),
    [](const auto& info) { return std::string(info.param.name); });

// A file-backed drive with some sectors replaced, for edits to an image too large to copy.
class OverlaySource : public SectorSource {
public:
    explicit OverlaySource(std::unique_ptr<SectorSource> base) : base_(std::move(base)) {}
    std::string& Sector(uint64_t lba)
    {
        // The first call for a sector copies it from the base and later calls return that same
        // copy, edits included. References stay valid while more sectors are added, because
        // std::map does not move its elements. A caller that assigns a new string must keep it 512
        // bytes long.
        auto [it, added] = patches_.try_emplace(lba);
        if (added) {
            it->second.resize(512);
            base_->ReadAt(lba * 512, it->second.data(), 512);
        }
        return it->second;
    }
    bool ReadAt(uint64_t offset, void* buffer, size_t len) override
    {
        if (!base_->ReadAt(offset, buffer, len))
            return false;
        auto* out = static_cast<char*>(buffer);
        // Starts at the sector that holds the offset, so a patch that begins before the read is
        // still found, and stops at the first patch beyond its end.
        for (auto it = patches_.lower_bound(offset / 512); it != patches_.end() && it->first * 512 < offset + len;
             ++it) {
            // Cuts the patch to the part inside the read. For 1000 bytes from offset 700, a patch
            // of sector 1 gives bytes 700 to 1023: 324 bytes from position 188 of the patch to the
            // start of the buffer. Sector 2 then follows at buffer position 324.
            const uint64_t from = std::max(offset, it->first * 512);
            const uint64_t to = std::min(offset + len, it->first * 512 + 512);
            std::memcpy(out + (from - offset), it->second.data() + (from - it->first * 512), to - from);
        }
        return true;
    }
    uint64_t SizeBytes() const override { return base_->SizeBytes(); }

private:
    std::unique_ptr<SectorSource> base_;
    std::map<uint64_t, std::string> patches_;
};

struct HugeCase {
    const char* name;
    std::vector<int> removed; // array entries emptied (in the primary array, resealed)
    std::vector<Row> rows;
};

class GptBeyond2TiB : public ::testing::TestWithParam<HugeCase> {};

// gpt_huge: FAT32 at 2048, NTFS across sector 2^32, Linux and FAT16 beyond it, FAT16 at 71680.
TEST_P(GptBeyond2TiB, ListsEntriesPastSector2To32WithoutANotice)
{
    const HugeCase& c = GetParam();
    test::SparseImageGuard guard(test::FixturePath("gpt_huge.img"));
    auto file = OpenFileSource(guard.path());
    ASSERT_TRUE(file);
    // 2^41 bytes are 2^32 sectors of 512, so only a larger image has sectors whose numbers need
    // more than 32 bits.
    ASSERT_GT(file->SizeBytes(), uint64_t {1} << 41);
    auto overlay = std::make_unique<OverlaySource>(std::move(file));
    if (!c.removed.empty()) {
        // Empty the entries in the primary array and reseal it and its header.
        std::string array;
        // Sectors 2 to 33 are joined into one string of 16384 bytes, since the array's CRC runs
        // over all 128 entries at once.
        for (uint64_t s = 2; s < 34; ++s)
            array += overlay->Sector(s);
        for (int i : c.removed)
            std::fill_n(array.begin() + i * static_cast<long>(kEntry), kEntry, '\0');
        for (uint64_t s = 2; s < 34; ++s)
            overlay->Sector(s) = array.substr((s - 2) * 512, 512);
        std::string& h = overlay->Sector(1);
        // The backup array is left alone and still lists the removed entries. If this sealing
        // failed, the reader would turn to the backup, and the rows and the missing notice would
        // not match.
        PutLe32(h, 88, Crc32(U8(array, 0), array.size()));
        PutLe32(h, 16, 0);
        PutLe32(h, 16, Crc32(U8(h, 0), 92));
    }
    Step step(std::move(overlay));
    EXPECT_EQ(step.Read(), static_cast<int>(c.rows.size()));
    EXPECT_EQ(step.session.PartitionTableKind, kPartitionTableGpt);
    test::ExpectPartitionRows(test::PartitionRows(step.session, step.surface), c.rows);
    EXPECT_TRUE(step.surface.Messages().empty());
}

// The readers alone, without a window: the rows come back without tree items and without an
// error, the same from the one-table read and from the wizard's sequence.
TEST(GptBeyond2TiBEngine, RowsComeBackAsData)
{
    test::SparseImageGuard guard(test::FixturePath("gpt_huge.img"));
    for (const bool sequence : {false, true}) {
        // A new session for each pass keeps the rows of the first reading out of the second.
        VolumeSession session;
        session.DriveHandle = OpenFileSource(guard.path());
        ASSERT_TRUE(session.DriveHandle);
        const EngineError error = sequence ? ReadPartitionRows(session) : ReadTableRows(session, 0);
        EXPECT_FALSE(error) << sequence;
        EXPECT_EQ(session.PartitionTableKind, kPartitionTableGpt);
        EXPECT_FALSE(session.PartitionTableFromBackup);
        ASSERT_EQ(session.PartitionCount, 4);
        // The NTFS partition starts 4096 sectors before 2^32 and ends 4096 after it. The FAT16 one
        // at 4294977536 would turn into 10240 if its start were cut to 32 bits.
        const PartitionEntry want[] = {{2048, 69632, kFsFat32, 0},
                                       {4294963200, 8192, kFsNtfs, 0},
                                       {4294977536, 8192, kFsFat16, 0},
                                       {71680, 8192, kFsFat16, 0}};
        for (int i = 0; i < 4; ++i) {
            const PartitionEntry& got = session.Partitions[static_cast<size_t>(i)];
            EXPECT_EQ(got.start, want[i].start) << i;
            EXPECT_EQ(got.sectorCount, want[i].sectorCount) << i;
            EXPECT_EQ(got.fsType, want[i].fsType) << i;
            EXPECT_EQ(got.treeItem, 0u) << i;
        }
    }
}

// The removed numbers are array positions, not row numbers: position 2 is the Linux entry, which
// gives no row, so removing 0, 1 and 4 leaves just the FAT16 entry at position 3.
INSTANTIATE_TEST_SUITE_P(
    Cases, GptBeyond2TiB,
    ::testing::Values(HugeCase {"BesideRowsBelow",
                                {},
                                {{"Partition 1 - FAT32", 2048, 69632, kFsFat32},
                                 {"Partition 2 - NTFS", 4294963200, 8192, kFsNtfs},
                                 {"Partition 3 - FAT16", 4294977536, 8192, kFsFat16},
                                 {"Partition 4 - FAT16", 71680, 8192, kFsFat16}}},
                      HugeCase {"AloneOnTheDisk",
                                {0, 4},
                                {{"Partition 1 - NTFS", 4294963200, 8192, kFsNtfs},
                                 {"Partition 2 - FAT16", 4294977536, 8192, kFsFat16}}},
                      HugeCase {"OneAlone", {0, 1, 4}, {{"Partition 1 - FAT16", 4294977536, 8192, kFsFat16}}}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace vesker
