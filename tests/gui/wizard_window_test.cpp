/*
 * Drives the whole wizard window through Qt events and checks what the user would see against the
 * shared session state. Each test builds a GuiWizard from disk image paths, then clicks tree items
 * and numbered controls; the steps show up in session.WizardStep, where 0 is the drive step, 1 the
 * partition step and 3 the explorer. Two routes lead into the window: user input through w.window,
 * and direct calls on w.surface that place text, rows or progress without a scan. Message boxes
 * are modal, so a handler has to be registered before the action that opens one.
 */
#include <QComboBox>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>
#include <filesystem>
#include <QHeaderView>
#include <QStandardItemModel>
#include <QLineEdit>
#include <QProgressBar>
#include <QRadioButton>
#include <QSplitter>
#include <QTreeView>

#include "app/quick_help.h"
#include "app/screens.h"
#include "gui/controls/dialog_page.h"
#include "gui/gui_harness.h"
#include "support/fixtures.h"

namespace vesker {
namespace {

using test::GuiWizard;

// Reads the bytes as Latin-1, one character per byte, so it suits plain ASCII texts. Literals with
// the middle dot go through QString::fromUtf8 instead, since its two UTF-8 bytes would become two
// characters here.
QString Q(const char* s)
{
    return QString::fromLatin1(s);
}

TEST(WizardWindow, ControlsStandWhereTheDialogPutsThem)
{
    test::ImageGuard guard(test::FixturePath("pt_basic.img"));
    GuiWizard w({guard.path()});
    gui::WizardTreeWidget* devices = w.window.Tree(TreeRole::Device);
    // The pointer is used without a check further down, so the test has to stop here if the tree
    // is missing.
    ASSERT_TRUE(devices);
    // At the default size every control stands where the dialog resource put it.
    QWidget* central = w.window.centralWidget();
    // Controls may sit inside nested parents, where geometry() is relative to the parent; mapping
    // the corner to the central widget puts them all in one coordinate system.
    auto inDialog = [central](QWidget* c) { return QRect(c->mapTo(central, QPoint(0, 0)), c->size()); };
    // Built from two corners, which QRect counts as inside: 227 - 5 + 1 = 223 wide and 417 - 98 +
    // 1 = 320 high. The list next to it has the same top and height.
    EXPECT_EQ(inDialog(devices), QRect(QPoint(5, 98), QPoint(227, 417))); // right 228, bottom 418 exclusive
    EXPECT_EQ(inDialog(w.window.List()), QRect(236, 98, 519, 320));
    // This button and the next two are still hidden at this step, yet their places are checked, so
    // positioning must not depend on visibility.
    EXPECT_EQ(inDialog(w.window.Control(1003)), QRect(658, 496, 96, 34));
    EXPECT_EQ(inDialog(w.window.Control(1017)), QRect(658, 452, 96, 34));
    EXPECT_EQ(inDialog(w.window.Control(1004)), QRect(556, 496, 96, 34));
    EXPECT_EQ(inDialog(w.window.Control(1011)), QRect(394, 332, 150, 26));
    EXPECT_EQ(w.Texts(TreeRole::Device), (QStringList {"My Computer", "Storage Device 1"}));
    EXPECT_TRUE(w.Find(TreeRole::Device, Q("My Computer"))->isExpanded());
    EXPECT_FALSE(w.Find(TreeRole::Device, Q("Storage Device 1"))->icon(0).isNull());
    // Hidden controls are included: each must exist, carry its number as object name, which
    // findChild lookups depend on, and lie wholly inside the central widget.
    for (int id : {1000, 1001, 1002, 1003, 1004, 1007, 1008, 1009, 1010, 1011, 1012, 1013, 1014, 1015, 1016, 1017,
                   1018, 1019, 1020, 1058, 1059, 1060, 1061, 1062, 1063, 1064, 1065, 1097, 1098, 1100, 1101}) {
        QWidget* c = w.window.Control(id);
        ASSERT_TRUE(c) << id;
        EXPECT_EQ(c->objectName(), QString::number(id));
        EXPECT_TRUE(central->rect().contains(inDialog(c))) << id;
    }
    EXPECT_EQ(w.window.windowTitle(), Q("Ostrand Vesker for FAT and NTFS"));
    // The drive step as OnInitDialog leaves it.
    EXPECT_TRUE(w.window.Control(1001)->isVisible());
    EXPECT_TRUE(qobject_cast<QRadioButton*>(w.window.Control(1002))->isChecked());
    for (int id : {1003, 1004, 1008, 1009, 1010, 1016, 1017, 1098})
        EXPECT_FALSE(w.window.Control(id)->isVisible()) << id;
    // The trailing spaces are part of the text; a trimmed caption would fail.
    EXPECT_EQ(w.Text(1018), "Model                  ");
    // Text() gives back the help text unchanged, while the label itself holds a reflowed version,
    // which is why the label is read directly below.
    EXPECT_EQ(w.Text(1100), QuickHelpText(QuickHelp::DriveStep));
    // The label shows the text laid out by itself: no carriage returns, no runs of spaces.
    const QString shown = qobject_cast<QLabel*>(w.window.Control(1100))->text();
    EXPECT_FALSE(shown.contains(QLatin1Char('\r')));
    EXPECT_TRUE(shown.startsWith(Q("1. Select the disk to scan from left pane.")));
    auto* details = w.window.List()->Details();
    EXPECT_EQ(w.window.List()->Model()->headerData(0, Qt::Horizontal).toString(),
              QString(44, QLatin1Char(' ')) + Q("Details"));
    EXPECT_EQ(details->header()->sectionSize(0), 500);
    // Hints and the two balloons.
    EXPECT_EQ(w.window.Control(1003)->toolTip(), Q("Go to next step"));
    EXPECT_EQ(w.window.Control(1009)->toolTip(), Q("Click here to make a quick search of lost partitions"));
    const QString balloon = w.window.Control(1097)->toolTip();
    // Qt renders a tooltip as rich text when this test succeeds; otherwise the user would see the
    // raw markup and the image data.
    EXPECT_TRUE(Qt::mightBeRichText(balloon));
    EXPECT_TRUE(balloon.contains(Q("SCAN TYPE")));
    EXPECT_TRUE(balloon.contains(Q("data:image/png;base64,")));
    EXPECT_TRUE(w.window.Control(1098)->toolTip().contains(Q("Scan Control")));
}

TEST(WizardWindow, DriveNextPartitionsAndBack)
{
    test::ImageGuard guard(test::FixturePath("pt_basic.img"));
    GuiWizard w({guard.path()});

    // A press left of the icon (the indent) is not a selection.
    w.ClickItem(TreeRole::Device, Q("Storage Device 1"), true);
    EXPECT_FALSE(w.window.Control(1003)->isVisible());
    w.ClickItem(TreeRole::Device, Q("Storage Device 1"));
    EXPECT_TRUE(w.window.Control(1003)->isVisible());
    EXPECT_EQ(w.Text(1019), "Image pt_basic.img");
    // The capacity of the whole image, the tail past the last whole cylinder included; the
    // list shows the image's name and size beside the drive's.
    const uint64_t bytes = std::filesystem::file_size(guard.path());
    // Integer division, so a partly filled last megabyte is dropped from the figure.
    EXPECT_EQ(w.Text(1059), std::to_string(bytes / (1024 * 1024)) + " MB ( Approx )");
    // Counts 512-byte sectors in the file. It must exceed the drive's total, or the fixture would
    // have no tail and the capacity check above would not tell the two sizes apart.
    EXPECT_GT(bytes / 512, w.session.Drives[0].totalSectors);
    // The second column rounds to one decimal, unlike the whole megabytes shown in the panel.
    EXPECT_EQ(w.Find(TreeRole::Device, Q("Storage Device 1"))->text(1),
              QString::fromUtf8("pt_basic.img \u00b7 %1 MiB").arg(bytes / 1048576.0, 0, 'f', 1));

    w.ClickButton(1003);
    ASSERT_TRUE(w.window.Tree(TreeRole::Partition));
    EXPECT_TRUE(w.window.Tree(TreeRole::Partition)->isVisible());
    // The drive tree is both hidden and disabled, and stays alive, because Back shows the same
    // step again.
    EXPECT_FALSE(w.window.Tree(TreeRole::Device)->isVisible());
    EXPECT_FALSE(w.window.Tree(TreeRole::Device)->isEnabled());
    EXPECT_EQ(w.Texts(TreeRole::Partition),
              (QStringList {"Storage Device 1", "Partition 1 - FAT16", "Partition 2 - FAT32", "Partition 3 - NTFS",
                            "Partition 4 - FAT16"}));
    for (int id : {1001, 1002, 1007, 1101, 1097, 1003, 1010, 1011, 1012, 1016})
        EXPECT_FALSE(w.window.Control(id)->isVisible()) << id;
    for (int id : {1009, 1004})
        EXPECT_TRUE(w.window.Control(id)->isVisible() && w.window.Control(id)->isEnabled()) << id;
    EXPECT_EQ(w.Text(1018), "Partition Type  ");
    EXPECT_FALSE(w.window.Control(1064)->isVisible());
    EXPECT_EQ(w.Text(1100), QuickHelpText(QuickHelp::PartitionStep));

    w.ClickItem(TreeRole::Partition, Q("Partition 2 - FAT32"));
    EXPECT_TRUE(w.window.Control(1003)->isVisible());
    EXPECT_EQ(w.Text(1019), "FAT32");
    EXPECT_EQ(w.Text(1059), "10240");
    EXPECT_EQ(w.Text(1061), "79871");
    // The two sector numbers are inclusive: 79871 - 10240 + 1 = 69632 sectors, and 69632 * 512
    // bytes is exactly 34 MB.
    EXPECT_EQ(w.Text(1063), "34 MB ( Approx )");
    EXPECT_EQ(w.window.Tree(TreeRole::Partition)->currentItem()->text(0), Q("Partition 2 - FAT32"));

    // Back has to undo everything Next changed: the step number, which tree is shown and enabled,
    // the scan type controls, the panel texts and the help.
    w.ClickButton(1004);
    EXPECT_EQ(w.session.WizardStep, 0);
    EXPECT_TRUE(w.window.Tree(TreeRole::Device)->isVisible());
    EXPECT_TRUE(w.window.Tree(TreeRole::Device)->isEnabled());
    EXPECT_FALSE(w.window.Tree(TreeRole::Partition)->isVisible());
    for (int id : {1001, 1002, 1007, 1101, 1097})
        EXPECT_TRUE(w.window.Control(id)->isVisible()) << id;
    for (int id : {1003, 1004, 1009})
        EXPECT_FALSE(w.window.Control(id)->isVisible()) << id;
    // The panel and its header are back, cleared, and no drive row stays highlighted.
    EXPECT_TRUE(w.window.Control(1000)->isVisible());
    EXPECT_EQ(w.window.List()->Model()->headerData(0, Qt::Horizontal).toString().trimmed(), Q("Details"));
    // With nothing selected, Next stays hidden until a drive is clicked again, as the end of this
    // test does.
    EXPECT_TRUE(w.window.Tree(TreeRole::Device)->selectedItems().isEmpty());
    EXPECT_EQ(w.Text(1019), "");
    EXPECT_EQ(w.Text(1018), "Model                  ");
    EXPECT_EQ(w.Text(1100), QuickHelpText(QuickHelp::DriveStep));

    // Next again builds a new partition tree.
    w.ClickItem(TreeRole::Device, Q("Storage Device 1"));
    // A QPointer turns null when its widget is destroyed. A raw pointer could compare equal to the
    // new tree if the allocator reused the old address.
    QPointer<gui::WizardTreeWidget> first = w.window.Tree(TreeRole::Partition);
    w.ClickButton(1003);
    // Gives the event loop one turn, so that posted work, deferred deletes included, is done
    // before the trees are compared.
    QTest::qWait(0);
    ASSERT_TRUE(w.window.Tree(TreeRole::Partition));
    EXPECT_NE(w.window.Tree(TreeRole::Partition), first.data());
    // The drive itself plus its four partitions; rows left over from the first visit would raise
    // the count.
    EXPECT_EQ(w.Texts(TreeRole::Partition).size(), 5);
}

TEST(WizardWindow, AdvanceRangeErrorShowsTheMessageAndHidesNext)
{
    test::ImageGuard guard(test::FixturePath("pt_basic.img"));
    GuiWizard w({guard.path()});
    // The scan type is chosen before Next, because the partition step shows its range controls
    // according to it.
    w.ClickButton(1001);
    EXPECT_EQ(w.session.ScanType, 2);
    w.ClickItem(TreeRole::Device, Q("Storage Device 1"));
    w.ClickButton(1003);
    for (int id : {1010, 1011, 1012, 1013, 1014, 1015, 1016, 1098, 1003})
        EXPECT_TRUE(w.window.Control(id)->isVisible()) << id;
    EXPECT_EQ(w.Text(1011), "2048");
    EXPECT_EQ(w.Text(1012), "10240");
    EXPECT_EQ(qobject_cast<QComboBox*>(w.window.Control(1010))->currentText(), Q("FAT16"));

    auto* start = qobject_cast<QLineEdit*>(w.window.Control(1011));
    auto* end = qobject_cast<QLineEdit*>(w.window.Control(1012));
    start->clear();
    QTest::keyClicks(start, Q("1x00")); // the edit takes digits only
    end->clear();
    // Start and end are now both 100, the boundary case: an end equal to the start is refused just
    // like a smaller one.
    QTest::keyClicks(end, Q("100"));
    EXPECT_EQ(start->text(), Q("100"));

    QString seenText;
    bool hadIcon = false;
    // Registered before the click, since the message box runs its own event loop and the click
    // does not return until the handler has closed it. The captured locals are therefore filled in
    // by the time they are checked.
    test::OnNextModal([&](QDialog* d) {
        // The dialog's children are found by control number too: 1068 is the message text and 1094
        // the icon.
        seenText = d->findChild<QLabel*>(Q("1068"))->text();
        hadIcon = !d->findChild<QLabel*>(Q("1094"))->pixmap().isNull();
        QTest::keyClick(d, Qt::Key_Escape);
    });
    w.ClickButton(1003);
    EXPECT_EQ(seenText, Q("      End sector should be bigger than start sector"));
    EXPECT_TRUE(hadIcon);
    EXPECT_EQ(w.session.MessageKind, 2);
    EXPECT_FALSE(w.window.Control(1003)->isVisible());
    // The error leaves the user on the partition step, with Next gone until a partition is clicked
    // again.
    EXPECT_EQ(w.session.WizardStep, 1);

    // An empty start field.
    start->clear();
    test::OnNextModal([&](QDialog* d) {
        seenText = d->findChild<QLabel*>(Q("1068"))->text();
        QTest::mouseClick(d->findChild<QAbstractButton*>(Q("1")), Qt::LeftButton);
    });
    // Selecting a row brings Next back after the first error; without it there would be nothing
    // visible to press.
    w.ClickItem(TreeRole::Partition, Q("Partition 1 - FAT16"));
    // Cleared after the click, so the field is empty when Next is pressed, whatever the selection
    // put there.
    start->clear();
    w.ClickButton(1003);
    EXPECT_EQ(seenText, Q("      Start sector value is not valid, It should be a positive number"));
    EXPECT_FALSE(w.window.Control(1003)->isVisible());
}

TEST(WizardWindow, EscapeNeverClosesTheWindow)
{
    test::ImageGuard guard(test::FixturePath("pt_basic.img"));
    GuiWizard w({guard.path()});
    // Escape is tried at three places, the window, the drive tree and a sector field, because a
    // key that a child ignores travels up to its parents.
    QTest::keyClick(&w.window, Qt::Key_Escape);
    w.ClickItem(TreeRole::Device, Q("Storage Device 1"));
    QTest::keyClick(w.window.Tree(TreeRole::Device), Qt::Key_Escape);
    w.ClickButton(1003);
    auto* start = w.window.Control(1011);
    start->setFocus();
    QTest::keyClick(start, Qt::Key_Escape);
    // Leaves time for a close that was posted rather than carried out at once.
    QTest::qWait(20);
    EXPECT_TRUE(w.window.isVisible());
    // Escape must not act as Back either.
    EXPECT_EQ(w.session.WizardStep, 1);
}

TEST(WizardWindow, TabAtTheExplorerRunsThroughPanesAndButtons)
{
    test::ImageGuard guard(test::FixturePath("pt_basic.img"));
    GuiWizard w({guard.path()});
    // The explorer as a mount leaves it.
    w.session.WizardStep = 2;
    w.session.ScanType = 2;
    CWizardTreeCtrl(w.session, w.surface, TreeRole::Folder).Create();
    w.session.WizardStep = 3;
    w.surface.ShowTree(TreeRole::Folder, true);
    w.surface.EnableTree(TreeRole::Folder, true);
    w.surface.ShowControl(1000, true);
    w.surface.SetListColumns(ResultColumns(true));
    w.surface.AppendListRow({{"a.txt", "Text", "1", "", "", "7"}});
    QTest::qWait(0);
    QWidget* list = w.window.List()->Details();
    list->setFocus();
    // Focus depends on the window becoming active, which the window system may report later, so it
    // is waited for.
    ASSERT_TRUE(QTest::qWaitFor([&] { return list->hasFocus(); }));
    EXPECT_EQ(w.session.TreeHasFocus, 0);
    // Tab runs through the whole chain; the focus entering the tree or the list is noted.
    QWidget* tree = w.window.Tree(TreeRole::Folder);
    // Each key goes to whichever widget has the focus at that moment. The limit of 20 turns a
    // broken tab chain into a failed check instead of an endless loop.
    for (int i = 0; i < 20 && !tree->hasFocus(); ++i)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_TRUE(tree->hasFocus());
    EXPECT_EQ(w.session.TreeHasFocus, 1);
    // One Tab from the tree must land on the list, and one Backtab must return, so the two are
    // neighbours in the chain.
    QTest::keyClick(tree, Qt::Key_Tab);
    EXPECT_TRUE(list->hasFocus());
    EXPECT_EQ(w.session.TreeHasFocus, 0);
    QTest::keyClick(list, Qt::Key_Backtab);
    EXPECT_TRUE(tree->hasFocus());
    // The root item lists the root: a click on it is handed to the explorer with the tree's focus.
    w.ClickItem(TreeRole::Folder, Q("Root"));
    EXPECT_EQ(w.session.TreeHasFocus, 1);
    // The a.txt row added above is gone, which shows that the click made the explorer refill the
    // list.
    EXPECT_EQ(w.window.List()->RowCount(), 0);
}

TEST(WizardWindow, GrowsWithTheWindowAndRemembersItsLayout)
{
    test::ImageGuard guard(test::FixturePath("pt_basic.img"));
    // Declared outside the inner block, because they are compared after the first window has been
    // destroyed.
    QSize wide;
    QList<int> panes;
    {
        GuiWizard w({guard.path()});
        w.window.RememberLayout(true);
        QWidget* central = w.window.centralWidget();
        auto inDialog = [central](QWidget* c) { return QRect(c->mapTo(central, QPoint(0, 0)), c->size()); };
        // The explorer's columns, as a mount leaves them.
        w.surface.SetListColumns(ResultColumns(true));
        w.surface.AppendListRow({{"a.txt", "Text", "1", "", "", "7"}});
        QTest::qWait(0);
        const QSize before = w.window.List()->size();
        const int nameColumn = w.window.List()->Details()->header()->sectionSize(0);
        w.window.resize(1200, 860);
        // The resize may take effect later, and two pixels of difference are tolerated.
        ASSERT_TRUE(QTest::qWaitFor([&] { return central->width() >= 1200 - 2; }));
        QTest::qWait(0);
        // The list and the tree grow; the buttons keep their place at the bottom right; every
        // control stays inside the window.
        EXPECT_GT(w.window.List()->width(), before.width() + 200);
        EXPECT_GT(w.window.List()->height(), before.height() + 200);
        // 320 is the tree's height at the default size, as the dialog position test has it.
        EXPECT_GT(w.window.Tree(TreeRole::Device)->height(), 320 + 200);
        const QRect next = inDialog(w.window.Control(1003));
        // QRect::right() is the last pixel inside: 658 + 96 - 1 = 753 in a dialog 760 wide, which
        // leaves 7. Below, 496 + 34 - 1 = 529 of 540 leaves 11. Both margins must survive the
        // resize.
        EXPECT_EQ(central->width() - next.right(), 760 - 753);
        EXPECT_EQ(central->height() - next.bottom(), 540 - 529);
        for (int id : {1000, 1001, 1003, 1004, 1017, 1008, 1011, 1012, 1058, 1063, 1100})
            EXPECT_TRUE(central->rect().contains(inDialog(w.window.Control(id)))) << id;
        EXPECT_GT(w.window.List()->Details()->header()->sectionSize(0), nameColumn);
        // Maximising is allowed: nothing fixes the size.
        EXPECT_LT(w.window.minimumWidth(), w.window.maximumWidth());
        EXPECT_GT(w.window.maximumHeight(), 2000);
        // A QSplitter fits the requested sizes to the space it has, so the real ones are read back
        // below instead of expecting 400 and 780.
        w.window.Panes()->setSizes({400, 780});
        wide = w.window.size();
        panes = w.window.Panes()->sizes();
        w.window.SaveLayout();
    }
    // A second window, built after the first is gone, can get the size and panes only from what
    // SaveLayout stored.
    GuiWizard again({guard.path()});
    again.window.RestoreLayout();
    ASSERT_TRUE(QTest::qWaitFor([&] { return again.window.size() == wide; }));
    EXPECT_EQ(again.window.Panes()->sizes(), panes);
}

TEST(WizardWindow, DiskImagesAreAddedByTheFileDialogAndByDropping)
{
    test::ImageGuard first(test::FixturePath("pt_basic.img"));
    test::ImageGuard second(test::FixturePath("demo-disk.img"));
    test::ImageGuard third(test::FixturePath("tools_fat16.img"));
    GuiWizard w({first.path()});

    // Open Disk Image…: the image is listed after the others, with its name and size, and chosen.
    test::OnNextModal([&](QDialog* d) {
        auto* files = qobject_cast<QFileDialog*>(d);
        // An ASSERT inside a lambda leaves just the lambda; the test itself goes on to the drive
        // count check, which then stops it.
        ASSERT_TRUE(files);
        test::AcceptFileDialog(files, second.path());
    });
    w.window.Action(gui::QtWizardWindow::kCmdOpenDiskImage)->trigger();
    ASSERT_EQ(w.session.DriveCount, 2);
    EXPECT_EQ(w.Texts(TreeRole::Device), (QStringList {"My Computer", "Storage Device 1", "Storage Device 2"}));
    QTreeWidgetItem* added = w.Find(TreeRole::Device, Q("Storage Device 2"));
    ASSERT_TRUE(added);
    EXPECT_TRUE(added->text(1).startsWith(QString::fromUtf8("demo-disk.img \u00b7 "))) << added->text(1).toStdString();
    EXPECT_TRUE(added->isSelected());
    // The index counts from 0 while the labels count from 1, so Storage Device 2 is index 1.
    EXPECT_EQ(w.session.DriveIndex, 1);
    EXPECT_TRUE(w.Shown(1003));

    // Dropped on the drive list.
    gui::WizardTreeWidget* devices = w.window.Tree(TreeRole::Device);
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(QString::fromStdString(third.path()))});
    // Item views receive drag and drop on their viewport, so both events are sent there, enter
    // before drop as in a real drag.
    const QPoint at = devices->viewport()->rect().center();
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(devices->viewport(), &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(devices->viewport(), &drop);
    // Waits, because the image may be added after the drop event has been handled.
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.session.DriveCount == 3; }));
    EXPECT_EQ(w.session.DriveIndex, 2);
    EXPECT_EQ(w.session.Drives[2].path, third.path());

    // Something that is not a readable file is refused with its reason; the list stays.
    QString refusal;
    test::OnNextModal([&](QDialog* d) {
        refusal = test::MessageText(d);
        QTest::keyClick(d, Qt::Key_Return);
    });
    // The handler above closes the message, so the call can return false here.
    EXPECT_FALSE(w.dlg->AddDiskImage("/nonexistent/disk.img"));
    // Compares just the beginning, since the system's reason follows the path.
    EXPECT_TRUE(refusal.startsWith(Q("The disk image could not be opened for reading: /nonexistent/disk.img")));
    EXPECT_EQ(w.session.DriveCount, 3);
    // The same image again is chosen, not listed twice.
    EXPECT_TRUE(w.dlg->AddDiskImage(second.path()));
    EXPECT_EQ(w.session.DriveCount, 3);
    // The selection moves from index 2 back to 1, the place the image got when it was first added.
    EXPECT_EQ(w.session.DriveIndex, 1);
}

