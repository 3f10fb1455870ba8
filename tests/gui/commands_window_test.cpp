// The commands through the real window: the menu bar and its states, the toolbar and its
// guards, the file list's context menu, in-place rename, the view modes, snapshots through the
// file dialogs, Exit and About.
#include <QFileDialog>
#include <QLineEdit>
#include <QListView>
#include <QMenuBar>
#include <QToolButton>
#include <filesystem>

#include "app/deployment.h"
#include "app/menu_state.h"
#include "gui/about_dialog.h"
#include "gui/gui_harness.h"
#include "recovery/temp_folder.h"
#include "support/fixtures.h"

namespace vesker {
namespace {

using test::GuiWizard;

// The bytes are read as Latin-1, one character per byte, so the literals here have to stay within
// that range; an accent stored as UTF-8 would become two characters and match nothing in the
// window.
QString Q(const char* s)
{
    return QString::fromLatin1(s);
}

// Separators come out as "-", so comparing the result with a list checks the grouping and order of
// the items as well as their texts. Mnemonic ampersands are kept and belong in the expected
// strings.
QStringList ItemTexts(QMenu* menu)
{
    QStringList out;
    for (QAction* a : menu->actions())
        out << (a->isSeparator() ? Q("-") : a->text());
    return out;
}

TEST(CommandsWindow, MenuBarOfFourPopupsWithIcons)
{
    test::ImageGuard guard(test::FixturePath("tools_fat16.img"));
    GuiWizard w({guard.path()});
    const QList<QAction*> top = w.window.menuBar()->actions();
    QStringList titles;
    for (QAction* a : top)
        titles << a->text();
    // Asserted rather than expected, because the lines below index top[0] to top[3] and a shorter
    // menu bar would be read past its end.
    ASSERT_EQ(titles, (QStringList {"&Recovery", "&View", "&Tools", "&Help"}));
    EXPECT_EQ(ItemTexts(top[0]->menu()),
              (QStringList {"&Recover Selected...", "Recover &All...", "-", "&Save Recovery Snapshot...",
                            "&Load Recovery Snapshot...", "-", "Open Disk &Image...", "-", "E&xit..."}));
    EXPECT_EQ(ItemTexts(top[1]->menu()), (QStringList {"Ico&ns", "&List", "&Details", "-", "&Preview Pane"}));
    EXPECT_EQ(ItemTexts(top[2]->menu()),
              (QStringList {"&Find Files...", "File Fi&lters...", "Se&ttings...", "-", "&Drive Information", "-",
                            "Live &Update"}));
    EXPECT_EQ(ItemTexts(top[3]->menu()), (QStringList {"&Contents", "&About Ostrand Vesker..."}));
    for (QAction* popup : top)
        for (QAction* a : popup->menu()->actions())
            if (!a->isSeparator()) {
                EXPECT_FALSE(a->icon().isNull()) << a->text().toStdString();
            }

    // The drive list: only Settings and the items that are never greyed.
    const std::map<int, bool> atStart = {
        {kCmdRecoverSelected, false}, {kCmdRecoverAll, false},  {kCmdSaveSnapshot, false},
        {kCmdLoadSnapshot, false},    {kCmdExit, true},         {kCmdViewIcons, false},
        {kCmdViewList, false},        {kCmdViewDetails, false}, {kCmdFindFiles, false},
        {kCmdFileFilters, false},     {kCmdSettings, true},     {kCmdDriveInformation, false},
        {kCmdLiveUpdate, true},       {kCmdHelpContents, true}, {kCmdAbout, true}};
    for (const auto& [id, enabled] : atStart)
        EXPECT_EQ(w.window.Action(id)->isEnabled(), enabled) << id;

    // The toolbar: seven buttons with their hints; a guarded one looks as its item.
    const std::pair<int, const char*> tips[] = {
        {1049, "Copy the selected file(s) and folder(s) to your computer"},
        {1050, "Copy all the file(s) and folder(s) to your computer"},
        {1051, "Saves the snapshot of scan information, so that later on you need not to scan the disk again"},
        {1052, "Loads the data from previously saved scan information"},
        {1053, "Search the file(s) in the recovered data"},
        {1054, "Configures the software"},
        {1055, "Updates the software with latest changes from internet"},
        {1072, "Click here to visit software home page"}};
    for (const auto& [id, tip] : tips) {
        QWidget* b = w.window.Control(id);
        // The cast gives null both for a missing control and for one of another type, so the
        // assertion also protects the use of b in the next lines.
        ASSERT_TRUE(qobject_cast<QToolButton*>(b)) << id;
        EXPECT_EQ(b->toolTip(), Q(tip)) << id;
        // The home-page button only where the deployment names a home page.
        EXPECT_EQ(b->isVisible(), id != 1072 || Deployment().HasHomePage()) << id;
    }
    // The buttons agree with the start states in the map above: settings and update are enabled,
    // loading a snapshot is greyed.
    EXPECT_TRUE(w.window.Control(1054)->isEnabled());
    EXPECT_FALSE(w.window.Control(1052)->isEnabled());
    EXPECT_TRUE(w.window.Control(1055)->isEnabled());

    // The partition list offers Load; the explorer greys it and offers its own commands.
    w.ClickItem(TreeRole::Device, Q("Storage Device 1"));
    w.ClickButton(1003);
    // The menu item and button 1052 were both disabled at the drive list, so both have to change
    // with the step.
    EXPECT_TRUE(w.window.Action(kCmdLoadSnapshot)->isEnabled());
    EXPECT_TRUE(w.window.Control(1052)->isEnabled());
    EXPECT_TRUE(w.window.Action(kCmdSettings)->isEnabled());
}

TEST(CommandsWindow, LoadAtTheExplorerDoesNothingAndSnapshotsGoThroughTheFileDialogs)
{
    test::ImageGuard guard(test::FixturePath("tools_fat16.img"));
    test::TempFolder dir;
    GuiWizard w({guard.path()});
    w.ToExplorer(Q("Partition 1 - FAT16"));
    // The root's names are copied out now, because the list is cleared further down and the loaded
    // snapshot is compared with this copy.
    const QStringList root = [&] {
        QStringList names;
        for (int r = 0; r < w.window.List()->Model()->rowCount(); ++r)
            names << w.window.List()->Model()->index(r, 0).data(Qt::EditRole).toString();
        return names;
    }();
    EXPECT_FALSE(w.window.Action(kCmdLoadSnapshot)->isEnabled());
    bool opened = false;
    // Rejecting the dialog keeps the test from hanging if one does open; the flag then reports it.
    QTimer* watch = test::OnNextModal([&](QDialog* d) {
        opened = true;
        d->reject();
    });
    QTest::mouseClick(w.window.Control(1052), Qt::LeftButton);
    // A disabled button ignores the mouse click above, so this direct call is the one that puts
    // the command's own guard to the test.
    w.dlg->OnCommand(1052); // the guard holds however the button is reached
    // Leaves time for a dialog that would open late through the event loop.
    QTest::qWait(100);
    EXPECT_FALSE(opened);
    // No dialog came, so the watch is still waiting. Left alive, it could catch the Save dialog
    // opened next and reject it.
    delete watch;
    EXPECT_EQ(w.session.WizardStep, 3);

    // Save: the name without extension gets .QSVX.
    QString filter;
    // Armed before the click, since a modal dialog can hold the click call until it is closed. The
    // ASSERT_TRUE inside leaves just the lambda, not the test; it is there to protect the use of
    // files.
    test::OnNextModal([&](QDialog* d) {
        auto* files = qobject_cast<QFileDialog*>(d);
        ASSERT_TRUE(files);
        filter = files->nameFilters().join(Q(";"));
        test::AcceptFileDialog(files, dir / "snap");
    });
    QTest::mouseClick(w.window.Control(1051), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return std::filesystem::exists(dir / "snap.QSVX"); }, 30000));
    EXPECT_TRUE(filter.startsWith(Q("*.QSVX (")));

