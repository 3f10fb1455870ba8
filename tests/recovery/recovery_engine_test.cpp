// The recovery and tool engines on an engine session with no window: the questions a run asks
// go to whoever answers them, chosen rows come in as entries, and folder totals are counted
// over the folder items given.
#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "model/entry_lists.h"
#include "recovery/extract_fat.h"
#include "recovery/recovery_questions.h"
#include "recovery/recovery_run.h"
#include "tools/engine_session.h"
#include "tools/properties.h"

namespace vesker {
namespace {

// Answers from a queue and keeps each question's text. An empty queue answers yes, so a test that
// queues nothing never stops the run.
class ScriptedQuestions : public RecoveryQuestions {
public:
    bool Continue(const std::string& text) override
    {
        asked.push_back(text);
        const bool answer = answers.empty() ? true : answers.front();
        if (!answers.empty())
            answers.pop_front();
        return answer;
    }
    std::deque<bool> answers;
    std::vector<std::string> asked;
};

TEST(RecoveryQuestionsEngine, CreationFailureIsAskedAndTheAnswerDecidesTheStop)
{
    for (const bool goOn : {true, false}) {
        // The session is built anew for each answer, so a stop set in one round cannot reach the
        // next.
        SCOPED_TRACE(goOn);
        EngineSession session;
        session.Volume.FsType = kFsFat16;
        // Must not be 0: a file with data would then end as NotStarted, before its creation is
        // tried and the question asked.
        session.Volume.SectorsPerCluster = 1;
        ScriptedQuestions questions;
        questions.answers = {goOn};
        FileExtractRequest request;
        request.DestinationFolder = "/nonexistent-vesker-folder";
        request.FileName = "ONE.TXT";
        request.FatSize = 10;
        request.FirstCluster = 2;
        ExtractReport report;
        EXPECT_EQ(ExtractFatFile(session, questions, nullptr, request, &report), 0);
        EXPECT_EQ(report.Outcome, ExtractOutcome::Failed);
        // Asserted, not just expected, because the next check reads the first element.
        ASSERT_EQ(questions.asked.size(), 1u);
        EXPECT_EQ(questions.asked[0],
                  "Error creating file : /nonexistent-vesker-folder/ONE.TXT.  Continue Recovery ? ");
        EXPECT_EQ(session.Recovery.stopRequested.load(), goOn ? 0 : 1);
    }
}

// Two folders (tree items 40 and 41) and files of which two share an identifier.
void FillChosen(EngineSession& s)
{
    s.Volume.FsType = kFsFat32;
    auto folder = [&](const char* name, uint32_t cluster, uint32_t parent, TreeItem item) {
        FatFolderEntry e;
        e.Name = name;
        e.FirstCluster = cluster;
        e.ParentCluster = parent;
        e.TreeItem = item;
        s.Fat.FatFolderList.push_back(e);
    };
    // List positions matter to the tests below: Docs is folder 0 and Old is folder 1. Old has
    // parent 3, the first cluster of Docs, and so lies inside it.
    folder("Docs", 3, kFatRootKey, 40);
    folder("Old", 4, 3, 41);
    auto file = [&](const char* name, uint32_t parent, uint32_t number, uint32_t size) {
        FatFileEntry e;
        e.Name = name;
        e.ParentCluster = parent;
        e.FileNumber = number;
        e.Size = size;
        s.Fat.FatFileList.push_back(e);
    };
    // Positions 0 to 3 in the file list: a.txt in the root, b.txt and c.txt in Docs, d.txt in Old.
    file("a.txt", kFatRootKey, 7, 100);
    file("b.txt", 3, 9, 2000);
    file("c.txt", 3, 9, 3000); // same identifier as b.txt
    file("d.txt", 4, 12, 4000);
}

struct ChosenCase {
    const char* label;
    // A folder is identified by its tree item, a file by its FileNumber, with the name to choose
    // between files that share a number.
    std::vector<ChosenEntry> chosen;
    // Expected positions in FatFolderList and FatFileList, in the order of the choice and not of
    // the lists.
    std::vector<size_t> folders;
    std::vector<size_t> files;
};

class SelectionFromChosenEntries : public ::testing::TestWithParam<ChosenCase> {};

TEST_P(SelectionFromChosenEntries, FindsTheListEntries)
{
    EngineSession s;
    FillChosen(s);
    const RecoverySelection sel = SelectionFromChosen(s, GetParam().chosen);
    EXPECT_EQ(sel.Folders, GetParam().folders);
    EXPECT_EQ(sel.Files, GetParam().files);
}

// Names only settle ties: zzz with number 9 gives b.txt, the first that has it, while a.txt with
// the unknown number 99 gives nothing. The entry {true, 7} finds nothing either, because 7 is a
// file's number and no folder has that tree item.
INSTANTIATE_TEST_SUITE_P(
    Cases, SelectionFromChosenEntries,
    ::testing::Values(ChosenCase {"FolderByItemFileById", {{true, 41, ""}, {false, 7, "a.txt"}}, {1}, {0}},
                      ChosenCase {"NameDecidesBetweenEqualIds", {{false, 9, "c.txt"}, {false, 9, "b.txt"}}, {}, {2, 1}},
                      ChosenCase {"UnknownNameTakesTheFirst", {{false, 9, "zzz"}}, {}, {1}},
                      ChosenCase {
                          "UnknownIdsArePassedOver", {{true, 99, ""}, {false, 99, "a.txt"}, {true, 7, ""}}, {}, {}}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(SelectionFromChosenEntries, PlanTakesAChosenFolderWithWhatIsBelowIt)
{
    EngineSession s;
    FillChosen(s);
    // Docs brings b.txt and c.txt directly and d.txt through Old; a.txt lies in the root and stays
    // out.
    const RecoveryPlan plan = PlanRecoverSelection(s, SelectionFromChosen(s, {{true, 40, ""}}));
    std::vector<size_t> files;
    for (const RecoveryFileItem& f : plan.Files)
        files.push_back(f.Index);
    EXPECT_EQ(files, (std::vector<size_t> {1, 2, 3}));
}

TEST(FolderTotalsEngine, CountsTheItemsGivenOnceEach)
{
    EngineSession s;
    FillChosen(s);
    // Item 41 is given twice but counts once: 2 folders, 3 files and 2000 + 3000 + 4000 = 9000
    // bytes.
    const FolderTotals docs = ComputeFolderTotals(s, {40, 41, 41});
    EXPECT_EQ(docs.Folders, 2u);
    EXPECT_EQ(docs.Files, 3u);
    EXPECT_EQ(docs.Bytes, 9000u);
    // The text counts the folders inside the chosen one, so it shows one fewer than the total of
    // 2.
    EXPECT_EQ(ContainsText(docs), "3 File(s) and 1 Folder(s)");
    const FolderTotals none = ComputeFolderTotals(s, {});
    EXPECT_EQ(none.Folders, 0u);
    EXPECT_EQ(none.Files, 0u);

    PropertiesRow row;
    row.Folder = true;
    row.Name = "Old";
    // Only Old is passed: d.txt is its one file, no folder lies below it, and 4000 bytes fall
    // under the smallest size shown.
    const PropertiesTexts t = ComputeProperties(s, row, {41});
    EXPECT_EQ(t.Contains, "1 File(s) and 0 Folder(s)");
    EXPECT_EQ(t.Size, "Less than 1 MB");
}

} // namespace
} // namespace vesker
