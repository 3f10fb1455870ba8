// Files the loader must refuse, and the few odd ones it must take: a refused file shows one
// error and leaves the session and the window exactly as they were.
#include <gtest/gtest.h>

#include <functional>
#include <random>

#include "app/snapshot_commands.h"
#include "snapshot/snapshot_file.h"
#include "snapshot_test_data.h"
#include "support/recording_surface.h"

namespace vesker {
namespace {

using test::RecordingSurface;

enum class Family { Fat, Ntfs };

// Starts from bytes that decode without error, so a refusal in the tests below comes from the
// damage they add and not from the starting file.
std::vector<uint8_t> ValidFile(Family family)
{
    ScanSession s;
    if (family == Family::Fat)
        test::FillFatSession(s);
    else
        test::FillNtfsSession(s);
    std::vector<uint8_t> bytes;
    EXPECT_TRUE(EncodeSnapshot(s, bytes));
    return bytes;
}

// Offsets at which each section and record of a valid file begins, and its end.
// [0] the folder count, [1] the first folder record, ... the file count, the file records.
std::vector<size_t> RecordStarts(const std::vector<uint8_t>& b)
{
    std::vector<size_t> starts {kSnapshotHeaderSize};
    size_t pos = kSnapshotHeaderSize;
    // Both sections have the same shape, a count and then records. For the FAT file this gives 78
    // for the folder count, 82, 111 and 129 for the folders, 148 for the file count at index 4,
    // and 152 for the first file at index 5; index 15 is the end. In the NTFS file the four files
    // start at indexes 5 to 8.
    for (int section = 0; section < 2; ++section) {
        const uint32_t count = test::GetU32(b, pos);
        pos += 4;
        starts.push_back(pos);
        for (uint32_t i = 0; i < count; ++i) {
            // The stored length does not include its own two bytes. The position pushed after each
            // step is the end of one record and the start of whatever follows it.
            pos += 2 + (b[pos] | (b[pos + 1] << 8));
            starts.push_back(pos);
        }
    }
    // Holds only while counts and lengths are intact, so a damage function has to look up its
    // offsets before it overwrites any of them.
    EXPECT_EQ(pos, b.size());
    return starts;
}

struct RefusedCase {
    const char* name;
    Family family;
    // Edits a valid file of the given family in place, just before it is written to disk.
    std::function<void(std::vector<uint8_t>&)> damage;
    std::string message; // the whole text, or its start for the damaged-file message
    // False where the message goes on with details that the case does not spell out; then only its
    // beginning is compared.
    bool exact;
};

// GoogleTest finds this overload through argument-dependent lookup and prints the case by its
// name. Without it, a failure would show the raw bytes of the struct.
void PrintTo(const RefusedCase& c, std::ostream* os)
{
    *os << c.name;
}

void CutTo(std::vector<uint8_t>& b, size_t n)
{
    b.resize(n);
}

// Byte 26 holds the volume's file system type, byte 78 the folder count and byte 82 the first
// folder's length. The lengths 14 and 36 are one below the fixed parts of a FAT folder (15) and an
// NTFS file (37), which makes them the largest values still refused as too short.
std::vector<RefusedCase> RefusedCases()
{
    using B = std::vector<uint8_t>;
    // The loader appends the tag it found: at most seven characters, ending early at the end of
    // the file or at a zero byte. So "hello world" is reported as "hello w", and a zero at index 3
    // leaves "qsv".
    const std::string tag = "    Invalid version of the file found : ";
    // Shown when the tag is right but the three characters after it are not. A file cut to 8 bytes
    // ends after the "1" of "1.0" and falls under this message, not under the one for damaged
    // files.
    const std::string version = "              version of file does not match with current version 1.0";
    const std::string damaged = kSnapshotDamaged;
    // Cuts the file at start k as numbered by RecordStarts. The inner lambda outlives this call,
    // so it captures k by value. Start 14 of the FAT file is the tenth file record, so nine whole
    // files remain while the count still says 10.
    auto recordStart = [](Family, size_t k) { return [k](B& b) { b.resize(RecordStarts(b)[k]); }; };
    return {
        {"EmptyFile", Family::Fat, [](B& b) { b.clear(); }, tag, true},
        {"OtherTag", Family::Fat, [](B& b) { std::copy_n("QSV3.99", 7, b.begin()); }, tag + "QSV3.99", true},
        {"TextFile", Family::Fat,
         [](B& b) {
             b.assign({'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd'});
         },
         tag + "hello w", true},
        {"TagCutShort", Family::Fat, [](B& b) { CutTo(b, 5); }, tag + "qsv4.", true},
        {"TagWithZero", Family::Fat, [](B& b) { b[3] = 0; }, tag + "qsv", true},
        {"Version2", Family::Fat, [](B& b) { std::copy_n("2.0", 3, b.begin() + 7); }, version, true},
        {"VersionCut", Family::Ntfs, [](B& b) { CutTo(b, 8); }, version, true},
        {"HeaderCut", Family::Fat, [](B& b) { CutTo(b, 50); }, damaged + "the file ends inside the header", false},
        {"NoFolderCount", Family::Ntfs, [](B& b) { CutTo(b, 78); }, damaged + "the file ends before the folder count",
         false},
        {"FatCutAfterFolderCount", Family::Fat, recordStart(Family::Fat, 1), damaged + "the folder count 3", false},
        {"FatCutAfterFirstFolder", Family::Fat, recordStart(Family::Fat, 2), damaged, false},
        {"FatCutBeforeFileCount", Family::Fat, recordStart(Family::Fat, 4),
         damaged + "the file ends before the file count", false},
        {"FatCutAfterFileCount", Family::Fat, recordStart(Family::Fat, 5), damaged + "the file count 10", false},
        {"FatCutAfterNineFiles", Family::Fat, recordStart(Family::Fat, 14), damaged, false},
        {"FatCutInsideAFolder", Family::Fat, [](B& b) { CutTo(b, RecordStarts(b)[3] + 5); },
         damaged + "the file ends inside a folder record", false},
        {"FatLastByteMissing", Family::Fat, [](B& b) { b.pop_back(); }, damaged + "the file ends inside a file record",
         false},
        {"NtfsCutAfterFolders", Family::Ntfs, recordStart(Family::Ntfs, 4),
         damaged + "the file ends before the file count", false},
        {"NtfsCutAfterThreeFiles", Family::Ntfs, recordStart(Family::Ntfs, 8), damaged, false},
        {"NtfsCutInsideLastFile", Family::Ntfs, [](B& b) { CutTo(b, RecordStarts(b)[8] + 20); },
         damaged + "the file ends inside a file record", false},
        {"FatFolderShorterThanFixedPart", Family::Fat, [](B& b) { test::PutU16(b, 82, 14); },
         damaged + "a folder record is shorter than its fixed part", false},
        {"FatFileLengthZero", Family::Fat, [](B& b) { test::PutU16(b, RecordStarts(b)[5], 0); },
         damaged + "a file record is shorter than its fixed part", false},
        {"NtfsFileShorterThanFixedPart", Family::Ntfs, [](B& b) { test::PutU16(b, RecordStarts(b)[5], 36); },
         damaged + "a file record is shorter than its fixed part", false},
        {"FolderCountFarAboveTheFile", Family::Fat, [](B& b) { test::PutU32(b, 78, 0xFFFFFFFFu); },
         damaged + "the folder count 4294967295 is larger than the file can hold", false},
        {"FileCountFarAboveTheFile", Family::Ntfs, [](B& b) { test::PutU32(b, RecordStarts(b)[4], 1000000u); },
         damaged + "the file count 1000000 is larger than the file can hold", false},
        {"NameLongerThanAnyBuffer", Family::Fat,
         [](B& b) {
             // Makes sure the enlarged record, 15 + 300 = 315 bytes, ends inside the file.
             // Otherwise the loader could report a record cut short instead of a name that is too
             // long.
             b.resize(b.size() + 400, 'z');
             test::PutU16(b, 82, static_cast<uint16_t>(kFatFolderFixed + 300));
         },
         damaged + "a folder name is longer than 255 characters", false},
        {"LengthBeyondTheFile", Family::Ntfs, [](B& b) { test::PutU16(b, 82, 0xFFFF); },
         damaged + "the file ends inside a folder record", false},
        {"UnknownFileSystemType", Family::Fat, [](B& b) { test::PutU16(b, 26, 0); },
         damaged + "the file system type 0 is not FAT16, FAT32 or NTFS (at byte 26)", true},
        {"FileSystemType400", Family::Ntfs, [](B& b) { test::PutU16(b, 26, 400); },
         damaged + "the file system type 400", false},
    };
}

class SnapshotRefused : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(SnapshotRefused, ShowsOneErrorAndKeepsThePreviousState)
{
    const RefusedCase& c = GetParam();
    test::TempDir dir;
    std::vector<uint8_t> bytes = ValidFile(c.family);
    c.damage(bytes);
    test::WriteBytes(dir.File("bad.QSVX"), bytes);

