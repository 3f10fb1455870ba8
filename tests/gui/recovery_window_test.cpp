// Recover Selected through the real window on the demo disk, and the Saving dialog itself.
#include <QElapsedTimer>
#include <QFileDialog>
#include <QLabel>
#include <QProgressBar>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <sys/mount.h>
#include <fstream>
#include <nlohmann/json.hpp>
#include <thread>

#include "gui/gui_harness.h"
#include "gui/find_files_dialog.h"
#include "gui/message_dialogs.h"
#include "app/menu_state.h"
#include <QTreeWidget>
#include "gui/file_list_widget.h"
#include "gui/saving_dialog.h"
#include "recovery/recovery_run.h"
#include "recovery/sha256.h"
#include "recovery/temp_folder.h"
#include "support/fixtures.h"
#include "support/gated_image.h"

namespace vesker {
namespace {

namespace fs = std::filesystem;

// Answers every modal dialog the run opens: the folder dialog gets the destination, the
// program's message dialogs are accepted (their texts kept), the Saving dialog is left alone
// while it works; once it shows the summary, the summary is kept (and with summaryFile set,
// saved there first, the summary's file dialog answered with it) and the dialog closed.
struct ModalAnswerer : QObject {
    std::string folder;
    std::string summaryFile;
    std::vector<std::string> messages;
    QString overallText, overallTip; // the Saving dialog's overall line when its summary shows
    int savingDialogs = 0;
    bool summarySaved = false;
    QTimer timer;
    QPointer<QFileDialog> fileDialog;
    int fileDialogTicks = 0;

    // A Saving dialog may open and close between two timer ticks on a loaded machine: count
    // it when it is shown.
    bool eventFilter(QObject* obj, QEvent* ev) override
    {
        if (ev->type() == QEvent::Show && qobject_cast<gui::CSavingDlg*>(obj))
            ++savingDialogs;
        return false;
    }