    // Load it at the partition list: the explorer again, with the same root.
    w.ClickButton(1004);
    // Back from the explorer of a partition taken from the list goes from step 3 straight to step
    // 1, the step at which Load is allowed again.
    ASSERT_EQ(w.session.WizardStep, 1);
    // Emptied so that rows left over from the first mount cannot pass for rows of the loaded
    // snapshot.
    w.window.List()->Clear();
    test::OnNextModal([&](QDialog* d) {
        auto* files = qobject_cast<QFileDialog*>(d);
        ASSERT_TRUE(files);
        test::AcceptFileDialog(files, dir / "snap.QSVX");
    });
    w.Trigger(kCmdLoadSnapshot);
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.session.WizardStep == 3; }, 30000));
    // The step can change before the list has taken its pending updates, so the event loop runs
    // once before the rows are read.
    QTest::qWait(0);
    QStringList loaded;
    for (int r = 0; r < w.window.List()->Model()->rowCount(); ++r)
        loaded << w.window.List()->Model()->index(r, 0).data(Qt::EditRole).toString();
    EXPECT_EQ(loaded, root);
    EXPECT_FALSE(w.window.Action(kCmdLoadSnapshot)->isEnabled());
    EXPECT_TRUE(w.window.Action(kCmdSaveSnapshot)->isEnabled());
}