    // A previous explorer state at the found-file-systems step.
    ScanSession s;
    RecordingSurface surface;
    test::FillNtfsSession(s);
    // The session's volume is NTFS, so this FAT folder does not appear in its encoded bytes and is
    // checked on its own at the end. The same goes for the tree handle 41 and for RootDirStart 99,
    // which the format does not store.
    s.Fat.FatFolderList.push_back(FatFolderEntry {"kept", 9, 0, 1, 2, 0, 0, 0});
    s.Fat.FatFolderCount = 1;
    s.Ntfs.NtfsFolderList[0].TreeItem = 41;
    s.Volume.RootDirStart = 99;
    s.WizardStep = 2;
    s.ScanType = 2;
    surface.CreateTree(TreeRole::Partition);
    // At step 2 the partition tree is already off screen, and the tree of found file systems is
    // the one that has to stay visible and enabled.
    surface.ShowTree(TreeRole::Partition, false);
    surface.CreateTree(TreeRole::FoundFs);
    surface.SetControlText(1100, "step two");
    // The encoded session serves as a picture of everything a snapshot stores, so comparing two
    // byte vectors covers the header values and both NTFS lists in one step.
    std::vector<uint8_t> before;
    ASSERT_TRUE(EncodeSnapshot(s, before));

    EXPECT_EQ(LoadSnapshot(s, surface, dir.File("bad.QSVX")), 0);