    ModalAnswerer()
    {
        qApp->installEventFilter(this);
        timer.setInterval(5);
        QObject::connect(&timer, &QTimer::timeout, [this] {
            auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (!d)
                return;
            if (auto* files = qobject_cast<QFileDialog*>(d)) {
                const bool forSummary = files->windowTitle() == QString::fromUtf8(gui::CSavingDlg::kSummaryDialogTitle);
                if (test::AnswerFileDialogWhenSettled(files, forSummary ? summaryFile : folder, fileDialog,
                                                      fileDialogTicks) &&
                    forSummary)
                    summarySaved = true;
            } else if (auto* saving = qobject_cast<gui::CSavingDlg*>(d)) {
                if (!saving->ShowsSummary())
                    return; // left alone while it works
                if (!summaryFile.empty() && !summarySaved) {
                    // Pressed from outside this timer's slot, which would not run again while
                    // the file dialog it opens waits.
                    auto* save = qobject_cast<QAbstractButton*>(saving->Control(gui::kSavingSaveSummaryButton));
                    if (save && !pendingSave) {
                        pendingSave = true;
                        QTimer::singleShot(0, save, [this, save] {
                            save->click();
                            pendingSave = false;
                        });
                    }
                    return;
                }
                if (pendingSave)
                    return;
                overallText = qobject_cast<QLabel*>(saving->Control(gui::kSavingOverallLabel))->text();
                overallTip = saving->Control(gui::kSavingOverallLabel)->toolTip();
                messages.push_back(saving->SummaryText().toStdString());
                QTest::mouseClick(qobject_cast<QAbstractButton*>(saving->Control(gui::kSavingCloseButton)),
                                  Qt::LeftButton);
            } else if (qobject_cast<gui::MessageDialogBase*>(d)) {
                QString all;
                for (QLabel* l : d->findChildren<QLabel*>())
                    all += l->text();
                messages.push_back(all.toStdString());
                d->accept();
            }
        });
        timer.start();
    }
    bool pendingSave = false;
};

// A destination that fills up: the summary names the file and the reason, counts it as
// failed, lists it among the failures, and says so in the text it saves; no cut-short file
// keeps a real name.
TEST(RecoveryWindow, AFullDestinationIsSaidWithTheFileAndTheReason)
{
    test::ImageGuard guard(test::FixturePath("write_faults.img"));
    test::TempFolder dir, elsewhere;
    ASSERT_EQ(::mount("tmpfs", dir.path().c_str(), "tmpfs", 0, "size=2m"), 0) << std::strerror(errno);
    std::vector<std::string> names;
    std::string summary;
    const fs::path saved = elsewhere / "full destination.txt";
    {
        test::GuiWizard w({guard.path()});
        ModalAnswerer answers;
        answers.folder = dir.path();
        answers.summaryFile = saved.string();
        w.ClickItem(TreeRole::Device, QStringLiteral("Storage Device 1"));
        w.ClickButton(1003);
        w.ClickItem(TreeRole::Partition, QStringLiteral("Partition 1 - FAT16"));
        w.ClickButton(1003);
        EXPECT_TRUE(QTest::qWaitFor([&] { return w.session.WizardStep == 3 && !w.dlg->JobRunning(); }, 30000));
        EXPECT_TRUE(QTest::qWaitFor([&] { return !answers.messages.empty(); }, 30000));
        answers.messages.clear();
        w.ClickButton(1050);
        EXPECT_TRUE(QTest::qWaitFor([&] { return !answers.messages.empty(); }, 60000));
        if (!answers.messages.empty())
            summary = answers.messages.back();
        for (const auto& e : fs::directory_iterator(dir.path()))
            names.push_back(e.path().filename().string());
    }
    ::umount2(dir.path().c_str(), MNT_DETACH);
    std::sort(names.begin(), names.end());
    EXPECT_NE(summary.find("Files written: 2"), std::string::npos) << summary;
    EXPECT_NE(summary.find("Failed: 1"), std::string::npos) << summary;
    EXPECT_NE(summary.find("BIG.BIN: No space left on device"), std::string::npos) << summary;
    EXPECT_NE(summary.find("Failed (1):\n  BIG.BIN: No space left on device"), std::string::npos) << summary;
    EXPECT_EQ(names, (std::vector<std::string> {"SMALL1.TXT", "SMALL2.TXT"}));
    ASSERT_TRUE(fs::exists(saved));
    EXPECT_EQ(test::ReadWholeFile(saved), summary + "\n");
}

// Skip File and Stop Saving pressed while BIG.BIN is being copied (its reads held at a gate):
// the file is kept as BIG.BIN.incomplete, not counted as written, and said as cut short.
struct CutCase {
    const char* label;
    int button;
    const char* written;
    std::vector<std::string> names;
};

class RecoveryWindowCut : public ::testing::TestWithParam<CutCase> {};

TEST_P(RecoveryWindowCut, TheFileCutShortIsKeptAsIncompleteAndSaidSo)
{
    const CutCase& c = GetParam();
    test::ImageGuard guard(test::FixturePath("write_faults.img"));
    test::TempFolder work, dir;
    test::GatedImage gated(guard.path(), 5 * 1048576, 1048576, work.path());
    ASSERT_TRUE(gated.Mounted());
    test::GuiWizard w({gated.path()});
    // Before the window goes: its recovery may be waiting at the gate.
    struct ReleaseFirst {
        const test::GatedImage& gated;
        ~ReleaseFirst() { gated.Release(); }
    } releaseFirst {gated};
    ModalAnswerer answers;
    answers.folder = dir.path();
    w.ClickItem(TreeRole::Device, QStringLiteral("Storage Device 1"));
    w.ClickButton(1003);
    w.ClickItem(TreeRole::Partition, QStringLiteral("Partition 1 - FAT16"));
    w.ClickButton(1003);
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.session.WizardStep == 3 && !w.dlg->JobRunning(); }, 30000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !answers.messages.empty(); }, 30000));
    answers.messages.clear();
    // The command runs the Saving dialog modally inside the click: the button is pressed from
    // a timer once the copy waits at the gate, and the gate then opened.
    bool pressed = false;
    QTimer presser;
    presser.setInterval(5);
    QElapsedTimer waited;
    waited.start();
    QObject::connect(&presser, &QTimer::timeout, [&] {
        if (!pressed && waited.elapsed() > 120000)
            gated.Release(); // never reached: let the run end, and the test fail, rather than hang
        auto* saving = qobject_cast<gui::CSavingDlg*>(QApplication::activeModalWidget());
        if (pressed || !saving || !fs::exists(work / "ctl/reached"))
            return;
        pressed = true;
        QTest::mouseClick(qobject_cast<QAbstractButton*>(saving->Control(c.button)), Qt::LeftButton);
        gated.Release();
    });
    presser.start();
    w.ClickButton(1050);
    presser.stop();
    ASSERT_TRUE(pressed);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !answers.messages.empty(); }, 60000));
    const std::string summary = answers.messages.back();
    EXPECT_NE(summary.find(c.written), std::string::npos) << summary;
    EXPECT_NE(summary.find("Cut short by Skip or Stop (kept as .incomplete): 1"), std::string::npos) << summary;
    // Listed by name, with the file kept for it.
    EXPECT_NE(summary.find("Cut short by Skip or Stop (1):\n  BIG.BIN, kept as " + (dir / "BIG.BIN.incomplete")),
              std::string::npos)
        << summary;
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir.path()))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, c.names);
    const uint64_t kept = fs::file_size(dir / "BIG.BIN.incomplete");
    EXPECT_GT(kept, 0u);
    EXPECT_LT(kept, 8388608u);
}

