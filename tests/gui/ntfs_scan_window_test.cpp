// The standard scan of the demo disk's NTFS partition in the real window: drive, Next, the
// partition, Next; the job's closing message; the explorer with the folder tree and the lists.
#include <QHeaderView>
#include <QStandardItemModel>
#include <QLabel>
#include <QTest>
#include <QTreeView>

#include "gui/file_list_widget.h"
#include "gui/gui_harness.h"
#include "support/fixtures.h"

namespace vesker {
namespace {

using test::GuiWizard;

QString Q(const char* s)
{
    return QString::fromUtf8(s);
}

QStringList Column(gui::FileListWidget* list, int column)
{
    QStringList out;
    for (int r = 0; r < list->RowCount(); ++r)
        out << QString::fromStdString(list->Text(r, column));
    return out;
}

TEST(NtfsScanWindow, DemoDiskNtfsPartitionToTheExplorer)
{
    test::ImageGuard guard(test::FixturePath("demo-disk.img"));
    GuiWizard w({guard.path()});
    w.ClickItem(TreeRole::Device, Q("Storage Device 1"));
    w.ClickButton(1003);
    w.ClickItem(TreeRole::Partition, Q("Partition 3 - NTFS"));
    EXPECT_EQ(w.Text(1019), "NTFS");

    QString message;
    test::OnNextModal([&message](QDialog* d) {
        if (auto* text = d->findChild<QLabel*>(Q("1068")))
            message = text->text();
        QTest::keyClick(d, Qt::Key_Return);
    });
    w.ClickButton(1003);
    gui::QtDialogSurface::WaitForJob(*w.dlg);

    EXPECT_EQ(message, Q("If you don't find your file(s) or folder(s) here, you can use \"Advance scan\""));
    EXPECT_EQ(w.session.WizardStep, 3);
    EXPECT_EQ(w.session.Volume.FsType, kFsNtfs);
    gui::WizardTreeWidget* tree = w.window.Tree(TreeRole::Folder);
    ASSERT_TRUE(tree);
    EXPECT_TRUE(tree->isVisible());
    EXPECT_TRUE(tree->isEnabled());
    EXPECT_FALSE(w.window.Tree(TreeRole::Partition)->isVisible());
    const QStringList folders = w.Texts(TreeRole::Folder);
    ASSERT_FALSE(folders.isEmpty());
    EXPECT_EQ(folders.front(), Q("Root"));
    for (const char* name : {"$Extend", "Users", "Alice", "Documents", "Mail", "Bob", "Program Data", "Media"})
        EXPECT_TRUE(folders.contains(Q(name))) << name;
    EXPECT_FALSE(folders.contains(Q("Dir0"))); // every parent of the demo volume is there
    // Only the root is open; Alice sits below Users.
    QTreeWidgetItem* users = w.Find(TreeRole::Folder, Q("Users"));
    ASSERT_TRUE(users);
    EXPECT_TRUE(users->parent() && users->parent()->text(0) == Q("Root"));
    EXPECT_TRUE(users->parent()->isExpanded());
    EXPECT_FALSE(users->isExpanded());
    EXPECT_TRUE(w.Find(TreeRole::Folder, Q("Alice"))->parent() == users);

    // The root folder is listed with the six result columns.
    gui::FileListWidget* list = w.window.List();
    ASSERT_TRUE(list->isVisible());
    const QStringList root = Column(list, 0);
    for (const char* name : {"Users", "Program Data", "Media", "$MFT"})
        EXPECT_TRUE(root.contains(Q(name))) << name;
    EXPECT_EQ(list->Model()->columnCount(), 6);
    EXPECT_EQ(list->Model()->headerData(0, Qt::Horizontal).toString(), Q("Name"));

    // Opening Users and Alice, then a click on Desktop lists it, the deleted file included.
    users->setExpanded(true);
    w.Find(TreeRole::Folder, Q("Alice"))->setExpanded(true);
    QTest::qWait(0);
    w.ClickItem(TreeRole::Folder, Q("Desktop"));
    QTest::qWait(0);
    const QStringList desktop = Column(list, 0);
    EXPECT_EQ(desktop, (QStringList {Q("todo.txt"), Q("secret.txt")}));
    const int row = desktop.indexOf(Q("todo.txt"));
    ASSERT_GE(row, 0);
    EXPECT_EQ(list->Text(row, 2), "28");
    EXPECT_FALSE(w.Shown(1017));
    EXPECT_FALSE(w.Shown(1008));
}

} // namespace
} // namespace vesker
