// The tool dialogs through the real window: Find File(s) with its search thread, Stop Search
// and Escape; File Filters with its refusals and the refill on Close; Recovery Settings; Drive
// Information; Properties; the Open With chooser.
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>

#include "app/menu_state.h"
#include "gui/file_filters_dialog.h"
#include "gui/find_files_dialog.h"
#include "gui/gui_harness.h"
#include "gui/info_dialogs.h"
#include "gui/open_with_dialog.h"
#include "gui/recovery_settings_dialog.h"
#include "support/desktop_sandbox.h"
#include "support/fixtures.h"

namespace vesker {
namespace {

using test::GuiWizard;

QString Q(const char* s)
{
    return QString::fromLatin1(s);
}

// Finds a control by its number, which is its object name in decimal. A missing control is
// recorded as a failure with its id, but the test goes on and the caller gets null.
template <class W>
W* Child(QDialog* d, int id)
{
    W* w = d->findChild<W*>(QString::number(id));
    EXPECT_TRUE(w) << id;
    return w;
}

// A missing label gives an empty text, so the comparison in the caller fails as well instead of
// dereferencing null.
QString LabelText(QDialog* d, int id)
{
    auto* l = Child<QLabel>(d, id);
    return l ? l->text() : QString();
}

// A row past the end has no item and gives an empty list, which cannot equal the three expected
// columns.
QStringList ResultRow(QTreeWidget* results, int row)
{
    QTreeWidgetItem* item = results->topLevelItem(row);
    return item ? QStringList {item->text(0), item->text(1), item->text(2)} : QStringList {};
}

TEST(ToolDialogs, FindFilesListsNamePathAndSize)
{
    test::ImageGuard guard(test::FixturePath("tools_fat16.img"));
    GuiWizard w({guard.path()});
    w.ToExplorer(Q("Partition 1 - FAT16"));
    // Set near the end of the handler. An ASSERT in a lambda leaves only the lambda, so this flag
    // is how the test body learns that the checks ran through.
    bool checked = false;
    test::OnNextModal([&](QDialog* d) {
        auto* find = qobject_cast<gui::CFindFilesDlg*>(d);
        ASSERT_TRUE(find);
        EXPECT_EQ(d->windowTitle(), Q("Find File(s)"));
        EXPECT_EQ(LabelText(d, 1083), Q("Enter pattern to search"));
        auto* results = find->Results();
        EXPECT_EQ(results->headerItem()->text(0), Q("File Name"));
        EXPECT_EQ(results->headerItem()->text(1), Q("Path"));
        EXPECT_EQ(results->headerItem()->text(2), Q("Size"));
        auto* start = Child<QPushButton>(d, 1);
        auto* stop = Child<QPushButton>(d, 1032);
        EXPECT_TRUE(start->isEnabled());
        EXPECT_FALSE(stop->isEnabled());
        EXPECT_FALSE(Child<QPushButton>(d, 2)->isVisible());
        QTest::keyClicks(Child<QLineEdit>(d, 1011), Q("report"));
        QTest::keyClick(Child<QLineEdit>(d, 1011), Qt::Key_Return); // the default button
        // Start is enabled before a search as well as after one, so the row count is needed to
        // tell that this search has run.
        ASSERT_TRUE(QTest::qWaitFor([&] { return start->isEnabled() && results->topLevelItemCount() == 2; }, 30000));
        // Names in their own case, paths with slashes, sizes for people.
        EXPECT_EQ(ResultRow(results, 0), (QStringList {"Report.doc", "/", "300 bytes"}));
        // The pattern "report" has no wildcard, yet it finds "Report.doc" and "Old report.txt": it
        // matches inside a name and without regard to case.
        EXPECT_EQ(ResultRow(results, 1), (QStringList {"Old report.txt", "/Docs", "50 bytes"}));
        EXPECT_FALSE(results->topLevelItem(0)->icon(0).isNull());
        // 1036 shows the number of matches and 1035 the name of the last one listed.
        EXPECT_EQ(LabelText(d, 1036), Q("2"));
        EXPECT_EQ(LabelText(d, 1035), Q("Old report.txt"));
        EXPECT_FALSE(stop->isEnabled());
        checked = true;
        QTest::keyClick(d, Qt::Key_Escape); // idle: Escape closes
    });
    w.Trigger(kCmdFindFiles);
    EXPECT_TRUE(checked);
}

TEST(ToolDialogs, FindFilesIgnoresEscapeWhileSearchingAndAsksBeforeStopping)
{
    test::ImageGuard guard(test::FixturePath("tools_fat16.img"));
    GuiWizard w({guard.path()});
    w.ToExplorer(Q("Partition 1 - FAT16"));
    // More files in the root, so that the search has a while to run.
    auto& files = w.session.Fat.FatFileList;
    // The new entries continue the numbering where the scanned files stop: with n files before,
    // the first added entry gets number n and the next n + 1.
    const size_t before = files.size();
    for (uint32_t i = 0; i < 100000; ++i) {
        FatFileEntry f;
        f.Name = "file" + std::to_string(i) + (i % 2 ? ".last" : ".dat");
        f.FileNumber = static_cast<uint32_t>(before + i);
        files.push_back(std::move(f));
    }
    // Odd values of i get ".last": 1, 3, up to 99999, which is half of the 100000 added files.
    const int everyMatch = 50000;

    // Shown with show() and not run as a modal dialog, so the test keeps control and can press its
    // buttons while a search is under way.
    gui::CFindFilesDlg find(w.session, w.surface, &w.window);
    find.show();
    auto* start = Child<QPushButton>(&find, 1);
    auto* stop = Child<QPushButton>(&find, 1032);
    Child<QLineEdit>(&find, 1011)->setText(Q("*.last"));

    // Stop Search while the search runs (held at its first entry), and No: it goes on to its end.
    QString question;
    bool stayedOpen = false;
    // This runs inside the click on Stop below, while the question is open, so question and
    // stayedOpen are filled by the time that click returns.
    test::OnNextModal([&](QDialog* d) {
        question = test::MessageText(d);
        EXPECT_TRUE(find.Searching());
        EXPECT_FALSE(stop->isEnabled());
        QTest::keyClick(&find, Qt::Key_Escape); // Cancel is ignored while searching
        find.close();
        // A result of 0 is also what a rejected dialog holds, so it proves nothing alone; the
        // visibility check is what shows that Escape and close() were refused.
        stayedOpen = find.isVisible() && find.result() == 0;
        QTest::mouseClick(d->findChild<QAbstractButton*>(Q("2")), Qt::LeftButton);
    });
    // Pause comes before Start so that the search is held from its first entry. Otherwise it could
    // be over before the click on Stop, and no question would appear.
    find.Search().Pause();
    QTest::mouseClick(start, Qt::LeftButton);
    EXPECT_FALSE(start->isEnabled());
    EXPECT_TRUE(stop->isEnabled());
    QTest::mouseClick(stop, Qt::LeftButton);
    EXPECT_EQ(question, Q("Do you want to stop file searching ?"));
    EXPECT_TRUE(stayedOpen);
    // No lets the held search go on. Start becomes enabled again only at its end, so the full
    // number of matches can be checked after this.
    ASSERT_TRUE(QTest::qWaitFor([&] { return start->isEnabled(); }, 30000));
    EXPECT_EQ(find.Results()->topLevelItemCount(), everyMatch);
    EXPECT_EQ(LabelText(&find, 1036), QString::number(everyMatch));
    EXPECT_FALSE(stop->isEnabled());

    // Stop Search, and Yes: the search ends at once, nothing more is listed.
    test::OnNextModal([&](QDialog* d) { QTest::keyClick(d, Qt::Key_Return); });
    // The second search needs its own Pause; the first one has already run to its end.
    find.Search().Pause();
    QTest::mouseClick(start, Qt::LeftButton);
    // Starting again clears the 50000 rows of the first search, and the held search has not added
    // any yet.
    EXPECT_EQ(find.Results()->topLevelItemCount(), 0);
    QTest::mouseClick(stop, Qt::LeftButton);
    // Checked without a wait: by the time the click on Stop returns, the question is answered and
    // the search has ended.
    EXPECT_FALSE(find.Searching());
    EXPECT_TRUE(start->isEnabled());
    EXPECT_FALSE(stop->isEnabled());
    // Leaves time for rows that might still be queued from the stopped search; the list must stay
    // empty after that too.
    QTest::qWait(100);
    EXPECT_EQ(find.Results()->topLevelItemCount(), 0);
    QTest::keyClick(&find, Qt::Key_Escape);
    EXPECT_FALSE(find.isVisible());
}

// Adds text in the dialog; answers the message a refusal shows and returns its text.
QString Add(QDialog* d, const QString& text)
{
    Child<QLineEdit>(d, 1011)->setText(text);
    QString message;
    // Armed before the click, because a refusal opens its message inside the click and would block
    // there until answered.
    QTimer* watch = test::OnNextModal([&](QDialog* m) {
        message = test::MessageText(m);
        QTest::keyClick(m, Qt::Key_Return);
    });
    QTest::mouseClick(Child<QPushButton>(d, 1), Qt::LeftButton);
    // An accepted pattern opens no message, so the watcher is still waiting at this point. Left
    // alive, it would answer the next dialog to open, whichever that is. The caller then gets an
    // empty string, which stands for "accepted".
    delete watch;
    return message;
}

QStringList Listed(QDialog* d)
{
    QStringList out;
    auto* list = Child<QListWidget>(d, 1031);
    for (int i = 0; i < list->count(); ++i)
        out << list->item(i)->text();
    return out;
}

// Works on the dialog alone and never closes it, so the session's own list must stay empty to the
// end. The patterns pile up from step to step, and the later counts depend on the earlier
// additions.
TEST(ToolDialogs, FileFiltersRefusalsAndLimits)
{
    test::ImageGuard guard(test::FixturePath("tools_fat16.img"));
    GuiWizard w({guard.path()});
    w.ToExplorer(Q("Partition 1 - FAT16"));
    gui::CFileFiltersDlg filters(w.session, w.surface, &w.window);
    filters.show();
    QDialog* d = &filters;
    auto* edit = Child<QLineEdit>(d, 1011);

    // Nineteen characters is the longest pattern taken; the next case has one more and is refused.
    const QString nineteen(19, QLatin1Char('a'));
    EXPECT_EQ(Add(d, nineteen), QString());
    EXPECT_EQ(Listed(d), QStringList {nineteen});
    // An accepted pattern empties the edit, ready for the next one, and Remove (1030) becomes
    // usable once something is listed.
    EXPECT_TRUE(edit->text().isEmpty());
    EXPECT_TRUE(Child<QPushButton>(d, 1030)->isEnabled());

    const QString twenty = Q("bbbbbbbbbbbbbbbbbbbb");
    EXPECT_EQ(Add(d, twenty), Q("      Pattern length exceeds the limit     "));
    // A refused pattern stays in the edit for correction. The selection covers the 19 characters
    // that would fit, not all 20.
    EXPECT_EQ(edit->text(), twenty);
    EXPECT_EQ(edit->selectionStart(), 0);
    EXPECT_EQ(edit->selectedText(), twenty.left(19));

    EXPECT_EQ(Add(d, QString()), Q("      Blank entry not allowed     "));
    EXPECT_EQ(Add(d, Q("*.doc")), QString());
    EXPECT_EQ(Add(d, Q("*.DOC")), QString());
    // "*.doc" and "*.DOC" count as two patterns here. Only an exact repeat, as in the next step,
    // is refused as a duplicate.
    EXPECT_EQ(Listed(d), (QStringList {"*.DOC", "*.doc", nineteen}));
    EXPECT_EQ(Add(d, Q("*.doc")), Q("      Pattern already exists in he list     "));
    EXPECT_EQ(edit->selectedText(), Q("*.doc"));

    // Three patterns are listed already, so p4 to p99 add 96 and bring the list to 99, the most it
    // takes. The refusal of p100 must then leave the count as it is.
    for (int i = 4; i <= 99; ++i)
        ASSERT_EQ(Add(d, Q("p%1").arg(i)), QString()) << i;
    EXPECT_EQ(Listed(d).size(), 99);
    EXPECT_EQ(Add(d, Q("p100")), Q("      You cannot add more patterns     "));
    EXPECT_EQ(Listed(d).size(), 99);
    EXPECT_EQ(filters.Patterns().size(), 99u);
    // Index 1 holds the second pattern added, with its case kept.
    EXPECT_EQ(filters.Patterns()[1], "*.doc");
    EXPECT_TRUE(w.session.FileFilterList.empty()); // nothing applies before Close
}

TEST(ToolDialogs, FileFiltersApplyOnClose)
{
    test::ImageGuard guard(test::FixturePath("tools_fat16.img"));
    GuiWizard w({guard.path()});
    w.ToExplorer(Q("Partition 1 - FAT16"));
    auto rows = [&] {
        QStringList names;
        for (int r = 0; r < w.window.List()->Model()->rowCount(); ++r)
            names << w.window.List()->Model()->index(r, 0).data(Qt::EditRole).toString();
        return names;
    };
    // Taken at the root before any filter is set, to compare with the listing once the filter is
    // gone.
    const QStringList all = rows();
    w.DoubleClickFolder(Q("Docs"));
    // Leaves the root first, so that the return to it after Close can be seen.
    ASSERT_TRUE(QTest::qWaitFor([&] { return rows() == QStringList {"Old report.txt"}; }, 30000));

    test::OnNextModal([&](QDialog* d) {
        Add(d, Q("*.DOC"));
        QTest::mouseClick(Child<QPushButton>(d, 2), Qt::LeftButton);
    });
    w.Trigger(kCmdFileFilters);
    // Processes the events still queued after the dialog closed, so that the refilled list is the
    // one being checked.
    QTest::qWait(0);
    // Back at the root, with the folders and the one file that passes.
    EXPECT_EQ(w.session.FileFilterList, std::vector<std::string> {"*.DOC"});
    EXPECT_EQ(w.session.TreeHasFocus, 1);
    EXPECT_EQ(w.window.Tree(TreeRole::Folder)->currentItem(), w.Find(TreeRole::Folder, Q("Root")));
    // Folders are listed whatever the pattern says. "*.DOC" lets "Report.doc" pass, so matching
    // ignores case although the filter list itself tells the two spellings apart.
    EXPECT_EQ(rows(), (QStringList {"Three", "Media", "Docs", "Report.doc"}));

    // Removing the pattern shows every file again.
    test::OnNextModal([&](QDialog* d) {
        // The dialog opens with the pattern applied before. A row has to be selected first,
        // because Remove acts on the selection.
        auto* list = Child<QListWidget>(d, 1031);
        EXPECT_EQ(list->count(), 1);
        list->setCurrentRow(0);
        QTest::mouseClick(Child<QPushButton>(d, 1030), Qt::LeftButton);
        EXPECT_EQ(list->count(), 0);
        // Leaving with Escape applies the list just as the Close button does: the session's list
        // is empty afterwards.
        QTest::keyClick(d, Qt::Key_Escape);
    });
    w.Trigger(kCmdFileFilters);
    QTest::qWait(0);
    EXPECT_TRUE(w.session.FileFilterList.empty());
    EXPECT_EQ(rows(), all);
}

// Opens the dialog twice: first from the button on the drive list, where changes are kept, then
// from the menu, where the kept values must show again and new changes are cancelled.
TEST(ToolDialogs, RecoverySettingsRoundTripAndCancel)
{
    test::ImageGuard guard(test::FixturePath("tools_fat16.img"));
    GuiWizard w({guard.path()});
    // Right after start, on the drive list.
    test::OnNextModal([&](QDialog* d) {
        EXPECT_EQ(d->windowTitle(), Q("Recovery Settings"));
        EXPECT_EQ(Child<QComboBox>(d, 1037)->currentText(), Q("60"));
        EXPECT_EQ(Child<QComboBox>(d, 1037)->count(), 100);
        EXPECT_EQ(Child<QComboBox>(d, 1044)->currentText(), Q("3"));
        EXPECT_EQ(Child<QComboBox>(d, 1044)->count(), 10);
        EXPECT_TRUE(Child<QRadioButton>(d, 1038)->isChecked());
        EXPECT_TRUE(Child<QRadioButton>(d, 1041)->isChecked());
        EXPECT_EQ(LabelText(d, 1088), Q("Rename duplicate file(s)"));
        EXPECT_EQ(LabelText(d, 1093), Q("Exclude deleted file(s)"));
        auto* page = d->findChild<QComboBox*>(Q("codePage"));
        ASSERT_TRUE(page);
        EXPECT_EQ(page->currentData().toInt(), 437);
        // The entry is looked up by the number stored with it, so the test does not depend on its
        // position in the box.
        page->setCurrentIndex(page->findData(866));
        auto* zone = d->findChild<QLineEdit*>(Q("fatZone"));
        ASSERT_TRUE(zone);
        EXPECT_TRUE(zone->text().isEmpty());
        // The offset is stored in signed minutes: 5 * 60 + 30 = 330, negative because of the
        // leading minus.
        zone->setText(Q("-05:30"));
        // The entries count from 1, so index 99 means 100 sectors per read, and index 9 in the box
        // below means 10 retries.
        Child<QComboBox>(d, 1037)->setCurrentIndex(99);
        Child<QComboBox>(d, 1044)->setCurrentIndex(9);
        QTest::mouseClick(Child<QLabel>(d, 1090), Qt::LeftButton); // the label checks its radio
        QTest::mouseClick(Child<QRadioButton>(d, 1042), Qt::LeftButton);
        // Clicking 1042 must not disturb this choice: the duplicate and deleted options are
        // separate groups, each with its own checked button.
        EXPECT_TRUE(Child<QRadioButton>(d, 1040)->isChecked());
        EXPECT_FALSE(Child<QRadioButton>(d, 1038)->isChecked());
        auto* systemFiles = d->findChild<QCheckBox*>(Q("systemFiles"));
        auto* streams = d->findChild<QCheckBox*>(Q("streams"));
        ASSERT_TRUE(systemFiles && streams);
        EXPECT_FALSE(systemFiles->isChecked());
        EXPECT_TRUE(streams->isChecked());
        // On the box itself: the rest of the row's width is not the button.
        QTest::mouseClick(systemFiles, Qt::LeftButton, {}, QPoint(6, systemFiles->height() / 2));
        QTest::mouseClick(streams, Qt::LeftButton, {}, QPoint(6, streams->height() / 2));
        QTest::mouseClick(Child<QPushButton>(d, 1), Qt::LeftButton);
    });
    QTest::mouseClick(w.window.Control(1054), Qt::LeftButton);
    // Both boxes were flipped from what the dialog showed at first: system files from off to on,
    // streams from on to off.
    EXPECT_TRUE(w.session.Settings.SystemFiles);
    EXPECT_FALSE(w.session.Settings.Streams);
    EXPECT_EQ(w.session.Settings.SectorsPerRead, 100u);
    EXPECT_EQ(w.session.Settings.BadSectorRetries, 10);
    // 1040, the radio checked through its label, is stored as 3, and 1042 as 2 in the policy for
    // deleted files.
    EXPECT_EQ(w.session.Settings.DuplicatePolicy, 3);
    EXPECT_EQ(w.session.Settings.DeletedPolicy, 2);
    EXPECT_EQ(w.session.Settings.OemCodePage, 866);
    EXPECT_TRUE(w.session.FatTimeZone.Set);
    EXPECT_EQ(w.session.FatTimeZone.OffsetMinutes, -330);

    test::OnNextModal([&](QDialog* d) {
        EXPECT_EQ(d->findChild<QComboBox*>(Q("codePage"))->currentData().toInt(), 866);
        EXPECT_EQ(d->findChild<QLineEdit*>(Q("fatZone"))->text(), Q("-05:30"));
        d->findChild<QComboBox*>(Q("codePage"))->setCurrentIndex(0);
        EXPECT_EQ(Child<QComboBox>(d, 1037)->currentText(), Q("100"));
        EXPECT_TRUE(Child<QRadioButton>(d, 1040)->isChecked());
        EXPECT_TRUE(Child<QRadioButton>(d, 1042)->isChecked());
        // Index 4 would store 5 sectors per read. Since the dialog is left through Cancel, the 100
        // from the first round must survive.
        Child<QComboBox>(d, 1037)->setCurrentIndex(4);
        QTest::mouseClick(Child<QRadioButton>(d, 1041), Qt::LeftButton);
        QTest::mouseClick(Child<QPushButton>(d, 2), Qt::LeftButton);
    });
    w.Trigger(kCmdSettings);
    EXPECT_EQ(w.session.Settings.SectorsPerRead, 100u);
    EXPECT_EQ(w.session.Settings.DeletedPolicy, 2);
    EXPECT_EQ(w.session.Settings.OemCodePage, 866) << "Cancel keeps the page";
}

TEST(ToolDialogs, DriveInformationShowsNotApplicableFields)
{
    test::ImageGuard guard(test::FixturePath("demo-disk.img"));
    // Each case names the fields that have no meaning for its file system; the remaining ones of
    // the three must show a value.
    const struct {
        const char* partition;
        const char* fs;
        std::vector<int> notApplicable;
    } cases[] = {{"Partition 1 - FAT16", "FAT16", {1028}}, {"Partition 3 - NTFS", "NTFS", {1026, 1027}}};
    for (const auto& c : cases) {
        // Every case starts a new wizard, so nothing from the first partition's scan can show up
        // in the second one's dialog.
        GuiWizard w({guard.path()});
        w.ToExplorer(Q(c.partition));
        bool seen = false;
        test::OnNextModal([&](QDialog* d) {
            seen = true;
            EXPECT_EQ(d->windowTitle(), Q("Drive Information"));
            EXPECT_EQ(LabelText(d, 1073), Q("File System          :"));
            EXPECT_EQ(LabelText(d, 1022), Q(c.fs));
            EXPECT_EQ(LabelText(d, 1011), QString::number(w.session.Volume.ClusterBase));
            for (int id : {1026, 1027, 1028}) {
                const bool na = std::count(c.notApplicable.begin(), c.notApplicable.end(), id) > 0;
                // Compared in both directions: a field fails when it shows N/A but should not, and
                // also when it shows a value where N/A is expected.
                EXPECT_EQ(LabelText(d, id) == Q("N/A"), na) << c.fs << " " << id;
            }
            EXPECT_FALSE(Child<QPushButton>(d, 2)->isVisible());
            QTest::mouseClick(Child<QPushButton>(d, 1), Qt::LeftButton);
        });
        w.Trigger(kCmdDriveInformation);
        EXPECT_TRUE(seen) << c.fs;
    }
}

TEST(ToolDialogs, PropertiesOfAFolderFromTheContextMenu)
{
    test::ImageGuard guard(test::FixturePath("tools_fat16.img"));
    GuiWizard w({guard.path()});
    w.ToExplorer(Q("Partition 1 - FAT16"));
    QStringList texts;
    // Menu entries carry their command number as object name. The click goes to the middle of the
    // entry's rectangle, so the command is picked through the menu as a user would.
    test::OnNextPopup([](QMenu* menu) {
        for (QAction* a : menu->actions())
            if (a->objectName() == Q("32830"))
                QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(a).center());
    });
    test::OnNextModal([&](QDialog* d) {
        texts << d->windowTitle() << LabelText(d, 1012) << LabelText(d, 1011) << LabelText(d, 1013)
              << LabelText(d, 1015) << LabelText(d, 1014) << LabelText(d, 1016);
        QTest::keyClick(d, Qt::Key_Return);
    });
    // Both handlers are in place before this click, which opens the menu; picking the entry there
    // then opens the dialog.
    w.SelectRow(Q("Three"), Qt::RightButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !texts.isEmpty(); }, 30000));
    EXPECT_EQ(texts,
              (QStringList {"File/Folder Properties", "Three", "Less than 1 MB", "3 File(s) and 1 Folder(s)",
                            "01-01-2004 00:00:00", "01-01-2004 00:00:00", "Present"}));
}

