// vesker-cli over an NTFS file split over extension records (a non-resident attribute list, its
// file name and three of its four extents outside the base record): listed and recovered whole
// as icat reads it; with one extension record gone, the rest of the file and a damaged report.
// Both roads: the standard scan finds the records through the MFT, the advanced rebuild among
// the records its sweep met.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "ntfs/ntfs_manifest.h"
#include "recovery/sha256.h"
#include "recovery/temp_folder.h"
#include "support/cli_run.h"
#include "support/fixtures.h"

namespace vesker {
namespace {

using test::RunCli;

std::string ManifestField(const std::string& kind, size_t field)
{
    std::ifstream in(test::FixturePath("ntfs_attrlist.manifest"));
    std::string line;
    while (std::getline(in, line)) {
        const auto f = test::SplitTabs(line);
        if (!f.empty() && f[0] == kind && f.size() > field)
            return f[field];
    }
    return {};
}

constexpr const char* kSwept = " --sweep --fs NTFS --mount 1";

struct ListedCase {
    const char* name;
    const char* image;
    bool damaged;
    const char* road; // how the volume is found: its partition, or the sweep's rebuild
};

class CliNtfsAttrList : public ::testing::TestWithParam<ListedCase> {};

TEST_P(CliNtfsAttrList, FileIsReadThroughItsExtensionRecords)
{
    const ListedCase& c = GetParam();
    test::ImageGuard guard(test::FixturePath(c.image));
    const auto manifest = test::ReadNtfsManifest(test::FixturePath("ntfs_attrlist.manifest"));
    const auto* holes = manifest.Find("holes.bin");
    ASSERT_NE(holes, nullptr);
    test::TempFolder dir;
    const auto r = RunCli("--json recover " + guard.path() + c.road + " --to '" + dir.path() + "' --all");
    ASSERT_EQ(r.status, 0) << r.out;
    const auto doc = nlohmann::json::parse(r.out);
    bool seen = false;
    for (const auto& f : doc["files"])
        if (f["path"] == "holes.bin") {
            seen = true;
            EXPECT_EQ(f["damaged"], c.damaged);
            EXPECT_EQ(f["bytes_written"], holes->size);
        }
    ASSERT_TRUE(seen) << "its name lives in an extension record";
    const std::string digest = test::Sha256Hex(test::ReadWholeFile(dir / "holes.bin"));
    if (c.damaged) {
        EXPECT_EQ(digest, ManifestField("gone", 2));
    } else {
        EXPECT_EQ(digest, holes->sha256);
        EXPECT_EQ(digest, ManifestField("icat", 2));
    }
    EXPECT_EQ(doc["damaged"], c.damaged ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(Images, CliNtfsAttrList,
                         ::testing::Values(ListedCase {"whole", "ntfs_attrlist.img", false, " --partition 1"},
                                           ListedCase {"extent_gone", "ntfs_attrlist_gone.img", true, " --partition 1"},
                                           ListedCase {"whole_advanced", "ntfs_attrlist.img", false, kSwept},
                                           ListedCase {"extent_gone_advanced", "ntfs_attrlist_gone.img", true, kSwept}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace vesker
