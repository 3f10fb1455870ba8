// Deleted data rebuilt as other tools rebuild it (make_fragments.sh): a deleted FAT file laid
// around a live one, and an NTFS folder of 12 files removed as a whole, by both roads.
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>

#include "recovery/sha256.h"
#include "recovery/temp_folder.h"
#include "support/cli_run.h"
#include "support/fixtures.h"

namespace vesker {
namespace {

using test::RunCli;

struct Written {
    std::string sha256;
    uint64_t size = 0;
    bool deleted = false;
};

// FILE lines of a manifest, by path.
std::map<std::string, Written> ManifestFiles(const std::string& name)
{
    std::ifstream in(test::FixturePath(name));
    EXPECT_TRUE(in.good()) << name;
    std::map<std::string, Written> out;
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream ss(line);
        std::string kind, id;
        Written w;
        int deleted = 0;
        ss >> kind >> id >> deleted >> w.size >> w.sha256;
        if (kind != "FILE")
            continue;
        w.deleted = deleted != 0;
        std::string path;
        std::getline(ss >> std::ws, path);
        out[path] = w;
    }
    return out;
}

// Deleted names lose their first letter on FAT: the name as the listing gives it.
std::string ListedFatName(const std::string& name, bool deleted)
{
    return deleted ? "x" + name.substr(1) : name;
}

const nlohmann::json* FileByPath(const nlohmann::json& doc, const std::string& path)
{
    for (const auto& f : doc["files"])
        if (f["path"] == path)
            return &f;
    return nullptr;
}

TEST(CliFragments, DeletedFatFileSkipsAllocatedClustersByDefault)
{
    test::ImageGuard guard(test::FixturePath("frag_fat16.img"));
    const auto written = ManifestFiles("frag_fat16.manifest");
    test::TempFolder dir;
    const auto r = RunCli("--json recover " + guard.path() + " --partition 1 --all --to " + dir.path());
    ASSERT_EQ(r.status, 0) << r.out;
    const auto doc = nlohmann::json::parse(r.out);
    EXPECT_EQ(doc["reconstructed"], 1);
    EXPECT_EQ(doc["past_volume_end"], 0);
    for (const auto& [path, w] : written) {
        const auto* f = FileByPath(doc, ListedFatName(path, w.deleted));
        ASSERT_TRUE(f) << path << "\n" << r.out;
        EXPECT_EQ((*f)["bytes_written"], w.size) << path;
        EXPECT_EQ((*f)["reconstructed"], path == "FRAG.BIN") << path;
        EXPECT_EQ((*f)["past_volume_end"], false) << path;
        EXPECT_EQ(test::Sha256Hex(test::ReadWholeFile((*f)["output"].get<std::string>())), w.sha256) << path;
    }
}

// The contiguous rule reads FRAG.BIN straight over K.BIN's clusters: the other files come out
// the same, FRAG.BIN does not, and nothing is flagged.
TEST(CliFragments, ContiguousRuleOnRequest)
{
    test::ImageGuard guard(test::FixturePath("frag_fat16.img"));
    const auto written = ManifestFiles("frag_fat16.manifest");
    test::TempFolder dir;
    const auto r =
        RunCli("--json recover " + guard.path() + " --partition 1 --all --fragments contiguous --to " + dir.path());
    ASSERT_EQ(r.status, 0) << r.out;
    const auto doc = nlohmann::json::parse(r.out);
    EXPECT_EQ(doc["reconstructed"], 0);
    for (const auto& [path, w] : written) {
        const auto* f = FileByPath(doc, ListedFatName(path, w.deleted));
        ASSERT_TRUE(f) << path;
        EXPECT_EQ((*f)["reconstructed"], false);
        const std::string sha = test::Sha256Hex(test::ReadWholeFile((*f)["output"].get<std::string>()));
        if (path == "FRAG.BIN")
            EXPECT_NE(sha, w.sha256);
        else
            EXPECT_EQ(sha, w.sha256) << path;
    }
    EXPECT_EQ(RunCli("recover " + guard.path() + " --partition 1 --all --fragments guess --to " + dir.path()).status,
              2);
}

} // namespace
} // namespace vesker