TEST(ToolDialogs, OpenWithChooserStartsThePickedApplication)
{
    test::DesktopSandbox desk;
    // Only the viewer declares the type of a .doc file, so it should be offered as recommended and
    // default, while the editor lands under the other programs.
    desk.AddApp("viewer.desktop", "Document Viewer", "/bin/true --view %f", "application/msword;");
    desk.AddApp("editor.desktop", "Text Editor", "/bin/true --edit %f", "text/plain;");
    test::ImageGuard guard(test::FixturePath("tools_fat16.img"));
    GuiWizard w({guard.path()});
    test::RecordingLauncher launcher;
    // Set before the file is opened, so that the launch is recorded here and its arguments can be
    // compared.
    w.session.Launcher = &launcher;
    w.ToExplorer(Q("Partition 1 - FAT16"));
    QStringList offered;
    test::OnNextPopup([](QMenu* menu) {
        for (QAction* a : menu->actions())
            if (a->objectName() == Q("32829"))
                QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(a).center());
    });
    test::OnNextModal([&](QDialog* d) {
        auto* chooser = qobject_cast<gui::COpenWithDlg*>(d);
        ASSERT_TRUE(chooser);
        // Headings are rows too, so an index in offered is also a row number: "Text Editor" is at
        // 3, after two headings and the viewer.
        for (int r = 0; r < chooser->List()->count(); ++r)
            offered << chooser->List()->item(r)->text();
        // The other application, then Open.
        chooser->List()->setCurrentRow(static_cast<int>(offered.indexOf(Q("Text Editor"))));
        QTest::mouseClick(d->findChild<QPushButton*>(Q("1")), Qt::LeftButton);
    });
    w.SelectRow(Q("Report.doc"), Qt::RightButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !launcher.launches.empty(); }, 30000));
    EXPECT_EQ(offered,
              (QStringList {"Recommended Programs", "Document Viewer  (default)", "Other Programs", "Text Editor"}));
    // The command line is split into arguments, and %f becomes the full path of the copy in the
    // open folder.
    EXPECT_EQ(launcher.launches[0],
              (std::vector<std::string> {"/bin/true", "--edit", w.session.OpenFolder + "Report.doc"}));
    // The copy has all 300 bytes of the file, so the application would find its full content.
    EXPECT_EQ(test::ReadWholeFile(w.session.OpenFolder + "Report.doc").size(), 300u);
}

} // namespace
} // namespace vesker
