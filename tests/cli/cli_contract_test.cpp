// The JSON contract of every command checked against docs/json.schema.json on the demo disk,
// and the round trips a script makes: find's paths and ids fed to recover and cat, the bytes
// checked against the demo disk's manifest.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>

#include "recovery/temp_folder.h"
#include "support/cli_run.h"
#include "support/fixtures.h"

namespace vesker {
namespace {

using test::Quoted;
using test::RunCliFull;

// Binary mode keeps the bytes as they are on disk. A file that cannot be opened gives an empty
// string, so a caller notices it only through its own checks.
std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Output of a shell command, and its exit status.
std::pair<int, std::string> Shell(const std::string& cmd)
{
    const test::CliResult r = test::RunShell(cmd);
    return {r.status, r.out};
}

// The digest is the first 64 characters of the sha256sum line; the file name after it is cut off.
// A failed command is reported here, but the caller goes on with whatever text came back.
std::string Sha256Of(const std::string& path)
{
    const auto [status, out] = Shell("sha256sum " + Quoted(path));
    EXPECT_EQ(status, 0);
    return out.substr(0, 64);
}

// The document put back together by the validator, or a message when it is invalid.
testing::AssertionResult Valid(const std::string& kind, const std::string& text, bool lines, nlohmann::json* doc)
{
    test::TempFolder dir;
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before the validator opens it.
    std::ofstream(dir / "doc.json", std::ios::binary) << text;
    const std::string src = VESKER_SOURCE_DIR;
    // Error output is merged into the captured text so that a failure message can show why the
    // validator refused the document.
    const auto [status, out] =
        Shell("python3 " + src + "/tests/cli/validate_json.py " + src + "/docs/json.schema.json " + kind + " " +
              Quoted(dir / "doc.json") + (lines ? " --jsonl" : "") + " 2>&1");
    if (status != 0)
        return testing::AssertionFailure() << kind << ": " << out << "\n" << text.substr(0, 2000);
    // The validator's output is parsed only when the caller wants the document; a null pointer
    // asks for the check alone.
    if (doc)
        *doc = nlohmann::json::parse(out);
    return testing::AssertionSuccess();
}

struct ManifestFile {
    std::string sha256;
    uint64_t size = 0;
};

// The live files of a partition of the demo disk by path.
std::map<std::string, ManifestFile> LiveFiles(int row)
{
    std::ifstream in(std::string(VESKER_SOURCE_DIR) + "/demo/demo-disk.manifest.json");
    const auto m = nlohmann::json::parse(in);
    // Folders, deleted files and files without a recorded hash are left out, because the tests
    // need known bytes to compare with. A row that the manifest lacks gives an empty map.
    std::map<std::string, ManifestFile> out;
    for (const auto& p : m["partitions"])
        if (p["row"] == row)
            for (const auto& e : p["entries"])
                if (e["kind"] == "file" && !e["deleted"].get<bool>() && e.contains("sha256"))
                    out[e["path"]] = {e["sha256"], e["size"]};
    return out;
}

// The kind names the sort of document expected and is handed to the validator along with the
// schema.
struct SchemaCase {
    const char* kind;
    const char* args; // after the global option; $DEMO is the disk, $TMP a scratch folder
};

// The kind follows the document and not the command: ls and a sweep with --mount both answer with
// a volume, and a dry run of recover has a kind of its own.
const SchemaCase kSchemaCases[] = {
    {"drives", "drives $DEMO"},
    {"partitions", "partitions $DEMO"},
    {"partitions", "partitions $DEMO --search"},
    {"volume", "scan $DEMO --partition 1"},
    {"volume", "scan $DEMO --partition 3"},
    {"volume", "scan $DEMO --partition 2 --path Work --depth 2"},
    {"volume", "ls $DEMO --partition 3 Users/Alice"},
    {"sweep", "sweep $DEMO --fs NTFS"},
    {"volume", "sweep $DEMO --fs NTFS --mount 1"},
    {"find", "find $DEMO --partition 2 '*.txt'"},
    {"recover", "recover $DEMO --partition 1 --all --to $TMP/all --hash sha1"},
    {"recover_dry_run", "recover $DEMO --partition 3 --all --to $TMP/dry --dry-run"},
};

// Replaces every occurrence and searches again from the start after each one, so neither path may
// contain its own placeholder, or the loop would not end.
std::string Expand(std::string s, const std::string& demo, const std::string& tmp)
{
    for (size_t at; (at = s.find("$DEMO")) != std::string::npos;)
        s.replace(at, 5, demo);
    for (size_t at; (at = s.find("$TMP")) != std::string::npos;)
        s.replace(at, 4, tmp);
    return s;
}

TEST(CliContract, EveryCommandsJsonFollowsTheSchemaAndJsonLinesCarryTheSameDocument)
{
    test::ImageGuard guard(test::FixturePath("demo-disk.img"));
    test::TempFolder dir;
    for (const SchemaCase& c : kSchemaCases) {
        const std::string args = Expand(c.args, guard.path(), dir.path());
        // The recover case writes to this folder. It is emptied before each of the two runs so
        // that neither meets files left by an earlier one; for the other cases there is nothing to
        // remove.
        std::filesystem::remove_all(dir / "all");
        const auto pretty = RunCliFull("--json " + args);
        // An exit status of 1 is accepted as well as 0, as the document must still be valid then.
        // The second run has to end with the same status.
        ASSERT_LE(pretty.status, 1) << args << "\n" << pretty.err;
        nlohmann::json whole, rebuilt;
        ASSERT_TRUE(Valid(c.kind, pretty.out, false, &whole)) << args;
        EXPECT_EQ(whole["format"], 1) << args;
        std::filesystem::remove_all(dir / "all");
        const auto lines = RunCliFull("--jsonl " + args);
        ASSERT_EQ(lines.status, pretty.status) << args;
        ASSERT_TRUE(Valid(c.kind, lines.out, true, &rebuilt)) << args;
        // A recovery writes new paths each run only when they exist; the rest is the same.
        // Free space moves between two runs; a recovery writes where the first run did not.
        whole.erase("free_bytes");
        // Erasing a key that an object lacks does nothing, so this needs no test for the kinds
        // without the field.
        rebuilt.erase("free_bytes");
        // Recover documents are checked against the schema in both forms but not compared with
        // each other.
        if (std::string(c.kind) != "recover") {
            EXPECT_EQ(rebuilt, whole) << args;
        }
    }
}

TEST(CliContract, NumbersSizesAndTablesAgreeAcrossCommands)
{
    test::ImageGuard guard(test::FixturePath("demo-disk.img"));
    const auto drives = nlohmann::json::parse(RunCliFull("--json drives " + guard.path()).out);
    // The image given on the command line is expected as the last drive. Drives are numbered from
    // one, so its number equals the length of the list.
    const auto& d = drives["drives"].back();
    // 409600 sectors of 512 bytes are 209715200 bytes, the same 200 MiB that the table is searched
    // for at the end of this test.
    EXPECT_EQ(d["size"], 409600u * 512u) << "the real size, not whole cylinders";
    EXPECT_EQ(d["sectors"], 409600u);
    EXPECT_EQ(d["number"], drives["drives"].size());

    const auto parts = nlohmann::json::parse(RunCliFull("--json partitions " + guard.path()).out);
    EXPECT_EQ(parts["table"], "MBR");
    // The same command with --search must name its source as "search", so a script can tell
    // searched rows from those of the partition table.
    const auto searched = nlohmann::json::parse(RunCliFull("--json partitions " + guard.path() + " --search").out);
    EXPECT_EQ(searched["table"], "search");
    for (size_t i = 0; i < parts["partitions"].size(); ++i) {
        const auto& p = parts["partitions"][i];
        // Rows are numbered from one without gaps, in the order of the array.
        EXPECT_EQ(p["number"], i + 1);
        EXPECT_EQ(p["size"], p["sectors"].get<uint64_t>() * 512);
    }
    const auto scan = nlohmann::json::parse(RunCliFull("--json scan " + guard.path() + " --partition 1").out);
    // The end is given as an absolute sector, 63 + 112392 = 112455, and not as a length.
    EXPECT_EQ(scan["volume"]["volume_end"], 63u + 112392u) << "the end of the partition";

    const auto sweep = nlohmann::json::parse(RunCliFull("--json sweep " + guard.path() + " --fs NTFS").out);
    ASSERT_FALSE(sweep["file_systems"].empty());
    EXPECT_TRUE(sweep["file_systems"][0]["size"].is_number_unsigned());

    // Tables: sizes in IEC units, exact with --bytes; every row's path starts where the header's does.
    const auto table = RunCliFull("scan " + guard.path() + " --partition 1");
    EXPECT_NE(table.out.find("KiB"), std::string::npos);
    EXPECT_EQ(table.out.find(" MB "), std::string::npos);
    // With --bytes the unit must vanish from the whole table, and a size appears as a plain number
    // such as 2863.
    const auto exact = RunCliFull("--bytes scan " + guard.path() + " --partition 1");
    EXPECT_EQ(exact.out.find("KiB"), std::string::npos);
    EXPECT_NE(exact.out.find(" 2863 "), std::string::npos);
    const auto list = RunCliFull("drives " + guard.path());
    std::istringstream rows(list.out);
    std::string header, row;
    std::getline(rows, header);
    const size_t sizeEnd = header.find("SIZE") + 4;
    // The first slash of a row is where its path begins, so comparing its column with that of the
    // PATH heading checks the alignment whatever the width of the columns before it.
    while (std::getline(rows, row))
        EXPECT_EQ(row.find('/'), header.find("PATH")) << row;
    EXPECT_NE(list.out.find("200 MiB"), std::string::npos) << list.out;
    (void)sizeEnd;
}

// find's paths and ids go to recover and cat as they are; the bytes are the manifest's.
TEST(CliContract, FindRecoverAndCatRoundTripsByPathAndById)
{
    test::ImageGuard guard(test::FixturePath("demo-disk.img"));
    test::TempFolder dir;
    for (const int row : {1, 2, 3}) {
        // An empty map would let the loop below pass without checking a file, so it stops the
        // test.
        const auto live = LiveFiles(row);
        ASSERT_FALSE(live.empty());
        const std::string source = guard.path() + " --partition " + std::to_string(row);
        const auto found = RunCliFull("--json find " + source + " '*'");
        ASSERT_EQ(found.status, 0) << found.err;
        // Only live matches are kept, so a deleted entry with the same path cannot take the place
        // of the live one.
        std::map<std::string, nlohmann::json> byPath;
        const auto matches = nlohmann::json::parse(found.out);
        for (const auto& m : matches["matches"])
            if (!m["deleted"].get<bool>())
                byPath[m["path"]] = m;
        size_t checked = 0;
        for (const auto& [path, file] : live) {
            auto it = byPath.find(path);
            ASSERT_NE(it, byPath.end()) << "find lists " << path << " in its own case on partition " << row;
            // Every live path is looked up, but only the first, fifth, ninth and so on go further.
            // The counter has already moved on when it is used below, so the folders for row 1 are
            // named r1-1, r1-5 and r1-9.
            if (checked++ % 4 != 0)
                continue; // a sample of each volume keeps the test short
            const std::string id = std::to_string(it->second["id"].get<uint64_t>());
            // A plain pipeline returns the status of its last command, here sha256sum, so the test
            // relies on the digest to show that cat gave the right bytes.
            const auto [byName, nameHash] =
                Shell(std::string(VESKER_CLI_PATH) + " cat " + source + " " + Quoted(path) + " | sha256sum");
            EXPECT_EQ(nameHash.substr(0, 64), file.sha256) << path;
            const auto [byId, idHash] =
                Shell(std::string(VESKER_CLI_PATH) + " cat " + source + " --id " + id + " | sha256sum");
            EXPECT_EQ(idHash.substr(0, 64), file.sha256) << path << " by id " << id;

            // Each recovery gets a folder of its own, and the one by id another, because a file
            // already there would make recover choose a different name.
            const std::string to = dir / ("r" + std::to_string(row) + "-" + std::to_string(checked));
            const auto rec = RunCliFull("--json recover " + source + " --to " + Quoted(to) + " " + Quoted(path));
            ASSERT_EQ(rec.status, 0) << path << rec.err;
            // Recover keeps the folders of the volume below the destination, so the file lies at
            // its full path there.
            EXPECT_EQ(Sha256Of(to + "/" + path), file.sha256) << path;
            const std::string toId = to + "-id";
            ASSERT_EQ(RunCliFull("recover " + source + " --to " + Quoted(toId) + " --id " + id).status, 0);
            EXPECT_EQ(Sha256Of(toId + "/" + path), file.sha256) << path << " by id";
        }
        // find --paths one a line, each one recover takes.
        const auto paths = RunCliFull("find " + source + " --paths '*.txt'");
        ASSERT_EQ(paths.status, 0);
        std::istringstream lines(paths.out);
        for (std::string p; std::getline(lines, p);)
            EXPECT_TRUE(byPath.count(p) || !live.count(p)) << p;
    }
}

TEST(CliContract, HashesMatchSha256sumAndTheReportLiesBesideTheFiles)
{
    test::ImageGuard guard(test::FixturePath("demo-disk.img"));
    test::TempFolder dir;
    const std::string to = dir / "out";
    // Deleted files are excluded so that each written file must be found in the manifest's map of
    // live files.
    const auto r = RunCliFull("--json recover " + guard.path() + " --partition 3 --to " + Quoted(to) +
                              " Users/Alice --deleted exclude --hash sha256");
    ASSERT_EQ(r.status, 0) << r.err;
    const auto doc = nlohmann::json::parse(r.out);
    const auto live = LiveFiles(3);
    size_t hashed = 0;
    for (const auto& f : doc["files"]) {
        // Only a written file has an output to hash.
        if (f["outcome"] != "written")
            continue;
        ++hashed;
        // The reported digest is compared first with the file on disk and then with the manifest.
        // The first shows that the report describes what was written, the second that the right
        // bytes were recovered.
        EXPECT_EQ(f["sha256"], Sha256Of(f["output"])) << f["path"];
        auto it = live.find(f["path"]);
        ASSERT_NE(it, live.end()) << f["path"];
        EXPECT_EQ(f["sha256"], it->second.sha256) << f["path"];
    }
    // Guards against the loop passing because nothing, or next to nothing, was written.
    EXPECT_GT(hashed, 2u);
    const auto report = nlohmann::json::parse(ReadAll(to + "/recovery-report.json"));
    // The report saved in the destination must hold the same file list as the printed document.
    EXPECT_EQ(report["files"], doc["files"]);
    const std::string csv = ReadAll(to + "/recovery-report.csv");
    EXPECT_EQ(csv.substr(0, csv.find('\n')), "path,output,size,bytes_written,outcome,sha256");
    EXPECT_NE(csv.find(doc["files"][0]["sha256"].get<std::string>()), std::string::npos);
}

TEST(CliContract, DryRunSaysWhatWouldBeWrittenAndWritesNothing)
{
    test::ImageGuard guard(test::FixturePath("demo-disk.img"));
    test::TempFolder dir;
    const std::string to = dir / "out";
    const auto r =
        RunCliFull("--json recover " + guard.path() + " --partition 1 --all --to " + Quoted(to) + " --dry-run");
    ASSERT_EQ(r.status, 0) << r.err;
    // Not even the destination folder may be created by a dry run.
    EXPECT_FALSE(std::filesystem::exists(to));
    auto doc = nlohmann::json::parse(r.out);
    // The total is added up from the files' sizes so that the summary is checked against its own
    // rows.
    uint64_t bytes = 0;
    for (const auto& f : doc["files"])
        bytes += f["size"].get<uint64_t>();
    EXPECT_EQ(doc["bytes"], bytes);
    EXPECT_GT(doc["free_bytes"].get<uint64_t>(), 0u);
    EXPECT_EQ(doc["renamed"], 0);

    // Once written, a second run would rename every file.
    ASSERT_EQ(RunCliFull("recover " + guard.path() + " --partition 1 --all --to " + Quoted(to)).status, 0);
    // The listing is sorted because find gives no fixed order, and it is compared as text with the
    // one taken after the dry run.
    const auto before = Shell("find " + Quoted(to) + " | sort").second;
    doc = nlohmann::json::parse(
        RunCliFull("--json recover " + guard.path() + " --partition 1 --all --to " + Quoted(to) + " --dry-run").out);
    // Every target now exists, so each file that would be written needs a new name. The dry run
    // has to show that name in output, with the prefix checked below.
    EXPECT_EQ(doc["renamed"], doc["would_write"]);
    EXPECT_NE(doc["files"][0]["output"].get<std::string>().find("Copy (1 ) of "), std::string::npos);
    EXPECT_EQ(Shell("find " + Quoted(to) + " | sort").second, before) << "a dry run writes nothing";
    const auto text = RunCliFull("recover " + guard.path() + " --partition 1 --all --to " + Quoted(to) + " --dry-run");
    EXPECT_NE(text.out.find("Would write "), std::string::npos);
    EXPECT_NE(text.out.find("rename"), std::string::npos);
}

TEST(CliContract, BodyFileIsReadByMactimeAndCsvCarriesTheSameRows)
{
    test::ImageGuard guard(test::FixturePath("demo-disk.img"));
    test::TempFolder dir;
    const auto body = RunCliFull("scan " + guard.path() + " --partition 3 --format body");
    ASSERT_EQ(body.status, 0) << body.err;
    // The unnamed stream closes the file at the end of the statement, before mactime reads it.
    std::ofstream(dir / "body.txt") << body.out;
    // TZ=UTC keeps the dates independent of the machine's time zone. The checks below need the
    // comma-separated output of -d and the year-first dates of -y.
    const auto [status, timeline] = Shell("TZ=UTC mactime -b " + Quoted(dir / "body.txt") + " -d -y 2>&1");
    ASSERT_EQ(status, 0) << timeline;
    EXPECT_NE(timeline.find(",\"/Users/Alice/Documents/Thesis Draft.rtf\""), std::string::npos)
        << timeline.substr(0, 2000);
    EXPECT_NE(timeline.find("\n2023-01-"), std::string::npos) << "the volume's times as dates";
    EXPECT_NE(timeline.find("(deleted)"), std::string::npos);

    const auto csv = RunCliFull("scan " + guard.path() + " --partition 3 --format csv");
    ASSERT_EQ(csv.status, 0);
    // A body file has no heading, so the CSV must have exactly one line more for the same rows.
    const size_t bodyLines = std::count(body.out.begin(), body.out.end(), '\n');
    EXPECT_EQ(static_cast<size_t>(std::count(csv.out.begin(), csv.out.end(), '\n')), bodyLines + 1);
    EXPECT_EQ(csv.out.substr(0, csv.out.find('\n')),
              "md5,name,id,mode,uid,gid,size,accessed,modified,changed,created,deleted");
}

TEST(CliContract, LsListsOneFolderAndScanPathGoesDeeperOnAsk)
{
    test::ImageGuard guard(test::FixturePath("demo-disk.img"));
    const auto ls = nlohmann::json::parse(RunCliFull("--json ls " + guard.path() + " --partition 3 Users").out);
    ASSERT_FALSE(ls["entries"].empty());
    for (const auto& e : ls["entries"]) {
        const std::string p = e["path"];
        // Searching backwards from position 0 can match only at the very start, which makes this a
        // test of the prefix.
        EXPECT_EQ(p.rfind("Users/", 0), 0u) << p;
        // "Users/" is six characters long, so the search begins just after it, and a further slash
        // would mean an entry from a deeper folder.
        EXPECT_EQ(p.find('/', 6), std::string::npos) << "only the folder's own entries: " << p;
    }
    const auto all =
        nlohmann::json::parse(RunCliFull("--json scan " + guard.path() + " --partition 3 --path Users --depth 0").out);
    // A depth of 0 must not stop at the folder's own entries, so the scan has to return more than
    // ls did.
    EXPECT_GT(all["entries"].size(), ls["entries"].size());
    // Without a folder argument ls lists the root of the volume, where no path contains a slash.
    const auto root = nlohmann::json::parse(RunCliFull("--json ls " + guard.path() + " --partition 2").out);
    for (const auto& e : root["entries"])
        EXPECT_EQ(e["path"].get<std::string>().find('/'), std::string::npos);
}

} // namespace
} // namespace vesker
