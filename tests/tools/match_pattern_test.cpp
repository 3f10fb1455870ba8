/*
 * Drives MatchPattern and UpperCaseName from tables of inputs and expected results. The first
 * table gives the matcher text that is already upper case, the next test checks upper-casing
 * alone, and the last one joins the two by upper-casing name and pattern before they are matched.
 * The matcher takes the name first, while the table rows put the pattern first.
 */
#include "tools/match_pattern.h"

#include <gtest/gtest.h>

namespace vesker {
namespace {

struct PatternCase {
    const char* pattern;
    const char* name;
    // Compared for equality with the matcher's int result, so a match has to return exactly 1.
    int expected;
};

class MatchPatternTable : public ::testing::TestWithParam<PatternCase> {};

TEST_P(MatchPatternTable, GivesTheTableResult)
{
    const PatternCase& c = GetParam();
    EXPECT_EQ(MatchPattern(c.name, c.pattern), c.expected) << c.pattern << " vs " << c.name;
}

// Several rows differ from usual wildcards. A pattern without a star may match inside the name, so
// "PORT" finds REPORT.DOC and "REPORT?" accepts REPORTXYZ. "A*B" needs something between its
// letters and rejects AB, yet "*.DOC" accepts a bare .DOC. "?" works in "REPORT.D?C" but not after
// the star in "R*T.D?C".
INSTANTIATE_TEST_SUITE_P(
    Table, MatchPatternTable,
    ::testing::Values(
        PatternCase {"*", "REPORT.DOC", 1}, PatternCase {"*.*", "REPORT", 0}, PatternCase {"*.*", "REPORT.DOC", 1},
        PatternCase {"PORT", "REPORT.DOC", 1}, PatternCase {"REPORT", "REP", 0}, PatternCase {"*.DOC", "REPORT.DOC", 1},
        PatternCase {"*.DOC", "A.DOC.BAK", 0}, PatternCase {"*.DOC", ".DOC", 1}, PatternCase {"*B", "B", 0},
        PatternCase {"*B", "AB", 1}, PatternCase {"REP*", "REPORT.DOC", 1}, PatternCase {"REP*", "MYREPORT.DOC", 0},
        PatternCase {"REP*.DOC", "REPORT.DOC", 1}, PatternCase {"REP*.DOC", "REPORT.TXT", 0},
        PatternCase {"R?PORT.DOC", "RXPORT.DOC", 1}, PatternCase {"REPORT?", "REPORT", 0},
        PatternCase {"REPORT?", "REPORTS", 1}, PatternCase {"REPORT?", "REPORTXYZ", 1},
        PatternCase {"*PORT*", "REPORT.DOC", 1}, PatternCase {"DATA?.TXT", "DATA1.TXT", 1},
        PatternCase {"DATA?.TXT", "DATA12.TXT", 0}, PatternCase {"A*B", "AB", 0}, PatternCase {"A*B", "AXB", 1},
        PatternCase {"R*T.D?C", "REPORT.DOC", 0}, PatternCase {"REPORT.D?C", "REPORT.DOC", 1},
        // Empty sides never match; a run of trailing stars acts as one.
        PatternCase {"", "REPORT.DOC", 0}, PatternCase {"*", "", 0}, PatternCase {"REP***", "REPORT.DOC", 1}));

// Letters of every script are upper-cased; bytes that are no UTF-8 stay as they are.
TEST(UpperCaseName, UpperCasesUnicodeLetters)
{
    EXPECT_EQ(UpperCaseName("Report.doc"), "REPORT.DOC");
    EXPECT_EQ(UpperCaseName("caf\u00e9.txt"), "CAF\u00c9.TXT");
    EXPECT_EQ(UpperCaseName("\u0444\u043e\u0442\u043e"), "\u0424\u041e\u0422\u041e");
    EXPECT_EQ(UpperCaseName("\u03b1\u03b2\u03b3"), "\u0391\u0392\u0393");
    EXPECT_EQ(UpperCaseName("\u65e5\u672c.txt"), "\u65e5\u672c.TXT");
    // E9 would open a three-byte UTF-8 sequence, but the string ends there; the byte stays and the
    // letters before it still change.
    EXPECT_EQ(UpperCaseName("caf\xe9"), "CAF\xe9");
}

// Find and the filters upper-case both sides, so names outside ASCII match whatever their case;
// "?" stands for one character, however many bytes it takes.
TEST(MatchPattern, UnicodeNamesMatchWithoutRegardToCase)
{
    // The emoji is four bytes in UTF-8, yet one "?" covers it and two do not. Sharp s is not
    // widened to SS, so the last row fails to match.
    const struct {
        const char* pattern;
        const char* name;
        int expected;
    } cases[] = {
        {"caf\u00e9*", "CAF\u00c9.TXT", 1},
        {"*\u0444\u043e\u0442\u043e*", "\u0424\u041e\u0422\u041e \u041e\u0422\u041f\u0423\u0421\u041a.txt", 1},
        {"caf?.txt", "caf\u00e9.txt", 1},
        {"\u65e5?\u8a9e.txt", "\u65e5\u672c\u8a9e.txt", 1},
        {"??.txt", "\U0001F600.txt", 0},
        {"?.txt", "\U0001F600.txt", 1},
        {"\u03a3*", "\u03c3\u03bf\u03c6\u03af\u03b1", 1},
        {"stra\u00dfe*", "STRASSE.TXT", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MatchPattern(UpperCaseName(c.name), UpperCaseName(c.pattern)), c.expected)
            << c.pattern << " vs " << c.name;
}

} // namespace
} // namespace vesker
