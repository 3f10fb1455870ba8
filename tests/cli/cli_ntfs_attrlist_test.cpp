// vesker-cli over an NTFS file split over extension records (a non-resident attribute list, its
// file name and three of its four extents outside the base record): listed and recovered whole
// as icat reads it; with one extension record gone, the rest of the file and a damaged report.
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

struct ListedCase {
    const char* name;
    const char* image;
    bool damaged;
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
    const auto r = RunCli("--json recover " + guard.path() + " --partition 1 --to '" + dir.path() + "' --all");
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
                         ::testing::Values(ListedCase {"whole", "ntfs_attrlist.img", false},
                                           ListedCase {"extent_gone", "ntfs_attrlist_gone.img", true}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace vesker