TEST(CommandsWindow, ContextMenuOfAFolderRowGreysOpenWith)
{
    test::ImageGuard guard(test::FixturePath("demo-disk.img"));
    GuiWizard w({guard.path()});
    w.ToExplorer(Q("Partition 1 - FAT16"));
    QString deleted;
    // The row is found by its kind in column 1, so the test does not depend on the folder's name.
    // With several matches the last one is used.
    const auto* m = w.window.List()->Model();
    for (int r = 0; r < m->rowCount(); ++r)
        if (m->index(r, 1).data(Qt::EditRole).toString() == Q("Deleted Folder"))
            deleted = m->index(r, 0).data(Qt::EditRole).toString();
    ASSERT_FALSE(deleted.isEmpty());

    // Each pair holds a row's name and whether Open With has to be enabled for it.
    for (const auto& [row, openWith] : {std::pair {deleted, false}, std::pair {Q("README.TXT"), true}}) {
        QStringList items;
        // Starts as the opposite of what is expected, so a menu without item 32829 fails too. For
        // the folder it starts true, and the check for false passes once the item has been found
        // disabled.
        bool withEnabled = !openWith;
        test::OnNextPopup([&](QMenu* menu) {
            items = ItemTexts(menu);
            for (QAction* a : menu->actions())
                if (a->objectName() == Q("32829"))
                    withEnabled = a->isEnabled();
            menu->close();
        });
        w.SelectRow(row);
        // Set by hand so that the check for 0 at the end of the loop shows the right click on the
        // list cleared it.
        w.session.TreeHasFocus = 1;
        w.SelectRow(row, Qt::RightButton);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !items.isEmpty(); }, 30000)) << row.toStdString();
        // The same list is expected for both rows: Open With is greyed for a folder, not left out.
        EXPECT_EQ(items,
                  (QStringList {"&Open", "Open &With...", "-", "&Recover Selected...", "Recover &All...", "-", "&View",
                                "-", "&Find Files...", "-", "Re&name", "-", "&Settings...", "-", "&Properties..."}));
        EXPECT_EQ(withEnabled, openWith) << row.toStdString();
        EXPECT_EQ(w.session.TreeHasFocus, 0);
    }
}

TEST(CommandsWindow, RenameInPlace)
{
    test::ImageGuard guard(test::FixturePath("tools_fat16.img"));
    GuiWizard w({guard.path()});
    w.ToExplorer(Q("Partition 1 - FAT16"));
    // The short name may be shown in lower or upper case, so whichever the list holds is used.
    const QString old = w.Row(Q("a.txt")) >= 0 ? Q("a.txt") : Q("A.TXT");
    // The index is kept, not looked up again, so the later checks also show that a rename leaves
    // the row in its place.
    const int row = w.Row(old);
    w.SelectRow(old);
    QTreeView* view = w.window.List()->Details();
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->hasFocus(); }, 30000));

    // F2, a new name, Enter.
    QTest::keyClick(view, Qt::Key_F2);
    // The editor opens through the event loop, so its appearance is awaited before
    // RenameInProgress is checked and keys are sent.
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.window.List()->NameEditor() != nullptr; }, 30000));
    EXPECT_EQ(w.session.RenameInProgress, 1);
    auto* editor = qobject_cast<QLineEdit*>(w.window.List()->NameEditor());
    ASSERT_TRUE(editor);
    EXPECT_EQ(editor->text(), old);
    editor->selectAll();
    QTest::keyClicks(editor, Q("b.txt"));
    QTest::keyClick(editor, Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.session.RenameInProgress == 0; }, 30000));
    QTest::qWait(0);
    EXPECT_EQ(w.window.List()->Model()->index(row, 0).data(Qt::EditRole).toString(), Q("b.txt"));
    const auto& files = w.session.Fat.FatFileList;
    // The new name has to reach the session's own file entry, not just the displayed row, and
    // exactly one entry may carry it.
    EXPECT_EQ(std::count_if(files.begin(), files.end(), [](const FatFileEntry& f) { return f.Name == "b.txt"; }), 1);
    EXPECT_TRUE(w.session.WizardStep == 3 && w.window.isVisible()); // Enter went to the editor only

    // Through the context menu, the name emptied: the old name stays.
    // Chosen with the keyboard: a click can land before a menu on a loaded machine is laid out.
    test::OnNextPopup([](QMenu* menu) {
        for (QAction* a : menu->actions())
            if (a->objectName() == Q("32839")) {
                menu->setActiveAction(a);
                QTest::keyClick(menu, Qt::Key_Return);
            }
    });
    w.SelectRow(Q("b.txt"), Qt::RightButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.window.List()->NameEditor() != nullptr; }, 30000));
    editor = qobject_cast<QLineEdit*>(w.window.List()->NameEditor());
    // Return on an empty editor ends the edit without a change. The name that stays is b.txt, from
    // the first rename, not the one the volume was mounted with.
    editor->clear();
    QTest::keyClick(editor, Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.session.RenameInProgress == 0; }, 30000));
    QTest::qWait(0);
    EXPECT_EQ(w.window.List()->Model()->index(row, 0).data(Qt::EditRole).toString(), Q("b.txt"));

    // Escape cancels.
    w.SelectRow(Q("b.txt"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->hasFocus(); }, 30000));
    QTest::keyClick(view, Qt::Key_F2);
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.window.List()->NameEditor() != nullptr; }, 30000));
    editor = qobject_cast<QLineEdit*>(w.window.List()->NameEditor());
    // Text is typed before Escape, so the check below shows that a changed name is dropped, not
    // merely that an untouched one survives.
    QTest::keyClicks(editor, Q("zzz"));
    QTest::keyClick(editor, Qt::Key_Escape);
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.session.RenameInProgress == 0; }, 30000));
    QTest::qWait(0);
    EXPECT_EQ(w.window.List()->Model()->index(row, 0).data(Qt::EditRole).toString(), Q("b.txt"));
    EXPECT_TRUE(w.window.isVisible());
}