    const auto messages = surface.Messages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].kind, 2);
    if (c.exact)
        EXPECT_EQ(messages[0].text, c.message);
    else
        EXPECT_EQ(messages[0].text.substr(0, c.message.size()), c.message) << messages[0].text;
    EXPECT_EQ(s.MessageText, messages[0].text);

    std::vector<uint8_t> after;
    ASSERT_TRUE(EncodeSnapshot(s, after));
    EXPECT_EQ(after, before);
    EXPECT_EQ(s.WizardStep, 2);
    EXPECT_EQ(s.Volume.RootDirStart, 99u);
    ASSERT_EQ(s.Fat.FatFolderList.size(), 1u);
    EXPECT_EQ(s.Fat.FatFolderList[0].Name, "kept");
    EXPECT_EQ(s.Fat.FatFolderCount, 1u);
    EXPECT_EQ(s.Ntfs.NtfsFolderCount, 3u);
    EXPECT_EQ(s.Ntfs.NtfsFolderList[0].TreeItem, 41u);
    // The folder tree was never created, which shows that the file was refused before the load
    // began to change the window.
    EXPECT_FALSE(surface.Tree(TreeRole::Folder).exists);
    EXPECT_TRUE(surface.Tree(TreeRole::FoundFs).visible);
    EXPECT_TRUE(surface.Tree(TreeRole::FoundFs).enabled);
    // The test shows none of these controls itself. The recorder reports untouched controls as
    // visible, so a load that hid one before failing would be noticed here.
    for (int id : {1003, 1004, 1009, 1000})
        EXPECT_TRUE(surface.Control(id).visible) << id;
    EXPECT_EQ(surface.Control(1100).text, "step two");
}

