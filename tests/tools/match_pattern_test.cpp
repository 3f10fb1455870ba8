#include "tools/match_pattern.h"

#include <gtest/gtest.h>

namespace vesker {
namespace {

struct PatternCase {
    const char* pattern;
    const char* name;
    int expected;
};

class MatchPatternTable : public ::testing::TestWithParam<PatternCase> {};

TEST_P(MatchPatternTable, GivesTheTableResult)
{
    const PatternCase& c = GetParam();
    EXPECT_EQ(MatchPattern(c.name, c.pattern), c.expected) << c.pattern << " vs " << c.name;
}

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

TEST(UpperCaseName, ChangesOnlyAsciiLetters)
{
    EXPECT_EQ(UpperCaseName("Report.doc"), "REPORT.DOC");
    EXPECT_EQ(UpperCaseName("caf\xe9"), "CAF\xe9");
}

} // namespace
} // namespace vesker
