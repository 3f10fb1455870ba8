// A deleted file's clusters gathered once its chain is gone, on frag_fat16.img (make_fragments.sh):
// FRAG.BIN was laid by mtools in two pieces around the live K.BIN, SOLID.BIN in one piece.
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <sstream>

#include "fat/fat_chain.h"
#include "fat/fat_fixture.h"

namespace vesker {
namespace {

using test::FatVolume;

const test::FatImage kFragFat16 {"frag_fat16.img", 63, 32705, kFsFat16, 512};

// CLUSTERS lines of the manifest: each file's clusters as mtools laid them.
std::map<std::string, std::vector<uint32_t>> LaidClusters()
{
    std::ifstream in(test::FixturePath("frag_fat16.manifest"));
    EXPECT_TRUE(in.good());
    std::map<std::string, std::vector<uint32_t>> out;
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream ss(line);
        std::string kind, name;
        ss >> kind >> name;
        if (kind != "CLUSTERS")
            continue;
        uint32_t c = 0;
        while (ss >> c)
            out[name].push_back(c);
    }
    return out;
}

StopToken NoStop()
{
    return StopToken(nullptr);
}

struct Case {
    const char* name;
    bool passAllocated;
    bool expectPassed; // clusters in use were stepped over
};

class DeletedClusters_ : public ::testing::TestWithParam<Case> {};

// Skip-allocated gives back the clusters as they were laid; the contiguous rule gives the run
// from the first cluster, straight over K.BIN's for FRAG.BIN.
TEST_P(DeletedClusters_, AsLaidOrContiguous)
{
    const Case c = GetParam();
    FatVolume v(kFragFat16);
    ASSERT_TRUE(v.Mount());
    const auto laid = LaidClusters().at(c.name);
    ASSERT_FALSE(laid.empty());
    const DeletedClusters got =
        FollowDeletedClusters(v.session, laid.front(), static_cast<uint32_t>(laid.size()), c.passAllocated, NoStop(), NoStop());
    EXPECT_EQ(got.PassedAllocated, c.expectPassed);
    EXPECT_FALSE(got.PastVolume);
    std::vector<uint32_t> expected = laid;
    if (!c.passAllocated)
        for (size_t i = 0; i < expected.size(); ++i)
            expected[i] = laid.front() + static_cast<uint32_t>(i);
    EXPECT_EQ(v.session.Fat.ClusterChain, expected);
}

INSTANTIATE_TEST_SUITE_P(Files, DeletedClusters_,
                         ::testing::Values(Case {"FRAG.BIN", true, true}, Case {"FRAG.BIN", false, false},
                                           Case {"SOLID.BIN", true, false}, Case {"SOLID.BIN", false, false}),
                         [](const auto& info) {
                             return std::string(info.param.name[0] == 'F' ? "Frag" : "Solid") +
                                    (info.param.passAllocated ? "SkipAllocated" : "Contiguous");
                         });

// A volume that ends inside the file's clusters cuts them there, under both rules; a first
// cluster past the end gives nothing.
TEST(DeletedClusters, VolumeEndCutsTheClusters)
{
    FatVolume v(kFragFat16);
    ASSERT_TRUE(v.Mount());
    const auto laid = LaidClusters().at("FRAG.BIN");
    const VolumeParams& p = v.session.Volume;
    // The volume made to end with cluster laid[7].
    v.session.RangeEnd = p.ClusterBase + (laid[7] + 1) * p.SectorsPerCluster - 1;
    EXPECT_EQ(VolumeClusterLimit(v.session), laid[7] + 1);
    for (const bool pass : {true, false}) {
        const DeletedClusters got = FollowDeletedClusters(v.session, laid.front(), 16, pass, NoStop(), NoStop());
        EXPECT_TRUE(got.PastVolume);
        ASSERT_FALSE(v.session.Fat.ClusterChain.empty());
        EXPECT_EQ(v.session.Fat.ClusterChain.back(), laid[7]);
        EXPECT_EQ(v.session.Fat.ClusterChain.size(), pass ? 8u : laid[7] - laid.front() + 1);
    }
    const DeletedClusters past = FollowDeletedClusters(v.session, laid[7] + 1, 2, true, NoStop(), NoStop());
    EXPECT_TRUE(past.PastVolume);
    EXPECT_TRUE(v.session.Fat.ClusterChain.empty());
}

} // namespace
} // namespace vesker