INSTANTIATE_TEST_SUITE_P(
    Buttons, RecoveryWindowCut,
    ::testing::Values(
        CutCase {
            "Skip", gui::kSavingSkipButton, "Files written: 2", {"BIG.BIN.incomplete", "SMALL1.TXT", "SMALL2.TXT"}},
        CutCase {"Stop", gui::kSavingStopButton, "Files written: 1", {"BIG.BIN.incomplete", "SMALL1.TXT"}}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(RecoveryWindow, RecoverSelectedWritesTheChosenRowsAndFolders)
{
    test::ImageGuard guard(test::FixturePath("demo-disk.img"));
    std::ifstream manifestFile(std::string(VESKER_SOURCE_DIR) + "/demo/demo-disk.manifest.json");
    const auto manifest = nlohmann::json::parse(manifestFile);
    const auto& fat16 = manifest["partitions"][0];
    ASSERT_EQ(fat16["fs"], "FAT16");

    test::GuiWizard w({guard.path()});
    ModalAnswerer answers;
    test::TempFolder dir;
    answers.folder = dir.path();

    w.ClickItem(TreeRole::Device, QStringLiteral("Storage Device 1"));
    w.ClickButton(1003);
    w.ClickItem(TreeRole::Partition, QStringLiteral("Partition 1 - FAT16"));
    w.ClickButton(1003);
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.session.WizardStep == 3 && !w.dlg->JobRunning(); }, 30000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !answers.messages.empty(); }, 30000)) << "the scan's closing message";
    answers.messages.clear();

    // Before a selection the command asks for one.
    w.ClickButton(1049);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !answers.messages.empty(); }, 30000));
    EXPECT_NE(answers.messages.back().find("select"), std::string::npos) << answers.messages.back();
    EXPECT_EQ(answers.savingDialogs, 0);
    answers.messages.clear();

    gui::FileListWidget* list = w.window.List();
    std::vector<int> rows;
    for (int r = 0; r < list->RowCount(); ++r)
        if (list->Text(r, 0) == "Documents" || list->Text(r, 0) == "README.TXT")
            rows.push_back(r);
    ASSERT_EQ(rows.size(), 2u);
    list->SelectRows(rows);

    w.ClickButton(1049);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !answers.messages.empty(); }, 30000));
    EXPECT_EQ(answers.savingDialogs, 1);
    EXPECT_NE(answers.messages.back().find("Recovery finished."), std::string::npos) << answers.messages.back();
    EXPECT_NE(answers.messages.back().find("Failed: 0"), std::string::npos) << answers.messages.back();

    // Every live file of the selection, byte for byte, under the folders it has in the volume;
    // nothing from outside the selection.
    size_t expected = 0;
    for (const auto& e : fat16["entries"]) {
        const std::string path = e["path"];
        const bool chosen = path == "README.TXT" || path.rfind("Documents/", 0) == 0;
        if (e["kind"] != "file" || e["deleted"].get<bool>() || e["size"].get<uint64_t>() == 0) {
            continue;
        }
        SCOPED_TRACE(path);
        if (!chosen) {
            EXPECT_FALSE(fs::exists(dir / path));
            continue;
        }
        ++expected;
        EXPECT_EQ(test::Sha256Hex(test::ReadWholeFile(dir / path)), e["sha256"].get<std::string>());
    }
    EXPECT_GT(expected, 3u);
    for (const auto& entry : fs::recursive_directory_iterator(dir.path())) {
        const std::string rel = fs::relative(entry.path(), dir.path()).string();
        EXPECT_TRUE(rel == "README.TXT" || rel.rfind("Documents", 0) == 0) << rel;
    }
}

