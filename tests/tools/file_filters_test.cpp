/*
 * Pins the limits, result codes and message texts of the filter pattern table, how names are
 * matched against it, and the start values of the recovery settings. Each filter test fills its
 * own empty vector through AddFilterPattern. Messages are compared byte for byte, padding blanks
 * included, so any change to their wording fails here.
 */
#include "tools/file_filters.h"

#include <gtest/gtest.h>

#include "tools/recovery_settings.h"

namespace vesker {
namespace {

TEST(FileFilters, AcceptsNineteenCharactersAndRefusesTwenty)
{
    std::vector<std::string> list;
    EXPECT_EQ(AddFilterPattern(list, std::string(19, 'a')), FilterAddResult::Added);
    EXPECT_EQ(AddFilterPattern(list, std::string(20, 'b')), FilterAddResult::TooLong);
    EXPECT_STREQ(FilterAddMessage(FilterAddResult::TooLong), "      Pattern length exceeds the limit     ");
    // The refused pattern must leave the table as it was.
    EXPECT_EQ(list.size(), 1u);
}

TEST(FileFilters, TakesNinetyNinePatternsAndRefusesTheHundredth)
{
    std::vector<std::string> list;
    // The patterns run from *.0 to *.98, all different and short, so neither the duplicate nor the
    // length rule can refuse one before the count does.
    for (int i = 0; i < 99; ++i)
        ASSERT_EQ(AddFilterPattern(list, "*." + std::to_string(i)), FilterAddResult::Added);
    EXPECT_EQ(AddFilterPattern(list, "*.X"), FilterAddResult::Full);
    EXPECT_STREQ(FilterAddMessage(FilterAddResult::Full), "      You cannot add more patterns     ");
    // A full table is reported before anything about the text itself.
    EXPECT_EQ(AddFilterPattern(list, ""), FilterAddResult::Full);
}

TEST(FileFilters, RefusesBlankAndExactDuplicatesButNotOtherCase)
{
    std::vector<std::string> list;
    EXPECT_EQ(AddFilterPattern(list, ""), FilterAddResult::Blank);
    EXPECT_EQ(AddFilterPattern(list, "*.doc"), FilterAddResult::Added);
    EXPECT_EQ(AddFilterPattern(list, "*.doc"), FilterAddResult::Exists);
    EXPECT_STREQ(FilterAddMessage(FilterAddResult::Exists), "      Pattern already exists in he list     ");
    EXPECT_STREQ(FilterAddMessage(FilterAddResult::Blank), "      Blank entry not allowed     ");
    // Duplicates are compared with case, although matching ignores it, so both spellings stay.
    EXPECT_EQ(AddFilterPattern(list, "*.DOC"), FilterAddResult::Added);
    EXPECT_EQ(list, (std::vector<std::string> {"*.doc", "*.DOC"}));
}

TEST(FileFilters, MatchingIgnoresCaseAndEmptyTablePassesAll)
{
    std::vector<std::string> list;
    EXPECT_TRUE(PassesFileFilters(list, "anything.bin"));
    AddFilterPattern(list, "*.TXT");
    // Once the table holds a pattern, a name that matches none is refused; one match among several
    // is enough, as the next check shows.
    EXPECT_FALSE(PassesFileFilters(list, "REPORT.DOC"));
    AddFilterPattern(list, "*.doc");
    EXPECT_TRUE(PassesFileFilters(list, "Report.Doc"));
    EXPECT_EQ(RemoveFilterPattern(list, "*.doc"), 1u);
    EXPECT_EQ(RemoveFilterPattern(list, "*.TXT"), 1u);
    // Removing the last pattern brings back the pass-all state.
    EXPECT_TRUE(PassesFileFilters(list, "REPORT.DOC"));
}

TEST(RecoverySettings, StartValuesFollowTheAccessMode)
{
    RecoverySettings s;
    // Set away from the expected start values, so a field the call left alone would show.
    s.SectorsPerRead = 100;
    s.BadSectorRetries = 10;
    s.DuplicatePolicy = kDuplicateSkip;
    s.DeletedPolicy = kExcludeDeleted;
    SetSettingsStartValues(s, false);
    EXPECT_EQ(s.SectorsPerRead, 60u);
    EXPECT_EQ(s.BadSectorRetries, 3);
    EXPECT_EQ(s.DuplicatePolicy, kDuplicateRename);
    EXPECT_EQ(s.DeletedPolicy, kIncludeDeleted);
    SetSettingsStartValues(s, true);
    EXPECT_EQ(s.SectorsPerRead, 8u);
}

} // namespace
} // namespace vesker
