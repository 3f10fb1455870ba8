// The names of vesker-cli scan against The Sleuth Kit's fls -r -p on the volumes whose names need
// more than ASCII (long FAT names across sectors and clusters, NTFS names as ntfs-3g writes them):
// every file and folder fls lists is listed under the same path. fls also prints entries that are
// no file of the volume (its virtual $MBR and $FAT files, the volume label, the orphan folder, the
// index attributes of NTFS metafiles); those are left out of the comparison.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdio>
#include <set>
#include <string>

#include "support/cli_run.h"
#include "support/fixtures.h"

namespace vesker {
namespace {

std::string Output(const std::string& command)
{
    return test::RunShell(command).out;
}

bool Virtual(const std::string& path)
{
    return path == "$MBR" || path == "$FAT1" || path == "$FAT2" || path.rfind("$OrphanFiles", 0) == 0 ||
        path.find("(Volume Label Entry)") != std::string::npos || path.find(":$") != std::string::npos;
}

// fls prints some characters it will not pass to a terminal as '^'; such a character stands for
// one UTF-8 character of ours.
bool SameName(const std::string& fls, const std::string& ours)
{
    size_t i = 0, j = 0;
    while (i < fls.size() && j < ours.size()) {
        if (fls[i] == '^') {
            ++j;
            while (j < ours.size() && (static_cast<unsigned char>(ours[j]) & 0xC0) == 0x80)
                ++j;
            ++i;
        } else if (fls[i] == ours[j]) {
            ++i;
            ++j;
        } else {
            return false;
        }
    }
    return i == fls.size() && j == ours.size();
}

class PeerNames : public ::testing::TestWithParam<const char*> {};

TEST_P(PeerNames, ScanListsEveryPathFlsLists)
{
    test::ImageGuard guard(test::FixturePath(std::string(GetParam()) + ".img"));
    const auto scan = test::RunCli("--json scan " + guard.path() + " --partition 1");
    ASSERT_EQ(scan.status, 0);
    std::set<std::string> ours;
    const auto doc = nlohmann::json::parse(scan.out);
    for (const auto& e : doc["entries"])
        ours.insert(e["path"].get<std::string>());

    // The volume starts at sector 2048 on every one of these disks.
    const std::string listing = Output("fls -r -p -o 2048 " + test::Quoted(guard.path()));
    size_t compared = 0;
    size_t at = 0;
    while (at < listing.size()) {
        const size_t end = std::min(listing.find('\n', at), listing.size());
        const std::string line = listing.substr(at, end - at);
        at = end + 1;
        const size_t tab = line.find('\t');
        if (tab == std::string::npos)
            continue;
        const std::string path = line.substr(tab + 1);
        if (Virtual(path))
            continue;
        ++compared;
        bool found = ours.count(path) > 0;
        for (auto it = ours.begin(); !found && it != ours.end(); ++it)
            found = path.find('^') != std::string::npos && SameName(path, *it);
        EXPECT_TRUE(found) << path;
    }
    EXPECT_GE(compared, 40u) << listing;
}

INSTANTIATE_TEST_SUITE_P(Volumes, PeerNames, ::testing::Values("fat_names16", "fat_names32", "ntfs_names"));

} // namespace
} // namespace vesker
