// The partition step of the wizard on GUID-partitioned disks.
#include <gtest/gtest.h>

#include <algorithm>

#include "app/wizard_harness.h"
#include "support/fixtures.h"
#include "support/sparse_guard.h"

namespace vesker {
namespace {

using test::WizardHarness;

// One GPT image and what the partition step must show for it. The range is inclusive at both ends,
// so length is end - start + 1: in gpt_basic.img 79871 - 10240 + 1 = 69632. All three numbers
// count 512-byte units, also where the table itself uses larger sectors.
struct WizardGptCase {
    const char* image;
    std::vector<std::string> tree;
    std::vector<std::string> messages;
    const char* click;
    uint64_t start, end, length;
    FsTypeCode fs;
    const char* size;
    // Suffix expected after the start and end numbers on screen. It stays empty for disks with
    // 512-byte sectors, so those rows can leave it out.
    const char* unit = "";
};

class WizardGpt : public ::testing::TestWithParam<WizardGptCase> {};

// Opens the image, goes one step forward and clicks one row. The tree and messages are compared
// before the click, the selected range and its texts after it.
TEST_P(WizardGpt, ListsTheRowsAtThePartitionStepAndSelectsThem)
{
    const WizardGptCase& c = GetParam();
    test::SparseImageGuard guard(test::FixturePath(c.image));
    WizardHarness h({guard.path()});
    h.Click(TreeRole::Device, "Storage Device 1");
    h.Next();
    EXPECT_EQ(h.session.WizardStep, 1);
    EXPECT_EQ(h.session.PartitionTableKind, kPartitionTableGpt);
    EXPECT_EQ(h.surface.TreeTexts(TreeRole::Partition), c.tree);
    std::vector<std::string> texts;
    // Only the texts are compared. Each case expects an empty list, so an unexpected notice fails
    // the test and is printed with its wording.
    for (const auto& m : h.surface.Messages())
        texts.push_back(m.text);
    EXPECT_EQ(texts, c.messages); // and no lost-partition search

    h.Click(TreeRole::Partition, c.click);
    EXPECT_EQ(h.session.SelectedFsType, c.fs);
    EXPECT_EQ(h.session.RangeStart, c.start);
    EXPECT_EQ(h.session.RangeEnd, c.end);
    EXPECT_EQ(h.session.RangeLength, c.length);
    // The labels must show the same numbers as the session, in decimal. For gpt_4k.img this gives
    // "2048 (512-byte units)".
    EXPECT_EQ(h.Text(1059), std::to_string(c.start) + c.unit);
    EXPECT_EQ(h.Text(1061), std::to_string(c.end) + c.unit);
    EXPECT_EQ(h.Text(1063), c.size);
    EXPECT_TRUE(h.Visible(kIdNext));
    EXPECT_TRUE(h.Enabled(kIdNext));
}

// The sizes follow from length * 512: 69632 sectors are 34 MB, 8192 are 4 MB and 557056 are 272
// MB. In gpt_huge.img the NTFS volume starts 4096 sectors below 2^32 and ends 4095 above it, so a
// start, end or length cut to 32 bits would show up here.
INSTANTIATE_TEST_SUITE_P(
    Images, WizardGpt,
    ::testing::Values(WizardGptCase {"gpt_basic.img",
                                     {"Storage Device 1", "Partition 1 - NTFS", "Partition 2 - FAT32",
                                      "Partition 3 - FAT16"},
                                     {},
                                     "Partition 2 - FAT32",
                                     10240,
                                     79871,
                                     69632,
                                     kFsFat32,
                                     "34 MB ( Approx )"},
                      // The NTFS volume spans sector 2^32; the FAT16 one lies past it.
                      WizardGptCase {"gpt_huge.img",
                                     {"Storage Device 1", "Partition 1 - FAT32", "Partition 2 - NTFS",
                                      "Partition 3 - FAT16", "Partition 4 - FAT16"},
                                     {},
                                     "Partition 2 - NTFS",
                                     4294963200,
                                     4294971391,
                                     8192,
                                     kFsNtfs,
                                     "4 MB ( Approx )"},
                      WizardGptCase {"gpt_3tib.img",
                                     {"Storage Device 1", "Partition 1 - NTFS", "Partition 2 - FAT32"},
                                     {},
                                     "Partition 2 - FAT32",
                                     4831838208,
                                     4831907839,
                                     69632,
                                     kFsFat32,
                                     "34 MB ( Approx )"},
                      // A table of 4096-byte sectors, shown in 512-byte units.
                      WizardGptCase {"gpt_4k.img",
                                     {"Storage Device 1", "Partition 1 - FAT32", "Partition 2 - NTFS"},
                                     {},
                                     "Partition 1 - FAT32",
                                     2048,
                                     559103,
                                     557056,
                                     kFsFat32,
                                     "272 MB ( Approx )",
                                     " (512-byte units)"}),
    [](const auto& info) {
        // The part before the first dot becomes the test name, "gpt_4k" for "gpt_4k.img", because
        // a dot is not allowed in a GoogleTest name. Two cases on the same image would clash.
        std::string n = info.param.image;
        return n.substr(0, n.find('.'));
    });

// The NTFS volume of 4096-byte sectors (and records) through the wizard: its root lists the
// files written to it, the deleted one included.
TEST(WizardGpt, NtfsOf4096ByteSectorsReachesTheExplorer)
{
    test::SparseImageGuard guard(test::FixturePath("gpt_4k.img"));
    WizardHarness h({guard.path()});
    h.Click(TreeRole::Device, "Storage Device 1");
    h.Next();
    h.Click(TreeRole::Partition, "Partition 2 - NTFS");
    // The volume begins right behind the FAT32 one, which ends at 559103 in the same units.
    EXPECT_EQ(h.Text(1059), "559104 (512-byte units)");
    h.Next();
    // The scan runs as a job of the runner. Without the wait, the step and the rows could be read
    // before it has finished.
    h.dlg->Runner().Wait();
    ASSERT_EQ(h.session.WizardStep, 3);
    std::vector<std::string> names;
    for (const auto& r : h.surface.Rows())
        names.push_back(r.texts.at(0));
    // Looks for each name anywhere in the first column, so the order of the rows and further
    // entries in the root do not matter.
    for (const char* want : {"Reports", "notes.txt", "archive.bin", "holes.bin", "gone.bin"})
        EXPECT_NE(std::find(names.begin(), names.end(), want), names.end()) << want;
}

} // namespace
} // namespace vesker
