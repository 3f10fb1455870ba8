// An advanced scan through the window, on a copy of the demo disk whose MBR and FAT32 boot
// sectors are zeroed: the messages of the empty tables are answered, the whole disk is swept for
// FAT32, the volume found from its directories is mounted, browsed in the explorer and a folder
// of it recovered.
#include <QComboBox>
#include <QFileDialog>
#include <QStandardItemModel>
#include <QTreeView>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "app/control_ids.h"
#include "app/quick_help.h"
#include "gui/gui_harness.h"
#include "gui/message_dialogs.h"
#include "gui/saving_dialog.h"
#include "recovery/sha256.h"
#include "recovery/temp_folder.h"
#include "support/fixtures.h"

namespace vesker {
namespace {

using test::GuiWizard;

QStringList Column(GuiWizard& w, int column)
{
    QStringList out;
    const gui::FileListModel* m = w.window.List()->Model();
    for (int r = 0; r < m->rowCount(); ++r)
        out << m->index(r, column).data(Qt::EditRole).toString();
    return out;
}

// Answers every modal dialog: the folder dialog gets the destination, the program's message
// dialogs are accepted (their texts kept), the Saving dialog is left alone until it shows its
// summary, which is kept too before the dialog is closed.
class ModalAnswerer : public QObject {
public:
    ModalAnswerer()
    {
        timer_.setInterval(10);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (!d || d == last_)
                return;
            if (auto* files = qobject_cast<QFileDialog*>(d)) {
                if (test::AnswerFileDialogWhenSettled(files, folder, fileDialog_, fileDialogTicks_))
                    last_ = d;
            } else if (auto* saving = qobject_cast<gui::CSavingDlg*>(d)) {
                if (!saving->ShowsSummary())
                    return;
                last_ = d;
                texts << saving->SummaryText();
                QTest::mouseClick(qobject_cast<QAbstractButton*>(saving->Control(gui::kSavingCloseButton)),
                                  Qt::LeftButton);
            } else if (qobject_cast<gui::MessageDialogBase*>(d)) {
                last_ = d;
                if (auto* label = d->findChild<QLabel*>(QStringLiteral("1068")))
                    texts << label->text();
                d->accept();
            }
        });
        timer_.start();
    }
    std::string folder;
    QStringList texts;

private:
    QTimer timer_;
    QDialog* last_ = nullptr;
    QPointer<QFileDialog> fileDialog_;
    int fileDialogTicks_ = 0;
};

// The job has ended and the window has taken every update it posted.
bool WaitForStep(GuiWizard& w, int step)
{
    const bool reached = QTest::qWaitFor([&] { return !w.dlg->JobRunning() && w.session.WizardStep == step; }, 60000);
    gui::QtDialogSurface::WaitForJob(*w.dlg);
    return reached;
}

