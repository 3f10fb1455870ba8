// vesker-cli over an NTFS volume whose names are as ntfs-3g writes them (POSIX only, in several
// scripts, a hard link in two folders, a deleted file): listed with their exact UTF-8 names by
// the standard scan and by a sweep of the same disk without boot sectors, and recovered under
// those names byte for byte.
#include <filesystem>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <map>
#include <set>

#include "ntfs/ntfs_manifest.h"
#include "recovery/sha256.h"
#include "recovery/temp_folder.h"
#include "support/cli_run.h"
#include "support/fixtures.h"

namespace vesker {
namespace {

using test::RunCli;

test::NtfsManifest NamesManifest()
{
    return test::ReadNtfsManifest(test::FixturePath("ntfs_names.manifest"));
}

std::map<std::string, nlohmann::json> ByPath(const nlohmann::json& doc)
{
    std::map<std::string, nlohmann::json> out;
    for (const auto& e : doc["entries"])
        out[e["path"].get<std::string>()] = e;
    return out;
}

// Every manifest entry is listed under its path, with its name, kind, size and state.
void ExpectManifestListed(const nlohmann::json& doc, const test::NtfsManifest& manifest, bool ids)
{
    const auto entries = ByPath(doc);
    ASSERT_GE(manifest.entries.size(), 30u);
    for (const auto& m : manifest.entries) {
        SCOPED_TRACE(m.path);
        auto it = entries.find(m.path);
        ASSERT_NE(it, entries.end());
        const auto& e = it->second;
        EXPECT_EQ(e["name"], m.Name());
        EXPECT_EQ(e["kind"], m.kind);
        EXPECT_EQ(e["deleted"], m.deleted);
        if (m.kind == "file") {
            EXPECT_EQ(e["size"], m.size);
        }
        if (ids) {
            EXPECT_EQ(e["id"], m.record);
        }
    }
}

TEST(CliNtfsNames, ScanListsEveryPosixNameInUtf8)
{
    test::ImageGuard guard(test::FixturePath("ntfs_names.img"));
    const auto manifest = NamesManifest();
    const auto r = RunCli("--json scan " + guard.path() + " --partition 1");
    ASSERT_EQ(r.status, 0);
    const auto doc = nlohmann::json::parse(r.out);
    ExpectManifestListed(doc, manifest, true);
    // The hard-linked file is listed once for each of its names (two in Music), nowhere else.
    size_t shared = 0;
    for (const auto& e : doc["entries"])
        shared += e["id"] == manifest.Find("Music/shared ♫ song.bin")->record && e["kind"] == "file";
    EXPECT_EQ(shared, 3u);

    const auto table = RunCli("scan " + guard.path() + " --partition 1");
    ASSERT_EQ(table.status, 0);
    for (const char* path : {"Фото отпуск.txt", "写真/Ünïcödé ñame/naïve résumé.txt", "🎉 party 🎂.txt", "Ā and 一.txt"})
        EXPECT_NE(table.out.find(path), std::string::npos) << path;
}

TEST(CliNtfsNames, RecoverAllWritesEachFileUnderItsOwnName)
{
    test::ImageGuard guard(test::FixturePath("ntfs_names.img"));
    const auto manifest = NamesManifest();
    test::TempFolder dir;
    const auto r = RunCli("--json recover " + guard.path() + " --partition 1 --to '" + dir.path() + "' --all");
    ASSERT_EQ(r.status, 0) << r.out;
    const auto doc = nlohmann::json::parse(r.out);
    EXPECT_EQ(doc["failed"], 0);
    std::set<std::string> reported;
    for (const auto& f : doc["files"])
        reported.insert(f["path"].get<std::string>());
    size_t files = 0;
    for (const auto& m : manifest.entries) {
        SCOPED_TRACE(m.path);
        const std::filesystem::path out = dir / m.path; // UTF-8 bytes, as Linux takes them
        if (m.kind == "folder") {
            EXPECT_TRUE(std::filesystem::is_directory(out));
            continue;
        }
        ++files;
        EXPECT_TRUE(reported.count(m.path));
        ASSERT_TRUE(std::filesystem::is_regular_file(out));
        EXPECT_EQ(test::Sha256Hex(test::ReadWholeFile(out.string())), m.sha256);
    }
    EXPECT_GE(files, 25u);
}

// The boot sectors are gone: the sweep finds the file system through its folders' index blocks,
// which it can only do when it reads the POSIX names of those folders and of their entries.
TEST(CliNtfsNames, SweepWithoutBootSectorsFindsTheVolumeAndItsNames)
{
    test::ImageGuard guard(test::FixturePath("ntfs_names_noboot.img"));
    const auto manifest = NamesManifest();
    const auto list = RunCli("--json sweep " + guard.path() + " --fs NTFS");
    ASSERT_EQ(list.status, 0) << list.out;
    const auto found = nlohmann::json::parse(list.out);
    ASSERT_FALSE(found["file_systems"].empty()) << list.out;
    const auto r = RunCli("--json sweep " + guard.path() + " --fs NTFS --mount 1");
    ASSERT_EQ(r.status, 0) << r.out;
    ExpectManifestListed(nlohmann::json::parse(r.out), manifest, false);

    test::TempFolder dir;
    const auto rec = RunCli("--json recover " + guard.path() + " --sweep --fs NTFS --mount 1 --to '" + dir.path() +
                            "' --all --deleted exclude");
    ASSERT_EQ(rec.status, 0) << rec.out;
    for (const auto& m : manifest.entries) {
        if (m.kind != "file" || m.deleted)
            continue;
        SCOPED_TRACE(m.path);
        const std::string out = dir / m.path;
        EXPECT_EQ(test::Sha256Hex(test::ReadWholeFile(out)), m.sha256);
    }
}

} // namespace
} // namespace vesker