INSTANTIATE_TEST_SUITE_P(Files, SnapshotRefused, ::testing::ValuesIn(RefusedCases()),
                         [](const ::testing::TestParamInfo<RefusedCase>& info) { return info.param.name; });

// Every cut of a valid file, at a record boundary or inside a record, is refused.
TEST(SnapshotRefusedCut, EveryShorterPrefixOfAValidFile)
{
    for (Family family : {Family::Fat, Family::Ntfs}) {
        const std::vector<uint8_t> whole = ValidFile(family);
        for (size_t n = 0; n < whole.size(); ++n) {
            // Each cut gets a buffer of its own with exactly n bytes. Passing the whole file with
            // a smaller length would hide a read past the end from a sanitizer. For n = 0 the
            // decoder gets a size of zero, and data() may be null.
            const std::vector<uint8_t> cut(whole.begin(), whole.begin() + n);
            SnapshotContents c;
            const SnapshotDecodeResult r = DecodeSnapshot(cut.data(), cut.size(), c);
            // The tag needs 7 bytes and the version 3 more, so cuts at 0 to 6 fail on the tag,
            // cuts at 7 to 9 on the version, and longer ones count as damage.
            const SnapshotStatus expected = n < 7 ? SnapshotStatus::BadTag
                : n < 10                          ? SnapshotStatus::BadVersion
                                                  : SnapshotStatus::Damaged;
            EXPECT_EQ(r.status, expected) << "cut at " << n;
            if (r.status == SnapshotStatus::Damaged) {
                // The position reported for the damage may be the end of the cut file but never
                // beyond it.
                EXPECT_LE(r.offset, n);
            }
        }
        SnapshotContents c;
        EXPECT_EQ(DecodeSnapshot(whole.data(), whole.size(), c).status, SnapshotStatus::Ok);
    }
}

// Random damage (fixed seed): the decoder never reads outside the buffer (checked under the
// sanitizer build) and whatever it accepts is consistent with its own counts.
TEST(SnapshotRefusedCut, RandomDamageIsRefusedOrDecodedConsistently)
{
    // The standard fixes the output of mt19937 for a given seed, and the values are reduced with %
    // instead of a library distribution, whose results may differ between implementations. A
    // failing round can therefore be repeated.
    std::mt19937 rng(20240611);
    for (Family family : {Family::Fat, Family::Ntfs}) {
        const std::vector<uint8_t> whole = ValidFile(family);
        for (int round = 0; round < 3000; ++round) {
            std::vector<uint8_t> b = whole;
            const int flips = 1 + static_cast<int>(rng() % 4);
            // Overwrites one to four bytes, all behind the header. Tag, version and file system
            // type stay intact, so only Ok or Damaged can result. A random byte may equal the old
            // one, so a round can also leave the file as it was.
            for (int i = 0; i < flips; ++i)
                b[kSnapshotHeaderSize + rng() % (b.size() - kSnapshotHeaderSize)] = static_cast<uint8_t>(rng());
            // About half of the rounds also cut the file. The + 1 allows the full length, so the
            // new size runs from the bare header up to no cut at all.
            if (rng() % 2)
                b.resize(kSnapshotHeaderSize + rng() % (b.size() - kSnapshotHeaderSize + 1));
            SnapshotContents c;
            const SnapshotDecodeResult r = DecodeSnapshot(b.data(), b.size(), c);
            ASSERT_TRUE(r.status == SnapshotStatus::Ok || r.status == SnapshotStatus::Damaged);
            // What the decoder leaves in c after a refusal is not examined; the counts have to
            // agree only for accepted input.
            if (r.status != SnapshotStatus::Ok)
                continue;
            EXPECT_EQ(c.Fat.FatFolderCount, c.Fat.FatFolderList.size());
            EXPECT_EQ(c.Fat.FatFileCount, c.Fat.FatFileList.size());
            EXPECT_EQ(c.Ntfs.NtfsFolderCount, c.Ntfs.NtfsFolderList.size());
            EXPECT_EQ(c.Ntfs.NtfsFileCount, c.Ntfs.NtfsFileList.size());
            // This loop has entries only for the NTFS family, where a changed length or shifted
            // record could otherwise yield a name above the byte limit.
            for (const auto& e : c.Ntfs.NtfsFileList)
                EXPECT_LE(e.Name.size(), kSnapshotMaxNameBytes);
        }
    }
}

