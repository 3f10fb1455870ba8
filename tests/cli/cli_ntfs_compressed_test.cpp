// vesker-cli over an NTFS volume whose data ntfs-3g compressed (LZNT1, 64 KiB units): every
// file recovered by the standard scan, the advanced sweep and a snapshot has the bytes written
// and the bytes icat reads; a damaged unit comes out as zeros and the file as damaged; an EFS
// file goes out as stored, flagged encrypted.
#include <filesystem>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <map>

#include "ntfs/ntfs_manifest.h"
#include "recovery/sha256.h"
#include "recovery/temp_folder.h"
#include "support/cli_run.h"
#include "support/fixtures.h"

namespace vesker {
namespace {

using test::RunCli;

// The manifest's extra lines: icat's digest by record, the encrypted file, the damaged one.
struct CompressedManifest {
    test::NtfsManifest base;
    std::map<uint32_t, std::string> icat;
    std::string encrypted;
    std::string damagedPath;
    std::string damagedSha;
    std::map<std::string, std::pair<uint64_t, std::string>> streams; // "name:stream" -> size, sha
};

CompressedManifest ReadManifest()
{
    CompressedManifest m;
    const std::string path = test::FixturePath("ntfs_compressed.manifest");
    m.base = test::ReadNtfsManifest(path);
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        const auto f = test::SplitTabs(line);
        if (f.size() == 3 && f[0] == "icat")
            m.icat[static_cast<uint32_t>(std::stoul(f[1]))] = f[2];
        else if (f.size() == 4 && f[0] == "stream")
            m.streams[f[1]] = {std::stoull(f[2]), f[3]};
        else if (f.size() == 2 && f[0] == "encrypted")
            m.encrypted = f[1];
        else if (f.size() == 4 && f[0] == "damaged") {
            m.damagedPath = f[1];
            m.damagedSha = f[3];
        }
    }
    return m;
}

std::map<std::string, nlohmann::json> FilesByPath(const nlohmann::json& doc)
{
    std::map<std::string, nlohmann::json> out;
    for (const auto& f : doc["files"])
        out[f["path"].get<std::string>()] = f;
    return out;
}

// Every file of the manifest (deleted ones when asked) is recovered with what was written and
// what icat gives, and reported compressed when it lives in the packed folder.
void ExpectAllRecovered(const nlohmann::json& doc, const test::TempFolder& dir, const CompressedManifest& m,
                        bool withDeleted)
{
    const auto files = FilesByPath(doc);
    size_t compared = 0;
    for (const auto& e : m.base.entries) {
        if (e.kind != "file" || (e.deleted && !withDeleted))
            continue;
        SCOPED_TRACE(e.path);
        const auto it = files.find(e.path);
        ASSERT_NE(it, files.end());
        EXPECT_EQ(it->second["outcome"], "written");
        EXPECT_EQ(it->second["damaged"], false);
        const bool packed = e.path.rfind("packed/", 0) == 0; // ntfs-3g keeps none of them resident
        EXPECT_EQ(it->second["compressed"], packed);
        const std::string digest = test::Sha256Hex(test::ReadWholeFile(dir / e.path));
        EXPECT_EQ(digest, e.sha256);
        EXPECT_EQ(digest, m.icat.at(e.record));
        ++compared;
    }
    EXPECT_GE(compared, 13u);
}

TEST(CliNtfsCompressed, StandardScanRecoversEveryFileExpanded)
{
    test::ImageGuard guard(test::FixturePath("ntfs_compressed.img"));
    const auto m = ReadManifest();
    test::TempFolder dir;
    const auto r = RunCli("--json recover " + guard.path() + " --partition 1 --to '" + dir.path() + "' --all");
    ASSERT_EQ(r.status, 0) << r.out;
    const auto doc = nlohmann::json::parse(r.out);
    ExpectAllRecovered(doc, dir, m, true);
    EXPECT_EQ(doc["damaged"], 0);
    EXPECT_EQ(doc["encrypted"], 0);
    EXPECT_EQ(doc["compressed"], 12); // the packed folder's files, the deleted one too

    const auto text =
        RunCli("recover " + guard.path() + " --partition 1 --to '" + dir.path() + "' --all --duplicates overwrite");
    EXPECT_NE(text.out.find("Compressed on the disk, written expanded: 12"), std::string::npos) << text.out;
}

TEST(CliNtfsCompressed, AdvancedSweepRecoversEveryLiveFileExpanded)
{
    test::ImageGuard guard(test::FixturePath("ntfs_compressed.img"));
    const auto m = ReadManifest();
    test::TempFolder dir;
    const auto r = RunCli("--json recover " + guard.path() + " --sweep --fs NTFS --mount 1 --to '" + dir.path() +
                          "' --all --deleted exclude");
    ASSERT_EQ(r.status, 0) << r.out;
    ExpectAllRecovered(nlohmann::json::parse(r.out), dir, m, false);
}

TEST(CliNtfsCompressed, SnapshotRecoversEveryFileExpanded)
{
    test::ImageGuard guard(test::FixturePath("ntfs_compressed.img"));
    const auto m = ReadManifest();
    test::TempFolder dir;
    const std::string snapshot = dir / "s";
    ASSERT_EQ(RunCli("scan " + guard.path() + " --partition 1 --save-snapshot '" + snapshot + "'").status, 0);
    test::TempFolder out;
    const auto r = RunCli("--json recover " + guard.path() + " --snapshot '" + snapshot + ".QSVX' --to '" + out.path() +
                          "' --all");
    ASSERT_EQ(r.status, 0) << r.out;
    ExpectAllRecovered(nlohmann::json::parse(r.out), out, m, true);
}

// Bytes of the first unit of one file are overwritten: that unit comes out as zeros, the rest
// of the file as written, and the file is reported damaged, not as cleanly written.
TEST(CliNtfsCompressed, DamagedUnitIsZerosAndTheFileReportedDamaged)
{
    test::ImageGuard guard(test::FixturePath("ntfs_compressed_damaged.img"));
    const auto m = ReadManifest();
    ASSERT_FALSE(m.damagedPath.empty());
    test::TempFolder dir;
    const auto r = RunCli("--json recover " + guard.path() + " --partition 1 --to '" + dir.path() + "' --all");
    ASSERT_EQ(r.status, 0) << r.out;
    const auto doc = nlohmann::json::parse(r.out);
    EXPECT_EQ(doc["damaged"], 1);
    const auto files = FilesByPath(doc);
    const auto& f = files.at(m.damagedPath);
    EXPECT_EQ(f["damaged"], true);
    EXPECT_EQ(f["damaged_units"], 1);
    EXPECT_EQ(f["bytes_written"], m.base.Find(m.damagedPath)->size);
    EXPECT_EQ(test::Sha256Hex(test::ReadWholeFile(dir / m.damagedPath)), m.damagedSha);
    for (const auto& [path, file] : files)
        if (path != m.damagedPath) {
            EXPECT_EQ(file["damaged"], false) << path;
        }
    const auto text =
        RunCli("recover " + guard.path() + " --partition 1 --to '" + dir.path() + "' --all --duplicates overwrite");
    EXPECT_NE(text.out.find("Damaged, written with zeros where the data could not be decoded: 1"), std::string::npos)
        << text.out;
}

TEST(CliNtfsCompressed, EncryptedFileIsWrittenAsStoredAndFlagged)
{
    test::ImageGuard guard(test::FixturePath("ntfs_compressed_efs.img"));
    const auto m = ReadManifest();
    ASSERT_FALSE(m.encrypted.empty());
    test::TempFolder dir;
    const auto r = RunCli("--json recover " + guard.path() + " --partition 1 --to '" + dir.path() + "' --all");
    ASSERT_EQ(r.status, 0) << r.out;
    const auto doc = nlohmann::json::parse(r.out);
    EXPECT_EQ(doc["encrypted"], 1);
    const auto files = FilesByPath(doc);
    EXPECT_EQ(files.at(m.encrypted)["encrypted"], true);
    EXPECT_EQ(files.at(m.encrypted)["compressed"], false);
    // Its bytes are what the disk holds (here: what was written before the flag was set).
    EXPECT_EQ(test::Sha256Hex(test::ReadWholeFile(dir / m.encrypted)), m.base.Find(m.encrypted)->sha256);
}

// Named data streams, one kept in the record and one not: listed under their file as
// "name:stream" with their sizes, found by Find, written beside the file by both roads unless
// --streams none, and counted.
TEST(CliNtfsCompressed, NamedStreamsAreListedFoundAndWrittenBesideTheirFile)
{
    test::ImageGuard guard(test::FixturePath("ntfs_compressed.img"));
    const auto m = ReadManifest();
    ASSERT_EQ(m.streams.size(), 2u);
    const auto list = RunCli("--json scan " + guard.path() + " --partition 1");
    ASSERT_EQ(list.status, 0);
    const auto doc = nlohmann::json::parse(list.out);
    std::map<std::string, uint64_t> sizes;
    for (const auto& e : doc["entries"])
        sizes[e["path"].get<std::string>()] = e["size"].get<uint64_t>();
    for (const auto& [path, stream] : m.streams)
        EXPECT_EQ(sizes[path], stream.first) << path;
    const auto found = RunCli("find " + guard.path() + " --partition 1 thumbnail");
    EXPECT_NE(found.out.find("notes.txt:thumbnail"), std::string::npos) << found.out; // in the names' own case

    for (const char* from : {" --partition 1", " --sweep --fs NTFS --mount 1"}) {
        SCOPED_TRACE(from);
        test::TempFolder dir;
        const auto r = RunCli("--json recover " + guard.path() + from + " --to '" + dir.path() + "' --all");
        ASSERT_EQ(r.status, 0) << r.out;
        const auto rec = nlohmann::json::parse(r.out);
        EXPECT_EQ(rec["streams"], 2);
        const auto files = FilesByPath(rec);
        for (const auto& [path, stream] : m.streams) {
            EXPECT_EQ(files.at(path)["stream"], true);
            EXPECT_EQ(test::Sha256Hex(test::ReadWholeFile(dir / path)), stream.second) << path;
        }
        EXPECT_EQ(test::Sha256Hex(test::ReadWholeFile(dir / "notes.txt")), m.base.Find("notes.txt")->sha256);

        test::TempFolder none;
        const auto n =
            RunCli("--json recover " + guard.path() + from + " --to '" + none.path() + "' --all --streams none");
        ASSERT_EQ(n.status, 0) << n.out;
        EXPECT_EQ(nlohmann::json::parse(n.out)["streams"], 0);
        EXPECT_TRUE(std::filesystem::exists(none / "notes.txt"));
        for (const auto& [path, stream] : m.streams)
            EXPECT_FALSE(std::filesystem::exists(none / path)) << path;
    }
}

} // namespace
} // namespace vesker