// Recover All of a partition of many files in folders: the Saving dialog's overall line, from
// the run's own counts, says every planned file was done, and the files and bytes it says were
// written are those of the tree on disk.
TEST(RecoveryWindow, TheSavingDialogsTotalsAreThoseOfTheRecoveredTree)
{
    test::ImageGuard guard(test::FixturePath("demo-disk.img"));
    test::GuiWizard w({guard.path()});
    w.ToExplorer(QStringLiteral("Partition 2 - FAT32"));
    ModalAnswerer answers;
    test::TempFolder dir;
    answers.folder = dir.path();
    w.ClickButton(1050);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !answers.messages.empty(); }, 60000));
    const std::string summary = answers.messages.back();
    EXPECT_EQ(answers.savingDialogs, 1);

    uint64_t files = 0, bytes = 0;
    for (const auto& e : fs::recursive_directory_iterator(dir.path()))
        if (e.is_regular_file()) {
            ++files;
            bytes += e.file_size();
        }
    EXPECT_GT(files, 40u);
    const RecoveryPlan plan = PlanRecoverAll(w.session);
    const QString planned = QString::number(plan.Files.size());
    EXPECT_TRUE(answers.overallText.startsWith(QString::number(files) + QStringLiteral(" of ") + planned +
                                               QStringLiteral(" files written whole, ") + gui::HumanSize(bytes)))
        << answers.overallText.toStdString();
    EXPECT_EQ(answers.overallTip,
              QStringLiteral("%1 files written whole, %2 written").arg(QString::number(files), gui::ExactSize(bytes)))
        << answers.overallTip.toStdString();
    EXPECT_NE(summary.find("Files written: " + std::to_string(files)), std::string::npos) << summary;
    EXPECT_NE(summary.find("Bytes written: " + gui::ExactSize(bytes).toStdString()), std::string::npos) << summary;
}

// Keys go where a user's would: to the widget that has the keyboard focus.
void Press(Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    QWidget* to = QApplication::focusWidget();
    ASSERT_TRUE(to);
    QTest::keyClick(to, key, mods);
}

// Tab until the widget has the focus; false when a whole round of the chain never reached it.
bool TabTo(QWidget* target)
{
    for (int i = 0; i < 40 && !target->hasFocus(); ++i) {
        QWidget* to = QApplication::focusWidget();
        if (!to)
            return false;
        QTest::keyClick(to, Qt::Key_Tab);
    }
    return target->hasFocus();
}

// Arrow down until the tree's current item reads text.
bool ArrowTo(QTreeWidget* tree, const QString& text)
{
    for (int i = 0; i < 40; ++i) {
        if (tree->currentItem() && tree->currentItem()->text(0) == text)
            return true;
        QTest::keyClick(tree,
                        tree->currentItem() && !tree->currentItem()->isExpanded() &&
                                tree->currentItem()->childCount() > 0
                            ? Qt::Key_Right
                            : Qt::Key_Down);
    }
    return false;
}

