/*
 * Checks the rules that decide, per file, whether it is recovered and under what name. Each table
 * row loads the session's duplicate policy, deleted policy and filters, plants files in a
 * temporary folder, then runs ApplyRecoveryPolicies on the name report.doc. The files have to be
 * planted before the call, since the duplicate rules depend on what the folder holds. A row passes
 * when the returned value, the name left behind and the contents of the planted files are as
 * expected.
 */
#include "recovery/recovery_policies.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include "app/scan_session.h"
#include "support/fixtures.h"
#include "temp_folder.h"

namespace vesker {
namespace {

// An ASSERT here returns from Touch alone, so the calling test goes on with the failure recorded.
// The default text is what the test reads back later.
void Touch(const std::string& path, const std::string& text = "old")
{
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
    ::close(fd);
}

// deleted describes the file being recovered: 0 for a live one, 1 for a deleted one. admitted is 1
// to write and 0 to refuse.
struct PolicyCase {
    const char* label;
    int16_t duplicate;
    uint16_t deletedPolicy;
    std::vector<std::string> filters;
    std::vector<std::string> existing;
    uint32_t deleted;
    int admitted;
    const char* nameAfter;
};

class RecoveryPolicies : public ::testing::TestWithParam<PolicyCase> {};

TEST_P(RecoveryPolicies, AdmitOrRefuse)
{
    const PolicyCase& c = GetParam();
    ScanSession session;
    session.Settings.DuplicatePolicy = c.duplicate;
    session.Settings.DeletedPolicy = c.deletedPolicy;
    session.FileFilterList = c.filters;
    test::TempFolder dir;
    for (const std::string& e : c.existing)
        Touch(dir / e);
    // The call may rewrite this string: with report.doc taken and renaming on, it becomes "Copy (1
    // ) of report.doc".
    std::string name = "report.doc";
    // The trailing "/" must not change the paths tested.
    EXPECT_EQ(ApplyRecoveryPolicies(session, name, dir.path() + "/", c.deleted), c.admitted);
    // Refused rows expect the name unchanged too.
    EXPECT_EQ(name, c.nameAfter);
    for (const std::string& e : c.existing)
        EXPECT_EQ(test::ReadWholeFile(dir / e), "old") << "policies never touch existing files";
}

// With the plain name and copy 1 both taken, the rename has to count on to 2.
const std::vector<std::string> kBoth = {"report.doc", "Copy (1 ) of report.doc"};

// Policy 7 is none of the three named ones and still admits a deleted file. One matching filter is
// enough: report.doc fails *.TXT but passes *.DOC.
INSTANTIATE_TEST_SUITE_P(
    Cases, RecoveryPolicies,
    ::testing::Values(
        PolicyCase {
            "RenamePastTwoCopies", kDuplicateRename, kIncludeDeleted, {}, kBoth, 0, 1, "Copy (2 ) of report.doc"},
        PolicyCase {
            "RenameFirstCopy", kDuplicateRename, kIncludeDeleted, {}, {"report.doc"}, 0, 1, "Copy (1 ) of report.doc"},
        PolicyCase {"NothingThere", kDuplicateRename, kIncludeDeleted, {}, {}, 0, 1, "report.doc"},
        PolicyCase {"Skip", kDuplicateSkip, kIncludeDeleted, {}, {"report.doc"}, 0, 0, "report.doc"},
        PolicyCase {"Overwrite", kDuplicateOverwrite, kIncludeDeleted, {}, {"report.doc"}, 0, 1, "report.doc"},
        PolicyCase {"OnlyDeletedRefusesLive", kDuplicateRename, kOnlyDeleted, {}, {}, 0, 0, "report.doc"},
        PolicyCase {"OnlyDeletedTakesDeleted", kDuplicateRename, kOnlyDeleted, {}, {}, 1, 1, "report.doc"},
        PolicyCase {"ExcludeDeletedRefusesDeleted", kDuplicateRename, kExcludeDeleted, {}, {}, 1, 0, "report.doc"},
        PolicyCase {"ExcludeDeletedTakesLive", kDuplicateRename, kExcludeDeleted, {}, {}, 0, 1, "report.doc"},
        PolicyCase {"UnknownDeletedPolicyRefusesNothing", kDuplicateRename, 7, {}, {}, 1, 1, "report.doc"},
        PolicyCase {
            "FilterAdmitsAcrossCase", kDuplicateRename, kIncludeDeleted, {"*.TXT", "*.DOC"}, {}, 0, 1, "report.doc"},
        PolicyCase {"FilterRefuses", kDuplicateRename, kIncludeDeleted, {"*.TXT"}, {}, 0, 0, "report.doc"}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(DuplicateCopyName, KeepsTheSpaceBeforeTheParenthesis)
{
    EXPECT_EQ(DuplicateCopyName(12, "a.txt"), "Copy (12 ) of a.txt");
}

} // namespace
} // namespace vesker
