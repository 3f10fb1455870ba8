// Progress that tells the truth: one line over the whole job on a terminal, going forward only,
// erased at the end; plain lines with --progress; nothing with --quiet.
#include <gtest/gtest.h>

#include <regex>

#include "cli/progress_line.h"
#include "support/cli_run.h"
#include "support/fixtures.h"

namespace vesker {
namespace {

// Takes the first number that follows a closing bracket and blanks and precedes a percent sign, so
// "]  42%" gives 42. Text without one gives -1, which fails the comparisons with real percentages
// below.
int PercentOf(const std::string& text)
{
    static const std::regex kPercent(R"(\]\s+(\d+)%)");
    std::smatch m;
    return std::regex_search(text, m, kPercent) ? std::stoi(m[1]) : -1;
}

// The percentages of every drawing of the line, in order.
std::vector<int> Percents(const std::string& received)
{
    std::vector<int> out;
    static const std::regex kPercent(R"(\]\s+(\d+)%)");
    // Matches come from left to right, which is the order of drawing, and a drawing without a
    // percentage adds nothing.
    for (auto it = std::sregex_iterator(received.begin(), received.end(), kPercent); it != std::sregex_iterator(); ++it)
        out.push_back(std::stoi((*it)[1]));
    return out;
}

TEST(CliProgressLine, PhasesShareTheBarAndAStepThatStartsAgainMovesOn)
{
    cli::ProgressLine line; // never configured: nothing is drawn, the text is still there
    line.Phase("reading the partition tables", 0, 0.1);
    line.Percent(50);
    // Half of a phase that spans 0 to 0.1 of the job: 0.5 * 0.1 = 5%.
    EXPECT_EQ(PercentOf(line.Text(0)), 5);
    line.Phase("scanning", 0.1, 1.0);
    // A new phase starts at its own lower bound, 10%, though the phase before it stopped at 5%.
    EXPECT_EQ(PercentOf(line.Text(0)), 10);
    int last = 10;
    // An engine whose steps each count from 0 to 99: the bar goes on, never back.
    for (int step = 0; step < 3; ++step) {
        // p runs 0, 9, ... 99 and then drops to 0 for the next step. The bar may stand still at
        // that point, but a lower figure fails.
        for (int p = 0; p < 100; p += 9) {
            line.Percent(p);
            const int now = PercentOf(line.Text(0));
            EXPECT_GE(now, last) << "step " << step << " at " << p;
            last = now;
        }
    }
    // Three finished steps must not fill the bar, since the phase itself has not ended.
    EXPECT_LT(last, 100);
    line.Status("Step 2 / 5 ....");
    EXPECT_NE(line.Text(0).find("scanning: step 2 of 5"), std::string::npos) << line.Text(0);
    // The two numbers of the status text are shown as a pair of counts with thousands separators.
    line.Status("Reading Sector 1200 Of 4000");
    const std::string text = line.Text(0);
    EXPECT_NE(text.find("Reading Sector"), std::string::npos) << text;
    EXPECT_NE(text.find("1,200/4,000"), std::string::npos) << text;
    line.Status("Analysing data found........");
    EXPECT_EQ(line.Text(0).find("1,200/4,000"), std::string::npos) << "the counts of a step that ended go";
    EXPECT_NE(line.Text(0).find("scanning: Analysing data found"), std::string::npos);
    // 3 << 20 is 3 MiB in bytes; the unit "bytes" selects the scaled form instead of plain counts.
    line.Count(3 << 20, 8 << 20, "bytes");
    EXPECT_NE(line.Text(0).find("3.0 MiB/8.0 MiB"), std::string::npos) << line.Text(0);
    // One column of the 40 stays free: a full row can wrap on a terminal, and a carriage return
    // would then no longer reach the start of the line.
    EXPECT_LE(line.Text(40).size(), 39u) << "cut to the terminal's width";
}

std::string RunInPty(const std::string& args, int* status)
{
    const test::CliResult r = test::RunShell("python3 " + std::string(VESKER_SOURCE_DIR) + "/tests/cli/run_in_pty.py " +
                                             VESKER_CLI_PATH + " " + args);
    *status = r.status;
    return r.out;
}

TEST(CliProgress, OnATerminalOneLineGoesForwardAndIsErasedAtTheEnd)
{
    test::ImageGuard guard(test::FixturePath("demo-disk.img"));
    for (const char* command : {"scan $ --partition 3", "sweep $ --fs NTFS --mount 1",
                                "recover $ --partition 2 --all --dry-run --to /nonexistent/out"}) {
        std::string args = command;
        // The $ in each command stands for the image path, known only at run time.
        args.replace(args.find('$'), 1, guard.path());
        int status = -1;
        const std::string received = RunInPty(args, &status);
        EXPECT_EQ(status, 0) << args << "\n" << received;
        // Each redraw returns to column one, clears to the end of the line, then draws the bar
        // from its opening bracket.
        EXPECT_NE(received.find("\r\033[K["), std::string::npos) << args;
        EXPECT_EQ(received.find('\n'), std::string::npos) << "one line, redrawn: " << args;
        const std::string tail = "\r\033[K";
        // Without this check the subtraction below would wrap around for short output and substr
        // would throw.
        ASSERT_GE(received.size(), tail.size());
        EXPECT_EQ(received.substr(received.size() - tail.size()), tail) << "erased at the end: " << args;
        const auto percents = Percents(received);
        // An empty list would let the loop below pass without comparing anything.
        ASSERT_FALSE(percents.empty()) << args;
        for (size_t i = 1; i < percents.size(); ++i)
            EXPECT_GE(percents[i], percents[i - 1]) << args;
    }
    int status = -1;
    const std::string scan = RunInPty("scan " + guard.path() + " --partition 3", &status);
    // Shows that this command does draw progress, so the empty result after it is due to --quiet.
    EXPECT_NE(scan.find("scanning"), std::string::npos) << scan;
    EXPECT_TRUE(RunInPty("--quiet scan " + guard.path() + " --partition 3", &status).empty());
}

TEST(CliProgress, PlainLinesWithTheProgressOption)
{
    test::ImageGuard guard(test::FixturePath("demo-disk.img"));
    const auto r = test::RunCliFull("--progress --json scan " + guard.path() + " --partition 2");
    ASSERT_EQ(r.status, 0);
    EXPECT_EQ(r.err.find('\r'), std::string::npos);
    EXPECT_EQ(r.err.find('\033'), std::string::npos);
    // The newline right after the text shows that a plain line ends there, with no bar to redraw.
    EXPECT_NE(r.err.find("% reading the partition tables\n"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("% scanning"), std::string::npos) << r.err;
    const auto percents = Percents(r.err);
    for (size_t i = 1; i < percents.size(); ++i)
        EXPECT_GE(percents[i], percents[i - 1]) << r.err;
    EXPECT_TRUE(test::RunCliFull("--json scan " + guard.path() + " --partition 2").err.empty())
        << "no progress when stderr is no terminal";
}

} // namespace
} // namespace vesker