TEST(RecoveryWindow, TheWholeRoadByKeyboardAlone)
{
    test::ImageGuard guard(test::FixturePath("demo-disk.img"));
    test::GuiWizard w({guard.path()});
    ModalAnswerer answers;
    test::TempFolder dir;
    answers.folder = dir.path();
    w.window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w.window));

    // Drive step: the tree is reached by Tab, the drive chosen by the arrows.
    gui::WizardTreeWidget* devices = w.window.Tree(TreeRole::Device);
    ASSERT_TRUE(TabTo(devices));
    ASSERT_TRUE(ArrowTo(devices, QStringLiteral("Storage Device 1")));
    EXPECT_TRUE(w.Shown(1003));
    EXPECT_FALSE(w.Text(1058).empty());
    // Alt+N, the mnemonic of Next (a button pressed by its mnemonic clicks a moment later).
    Press(Qt::Key_N, Qt::AltModifier);
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.session.WizardStep == 1; }, 5000));

    // Partition step.
    gui::WizardTreeWidget* partitions = w.window.Tree(TreeRole::Partition);
    ASSERT_TRUE(partitions);
    ASSERT_TRUE(TabTo(partitions));
    ASSERT_TRUE(ArrowTo(partitions, QStringLiteral("Partition 1 - FAT16")));
    EXPECT_EQ(w.session.SelectedPartition, 0);
    // Tab reaches Next; Enter presses it.
    ASSERT_TRUE(TabTo(w.window.Control(1003)));
    Press(Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.session.WizardStep == 3 && !w.dlg->JobRunning(); }, 30000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !answers.messages.empty(); }, 30000)) << "the scan's closing message";
    answers.messages.clear();
    w.window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w.window));

    // Explorer: a folder becomes current in the tree and is listed at once.
    gui::WizardTreeWidget* folders = w.window.Tree(TreeRole::Folder);
    ASSERT_TRUE(TabTo(folders));
    ASSERT_TRUE(ArrowTo(folders, QStringLiteral("Pictures")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.Row(QStringLiteral("Holiday Photo 2020.png")) >= 0; }, 5000));
    EXPECT_EQ(w.session.TreeHasFocus, 1);

    // Into the list, onto the deleted picture by typing its first letters.
    QTreeView* details = w.window.List()->Details();
    ASSERT_TRUE(TabTo(details));
    EXPECT_EQ(w.session.TreeHasFocus, 0);
    QTest::keyClicks(details, QStringLiteral("Holi"));
    ASSERT_EQ(w.window.List()->SelectionMark(), w.Row(QStringLiteral("Holiday Photo 2020.png")));

    // The menu key, then R: Recover Selected.
    test::OnNextPopup([](QMenu* menu) { QTest::keyClick(menu, Qt::Key_R); });
    Press(Qt::Key_Menu);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !answers.messages.empty(); }, 30000));
    EXPECT_EQ(answers.savingDialogs, 1);
    EXPECT_NE(answers.messages.back().find("Failed: 0"), std::string::npos) << answers.messages.back();
    EXPECT_EQ(test::Sha256Hex(test::ReadWholeFile(dir / "Pictures/Holiday Photo 2020.png")),
              "d738f1d597cafec6a4929561c785a95a1c66aad46296cb66494bcb7ecb1a9a3d");
}

TEST(RecoveryWindow, FindFilesShowsNamesAsHeldAndJumpsToTheFile)
{
    test::ImageGuard guard(test::FixturePath("demo-disk.img"));
    test::GuiWizard w({guard.path()});
    w.ToExplorer(QStringLiteral("Partition 1 - FAT16"));

    QStringList row;
    QString tip;
    bool found = false;
    test::OnNextModal([&](QDialog* d) {
        auto* find = qobject_cast<gui::CFindFilesDlg*>(d);
        ASSERT_TRUE(find);
        find->findChild<QLineEdit*>(QStringLiteral("1011"))->setText(QStringLiteral("holiday*"));
        find->OnStartSearch();
        found = QTest::qWaitFor([&] { return !find->Searching() && find->Results()->topLevelItemCount() == 1; }, 30000);
        if (!found)
            return d->reject();
        QTreeWidgetItem* item = find->Results()->topLevelItem(0);
        for (int c = 0; c < 4; ++c)
            row << item->text(c);
        tip = item->toolTip(2);
        QTreeWidget* results = find->Results();
        const QRect r = results->visualItemRect(item);
        QTest::mouseClick(results->viewport(), Qt::LeftButton, {}, r.center());
        // The selected row stays readable: the palette's highlight, not the grid's style alone.
        EXPECT_TRUE(results->styleSheet().contains(QStringLiteral("item:selected")));
        QTest::mouseDClick(results->viewport(), Qt::LeftButton, {}, r.center());
    });
    w.Trigger(kCmdFindFiles);
    ASSERT_TRUE(found);
    EXPECT_EQ(row, (QStringList {"Holiday Photo 2020.png", "/Pictures", "64.3 KiB", "Deleted"}));
    EXPECT_EQ(tip, QStringLiteral("65,833 bytes"));
    // The folder is open in the tree, the file's row selected in the list.
    const TreeItem folder = w.surface.SelectedTreeItem(TreeRole::Folder);
    EXPECT_EQ(w.surface.TreeItemText(TreeRole::Folder, folder), "Pictures");
    const int mark = w.window.List()->SelectionMark();
    ASSERT_GE(mark, 0);
    EXPECT_EQ(w.window.List()->Text(mark, 0), "Holiday Photo 2020.png");
    EXPECT_EQ(w.session.TreeHasFocus, 0);

    // Its properties say it is deleted.
    QString state;
    test::OnNextModal([&](QDialog* d) {
        if (auto* label = d->findChild<QLabel*>(QStringLiteral("1016")))
            state = label->text();
        QTest::keyClick(d, Qt::Key_Return);
    });
    w.dlg->OnCommand(32830);
    EXPECT_EQ(state, QStringLiteral("Deleted"));
}

