// The wizard over a disk image in another tool's format reads the disk inside it, and a drive
// that cannot be read says why before the search begins.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "app/wizard_harness.h"
#include "support/fixtures.h"

namespace vesker {
namespace {

TEST(WizardImageFormat, NextListsThePartitionsInsideAQcow2Image)
{
    test::ImageGuard guard(test::FixturePath("fmt_demo.qcow2"));
    test::WizardHarness h({guard.path()});
    h.Click(TreeRole::Device, "Storage Device 1");
    h.Next();
    const std::vector<std::string> expected = {"Storage Device 1", "Partition 1 - FAT16", "Partition 2 - FAT32",
                                               "Partition 3 - NTFS", "Partition 4 - FAT16"};
    EXPECT_EQ(h.surface.TreeTexts(TreeRole::Partition), expected);
    EXPECT_TRUE(h.surface.Messages().empty());
}

TEST(WizardImageFormat, RefusedDriveSaysWhyBeforeTheSearch)
{
    const std::string pipe = ::testing::TempDir() + "vesker-wizard-pipe-" + std::to_string(::getpid());
    std::filesystem::remove(pipe);
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    {
        test::WizardHarness h({pipe});
        h.Click(TreeRole::Device, "Storage Device 1");
        h.Next();
        h.dlg->Runner().Wait();
        EXPECT_TRUE(h.session.DriveHandle == nullptr);
        const auto messages = h.surface.Messages();
        ASSERT_GE(messages.size(), 1u);
        EXPECT_EQ(messages[0].text, "Cannot open " + pipe + ": it is a FIFO (named pipe), not a disk or a disk image");
    }
    std::filesystem::remove(pipe);
}

} // namespace
} // namespace vesker
