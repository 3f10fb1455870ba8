// Deleted data rebuilt as other tools rebuild it (make_fragments.sh): a deleted FAT file laid
// around a live one, and an NTFS folder of 12 files removed as a whole, by both roads (and by
// the advanced one when the folder's record is gone too).
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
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

// The listing's entries by path.
std::map<std::string, nlohmann::json> EntriesByPath(const std::string& args)
{
    const auto r = RunCli("--json " + args);
    EXPECT_EQ(r.status, 0) << args;
    std::map<std::string, nlohmann::json> out;
    if (r.status != 0)
        return out;
    const auto doc = nlohmann::json::parse(r.out);
    for (const auto& e : doc["entries"])
        out[e["path"].get<std::string>()] = e;
    return out;
}

uint32_t Le32At(const std::string& bytes, size_t at)
{
    uint32_t v = 0;
    for (size_t i = 0; i < 4; ++i)
        v |= static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + i])) << (8 * i);
    return v;
}

// The folder Album was removed with its 12 files. The standard scan, and the advanced rebuild of
// the disk whose MBR and boot sector are zeroed, list each file under Album and recover it as
// written; with the folder's own record gone too, the rebuild still lists all 12 together under
// one made-up folder and recovers them.
TEST(CliFragments, FilesOfADeletedNtfsFolderStayUnderItByBothRoads)
{
    test::ImageGuard whole(test::FixturePath("frag_ntfs.img"));
    test::ImageGuard bare(test::FixturePath("frag_ntfs_nombr.img"));
    const auto written = ManifestFiles("frag_ntfs.manifest");
    ASSERT_GE(written.size(), 12u);

    // A copy of the bare disk without Album's record: the MFT's place from the intact copy's
    // boot sector (the volume starts at sector 2048), Album's record number from its manifest.
    test::TempFolder scratch;
    const std::string noFolder = scratch / "no_folder.img";
    {
        const std::string disk = test::ReadWholeFile(whole.path());
        const std::string boot = disk.substr(2048 * 512, 512);
        const uint64_t cluster =
            static_cast<uint64_t>(static_cast<uint8_t>(boot[11]) | static_cast<uint8_t>(boot[12]) << 8) *
            static_cast<uint8_t>(boot[13]);
        const uint64_t mft = 2048 * 512 + uint64_t {Le32At(boot, 0x30)} * cluster;
        std::string copy = test::ReadWholeFile(bare.path());
        const size_t album = static_cast<size_t>(mft + 64 * 1024);
        ASSERT_EQ(copy.substr(album, 4), "FILE");
        ASSERT_EQ(Le32At(copy, album + 0x2C), 64u) << "Album's record";
        std::fill(copy.begin() + static_cast<std::ptrdiff_t>(album),
                  copy.begin() + static_cast<std::ptrdiff_t>(album + 1024), '\0');
        std::ofstream(noFolder, std::ios::binary) << copy;
    }

    struct Road {
        const char* name;
        std::string list, recover;
        bool folderKept;
    };
    const Road roads[] = {
        {"standard", "scan " + whole.path() + " --partition 1", "recover " + whole.path() + " --partition 1", true},
        {"advanced", "sweep " + bare.path() + " --fs NTFS --mount 1",
         "recover " + bare.path() + " --sweep --fs NTFS --mount 1", true},
        {"advanced_folder_gone", "sweep " + noFolder + " --fs NTFS --mount 1",
         "recover " + noFolder + " --sweep --fs NTFS --mount 1", false},
    };
    std::map<std::string, nlohmann::json> standard;
    for (const Road& road : roads) {
        SCOPED_TRACE(road.name);
        const auto entries = EntriesByPath(road.list);
        if (standard.empty())
            standard = entries;
        // Ids are the records' own numbers whichever road found the file.
        for (const auto& [path, e] : entries)
            if (standard.count(path)) {
                EXPECT_EQ(e["id"], standard.at(path)["id"]) << path;
            }
        if (road.folderKept) {
            ASSERT_TRUE(entries.count("Album")) << entries.size() << " entries, from " << road.list;
            EXPECT_EQ(entries.at("Album")["deleted"], true);
        }
        test::TempFolder dir;
        const auto r = RunCli("--json " + road.recover + " --all --to " + dir.path());
        ASSERT_EQ(r.status, 0) << r.out;
        const auto doc = nlohmann::json::parse(r.out);
        std::set<std::string> lostFolders;
        for (const auto& [path, w] : written) {
            SCOPED_TRACE(path);
            std::string listed = path;
            if (!road.folderKept && path.rfind("Album/", 0) == 0) {
                // Under a folder of the root that stands for the lost one: the same for all 12.
                const std::string name = path.substr(6);
                for (const auto& [p, e] : entries)
                    if (p.size() > name.size() + 1 &&
                        p.compare(p.size() - name.size() - 1, std::string::npos, "/" + name) == 0 &&
                        p.find('/') == p.size() - name.size() - 1 && p.rfind("Album/", 0) != 0)
                        listed = p;
                ASSERT_NE(listed, path) << "not listed";
                lostFolders.insert(listed.substr(0, listed.find('/')));
            }
            ASSERT_TRUE(entries.count(listed)) << listed;
            EXPECT_EQ(entries.at(listed)["deleted"], w.deleted);
            EXPECT_EQ(entries.at(listed)["size"], w.size);
            const auto* f = FileByPath(doc, listed);
            ASSERT_TRUE(f) << listed;
            EXPECT_EQ((*f)["bytes_written"], w.size);
            EXPECT_EQ(test::Sha256Hex(test::ReadWholeFile((*f)["output"].get<std::string>())), w.sha256);
        }
        if (!road.folderKept) {
            EXPECT_EQ(lostFolders.size(), 1u);
            EXPECT_FALSE(entries.count("Album"));
        }
    }
}

} // namespace
} // namespace vesker