// Recover from the Find File(s) results: the selected result only, byte for byte, under the
// folder it has in the volume, through the Saving dialog and its summary.
struct FindRecoverCase {
    const char* label;
    const char* partition;
    int manifestPartition;
    const char* pattern;
    const char* path; // in the volume; its last part is the result chosen
};

class FindRecover : public ::testing::TestWithParam<FindRecoverCase> {};

TEST_P(FindRecover, FindFilesRecoversTheSelectedResults)
{
    const FindRecoverCase& c = GetParam();
    std::ifstream manifestFile(std::string(VESKER_SOURCE_DIR) + "/demo/demo-disk.manifest.json");
    const auto manifest = nlohmann::json::parse(manifestFile);
    std::string sha;
    for (const auto& e : manifest["partitions"][c.manifestPartition]["entries"])
        if (e["path"] == c.path)
            sha = e["sha256"];
    ASSERT_FALSE(sha.empty()) << c.path;
    const QString name = QString::fromUtf8(fs::path(c.path).filename().c_str());

    test::ImageGuard guard(test::FixturePath("demo-disk.img"));
    test::GuiWizard w({guard.path()});
    w.ToExplorer(QString::fromUtf8(c.partition));
    ModalAnswerer answers;
    test::TempFolder dir;
    answers.folder = dir.path();

    bool found = false;
    bool recoverGreyed = false;
    test::OnNextModal([&](QDialog* d) {
        auto* find = qobject_cast<gui::CFindFilesDlg*>(d);
        ASSERT_TRUE(find);
        find->findChild<QLineEdit*>(QStringLiteral("1011"))->setText(QString::fromUtf8(c.pattern));
        find->OnStartSearch();
        found = QTest::qWaitFor([&] { return !find->Searching() && find->Results()->topLevelItemCount() >= 2; }, 30000);
        auto* recover = qobject_cast<QAbstractButton*>(find->Control(gui::kFindRecoverButton));
        if (!found || !recover)
            return d->reject();
        recoverGreyed = !recover->isEnabled(); // nothing selected yet
        for (int r = 0; r < find->Results()->topLevelItemCount(); ++r) {
            QTreeWidgetItem* item = find->Results()->topLevelItem(r);
            if (item->text(0) == name) {
                const QRect rect = find->Results()->visualItemRect(item);
                QTest::mouseClick(find->Results()->viewport(), Qt::LeftButton, {}, rect.center());
            }
        }
        EXPECT_EQ(find->Results()->selectedItems().size(), 1);
        EXPECT_TRUE(recover->isEnabled());
        QTest::mouseClick(recover, Qt::LeftButton);
        // The recovery ran inside the click; the dialog stays for more.
        EXPECT_TRUE(find->isVisible());
        d->reject();
    });
    w.Trigger(kCmdFindFiles);
    ASSERT_TRUE(found);
    EXPECT_TRUE(recoverGreyed);
    ASSERT_EQ(answers.messages.size(), 1u);
    EXPECT_EQ(answers.savingDialogs, 1);
    EXPECT_NE(answers.messages.back().find("Files written: 1"), std::string::npos) << answers.messages.back();
    EXPECT_EQ(test::Sha256Hex(test::ReadWholeFile(dir / c.path)), sha);
    std::vector<std::string> written;
    for (const auto& e : fs::recursive_directory_iterator(dir.path()))
        if (e.is_regular_file())
            written.push_back(fs::relative(e.path(), dir.path()).string());
    EXPECT_EQ(written, (std::vector<std::string> {c.path}));
}

INSTANTIATE_TEST_SUITE_P(Volumes, FindRecover,
                         ::testing::Values(FindRecoverCase {"DeletedFat16", "Partition 1 - FAT16", 0, "*.png",
                                                            "Pictures/Holiday Photo 2020.png"},
                                           FindRecoverCase {"Ntfs", "Partition 3 - NTFS", 2, "ca*",
                                                            "Users/Alice/Pictures/CAT2.BMP"}),
                         [](const auto& info) { return std::string(info.param.label); });

