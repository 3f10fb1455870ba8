// vesker-cli over an NTFS volume whose data ntfs-3g compressed (LZNT1, 64 KiB units): every
// file recovered by the standard scan, the advanced sweep and a snapshot has the bytes written
// and the bytes icat reads; a damaged unit comes out as zeros and the file as damaged; an EFS
// file goes out as stored, flagged encrypted.
#include <filesystem>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>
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

// The advanced rebuild writes what the standard scan writes, deleted files and streams
// included: the same files with the same bytes and flags, and the same counts in the summary.
struct RoadsCase {
    const char* name;
    const char* image;
    int encrypted;
    int damaged;
};

class CliNtfsCompressedRoads : public ::testing::TestWithParam<RoadsCase> {};

TEST_P(CliNtfsCompressedRoads, AdvancedRoadWritesWhatTheStandardOneWrites)
{
    const RoadsCase& c = GetParam();
    test::ImageGuard guard(test::FixturePath(c.image));
    const auto m = ReadManifest();
    std::map<std::string, std::string> written[2]; // path -> flags and digest, by road
    const char* const roads[2] = {" --partition 1", " --sweep --fs NTFS --mount 1"};
    for (int k = 0; k < 2; ++k) {
        SCOPED_TRACE(roads[k]);
        test::TempFolder dir;
        const auto r = RunCli("--json recover " + guard.path() + roads[k] + " --to '" + dir.path() + "' --all");
        ASSERT_EQ(r.status, 0) << r.out;
        const auto doc = nlohmann::json::parse(r.out);
        EXPECT_EQ(doc["compressed"], 12);
        EXPECT_EQ(doc["encrypted"], c.encrypted);
        EXPECT_EQ(doc["damaged"], c.damaged);
        EXPECT_EQ(doc["streams"], 2);
        EXPECT_EQ(doc["written"], 17); // 15 files, the deleted one too, and 2 streams
        for (const auto& [path, f] : FilesByPath(doc))
            written[k][path] = f["outcome"].get<std::string>() + (f["compressed"] == true ? " compressed" : "") +
                (f["encrypted"] == true ? " encrypted" : "") + (f["damaged"] == true ? " damaged" : "") +
                (f["stream"] == true ? " stream " : " ") + test::Sha256Hex(test::ReadWholeFile(dir / path));
        if (c.damaged == 0 && c.encrypted == 0)
            ExpectAllRecovered(doc, dir, m, true);
    }
    EXPECT_EQ(written[1], written[0]);
}

INSTANTIATE_TEST_SUITE_P(Images, CliNtfsCompressedRoads,
                         ::testing::Values(RoadsCase {"sound", "ntfs_compressed.img", 0, 0},
                                           RoadsCase {"damaged_unit", "ntfs_compressed_damaged.img", 0, 1},
                                           RoadsCase {"encrypted", "ntfs_compressed_efs.img", 1, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

// The listing says which entries are stored compressed or encrypted and which are named
// streams, by both roads, with keys the schema allows; the lines form carries the same document.
TEST(CliNtfsCompressed, ListingFlagsCompressedEncryptedAndStreamEntries)
{
    test::ImageGuard guard(test::FixturePath("ntfs_compressed_efs.img"));
    const auto m = ReadManifest();
    ASSERT_FALSE(m.encrypted.empty());
    const std::string src = VESKER_SOURCE_DIR;
    for (const char* args : {"scan $IMG --partition 1", "sweep $IMG --fs NTFS --mount 1"}) {
        SCOPED_TRACE(args);
        std::string command = args;
        command.replace(command.find("$IMG"), 4, guard.path());
        test::TempFolder dir;
        const auto r = RunCli("--json " + command);
        ASSERT_EQ(r.status, 0) << r.out;
        const auto lines = RunCli("--jsonl " + command);
        ASSERT_EQ(lines.status, 0);
        std::ofstream(dir / "doc.json", std::ios::binary) << r.out;
        std::ofstream(dir / "doc.jsonl", std::ios::binary) << lines.out;
        const std::string validate =
            "python3 " + src + "/tests/cli/validate_json.py " + src + "/docs/json.schema.json volume ";
        const auto whole = test::RunShell(validate + test::Quoted(dir / "doc.json") + " 2>&1");
        ASSERT_EQ(whole.status, 0) << whole.out;
        const auto rebuilt = test::RunShell(validate + test::Quoted(dir / "doc.jsonl") + " --jsonl 2>&1");
        ASSERT_EQ(rebuilt.status, 0) << rebuilt.out;
        const auto doc = nlohmann::json::parse(r.out);
        EXPECT_EQ(nlohmann::json::parse(rebuilt.out), doc);

        size_t compressed = 0, streams = 0;
        bool encryptedSeen = false;
        for (const auto& e : doc["entries"]) {
            const std::string path = e["path"];
            SCOPED_TRACE(path);
            const bool file = e["kind"] == "file";
            const bool stream = file && e["name"].get<std::string>().find(':') != std::string::npos;
            const bool packed = file && path.rfind("packed/", 0) == 0;
            const bool encrypted = path == m.encrypted;
            // A flag is there only where it holds, as true.
            EXPECT_EQ(e.value("compressed", false), packed);
            EXPECT_EQ(e.value("encrypted", false), encrypted);
            EXPECT_EQ(e.value("stream", false), stream);
            EXPECT_EQ(e.contains("compressed"), packed);
            EXPECT_EQ(e.contains("encrypted"), encrypted);
            EXPECT_EQ(e.contains("stream"), stream);
            compressed += packed;
            streams += m.streams.count(path);
            encryptedSeen = encryptedSeen || encrypted;
        }
        EXPECT_EQ(compressed, 12u); // the packed folder's files, the deleted one too
        EXPECT_EQ(streams, 2u);
        EXPECT_TRUE(encryptedSeen);
    }

    // Find's matches are entries too, with the same keys.
    test::TempFolder dir;
    const auto found = RunCli("--json find " + guard.path() + " --partition 1 '*'");
    ASSERT_EQ(found.status, 0);
    std::ofstream(dir / "find.json", std::ios::binary) << found.out;
    const auto valid = test::RunShell("python3 " + src + "/tests/cli/validate_json.py " + src +
                                      "/docs/json.schema.json find " + test::Quoted(dir / "find.json") + " 2>&1");
    ASSERT_EQ(valid.status, 0) << valid.out;
    std::map<std::string, nlohmann::json> matches;
    const auto findDoc = nlohmann::json::parse(found.out);
    for (const auto& e : findDoc["matches"])
        matches[e["path"].get<std::string>()] = e;
    EXPECT_EQ(matches.at(m.encrypted).value("encrypted", false), true);
    EXPECT_EQ(matches.at("packed/small.txt").value("compressed", false), true);
    EXPECT_EQ(matches.at("notes.txt:thumbnail").value("stream", false), true);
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