struct AcceptedCase {
    const char* name;
    Family family;
    std::function<void(std::vector<uint8_t>&)> change;
};

void PrintTo(const AcceptedCase& c, std::ostream* os)
{
    *os << c.name;
}

class SnapshotAccepted : public ::testing::TestWithParam<AcceptedCase> {};

// Checks acceptance only: the load returns 1, shows no message and reaches step 3. The names and
// values that were read are not compared.
TEST_P(SnapshotAccepted, LoadsAsWritten)
{
    const AcceptedCase& c = GetParam();
    test::TempDir dir;
    std::vector<uint8_t> bytes = ValidFile(c.family);
    c.change(bytes);
    test::WriteBytes(dir.File("ok.QSVX"), bytes);
    ScanSession s;
    RecordingSurface surface;
    s.WizardStep = 1;
    s.ScanType = 1;
    surface.CreateTree(TreeRole::Partition);
    EXPECT_EQ(LoadSnapshot(s, surface, dir.File("ok.QSVX")), 1);
    EXPECT_TRUE(surface.Messages().empty());
    EXPECT_EQ(s.WizardStep, 3);
}

// The letters of the tag may be in either case. The Fat16 case changes the volume's type at byte
// 26 to 100, with the rest of the file as it was.
INSTANTIATE_TEST_SUITE_P(
    Files, SnapshotAccepted,
    ::testing::Values(AcceptedCase {"UpperCaseTag", Family::Fat,
                                    [](std::vector<uint8_t>& b) { std::copy_n("QSV4.02", 7, b.begin()); }},
                      AcceptedCase {"MixedCaseTag", Family::Ntfs,
                                    [](std::vector<uint8_t>& b) { std::copy_n("qSv4.02", 7, b.begin()); }},
                      AcceptedCase {"Fat16", Family::Fat, [](std::vector<uint8_t>& b) { test::PutU16(b, 26, 100); }},
                      AcceptedCase {"EmptyName", Family::Fat,
                                    [](std::vector<uint8_t>& b) {
                                        // The first folder loses its 12-character name.
                                        b.erase(b.begin() + 84, b.begin() + 96);
                                        // The length must drop from 27 to 15 along with the
                                        // removed bytes. With the old length, the decoder would
                                        // take 12 bytes of the next record as part of this one.
                                        test::PutU16(b, 82, static_cast<uint16_t>(kFatFolderFixed));
                                    }},
                      AcceptedCase {"Name255", Family::Ntfs,
                                    [](std::vector<uint8_t>& b) {
                                        // The first folder's 9-character name grows to 255.
                                        b.insert(b.begin() + 84, 255 - 9, 'q');
                                        // The 246 inserted bytes raise the length from 36 to 27 +
                                        // 255 = 282. A name of 255 characters is the longest one
                                        // accepted.
                                        test::PutU16(b, 82, static_cast<uint16_t>(kNtfsFolderFixed + 255));
                                    }}),
    [](const ::testing::TestParamInfo<AcceptedCase>& info) { return info.param.name; });

TEST(SnapshotLoadFile, MissingFileOrFolderCannotBeOpened)
{
    test::TempDir dir;
    // The second path is an existing folder. POSIX systems let a folder be opened for reading and
    // fail only when it is read, so the loader has to turn that failure into the same message as a
    // missing file.
    for (const std::string& path : {dir.File("absent.QSVX"), dir.path()}) {
        ScanSession s;
        RecordingSurface surface;
        s.WizardStep = 1;
        EXPECT_EQ(LoadSnapshot(s, surface, path), 0);
        ASSERT_EQ(surface.Messages().size(), 1u);
        EXPECT_EQ(surface.Messages()[0].text, "Unable to open the file");
        EXPECT_EQ(surface.Messages()[0].kind, 2);
        // The session stays at its step, so the user can choose another file.
        EXPECT_EQ(s.WizardStep, 1);
    }
}

} // namespace
} // namespace vesker