// A worker that reports thousands of times in a moment: the dialog shows the updates together,
// a few dozen times a second at most, and the last of them before it closes.
TEST(SavingDialog, UpdatesFromTheWorkerAreShownTogether)
{
    RecoveryControl control;
    int barChanges = 0, labelChanges = 0;
    int lastBar = -1;
    QElapsedTimer took;
    took.start();
    gui::CSavingDlg::RunModal(control, nullptr, [&](SavingView& view) {
        auto& dlg = static_cast<gui::CSavingDlg&>(view);
        QMetaObject::invokeMethod(
            &dlg,
            [&] {
                auto* bar = qobject_cast<QProgressBar*>(dlg.Control(gui::kSavingProgressBar));
                QObject::connect(bar, &QProgressBar::valueChanged, [&](int v) {
                    ++barChanges;
                    lastBar = v;
                });
                auto* overall = qobject_cast<QProgressBar*>(dlg.Control(gui::kSavingOverallBar));
                QObject::connect(overall, &QProgressBar::valueChanged, [&](int) { ++labelChanges; });
            },
            Qt::BlockingQueuedConnection);
        SavingTotals t;
        t.PlannedFiles = 5000;
        t.PlannedBytes = 5000 * 1000;
        for (int i = 0; i < 5000; ++i) {
            view.SetSavingText(SavingText::Total, std::to_string(i));
            view.SetSavingProgress(i % 2 == 0 ? 10 : 20);
            t.FilesDone = static_cast<uint64_t>(i) + 1;
            t.BytesDone = t.FilesDone * 1000;
            view.SetSavingTotals(t);
            if (i % 50 == 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        view.SetSavingProgress(77);
    });
    const qint64 ms = took.elapsed();
    const qint64 most = ms / gui::CSavingDlg::kRefreshMs + 3;
    EXPECT_LE(barChanges, most) << ms << " ms";
    EXPECT_LE(labelChanges, most) << ms << " ms";
    EXPECT_GE(barChanges, 1);
    EXPECT_EQ(lastBar, 77);
}

TEST(SavingDialog, ButtonsSetTheFlagsAndOnlyTheRunClosesIt)
{
    RecoveryControl control;
    bool sawLabels = false;
    bool escapeKeptIt = false;
    gui::CSavingDlg::RunModal(control, nullptr, [&](SavingView& view) {
        auto& dlg = static_cast<gui::CSavingDlg&>(view);
        view.SetSavingText(SavingText::Path, "/out/Docs");
        view.SetSavingText(SavingText::Name, "caf\xc3\xa9.txt");
        view.SetSavingText(SavingText::Total, "4");
        view.SetSavingProgress(42);
        std::atomic<bool> done {false};
        QMetaObject::invokeMethod(
            &dlg,
            [&] {
                EXPECT_EQ(dlg.windowTitle(), QStringLiteral("Saving the data please wait"));
                auto* name = qobject_cast<QLabel*>(dlg.Control(gui::kSavingNameLabel));
                auto* bar = qobject_cast<QProgressBar*>(dlg.Control(gui::kSavingProgressBar));
                // Shown together within the dialog's refresh interval.
                sawLabels = QTest::qWaitFor(
                    [&] {
                        return name && name->text() == QString::fromUtf8("caf\xc3\xa9.txt") && bar &&
                            bar->value() == 42 &&
                            qobject_cast<QLabel*>(dlg.Control(gui::kSavingTotalLabel))->text() == "4";
                    },
                    5000);
                QTest::keyClick(&dlg, Qt::Key_Escape);
                escapeKeptIt = dlg.isVisible();
                auto* skip = qobject_cast<QAbstractButton*>(dlg.Control(gui::kSavingSkipButton));
                auto* stop = qobject_cast<QAbstractButton*>(dlg.Control(gui::kSavingStopButton));
                EXPECT_EQ(skip->text(), QStringLiteral("S&kip File"));
                EXPECT_EQ(stop->text(), QStringLiteral("&Stop Saving"));
                QTest::mouseClick(skip, Qt::LeftButton);
                QTest::mouseClick(stop, Qt::LeftButton);
                done = true;
            },
            Qt::QueuedConnection);
        while (!done)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
    });
    EXPECT_TRUE(sawLabels);
    EXPECT_TRUE(escapeKeptIt);
    EXPECT_EQ(control.skipRequested.load(), 1);
    EXPECT_EQ(control.stopRequested.load(), 1);
}

} // namespace
} // namespace vesker
