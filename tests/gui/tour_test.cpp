// Every task of a recovery on the demo disk, in the window alone, as a new user does them one
// after the other: pick the drive, change a setting, scan, browse, switch the view, filter,
// find, rename, open, look at properties and drive information, recover, save and load a
// snapshot, and exit. With VESKER_SCREENSHOT_DIR set, each step is also saved as a picture.
#include <QFileDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>
#include <cstdlib>
#include <filesystem>

#include "app/menu_state.h"
#include "gui/find_files_dialog.h"
#include "gui/gui_harness.h"
#include "gui/open_with_dialog.h"
#include "gui/saving_dialog.h"
#include "recovery/temp_folder.h"
#include "support/desktop_sandbox.h"
#include "support/fixtures.h"

namespace vesker {
namespace {

// Four pieces work on one wizard window: Q turns the literals into Qt strings, Shot takes
// pictures, Names reads the list's model, and ContextCommand goes through a row's right-click
// menu. The one test is a chain of steps on one session, so a step relies on what earlier ones
// left behind: the selected drive, the finished scan, the renamed file and the saved snapshot.
// Dialogs are answered by handlers that must be in place before the action that opens them. Where
// a result may come later, the test polls with a time limit before it goes on.
QString Q(const char* s)
{
    return QString::fromLatin1(s);
}

// Does nothing for a null widget, so callers can pass whatever they have at hand. When it does
// take a picture it runs the event loop for a moment, so timers and queued updates can fire inside
// the call.
void Shot(QWidget* w, const char* name)
{
    const char* dir = std::getenv("VESKER_SCREENSHOT_DIR");
    // An empty variable counts the same as an unset one; otherwise the pictures would go to paths
    // starting at "/".
    if (!dir || !*dir || !w)
        return;
    QTest::qWait(30); // let the last paint land
    w->grab().save(QString::fromLocal8Bit(dir) + QLatin1Char('/') + Q(name) + Q(".png"));
}

// Column 0 of the model in row order. Reading the model rather than a view gives the same answer
// in the details and icons views, and includes rows scrolled out of sight.
QStringList Names(test::GuiWizard& w)
{
    QStringList out;
    for (int r = 0; r < w.window.List()->Model()->rowCount(); ++r)
        out << w.window.List()->Model()->index(r, 0).data(Qt::EditRole).toString();
    return out;
}

// Picks the command of the context menu that opens on the row.
void ContextCommand(test::GuiWizard& w, const QString& row, int id, const char* shot = nullptr)
{
    // The handler is set before the right click that opens the menu. It captures id and shot by
    // value, so it does not depend on this function's parameters still being alive when it runs.
    test::OnNextPopup([id, shot](QMenu* menu) {
        if (shot)
            Shot(menu, shot);
        // Actions carry their command id in decimal as object name. The click lands in the middle
        // of the matching entry, as a user's would; if no entry matches, nothing is clicked and
        // the caller's next wait fails.
        for (QAction* a : menu->actions())
            if (a->objectName() == QString::number(id))
                QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(a).center());
    });
    w.SelectRow(row, Qt::RightButton);
}

TEST(Tour, EveryTaskOfARecoveryInTheWindow)
{
    // Locals are destroyed in reverse order, so the sandbox, the image guard and the output folder
    // all outlive the wizard that uses them.
    test::DesktopSandbox desk;
    desk.AddApp("text.desktop", "Text Editor", "/bin/true %f", "text/plain;");
    desk.AddApp("paint.desktop", "Image Viewer", "/bin/true %f", "image/png;");
    test::ImageGuard guard(test::FixturePath("demo-disk.img"));
    test::TempFolder out;
    test::GuiWizard w({guard.path()});
    test::RecordingLauncher launcher;
    w.session.Launcher = &launcher;
    // Starts at -1 so that the exit code 0 expected at the end can't be mistaken for a callback
    // that never ran.
    int ended = -1;
    w.window.onEndProcess = [&](int code) { ended = code; };
    Shot(&w.window, "01-drives");

    // The drive, and a setting changed from the drive list.
    w.ClickItem(TreeRole::Device, Q("Storage Device 1"));
    Shot(&w.window, "02-drive-selected");
    test::OnNextModal([&](QDialog* d) {
        Shot(d, "03-settings");
        // Dialog controls are found by their numeric id as object name: the radio button is chosen
        // first, then button 1 accepts, and the session's policy reads 2 afterwards.
        QTest::mouseClick(d->findChild<QRadioButton*>(Q("1039")), Qt::LeftButton);
        QTest::mouseClick(d->findChild<QPushButton*>(Q("1")), Qt::LeftButton);
    });
    w.Trigger(kCmdSettings);
    EXPECT_EQ(w.session.Settings.DuplicatePolicy, 2);

    // The partitions, the scan, the explorer.
    w.ClickButton(1003);
    w.ClickItem(TreeRole::Partition, Q("Partition 2 - FAT32"));
    Shot(&w.window, "04-partitions");
    bool noticed = false;
    test::OnNextModal([&](QDialog* d) {
        Shot(d, "05-scan-finished");
        noticed = true;
        QTest::keyClick(d, Qt::Key_Return);
    });
    w.ClickButton(1003);
    // Both conditions are needed: the job may be over before its closing dialog has been answered,
    // and the dialog may be answered while the job still counts as running.
    ASSERT_TRUE(QTest::qWaitFor([&] { return noticed && !w.dlg->JobRunning(); }, 30000));
    QTest::qWait(0);
    w.window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w.window));
    ASSERT_EQ(w.session.WizardStep, 3);
    Shot(&w.window, "06-explorer");

    // Browse into a folder; the icons view and back.
    w.DoubleClickFolder(Q("Music"));
    // Band Photos lies inside Music, so its name in the list shows that the list has moved on to
    // that folder.
    ASSERT_TRUE(QTest::qWaitFor([&] { return Names(w).contains(Q("Band Photos")); }, 5000));
    Shot(&w.window, "07-browse");
    w.Trigger(kCmdViewIcons);
    Shot(&w.window, "08-icons-view");
    w.Trigger(kCmdViewDetails);

    // Filter the list to text files, then take the filter away again.
    test::OnNextModal([&](QDialog* d) {
        d->findChild<QLineEdit*>(Q("1011"))->setText(Q("*.txt"));
        QTest::mouseClick(d->findChild<QPushButton*>(Q("1")), Qt::LeftButton);
        Shot(d, "09-file-filters");
        QTest::mouseClick(d->findChild<QPushButton*>(Q("2")), Qt::LeftButton);
    });
    w.Trigger(kCmdFileFilters);
    QTest::qWait(0);
    Shot(&w.window, "10-filtered");
    EXPECT_EQ(w.session.FileFilterList, std::vector<std::string> {"*.txt"});
    // The second visit undoes the first: row 0 is the one filter added above, and it has to be
    // current before button 1030 is clicked.
    test::OnNextModal([&](QDialog* d) {
        auto* list = d->findChild<QListWidget*>(Q("1031"));
        list->setCurrentRow(0);
        QTest::mouseClick(d->findChild<QPushButton*>(Q("1030")), Qt::LeftButton);
        QTest::mouseClick(d->findChild<QPushButton*>(Q("2")), Qt::LeftButton);
    });
    w.Trigger(kCmdFileFilters);
    EXPECT_TRUE(w.session.FileFilterList.empty());

    // Find the invoices.
    int found = 0;
    test::OnNextModal([&](QDialog* d) {
        auto* find = qobject_cast<gui::CFindFilesDlg*>(d);
        ASSERT_TRUE(find);
        find->findChild<QLineEdit*>(Q("1011"))->setText(Q("invoice"));
        QTest::mouseClick(find->findChild<QPushButton*>(Q("1")), Qt::LeftButton);
        // Not searching is also true before a search begins, and a non-empty result list may still
        // be growing, so the count is read only when both hold.
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return !find->Searching() && find->Results()->topLevelItemCount() > 0; }, 5000));
        QTest::qWait(50);
        found = find->Results()->topLevelItemCount();
        Shot(d, "11-find-files");
        QTest::keyClick(d, Qt::Key_Escape);
    });
    w.Trigger(kCmdFindFiles);
    EXPECT_GT(found, 20);

    // Rename a file in place (closing the filters listed the root again).
    const QString playlist = Q("Playlist - Summer Hits.txt");
    w.DoubleClickFolder(Q("Music"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return Names(w).contains(playlist); }, 5000));
    ContextCommand(w, playlist, kCtxRename, "12-context-menu");
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.window.List()->NameEditor() != nullptr; }, 3000));
    auto* editor = qobject_cast<QLineEdit*>(w.window.List()->NameEditor());
    // Selecting everything makes the typed text replace the whole old name, extension included.
    editor->selectAll();
    QTest::keyClicks(editor, Q("Summer Playlist.txt"));
    Shot(&w.window, "13-rename");
    QTest::keyClick(editor, Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return Names(w).contains(Q("Summer Playlist.txt")); }, 3000));

    // Open it with the desktop's application, and choose one for a picture.
    w.SelectRow(Q("Summer Playlist.txt"));
    QTest::keyClick(w.window.List()->Details(), Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return launcher.launches.size() == 1; }, 5000));
    // The last argument of the launch is the path of the file handed over: the open folder
    // followed directly by the new name, so the folder string must end in a separator.
    EXPECT_EQ(launcher.launches[0].back(), w.session.OpenFolder + "Summer Playlist.txt");
    EXPECT_EQ(test::ReadWholeFile(launcher.launches[0].back()).size(), 371u);
    w.DoubleClickFolder(Q("Band Photos"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return Names(w).contains(Q("Crowd at night.png")); }, 5000));
    test::OnNextModal([&](QDialog* d) {
        Shot(d, "14-open-with");
        ASSERT_TRUE(qobject_cast<gui::COpenWithDlg*>(d));
        QTest::mouseClick(d->findChild<QPushButton*>(Q("1")), Qt::LeftButton);
    });
    ContextCommand(w, Q("Crowd at night.png"), kCtxOpenWith);
    ASSERT_TRUE(QTest::qWaitFor([&] { return launcher.launches.size() == 2; }, 5000));
    EXPECT_EQ(launcher.launches[1].back(), w.session.OpenFolder + "Crowd at night.png");

    // Properties of a folder and the drive's information.
    w.ClickItem(TreeRole::Folder, Q("Root"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return Names(w).contains(Q("Work")); }, 5000));
    QString contains;
    test::OnNextModal([&](QDialog* d) {
        // The text is copied out while the dialog is still up; a non-empty copy then also tells
        // the wait below that the dialog was reached.
        contains = d->findChild<QLabel*>(Q("1013"))->text();
        Shot(d, "15-properties");
        QTest::keyClick(d, Qt::Key_Return);
    });
    ContextCommand(w, Q("Work"), kCtxProperties);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !contains.isEmpty(); }, 3000));
    EXPECT_TRUE(contains.endsWith(Q("Folder(s)"))) << contains.toStdString();
    test::OnNextModal([&](QDialog* d) {
        EXPECT_EQ(d->findChild<QLabel*>(Q("1022"))->text(), Q("FAT32"));
        Shot(d, "16-drive-information");
        QTest::keyClick(d, Qt::Key_Return);
    });
    w.Trigger(kCmdDriveInformation);

    // Recover the Music folder.
    std::vector<std::string> messages;
    bool saving = false;
    // Recovery brings up several dialogs in turn, so a repeating timer looks at whichever is modal
    // at each tick. With none open the casts give null and the tick does nothing.
    QTimer answers;
    answers.setInterval(5);
    QObject::connect(&answers, &QTimer::timeout, [&] {
        auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (auto* files = qobject_cast<QFileDialog*>(d)) {
            Shot(files, "17-recover-to");
            test::AcceptFileDialog(files, out.path());
        } else if (auto* dialog = qobject_cast<gui::CSavingDlg*>(d)) {
            // The same saving dialog is met on many ticks; the flag keeps the picture to the
            // first, and the dialog is closed only once it shows its summary.
            if (!saving)
                Shot(d, "18-saving");
            saving = true;
            if (dialog->ShowsSummary()) {
                messages.push_back(dialog->SummaryText().toStdString());
                Shot(d, "19-recovered");
                QTest::mouseClick(qobject_cast<QAbstractButton*>(dialog->Control(gui::kSavingCloseButton)),
                                  Qt::LeftButton);
            }
        } else if (d && d->findChild<QLabel*>(Q("1068"))) {
            messages.push_back(test::MessageText(d).toStdString());
            Shot(d, "19-recovered");
            QTest::keyClick(d, Qt::Key_Return);
        }
    });
    answers.start();
    w.SelectRow(Q("Music"));
    w.Trigger(kCmdRecoverSelected);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !messages.empty(); }, 30000));
    // Must stop before the snapshot steps, whose file dialogs the timer would otherwise answer
    // with the output folder.
    answers.stop();
    EXPECT_NE(messages.back().find("Failed: 0"), std::string::npos) << messages.back();
    // The renamed file is written under its new name.
    EXPECT_EQ(test::ReadWholeFile(out / "Music/Summer Playlist.txt").size(), 371u);
    EXPECT_TRUE(std::filesystem::exists(out / "Music/Band Photos/Crowd at night.png"));

    // Save a snapshot, go back, and load it instead of scanning again.
    test::OnNextModal([&](QDialog* d) {
        Shot(d, "20-save-snapshot");
        test::AcceptFileDialog(qobject_cast<QFileDialog*>(d), out / "music-scan");
    });
    w.Trigger(kCmdSaveSnapshot);
    // The name was given without an extension, so this also checks that saving appends .QSVX.
    ASSERT_TRUE(std::filesystem::exists(out / "music-scan.QSVX"));
    w.ClickButton(1004);
    ASSERT_EQ(w.session.WizardStep, 1);
    Shot(&w.window, "21-back-at-partitions");
    test::OnNextModal(
        [&](QDialog* d) { test::AcceptFileDialog(qobject_cast<QFileDialog*>(d), out / "music-scan.QSVX"); });
    w.Trigger(kCmdLoadSnapshot);
    // The step alone is not enough: the root's rows must be listed before a folder is opened.
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.session.WizardStep == 3 && Names(w).contains(Q("Music")); }, 5000));
    Shot(&w.window, "22-snapshot-loaded");
    w.DoubleClickFolder(Q("Music"));
    // The new name, not the one on the disk image, is expected after loading.
    ASSERT_TRUE(QTest::qWaitFor([&] { return Names(w).contains(Q("Summer Playlist.txt")); }, 5000));

    // Exit.
    test::OnNextModal([&](QDialog* d) {
        Shot(d, "23-exit");
        QTest::keyClick(d, Qt::Key_Return);
    });
    w.Trigger(kCmdExit);
    EXPECT_EQ(ended, 0);
    EXPECT_FALSE(w.window.isVisible());
}

} // namespace
} // namespace vesker
