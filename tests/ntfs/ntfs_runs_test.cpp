#include "ntfs/ntfs_runs.h"

#include <gtest/gtest.h>

#include "app/scan_session.h"
#include "ntfs/record_builder.h"
#include "support/fault_source.h"

namespace vesker {
namespace {

using test::RecordBuilder;

using Runs = std::vector<std::pair<uint32_t, uint32_t>>; // (start, length) in sectors

Runs Pairs(const RunList& list)
{
    Runs out;
    for (size_t i = 0; i < list.RunCount(); ++i)
        out.emplace_back(list.RunStart[i], list.RunLength[i]);
    return out;
}

// ---- run-list decoding ----

struct DecodeCase {
    const char* name;
    std::vector<uint8_t> bytes;
    uint32_t clusterBase;
    uint32_t sectorsPerCluster;
    Runs expected;
};

class RunListDecoding : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(RunListDecoding, GivesAbsoluteSectorRuns)
{
    const DecodeCase& c = GetParam();
    RunList list;
    const size_t n = ReadRunList(c.bytes, 0, c.bytes.size(), c.clusterBase, c.sectorsPerCluster, list);
    EXPECT_EQ(n, c.expected.size());
    EXPECT_EQ(Pairs(list), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Runs, RunListDecoding,
    ::testing::Values(
        DecodeCase {"one_run", {0x31, 0x20, 0x00, 0x10, 0x00, 0x00}, 63, 8, {{63 + 8 * 4096, 256}}},
        // The sparse run does not move the current cluster: the third run is 32 - 16.
        DecodeCase {"sparse_keeps_current_cluster",
                    {0x11, 0x10, 0x20, 0x01, 0x08, 0x11, 0x10, 0xF0, 0x00},
                    0,
                    1,
                    {{32, 16}, {0, 8}, {16, 16}}},
        DecodeCase {"three_byte_negative_offset",
                    {0x31, 0x01, 0x00, 0x00, 0x90, 0x31, 0x01, 0x00, 0x00, 0x80},
                    0,
                    1,
                    {{0x900000, 1}, {0x900000u - 8388608u, 1}}},
        DecodeCase {
            "two_byte_positive_offset", {0x11, 0x01, 0x01, 0x21, 0x01, 0x80, 0x7F}, 0, 1, {{1, 1}, {1 + 32640, 1}}},
        DecodeCase {"four_byte_offset",
                    {0x11, 0x01, 0x01, 0x41, 0x01, 0x56, 0x34, 0x12, 0x00},
                    0,
                    1,
                    {{1, 1}, {1 + 1193046, 1}}},
        // The first offset is an unsigned cluster number even with its top bit set.
        DecodeCase {"first_offset_unsigned", {0x11, 0x02, 0x80}, 10, 4, {{10 + 4 * 128, 8}}},
        DecodeCase {
            "negative_step_wraps_modulo_2_32", {0x11, 0x01, 0x05, 0x11, 0x01, 0xF0}, 0, 1, {{5, 1}, {5u - 16u, 1}}},
        // Eight-byte fields: the low 32 bits count.
        DecodeCase {"eight_byte_fields", {0x88, 0x02, 0, 0, 0, 1, 0, 0, 0, 0x07, 0, 0, 0, 9, 0, 0, 0}, 0, 1, {{7, 2}}},
        DecodeCase {"nibble_above_eight_ends", {0x11, 0x01, 0x02, 0x19, 0x01}, 0, 1, {{2, 1}}},
        DecodeCase {"field_past_buffer_ends", {0x11, 0x01, 0x02, 0x44, 0x01, 0x02}, 0, 1, {{2, 1}}},
        DecodeCase {"zero_header_ends", {0x00, 0x11, 0x01, 0x02}, 0, 1, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RunListDecoding, EndAndRunLimitBoundTheList)
{
    const std::vector<uint8_t> bytes = {0x11, 0x01, 0x02, 0x11, 0x01, 0x02, 0x11, 0x01, 0x02, 0x00};
    RunList list;
    EXPECT_EQ(ReadRunList(bytes, 0, 3, 0, 1, list), 1u); // the second header lies at the end
    list.Clear();
    EXPECT_EQ(ReadRunList(bytes, 0, bytes.size(), 0, 1, list, 2), 2u);
    list.Clear();
    EXPECT_EQ(ReadRunList(bytes, 3, bytes.size(), 0, 1, list), 3u - 1u);
    EXPECT_EQ(list.RunStart[0], 2u); // decoding from a later position starts afresh
}

TEST(RunListDecoding, AppendsAfterWhatTheTargetHolds)
{
    RunList list;
    list.Append(500, 10);
    const std::vector<uint8_t> bytes = {0x11, 0x04, 0x03, 0x00};
    ReadRunList(bytes, 0, bytes.size(), 100, 2, list);
    EXPECT_EQ(Pairs(list), (Runs {{500, 10}, {106, 8}}));
}

// ---- record to sector ----

TEST(MftRecordSector, WalksTheRunsInOrder)
{
    RunList list;
    list.Append(1000, 100);
    list.Append(5000, 50);
    struct {
        uint32_t record;
        std::optional<uint32_t> sector;
    } cases[] = {{0, 1000}, {49, 1098}, {50, 5000}, {74, 5048}, {75, std::nullopt}, {0x80000000u, std::nullopt}};
    for (auto& c : cases) {
        SCOPED_TRACE(c.record);
        EXPECT_EQ(MftRecordSector(list, c.record), c.sector);
    }
    EXPECT_EQ(MftRecordSector(RunList {}, 0), std::nullopt);
    // Records of 4,096 bytes: 8 sectors each.
    EXPECT_EQ(MftRecordSector(list, 12, 8), 1096u);
    EXPECT_EQ(MftRecordSector(list, 13, 8), 5004u);
    EXPECT_EQ(MftRecordSector(list, 19, 8), std::nullopt);
}

// ---- the MFT's run list from a disk ----

// A disk with the MFT at cluster 4 of a volume whose cluster 0 is sector 100, 8 sectors per
// cluster: record r of the first stretch lies at sector 132 + 2r.
class MftDisk {
public:
    static constexpr uint32_t kBase = 100;
    static constexpr uint32_t kSpc = 8;
    static constexpr uint32_t kMft = kBase + 4 * kSpc;

    explicit MftDisk(uint32_t sectors = 600) : bytes_(sectors * 512ull, '\0') {}

    void Put(uint32_t sector, const std::string& data) { bytes_.replace(sector * 512ull, data.size(), data); }
    void PutRecord(uint32_t sector, RecordBuilder& r) { Put(sector, r.End().Protect().String()); }
    void PutRoot() { PutRecord(kMft + 10, RecordBuilder(3).FileName(5, 3, ".")); }

    RunList Build()
    {
        auto source = std::make_unique<test::FaultSource>(bytes_);
        source_ = source.get();
        session.DriveHandle = std::move(source);
        BuildMftRunList(session, kBase, kMft, kSpc);
        return session.MftRunList;
    }
    ScanSession session;
    test::FaultSource* source_ = nullptr;

private:
    std::string bytes_;
};

// Run list bytes: 2 clusters at cluster 4, then 3 clusters at 20.
const std::vector<uint8_t> kTwoRuns = {0x11, 0x02, 0x04, 0x11, 0x03, 0x10, 0x00};

TEST(BuildMftRunList, RecordZeroWithoutListGivesItsDataRuns)
{
    MftDisk disk;
    disk.PutRoot();
    RecordBuilder r0;
    r0.FileName(5, 3, "$MFT").NonResidentData(5 * 4096, kTwoRuns).ResidentData(8, "$Bitmap");
    disk.PutRecord(MftDisk::kMft, r0);
    EXPECT_EQ(Pairs(disk.Build()), (Runs {{132, 16}, {260, 24}}));
}

TEST(BuildMftRunList, MissingRootOrRecordZeroGivesNothing)
{
    MftDisk noRoot;
    RecordBuilder r0;
    r0.NonResidentData(4096, kTwoRuns);
    noRoot.PutRecord(MftDisk::kMft, r0);
    EXPECT_EQ(noRoot.Build().RunCount(), 0u);

    MftDisk noZero;
    noZero.PutRoot();
    EXPECT_EQ(noZero.Build().RunCount(), 0u);

    ScanSession session; // record 0 beyond the end of the disk

    session.DriveHandle = std::make_unique<test::FaultSource>(std::string(20 * 512, '\0'));
    session.MftRunList.Append(1, 1);
    BuildMftRunList(session, 0, 5000, 8);
    EXPECT_EQ(session.MftRunList.RunCount(), 0u);
}

TEST(BuildMftRunList, ResidentAttributeListFollowsTheExtents)
{
    MftDisk disk;
    disk.PutRoot();
    RecordBuilder r0;
    r0.AttributeList({{0x10, 0}, {0x30, 0}, {0x80, 0}, {0x80, 90}, {0x80, 3}})
        .NonResidentData(5 * 4096, {0x11, 0x02, 0x04, 0x00});
    disk.PutRecord(MftDisk::kMft, r0);
    RecordBuilder r3; // the extent holding the rest of the MFT's data; its first run is absolute
    r3.NonResidentData(0, {0x11, 0x03, 0x14, 0x11, 0x01, 0x02});
    disk.PutRecord(MftDisk::kMft + 6, r3);
    // Record 90 lies beyond the 16 sectors known so far: skipped.
    EXPECT_EQ(Pairs(disk.Build()), (Runs {{132, 16}, {260, 24}, {260 + 16, 8}}));
}

TEST(BuildMftRunList, ExtentWithoutSignatureEndsTheBuild)
{
    MftDisk disk;
    disk.PutRoot();
    RecordBuilder r0;
    r0.AttributeList({{0x80, 0}, {0x80, 3}, {0x80, 4}}).NonResidentData(4096, {0x11, 0x02, 0x04, 0x00});
    disk.PutRecord(MftDisk::kMft, r0);
    RecordBuilder r4;
    r4.NonResidentData(0, {0x11, 0x01, 0x30});
    disk.PutRecord(MftDisk::kMft + 8, r4); // never reached: record 3 is empty
    EXPECT_EQ(Pairs(disk.Build()), (Runs {{132, 16}}));
}

TEST(BuildMftRunList, FirstListedRecordIsTakenFromTheMftStart)
{
    MftDisk disk;
    disk.PutRoot();
    RecordBuilder r0; // its own $DATA is not listed; record 2 holds the first extent
    r0.AttributeList({{0x80, 2}}).NonResidentData(4096, {0x11, 0x01, 0x04, 0x00});
    disk.PutRecord(MftDisk::kMft, r0);
    RecordBuilder r2;
    r2.NonResidentData(0, {0x11, 0x04, 0x28});
    disk.PutRecord(MftDisk::kMft + 4, r2);
    EXPECT_EQ(Pairs(disk.Build()), (Runs {{100 + 8 * 40, 32}}));
}

TEST(BuildMftRunList, NonResidentListIsOneStreamAcrossSectors)
{
    MftDisk disk;
    disk.PutRoot();
    RecordBuilder r0; // the list lives in cluster 50 (sector 500) and cluster 52
    r0.NonResidentAttributeList(1024, {0x11, 0x01, 0x32, 0x11, 0x01, 0x02, 0x00})
        .NonResidentData(4096, {0x11, 0x02, 0x04, 0x00});
    disk.PutRecord(MftDisk::kMft, r0);
    // 15 entries of other types fill 480 bytes; the next entry straddles the sector boundary.
    std::vector<RecordBuilder::ListEntry> entries(15, {0x30, 0});
    entries.push_back({0x80, 0});
    entries.push_back({0x80, 3});
    std::vector<uint8_t> first = RecordBuilder::ListValue(entries);
    // The run's 8 sectors are followed by the second run's; the 0x80 entry for record 4 is there.
    std::string cluster50(8 * 512, '\0');
    std::memcpy(cluster50.data(), first.data(), first.size());
    // Fill the rest of cluster 50 with 0x10 entries so that the stream continues into cluster 52.
    for (size_t at = first.size(); at + 0x20 <= cluster50.size(); at += 0x20) {
        auto one = RecordBuilder::ListValue({{0x10, 0}});
        std::memcpy(cluster50.data() + at, one.data(), one.size());
    }
    disk.Put(500, cluster50);
    disk.Put(516, std::string(reinterpret_cast<const char*>(RecordBuilder::ListValue({{0x80, 4}}).data()), 0x20));
    RecordBuilder r3;
    r3.NonResidentData(0, {0x11, 0x01, 0x1E});
    disk.PutRecord(MftDisk::kMft + 6, r3);
    RecordBuilder r4;
    r4.NonResidentData(0, {0x11, 0x01, 0x1F});
    disk.PutRecord(MftDisk::kMft + 8, r4);
    EXPECT_EQ(Pairs(disk.Build()), (Runs {{132, 16}, {100 + 8 * 30, 8}, {100 + 8 * 31, 8}}));
}

TEST(BuildMftRunList, AtMostNinetySixListedRecords)
{
    MftDisk disk;
    disk.PutRoot();
    RecordBuilder r0;
    r0.NonResidentAttributeList(8192, {0x11, 0x02, 0x32, 0x00}).NonResidentData(4096, {0x11, 0x02, 0x04, 0x00});
    disk.PutRecord(MftDisk::kMft, r0);
    std::vector<RecordBuilder::ListEntry> entries(120, {0x80, 0});
    auto value = RecordBuilder::ListValue(entries);
    disk.Put(500, std::string(value.begin(), value.end()));
    EXPECT_EQ(disk.Build().RunCount(), 96u);
}

TEST(BuildMftRunList, EndlessListStreamStopsAtTheSizeLimit)
{
    MftDisk disk(1300);
    disk.PutRoot();
    RecordBuilder r0; // a list claiming 2^31 sectors from cluster 50, full of entries that end nothing
    r0.NonResidentAttributeList(1024, {0x14, 0x00, 0x00, 0x00, 0x10, 0x32, 0x00})
        .NonResidentData(4096, {0x11, 0x02, 0x04, 0x00});
    disk.PutRecord(MftDisk::kMft, r0);
    auto one = RecordBuilder::ListValue({{0x10, 0}});
    std::string filler;
    while (filler.size() < 800 * 512)
        filler.append(one.begin(), one.end());
    disk.Put(500, filler);
    RunList runs = disk.Build();
    EXPECT_EQ(Pairs(runs), (Runs {{132, 16}}));
    EXPECT_LE(disk.source_->Reads().size(), 520u); // 512 list sectors at most, not billions
}

// Records of 4,096 bytes, as on volumes of 4,096-byte sectors: record r lies 8r sectors into the
// MFT. The size comes from the boot sector at the cluster base (0x40: clusters when positive,
// else 2^(-value) bytes); record 0's own header, when it declares a size with an array to match,
// wins over it.
struct RecordSizeCase {
    const char* name;
    int bootCode;            // byte 0x40 of an NTFS boot sector at the cluster base; -1: none there
    bool headerDeclaresSize; // record 0's allocated size at 0x1C is left as written
    uint32_t expected;
};

class MftRecordSizes : public ::testing::TestWithParam<RecordSizeCase> {};

TEST_P(MftRecordSizes, RecordsAreReadAtTheirSize)
{
    const RecordSizeCase& c = GetParam();
    MftDisk disk;
    if (c.bootCode >= 0) {
        std::string boot(512, '\0');
        boot.replace(3, 8, "NTFS    ");
        boot[0x40] = static_cast<char>(c.bootCode);
        boot[510] = '\x55';
        boot[511] = '\xAA';
        disk.Put(MftDisk::kBase, boot);
    }
    RecordBuilder root(3, 0x48, 4096);
    root.FileName(5, 3, ".");
    disk.PutRecord(MftDisk::kMft + 5 * 8, root);
    RecordBuilder r0(1, 0x48, 4096);
    r0.FileName(5, 3, "$MFT").NonResidentData(5 * 4096, kTwoRuns);
    r0.End().Protect();
    if (!c.headerDeclaresSize)
        r0.Put32(0x1C, 0);
    disk.Put(MftDisk::kMft, r0.String());
    EXPECT_EQ(Pairs(disk.Build()), (Runs {{132, 16}, {260, 24}}));
    EXPECT_EQ(disk.session.MftRecordBytes, c.expected);
    EXPECT_EQ(NtfsMftRecordBytes(disk.session, MftDisk::kBase, MftDisk::kMft, MftDisk::kSpc), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, MftRecordSizes,
                         ::testing::Values(RecordSizeCase {"BootSectorAndHeaderAgree", 0x01, true, 4096},
                                           RecordSizeCase {"BootSectorInBytes", 0xF4, false, 4096},
                                           RecordSizeCase {"BootSectorInClusters", 0x01, false, 4096},
                                           RecordSizeCase {"HeaderWithoutBootSector", -1, true, 4096},
                                           RecordSizeCase {"HeaderOverABootSectorOf1024", 0xF6, true, 4096}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(MftRecordSizes, NeitherBootSectorNorHeaderGives1024)
{
    MftDisk disk;
    disk.PutRoot();
    RecordBuilder r0;
    r0.FileName(5, 3, "$MFT").NonResidentData(5 * 4096, kTwoRuns).End().Protect();
    r0.Put32(0x1C, 0);
    disk.Put(MftDisk::kMft, r0.String());
    EXPECT_EQ(Pairs(disk.Build()), (Runs {{132, 16}, {260, 24}}));
    EXPECT_EQ(disk.session.MftRecordBytes, 1024u);
}

} // namespace
} // namespace vesker