TEST(AdvancedScanWindow, DamagedDemoDiskFromTheSweepToTheExplorer)
{
    test::ImageGuard guard(test::FixturePath("adv_demo_fat32.img"));
    GuiWizard w({guard.path()});
    ModalAnswerer messages;
    w.ClickButton(kIdAdvanceScanRadio);
    w.ClickItem(TreeRole::Device, QStringLiteral("Storage Device 1"));
    w.ClickButton(kIdNext);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !w.dlg->JobRunning() && !messages.texts.isEmpty(); }, 60000));
    gui::QtDialogSurface::WaitForJob(*w.dlg);
    // The search finds the three volumes whose boot sectors are still there.
    ASSERT_EQ(messages.texts.size(), 1);
    EXPECT_EQ(messages.texts[0],
              QStringLiteral(" No partitions found, going to make a quick search for missing partitions"));
    EXPECT_EQ(w.Texts(TreeRole::Partition),
              (QStringList {"Storage Device 1", "Partition 1 - FAT16", "Partition 2 - NTFS", "Partition 3 - FAT16"}));
    ASSERT_EQ(w.session.PartitionCount, 3);
    EXPECT_EQ(w.session.Partitions[1].start, 241038u);
    EXPECT_TRUE(w.Shown(kIdNext));

    // The disk's root item offers the whole drive for FAT32.
    w.ClickItem(TreeRole::Partition, QStringLiteral("Storage Device 1"));
    auto* combo = qobject_cast<QComboBox*>(w.window.Control(kIdFsCombo));
    ASSERT_TRUE(combo);
    EXPECT_TRUE(combo->isVisible());
    EXPECT_EQ(combo->currentText(), QStringLiteral("FAT32"));
    EXPECT_EQ(w.Text(kIdStartSector), "0");
    EXPECT_EQ(w.Text(kIdEndSector), "409600"); // the whole image, past its 25 whole cylinders
    w.ClickButton(kIdNext);
    EXPECT_FALSE(w.Shown(kIdNext));
    ASSERT_TRUE(WaitForStep(w, 2));
    EXPECT_TRUE(w.Texts(TreeRole::FoundFs).contains(QStringLiteral("FAT32 @114463")));
    EXPECT_TRUE(w.Shown(kIdBack));
    EXPECT_FALSE(w.Shown(kIdNext));

    w.ClickItem(TreeRole::FoundFs, QStringLiteral("FAT32 @114463"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.Shown(kIdNext); }, 30000));
    EXPECT_EQ(w.Text(kIdInfoValue1), "114463");
    EXPECT_EQ(w.Text(kIdInfoValue3), "Unknown");
    w.ClickButton(kIdNext);
    ASSERT_TRUE(WaitForStep(w, 3));
    QTest::qWait(0);

    // The explorer of the rebuilt volume.
    EXPECT_TRUE(w.Shown(kIdBack));
    EXPECT_FALSE(w.Shown(kIdNext));
    EXPECT_FALSE(w.Shown(kIdStop));
    EXPECT_FALSE(w.window.Control(kIdProgress)->isVisible());
    EXPECT_EQ(w.Text(kIdQuickHelp), QuickHelpText(QuickHelp::ExplorerStep));
    EXPECT_FALSE(w.window.Tree(TreeRole::FoundFs)->isVisible());
    ASSERT_TRUE(w.window.Tree(TreeRole::Folder)->isVisible());
    EXPECT_TRUE(w.window.Tree(TreeRole::Folder)->isEnabled());
    EXPECT_EQ(w.window.List()->Model()->columnCount(), 6);
    EXPECT_EQ(Column(w, 0), (QStringList {"Music", "Work", "Backup", "Old Projects"}));
    EXPECT_EQ(Column(w, 1), (QStringList {"Folder", "Folder", "Folder", "Deleted Folder"}));
    EXPECT_TRUE(w.Texts(TreeRole::Folder).contains(QStringLiteral("Band Photos")));

    // A tree click lists a folder, as after a standard scan.
    w.ClickItem(TreeRole::Folder, QStringLiteral("Music"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return Column(w, 0).value(0) == QStringLiteral("Band Photos"); }, 30000));
    EXPECT_EQ(Column(w, 0), (QStringList {"Band Photos", "Playlist - Summer Hits.txt", "deleted-song-list.txt"}));
    EXPECT_EQ(Column(w, 2)[1], QStringLiteral("371"));

    // Recover Selected with the Music folder chosen: its files, byte for byte.
    test::TempFolder dir;
    messages.folder = dir.path();
    messages.texts.clear();
    w.ClickItem(TreeRole::Folder, QStringLiteral("Root"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return Column(w, 0).value(0) == QStringLiteral("Music"); }, 30000));
    w.window.List()->SelectRows({0});
    w.ClickButton(1049);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !messages.texts.isEmpty(); }, 60000));
    EXPECT_TRUE(messages.texts.back().contains(QStringLiteral("Failed: 0"))) << messages.texts.back().toStdString();
    std::ifstream in(std::string(VESKER_SOURCE_DIR) + "/demo/demo-disk.manifest.json");
    const auto manifest = nlohmann::json::parse(in);
    size_t checked = 0;
    for (const auto& part : manifest["partitions"]) {
        if (part["start"] != 112455)
            continue;
        for (const auto& e : part["entries"]) {
            const std::string path = e["path"];
            if (e["kind"] != "file" || path.rfind("Music/", 0) != 0)
                continue;
            ASSERT_TRUE(std::filesystem::exists(dir / path)) << path;
            EXPECT_EQ(test::Sha256Hex(test::ReadWholeFile(dir / path)), e["sha256"]) << path;
            ++checked;
        }
    }
    EXPECT_GE(checked, 4u);

    // Back returns to the found file systems.
    w.ClickButton(kIdBack);
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.session.WizardStep == 2; }, 30000));
    EXPECT_TRUE(w.window.Tree(TreeRole::FoundFs)->isVisible());
    EXPECT_TRUE(w.window.Tree(TreeRole::FoundFs)->isEnabled());
}

} // namespace
} // namespace vesker
