// The command line's conventions as a script meets them: exit statuses kept apart, every
// message in the program's own form, a reason for each refused drive, the version.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "recovery/temp_folder.h"
#include "support/cli_run.h"
#include "support/fixtures.h"

namespace vesker {
namespace {

using test::Quoted;
using test::RunCliFull;

// Runs the tool with many argument strings and compares exit status and printed text with fixed
// expectations. The rows of kCases go through one loop: Expand puts real paths into both the
// arguments and the expected message, RunCliFull runs them, and the status and first error line
// are compared. The rows share one scratch folder, whose input files must be made before the loop
// starts. The remaining tests look for fixed words in the version output, the help and the manual
// page source.
struct Case {
    const char* args; // $DEMO, $TMP and $D stand for the demo disk, a scratch folder and its path
    int status;
    // Passed through Expand like args, so a message can name the same placeholder paths as the
    // command that causes it.
    const char* firstErr; // exact first line of stderr ("" for none)
};

// The rows keep the statuses apart: 2 for arguments that cannot be used, 3 for a source or
// snapshot that cannot be opened or used, 4 for a destination that cannot be written, and 1 when
// what was asked for is not in the volume. With --quiet the status stays 1 but the message goes.
const Case kCases[] = {
    {"--version", 0, ""},
    {"", 2, "vesker-cli: A subcommand is required"},
    {"typo", 2,
     "vesker-cli: unknown command 'typo' (commands: drives, partitions, scan, sweep, recover, find, cat, ls)"},
    {"partitions", 2, "vesker-cli: DRIVE is required"},
    {"scan $DEMO --partition 1 --format xml", 2, "vesker-cli: --format: xml not in {table,json,body,csv}"},
    {"scan $DEMO --partition 9", 2, "vesker-cli: no partition 9 on $DEMO (it lists 4)"},
    {"scan $DEMO", 2, "vesker-cli: scan needs --partition N or --snapshot FILE"},
    {"partitions $TMP", 3, "vesker-cli: cannot open $TMP: it is a folder, not a disk or a disk image"},
    {"partitions /dev/null", 3, "vesker-cli: cannot open /dev/null: it is a character device that is not a disk"},
    {"partitions $TMP/empty.img", 3,
     "vesker-cli: cannot open $TMP/empty.img: it holds 0 bytes, less than one 512-byte sector"},
    {"partitions $TMP/disk.vdi", 3, "vesker-cli: cannot use $TMP/disk.vdi: it is not a raw disk image but a VDI image"},
    {"partitions $TMP/disk.img.xz", 3,
     "vesker-cli: cannot use $TMP/disk.img.xz: it is not a raw disk image but an xz-compressed file (unpack it "
     "first, e.g. xz -dk)"},
    {"partitions $TMP/missing.img", 3, "vesker-cli: cannot open $TMP/missing.img: No such file or directory"},
    {"drives $TMP/typo.img", 3, "vesker-cli: cannot open $TMP/typo.img: No such file or directory"},
    {"scan $DEMO --snapshot $TMP/missing.QSVX", 3,
     "vesker-cli: cannot load the snapshot $TMP/missing.QSVX: No such file or directory"},
    {"scan $DEMO --snapshot $TMP/empty.img", 3,
     "vesker-cli: cannot load the snapshot $TMP/empty.img: it is empty (0 bytes)"},
    {"scan $DEMO --partition 1 --save-snapshot $TMP/no/such/folder/x", 4,
     "vesker-cli: cannot save the snapshot $TMP/no/such/folder/x.QSVX: No such file or directory"},
    {"recover $DEMO --partition 1 --all --to $TMP/empty.img/sub", 4,
     "vesker-cli: The destination $TMP/empty.img/sub cannot be made: a part of its path is not a folder."},
    {"find $DEMO --partition 1 nothing-like-this", 1, "vesker-cli: no file matches nothing-like-this"},
    {"--quiet find $DEMO --partition 1 nothing-like-this", 1, ""},
    {"cat $DEMO --partition 1 Documents", 2, "vesker-cli: Documents is a folder; list it with ls"},
    {"cat $DEMO --partition 1 No/Such.file", 1, "vesker-cli: no file No/Such.file in the volume"},
    {"cat $DEMO --partition 1", 2, "vesker-cli: cat needs the file's PATH or --id ID"},
    {"ls $DEMO --partition 1 No/Such", 1, "vesker-cli: no folder No/Such in the volume"},
    {"recover $DEMO --partition 1 --to $TMP/out --id 999999", 1,
     "vesker-cli: no file or folder with id 999999 in the volume"},
    {"recover $DEMO --partition 1 --to $TMP/out --id 3", 2,
     "vesker-cli: id 3 names a folder (Documents) and a file (Documents/Meeting Notes.txt); give the path instead"},
    {"recover $DEMO --partition 1 --to $TMP/out --all --hash crc", 2,
     "vesker-cli: --hash: crc not in {md5,sha1,sha256}"},
};

// Takes s by value and edits that copy, so the strings in kCases stay unexpanded.
std::string Expand(std::string s, const std::string& demo, const std::string& tmp)
{
    // The search restarts at the beginning after a replacement, so demo must not itself contain
    // $DEMO, or the loop would not end. The same holds for tmp and $TMP below.
    for (size_t at; (at = s.find("$DEMO")) != std::string::npos;)
        s.replace(at, 5, demo);
    for (size_t at; (at = s.find("$TMP")) != std::string::npos;)
        s.replace(at, 4, tmp);
    return s;
}

TEST(CliConventions, ExitStatusAndFirstMessageOfEachCase)
{
    test::ImageGuard guard(test::FixturePath("demo-disk.img"));
    test::TempFolder dir;
    {
        // The temporary stream creates the file and closes it at the end of the statement, leaving
        // 0 bytes. The rows use it as an empty disk, as an empty snapshot and as a path component
        // that is not a folder.
        std::ofstream(dir / "empty.img");
    }
    // Asserted because without this file the VDI row would report a missing file, which says
    // nothing about recognising the format. The test therefore needs qemu-img, and xz for the next
    // line.
    ASSERT_EQ(std::system(("qemu-img create -q -f vdi " + Quoted(dir / "disk.vdi") + " 1M").c_str()), 0);
    ASSERT_EQ(std::system(("head -c 4096 /dev/zero | xz > " + Quoted(dir / "disk.img.xz")).c_str()), 0);
    for (const Case& c : kCases) {
        const std::string args = Expand(c.args, guard.path(), dir.path());
        const auto r = RunCliFull(args);
        // EXPECT, not ASSERT, so a failing row does not hide the rows after it.
        EXPECT_EQ(r.status, c.status) << args << "\n" << r.err;
        // An empty firstErr demands that the first error line be empty too, as in the --version
        // and --quiet rows.
        EXPECT_EQ(r.FirstErrLine(), Expand(c.firstErr, guard.path(), dir.path())) << args;
    }
    // Looked at after the loop, so a folder made by any of the rows that name $TMP/out is noticed.
    // Those rows are all refused, for an unknown id, an ambiguous id or a bad hash name.
    EXPECT_FALSE(std::filesystem::exists(dir / "out")) << "nothing is made for a refused recovery";
}

TEST(CliConventions, VersionComesFromTheProject)
{
    const auto r = RunCliFull("--version");
    EXPECT_EQ(r.status, 0);
    // Compares the whole output, so an extra line or a missing newline fails as well.
    EXPECT_EQ(r.out, std::string("vesker-cli ") + VESKER_VERSION + "\n");
}

TEST(CliConventions, HelpNamesEveryCommandAndTheExitStatuses)
{
    const auto r = RunCliFull("--help");
    EXPECT_EQ(r.status, 0);
    for (const char* word : {"drives", "partitions", "scan", "sweep", "recover", "find", "cat", "ls", "--jsonl",
                             "--quiet", "--bytes", "--version", "130 interrupted", "4 cannot write the destination"})
        EXPECT_NE(r.out.find(word), std::string::npos) << word;
}

// The manual page documents every exit status, every command and the options the help gives.
TEST(CliConventions, ManualPageCoversTheCommandsAndStatuses)
{
    std::ifstream in(std::string(VESKER_SOURCE_DIR) + "/data/vesker-cli.1");
    // The extra parentheses round the first iterator keep this from being parsed as a function
    // declaration. If the file cannot be opened, the string is empty and the searches below fail.
    const std::string man((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // These are strings of the page's roff source, not of its rendered text: a hyphen is written
    // there as a backslash and a hyphen, and \fI switches to italics.
    for (const char* word :
         {".B 130", ".B 3", ".B 4", "cat \\fIDRIVE", "ls \\fIDRIVE", "\\-\\-dry\\-run", "\\-\\-hash", "\\-\\-jsonl",
          "\\-\\-format", "\\-\\-quiet", "\\-\\-bytes", "\\-\\-version", "\\-\\-id", "json.md"})
        EXPECT_NE(man.find(word), std::string::npos) << word;
}

} // namespace
} // namespace vesker
