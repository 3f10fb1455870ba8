#include "recovery/data_runs.h"

#include <cstring>
#include <gtest/gtest.h>

namespace vesker {
namespace {

struct Record {
    uint8_t bytes[1024] = {};
    void Put16(uint32_t at, uint16_t v) { bytes[at] = v & 0xFF, bytes[at + 1] = v >> 8; }
    void Put32(uint32_t at, uint32_t v)
    {
        for (int k = 0; k < 4; ++k)
            bytes[at + k] = static_cast<uint8_t>(v >> (8 * k));
    }
    // An attribute header at `at`: type, length, non-resident flag, name length.
    void Attribute(uint32_t at, uint32_t type, uint32_t length, uint8_t nonResident, uint8_t nameLength)
    {
        Put32(at, type);
        Put32(at + 4, length);
        bytes[at + 8] = nonResident;
        bytes[at + 9] = nameLength;
    }
};

TEST(FindUnnamedData, StepsOverANamedStreamToTheUnnamedOne)
{
    Record r;
    r.Put16(0x14, 0x38);
    r.Attribute(0x38, 0x10, 0x60, 0, 0);
    r.Attribute(0x98, 0x80, 0x48, 1, 4); // named stream first
    r.Attribute(0xE0, 0x80, 0x48, 1, 0);
    r.Put32(0x128, 0xFFFFFFFF);
    uint32_t off = 0;
    EXPECT_EQ(FindUnnamedData(r.bytes, &off), kDataNonResident);
    EXPECT_EQ(off, 0xE0u);
}

TEST(FindUnnamedData, ResidentAndTheEndsOfTheWalk)
{
    Record r;
    r.Put16(0x14, 0x98);
    r.Attribute(0x98, 0x80, 0x30, 0, 0);
    uint32_t off = 0;
    EXPECT_EQ(FindUnnamedData(r.bytes, &off), kDataResident);
    EXPECT_EQ(off, 0x98u);

    r.bytes[0x98 + 8] = 2; // neither resident nor non-resident
    EXPECT_EQ(FindUnnamedData(r.bytes, &off), kDataNotFound);

    Record far;
    far.Put16(0x14, 1023);
    EXPECT_EQ(FindUnnamedData(far.bytes, &off), kDataNotFound);

    Record zeroLength;
    zeroLength.Put16(0x14, 0x38);
    zeroLength.Attribute(0x38, 0x10, 0, 0, 0);
    EXPECT_EQ(FindUnnamedData(zeroLength.bytes, &off), kDataNotFound);

    Record tooLong; // 1023 is too long for other types, allowed for a named 0x80 stream
    tooLong.Put16(0x14, 0x38);
    tooLong.Attribute(0x38, 0x30, 1023, 0, 0);
    EXPECT_EQ(FindUnnamedData(tooLong.bytes, &off), kDataNotFound);

    Record nearEnd; // an attribute whose header would run past the record
    nearEnd.Put16(0x14, 0x38);
    nearEnd.Attribute(0x38, 0x10, 1016 - 0x38, 0, 0);
    EXPECT_EQ(FindUnnamedData(nearEnd.bytes, &off), kDataNotFound);
}

TEST(DecodeRunList, TwoRunsWithANegativeSecondOffset)
{
    Record r;
    r.Put16(0x40 + 0x20, 0x40);
    const uint8_t list[] = {0x21, 0x04, 0x00, 0x10, 0x11, 0x02, 0xFE, 0x00};
    std::memcpy(r.bytes + 0x80, list, sizeof list);
    std::vector<ClusterRun> runs {{1, 1, false}};
    ASSERT_EQ(DecodeRunList(1024, r.bytes, 0x40, runs), 1);
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[0].Cluster, 0x1000u);
    EXPECT_EQ(runs[0].Count, 4u);
    EXPECT_EQ(runs[1].Cluster, 0x1000u - 2);
    EXPECT_EQ(runs[1].Count, 2u);
}

TEST(DecodeRunList, SparseRunsLongFieldsAndTheRecordEnd)
{
    Record r;
    r.Put16(0x40 + 0x20, 0x40);
    // 8 clusters at 0x20; 3 sparse clusters; 5-byte offset field (+0x10, low 32 bits); a run cut
    // by the end of the record.
    const uint8_t list[] = {0x11, 0x08, 0x20, 0x01, 0x03, 0x51, 0x05, 0x10, 0x00, 0x00, 0x00, 0x01};
    std::memcpy(r.bytes + 0x80, list, sizeof list);
    r.bytes[1022] = 0x44;            // would need 8 more bytes
    r.bytes[0x80 + sizeof list] = 0; // ends the list here
    std::vector<ClusterRun> runs;
    ASSERT_EQ(DecodeRunList(1024, r.bytes, 0x40, runs), 1);
    ASSERT_EQ(runs.size(), 3u);
    EXPECT_FALSE(runs[0].Sparse);
    EXPECT_TRUE(runs[1].Sparse);
    EXPECT_EQ(runs[1].Count, 3u);
    EXPECT_EQ(runs[2].Cluster, 0x30u) << "sparse runs do not move the current cluster";

    Record cut;
    cut.Put16(0x40 + 0x20, 1022 - 0x40);
    cut.bytes[1022] = 0x44;
    EXPECT_EQ(DecodeRunList(1024, cut.bytes, 0x40, runs), 1);
    EXPECT_TRUE(runs.empty());

    Record beyond;
    beyond.Put16(0x40 + 0x20, 1024 - 0x40);
    EXPECT_EQ(DecodeRunList(1024, beyond.bytes, 0x40, runs), 0);
}

} // namespace
} // namespace vesker