TEST(CommandsWindow, ViewModesAndIconsShowSmallIcons)
{
    test::ImageGuard guard(test::FixturePath("tools_fat16.img"));
    GuiWizard w({guard.path()});
    w.ToExplorer(Q("Partition 1 - FAT16"));
    w.Trigger(kCmdViewIcons);
    QTest::qWait(0);
    // Icons and List share this one view. They differ in its flow: left to right for Icons, top to
    // bottom for List. Details has a view of its own.
    QListView* icons = w.window.List()->Icons();
    EXPECT_EQ(w.window.List()->ViewMode(), kListSmallIcons);
    EXPECT_TRUE(icons->isVisible());
    EXPECT_EQ(icons->iconSize(), QSize(16, 16));
    EXPECT_EQ(icons->viewMode(), QListView::ListMode);
    EXPECT_EQ(icons->flow(), QListView::LeftToRight);
    w.Trigger(kCmdViewList);
    QTest::qWait(0);
    EXPECT_EQ(w.window.List()->ViewMode(), kListList);
    EXPECT_EQ(icons->flow(), QListView::TopToBottom);
    w.Trigger(kCmdViewDetails);
    QTest::qWait(0);
    EXPECT_TRUE(w.window.List()->Details()->isVisible());
}

TEST(CommandsWindow, ExitAsksAndEndsTheProgram)
{
    test::ImageGuard guard(test::FixturePath("tools_fat16.img"));
    GuiWizard w({guard.path()});
    int ended = -1;
    // Replaces the window's end-of-process hook with a recorder, so the test can see the exit
    // code. The starting -1 means that no end was requested.
    w.window.onEndProcess = [&](int code) { ended = code; };
    QString question;
    test::OnNextModal([&](QDialog* d) {
        question = test::MessageText(d);
        // The button named 2 declines: ended is still -1 and the window still visible afterwards.
        QTest::mouseClick(d->findChild<QAbstractButton*>(Q("2")), Qt::LeftButton);
    });
    w.Trigger(kCmdExit);
    // The question is read straight after Trigger, which relies on the command returning after the
    // dialog has closed; the answer therefore has to be armed beforehand.
    EXPECT_EQ(question, Q("Do you really want to exit ?"));
    EXPECT_EQ(ended, -1);
    EXPECT_TRUE(w.window.isVisible());
    // Return presses the dialog's default button, which here confirms the exit: code 0 is reported
    // and the window is hidden.
    test::OnNextModal([&](QDialog* d) { QTest::keyClick(d, Qt::Key_Return); });
    w.Trigger(kCmdExit);
    EXPECT_EQ(ended, 0);
    EXPECT_FALSE(w.window.isVisible());
}

TEST(CommandsWindow, AboutShowsTheVersion)
{
    test::ImageGuard guard(test::FixturePath("tools_fat16.img"));
    GuiWizard w({guard.path()});
    QString version;
    test::OnNextModal([&](QDialog* d) {
        if (auto* label = d->findChild<QLabel*>(Q("1012")))
            version = label->text();
        // Accepted whether or not the label was found, so a missing label shows up as a failed
        // comparison below and not as a dialog left open.
        d->accept();
    });
    w.Trigger(kCmdAbout);
    EXPECT_TRUE(version.contains(Q(VESKER_VERSION))) << version.toStdString();
}

} // namespace
} // namespace vesker
