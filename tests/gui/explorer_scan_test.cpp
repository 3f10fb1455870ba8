// A real standard scan of the demo disk's FAT32 partition through the window: the job runs on
// its thread while the window shows its progress, the closing notice is answered, and the
// explorer lists the folders and files, navigated by double-clicks and tree clicks.
#include <QHeaderView>
#include <QProgressBar>
#include <QStandardItemModel>
#include <QTreeView>

#include "app/control_ids.h"
#include "app/quick_help.h"
#include "gui/gui_harness.h"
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

int RowOf(GuiWizard& w, const QString& name)
{
    return static_cast<int>(Column(w, 0).indexOf(name));
}

void DoubleClickRow(GuiWizard& w, const QString& name)
{
    const int row = RowOf(w, name);
    ASSERT_GE(row, 0) << name.toStdString();
    QTreeView* view = w.window.List()->Details();
    const QRect r = view->visualRect(view->model()->index(row, 0));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, r.center());
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, r.center());
}

TEST(ExplorerScan, DemoDiskFat32ToTheExplorer)
{
    test::ImageGuard guard(test::FixturePath("demo-disk.img"));
    GuiWizard w({guard.path()});
    w.ClickItem(TreeRole::Device, QStringLiteral("Storage Device 1"));
    w.ClickButton(kIdNext);
    ASSERT_TRUE(w.Find(TreeRole::Partition, QStringLiteral("Partition 2 - FAT32")));
    w.ClickItem(TreeRole::Partition, QStringLiteral("Partition 2 - FAT32"));

    // The job ends with a notice that waits for the user; the worker waits with it.
    QString notice;
    bool jobWaited = false;
    test::OnNextModal([&](QDialog* d) {
        notice = d->findChild<QLabel*>(QStringLiteral("1068"))->text();
        jobWaited = w.dlg->JobRunning();
        QTest::keyClick(d, Qt::Key_Return);
    });
    w.ClickButton(kIdNext);
    EXPECT_FALSE(w.Shown(kIdNext));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !w.dlg->JobRunning() && !notice.isEmpty(); }, 30000));
    QTest::qWait(0);
    EXPECT_EQ(notice, QStringLiteral("If you don't find your file(s) or folder(s) here, you can use \"Advance scan\""));
    EXPECT_TRUE(jobWaited);

    // The explorer: Back shown, bar and Stop hidden, the six columns, the root folder listed.
    EXPECT_EQ(w.session.WizardStep, 3);
    EXPECT_TRUE(w.Shown(kIdBack));
    EXPECT_FALSE(w.Shown(kIdStop));
    EXPECT_FALSE(w.window.Control(kIdProgress)->isVisible());
    EXPECT_EQ(w.Text(kIdQuickHelp), QuickHelpText(QuickHelp::ExplorerStep));
    const gui::FileListModel* model = w.window.List()->Model();
    ASSERT_EQ(model->columnCount(), 6);
    EXPECT_EQ(model->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Name"));
    EXPECT_EQ(model->headerData(5, Qt::Horizontal).toString(), QStringLiteral("ID"));
    EXPECT_EQ(Column(w, 0), (QStringList {"Music", "Work", "Backup", "Old Projects"}));
    EXPECT_EQ(Column(w, 1), (QStringList {"Folder", "Folder", "Folder", "Deleted Folder"}));
    const QStringList top = w.Texts(TreeRole::Folder);
    EXPECT_EQ(top.first(), QStringLiteral("Root"));
    EXPECT_TRUE(top.contains(QStringLiteral("Band Photos")));
    EXPECT_TRUE(w.Find(TreeRole::Folder, QStringLiteral("Root"))->isExpanded());
    EXPECT_FALSE(w.Find(TreeRole::Folder, QStringLiteral("Music"))->isExpanded());

    // Double-click Music: its folder first, then its files; folder and file rows look different.
    DoubleClickRow(w, QStringLiteral("Music"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return RowOf(w, QStringLiteral("Band Photos")) == 0; }, 30000));
    EXPECT_EQ(Column(w, 0), (QStringList {"Band Photos", "Playlist - Summer Hits.txt", "deleted-song-list.txt"}));
    const QStringList types = Column(w, 1);
    EXPECT_EQ(types[0], QStringLiteral("Folder"));
    EXPECT_FALSE(types[1].isEmpty());
    EXPECT_NE(types[1], QStringLiteral("Folder"));
    EXPECT_EQ(types[2], QStringLiteral("Deleted ") + types[1]);
    EXPECT_EQ(Column(w, 2)[1], QStringLiteral("371"));
    EXPECT_EQ(Column(w, 3)[1], QStringLiteral("10-06-2022 21:05:24"));
    const QIcon folderIcon = model->index(0, 0).data(Qt::DecorationRole).value<QIcon>();
    const QIcon fileIcon = model->index(1, 0).data(Qt::DecorationRole).value<QIcon>();
    EXPECT_FALSE(folderIcon.isNull());
    EXPECT_FALSE(fileIcon.isNull());
    EXPECT_NE(folderIcon.cacheKey(), fileIcon.cacheKey());
    EXPECT_EQ(w.window.Tree(TreeRole::Folder)->currentItem(), w.Find(TreeRole::Folder, QStringLiteral("Music")));

    // A click on a tree item lists that folder; the Root item lists the root again.
    w.ClickItem(TreeRole::Folder, QStringLiteral("Old Projects"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return RowOf(w, QStringLiteral("Assets")) == 0; }, 30000));
    EXPECT_TRUE(Column(w, 1).contains(QStringLiteral("Deleted Folder")));
    EXPECT_TRUE(Column(w, 0).contains(QStringLiteral("xEADME.TXT")));
    w.ClickItem(TreeRole::Folder, QStringLiteral("Root"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return RowOf(w, QStringLiteral("Music")) == 0; }, 30000));
}

} // namespace
} // namespace vesker