TEST(WizardWindow, CloseBoxAsks)
{
    test::ImageGuard guard(test::FixturePath("pt_basic.img"));
    GuiWizard w({guard.path()});
    QString question;
    // The first close is answered with button 2, which must cancel it and leave no trace in
    // Closing().
    test::OnNextModal([&](QDialog* d) {
        question = d->findChild<QLabel*>(Q("1068"))->text();
        QTest::mouseClick(d->findChild<QAbstractButton*>(Q("2")), Qt::LeftButton);
    });
    w.window.close();
    EXPECT_EQ(question, Q("Do you really want to exit ?"));
    EXPECT_TRUE(w.window.isVisible());
    EXPECT_FALSE(w.window.Closing());
    // Return takes the default button, which here means yes.
    test::OnNextModal([](QDialog* d) { QTest::keyClick(d, Qt::Key_Return); });
    w.window.close();
    EXPECT_FALSE(w.window.isVisible());
    EXPECT_TRUE(w.window.Closing());
    // Leaving also raises the stop flag, the one a running scan or mount is stopped by.
    EXPECT_EQ(w.session.StopRequested.load(), 1);
}

TEST(WizardWindow, ProgressBarPrintsItsPercentage)
{
    test::ImageGuard guard(test::FixturePath("pt_basic.img"));
    GuiWizard w({guard.path()});
    w.surface.SetProgress(42);
    auto* bar = qobject_cast<QProgressBar*>(w.window.Control(1008));
    EXPECT_EQ(bar->text(), Q("42%"));
    // Zero has to be set as a real value: a QProgressBar that has been reset returns an empty text
    // instead of 0%.
    w.surface.SetProgress(0);
    EXPECT_EQ(bar->text(), Q("0%"));
}

} // namespace
} // namespace vesker
