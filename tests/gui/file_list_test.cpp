// The explorer list of the real window: order by value, human sizes, deleted rows at a glance.
#include <QComboBox>
#include <QHeaderView>
#include <QListView>
#include <QTreeView>

#include "app/screens.h"
#include "gui/gui_harness.h"
#include "support/fixtures.h"

namespace vesker {
namespace {

using test::GuiWizard;

// A folder and four files, given in an order that no column sorts them into.
void FillRows(GuiWizard& w)
{
    // The columns used below are name, type, size in bytes, two dates and an ID. Columns must be
    // set before the rows that fill them.
    w.surface.SetListColumns(ResultColumns(false));
    w.surface.AppendListRow({{"b.txt", "Text", "1500", "02-01-2023 08:00:00", "05-03-2023 10:00:00", "11"}});
    w.surface.AppendListRow(
        {{"Docs", "Folder", "0", "01-01-2020 00:00:00", "01-01-2020 00:00:00", "2"}, RowIcon::Folder});
    // The last argument marks the row as deleted; the "Deleted" in the type column is only text
    // beside it.
    w.surface.AppendListRow(
        {{"a.txt", "Deleted Text", "20", "15-01-2023 08:45:00", "15-01-2022 08:45:00", "3"}, RowIcon::File, true});
    // The capital C shows whether names sort without regard to case, and the empty first date
    // gives column 3 one absent value. d.txt does the same for column 4.
    w.surface.AppendListRow({{"C.txt", "Text", "3000000", "", "31-12-2022 23:59:59", "100"}});
    w.surface.AppendListRow({{"d.txt", "Deleted Text", "999", "01-02-2023 00:00:00", "", "9"}, RowIcon::File, true});
    EXPECT_EQ(w.window.List()->RowCount(), 5);
}

// ShownRows gives the wizard's row numbers in display order, and Text looks up a name by such a
// number. The result therefore follows sorting and the show choice, while the numbers themselves
// stay as appended.
QStringList ShownNames(GuiWizard& w)
{
    QStringList out;
    for (int r : w.window.List()->ShownRows())
        out << QString::fromStdString(w.window.List()->Text(r, 0));
    return out;
}

TEST(FileList, SortsEveryColumnByValueFoldersFirst)
{
    test::ImageGuard guard(test::FixturePath("pt_basic.img"));
    GuiWizard w({guard.path()});
    FillRows(w);
    gui::FileListWidget* list = w.window.List();
    EXPECT_EQ(ShownNames(w), (QStringList {"b.txt", "Docs", "a.txt", "C.txt", "d.txt"})) << "as given until asked";
    struct Case {
        int column;
        Qt::SortOrder order;
        QStringList names;
    };
    // Docs leads in both directions, so folders are not part of the reversal. By character code
    // C.txt would come before a.txt; here it falls between b.txt and d.txt. In column 3 the text
    // 01-02-2023 would sort before 02-01-2023, but 1 February is later than 2 January, so d.txt
    // comes last. In column 5 the IDs run 3, 9, 11, 100, where text order would begin with 100.
    const Case cases[] = {
        {0, Qt::AscendingOrder, {"Docs", "a.txt", "b.txt", "C.txt", "d.txt"}},
        {0, Qt::DescendingOrder, {"Docs", "d.txt", "C.txt", "b.txt", "a.txt"}},
        // 20 < 999 < 1500 < 3000000: by value, not by text.
        {2, Qt::AscendingOrder, {"Docs", "a.txt", "d.txt", "b.txt", "C.txt"}},
        {2, Qt::DescendingOrder, {"Docs", "C.txt", "b.txt", "d.txt", "a.txt"}},
        // Dates by year, month, day and time; an absent date first.
        {3, Qt::AscendingOrder, {"Docs", "C.txt", "b.txt", "a.txt", "d.txt"}},
        {4, Qt::AscendingOrder, {"Docs", "d.txt", "a.txt", "C.txt", "b.txt"}},
        {5, Qt::AscendingOrder, {"Docs", "a.txt", "d.txt", "b.txt", "C.txt"}},
    };
    for (const Case& c : cases) {
        list->SortBy(c.column, c.order);
        EXPECT_EQ(ShownNames(w), c.names) << c.column << " " << c.order;
    }
    // A click on a column title sorts by it, as the user does it.
    QHeaderView* header = list->Details()->header();
    // Column -1 removes the sorting, so the order checked after the click can only come from the
    // click.
    list->SortBy(-1, Qt::AscendingOrder);
    // The middle of the title, since a press near its edge would grab the resize handle instead.
    const int x = header->sectionViewportPosition(2) + header->sectionSize(2) / 2;
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(x, header->height() / 2));
    EXPECT_EQ(header->sortIndicatorSection(), 2);
    // Position 0 is the folder; the next two, 20 and 999 bytes, show that the first click sorts
    // upwards.
    EXPECT_EQ(ShownNames(w).mid(1, 2), (QStringList {"a.txt", "d.txt"}));
    // The wizard's row numbers do not move with the order: selecting its row 3 selects C.txt.
    list->SelectRows({3});
    // Under this sort C.txt is displayed fifth, yet its mark is still 3, the number it got when
    // appended.
    EXPECT_EQ(list->SelectionMark(), 3);
    EXPECT_EQ(list->Text(list->SelectionMark(), 0), "C.txt");
}

TEST(FileList, SizesReadableExactInTheTipAndRightAligned)
{
    test::ImageGuard guard(test::FixturePath("pt_basic.img"));
    GuiWizard w({guard.path()});
    FillRows(w);
    gui::FileListWidget* list = w.window.List();
    const gui::FileListModel* m = list->Model();
    struct Case {
        int row;
        const char* shown;
        const char* tip;
    };
    // Units step by 1024: 1500 / 1024 is 1.46, shown as 1.5 KiB, and 3000000 / 1048576 is 2.86,
    // shown as 2.9 MiB. Below 1024 the exact bytes are shown, so the tip says the same. Row 1 is
    // the folder and is checked on its own below.
    const Case cases[] = {{0, "1.5 KiB", "1,500 bytes"},
                          {2, "20 bytes", "20 bytes"},
                          {3, "2.9 MiB", "3,000,000 bytes"},
                          {4, "999 bytes", "999 bytes"}};
    for (const Case& c : cases) {
        const QModelIndex i = m->index(c.row, 2);
        EXPECT_EQ(i.data().toString(), QString::fromLatin1(c.shown)) << c.row;
        EXPECT_EQ(i.data(Qt::ToolTipRole).toString(), QString::fromLatin1(c.tip)) << c.row;
        // Tests the one flag, because the value may also hold a vertical alignment.
        EXPECT_TRUE(i.data(Qt::TextAlignmentRole).value<Qt::Alignment>() & Qt::AlignRight) << c.row;
        // The wizard still reads the bytes it gave.
        EXPECT_EQ(QString::fromStdString(list->Text(c.row, 2)), QString::number(i.data(Qt::EditRole).toULongLong()));
    }
    EXPECT_EQ(m->index(1, 2).data().toString(), QString()) << "no size for a folder";
    // The ull suffix matters: a 32-bit int cannot be shifted by 40. The value is 5 times 1024 to
    // the fourth power.
    EXPECT_EQ(gui::HumanSize(5ull << 40), QStringLiteral("5.0 TiB"));
    EXPECT_EQ(gui::ExactSize(1234567890123ull), QStringLiteral("1,234,567,890,123 bytes"));
}

TEST(FileList, DeletedRowsStandOutAndCanBeChosen)
{
    test::ImageGuard guard(test::FixturePath("pt_basic.img"));
    GuiWizard w({guard.path()});
    FillRows(w);
    gui::FileListWidget* list = w.window.List();
    const gui::FileListModel* m = list->Model();
    // Marked icon, text colour and font, the same model in every view mode.
    const QIcon plain = m->index(0, 0).data(Qt::DecorationRole).value<QIcon>();
    const QIcon marked = m->index(2, 0).data(Qt::DecorationRole).value<QIcon>();
    // QIcon has no comparison of its own, so both icons are drawn at 16 pixels and the images
    // compared.
    EXPECT_NE(plain.pixmap(16).toImage(), marked.pixmap(16).toImage());
    // An ordinary row gives no colour at all, which leaves the choice to the view.
    EXPECT_FALSE(m->index(0, 1).data(Qt::ForegroundRole).isValid());
    EXPECT_EQ(m->index(2, 1).data(Qt::ForegroundRole).value<QBrush>().color(),
              QApplication::palette().color(QPalette::Disabled, QPalette::Text));
    EXPECT_TRUE(m->index(2, 0).data(Qt::FontRole).value<QFont>().italic());
    for (ListViewMode mode : {kListSmallIcons, kListList, kListDetails}) {
        w.surface.SetListViewMode(mode);
        QTest::qWait(0);
        // The active view must share the model of the details view, so sorting and the show choice
        // carry over when the mode changes.
        EXPECT_EQ(list->ActiveView()->model(), list->Details()->model()) << mode;
    }

    // The choice over the list: folders always stay, for the way down to deleted files.
    QComboBox* show = list->ShowChoice();
    ASSERT_TRUE(show->isVisible());
    const struct {
        int choice;
        QStringList names;
    } cases[] = {{1, {"b.txt", "Docs", "a.txt", "C.txt", "d.txt"}},
                 {1, {"Docs", "a.txt", "d.txt"}},
                 {2, {"b.txt", "Docs", "C.txt"}},
                 {0, {"b.txt", "Docs", "a.txt", "C.txt", "d.txt"}}};
    // The first pass leaves the box untouched and checks that the list starts with all rows; the 1
    // in that entry is only printed on failure. The passes after it select deleted only, then not
    // deleted, then all again.
    bool first = true;
    for (const auto& c : cases) {
        if (!first)
            show->setCurrentIndex(c.choice);
        first = false;
        EXPECT_EQ(ShownNames(w), c.names) << c.choice;
    }
    EXPECT_EQ(show->itemText(1), QStringLiteral("Deleted only"));
    // Rows hidden by the choice are still the wizard's: Recover All counts on them.
    show->setCurrentIndex(1);
    // Three rows are displayed at this point, but the count still covers all five.
    EXPECT_EQ(list->RowCount(), 5);
}

TEST(FileList, AHundredThousandRowsFillAndSort)
{
    test::ImageGuard guard(test::FixturePath("pt_basic.img"));
    GuiWizard w({guard.path()});
    w.surface.SetListColumns(ResultColumns(false));
    // The sizes come out scattered: i = 12 gives 95028 and i = 13 gives 2944. Since 100003 is
    // prime, no size repeats, and the largest product, 99999 * 7919, still fits a 32-bit int.
    for (int i = 0; i < 100000; ++i)
        w.window.List()->Append({{"f" + std::to_string(i) + ".txt", "Text", std::to_string((i * 7919) % 100003),
                                  "01-01-2023 00:00:00", "", std::to_string(i)}});
    EXPECT_EQ(w.window.List()->RowCount(), 100000);
    w.window.List()->SortBy(2, Qt::AscendingOrder);
    const std::vector<int> shown = w.window.List()->ShownRows();
    // Fatal, because front() below needs a list that is not empty.
    ASSERT_EQ(shown.size(), 100000u);
    // Row 0 has size 0, the smallest value, so it must come first.
    EXPECT_EQ(w.window.List()->Text(shown.front(), 2), "0");
    uint64_t last = 0;
    // One flag gathers the whole pass, so a wrong order gives one failure and not thousands.
    bool ordered = true;
    for (int r : shown) {
        const uint64_t v = std::stoull(w.window.List()->Text(r, 2));
        ordered = ordered && v >= last;
        last = v;
    }
    EXPECT_TRUE(ordered);
}

} // namespace
} // namespace vesker
