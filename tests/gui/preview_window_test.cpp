// The explorer's preview pane and the partition step's map, in the real window on the preview
// disk (tests/fixtures/make_preview_fat.sh). With VESKER_SCREENSHOT_DIR set, the window is also
// saved there at its default size and at 1280 x 860.
#include <QLabel>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QSplitter>
#include <QToolButton>
#include <cstdlib>

#include "gui/file_preview_pane.h"
#include "gui/gui_harness.h"
#include "gui/partition_map.h"
#include "support/fixtures.h"

namespace vesker {
namespace {

using gui::FilePreviewPane;
using gui::PartitionMap;
using gui::QtWizardWindow;

QString Q(const char* s)
{
    return QString::fromUtf8(s);
}

// The window at its default size and at a large one, saved as name-760.png and name-1280.png.
void Shots(QtWizardWindow& window, const char* name)
{
    const char* dir = std::getenv("VESKER_SCREENSHOT_DIR");
    if (!dir || !*dir)
        return;
    const QSize before = window.size();
    const QString base = QString::fromLocal8Bit(dir) + QLatin1Char('/') + Q(name);
    window.resize(760, 540 + window.menuBar()->sizeHint().height());
    QTest::qWait(200);
    window.grab().save(base + Q("-760.png"));
    window.resize(1280, 860);
    QTest::qWait(200);
    window.grab().save(base + Q("-1280.png"));
    window.resize(before);
    QTest::qWait(200);
}

// The preview shows the row's file once it has settled on it.
bool Previewed(FilePreviewPane* pane, const QString& name)
{
    return QTest::qWaitFor([&] { return pane->Title().startsWith(name); }, 5000);
}

int DeletedRow(test::GuiWizard& w)
{
    const auto* m = w.window.List()->Model();
    for (int r = 0; r < m->rowCount(); ++r)
        if (m->RowAt(r)->deleted && m->RowAt(r)->icon == RowIcon::File)
            return r;
    return -1;
}

class PreviewWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        guard = std::make_unique<test::ImageGuard>(test::FixturePath("preview_fat.img"));
        w = std::make_unique<test::GuiWizard>(std::vector<std::string> {guard->path()});
        w->ToExplorer(Q("Partition 1 - FAT16"));
        pane = w->window.Preview();
        ASSERT_TRUE(pane);
    }
    void TearDown() override
    {
        w.reset();
        guard.reset();
    }
    void ShowPane()
    {
        if (!w->window.Action(QtWizardWindow::kCmdViewPreview)->isChecked())
            w->Trigger(QtWizardWindow::kCmdViewPreview);
        ASSERT_TRUE(QTest::qWaitFor([&] { return pane->isVisible(); }));
    }
    std::unique_ptr<test::ImageGuard> guard;
    std::unique_ptr<test::GuiWizard> w;
    FilePreviewPane* pane = nullptr;
};

// Off at first; View > Preview Pane shows it beside the list (which gives up room for it) and
// hides it again; the choice is kept for the next run.
TEST_F(PreviewWindow, ViewMenuTogglesThePaneAndTheChoiceIsKept)
{
    QAction* toggle = w->window.Action(QtWizardWindow::kCmdViewPreview);
    ASSERT_TRUE(toggle);
    EXPECT_TRUE(toggle->isCheckable());
    EXPECT_FALSE(pane->isVisible());
    const int alone = w->window.List()->Details()->width();
    w->Trigger(QtWizardWindow::kCmdViewPreview);
    ASSERT_TRUE(QTest::qWaitFor([&] { return pane->isVisible(); }));
    QTest::qWait(0);
    EXPECT_LT(w->window.List()->Details()->width(), alone);
    EXPECT_GE(pane->width(), pane->minimumWidth());
    EXPECT_TRUE(w->window.List()->rect().contains(
        pane->geometry().translated(pane->parentWidget()->mapTo(w->window.List(), QPoint()))));
    w->Trigger(QtWizardWindow::kCmdViewPreview);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !pane->isVisible(); }));
    QTest::qWait(0);
    EXPECT_EQ(w->window.List()->Details()->width(), alone);

    w->Trigger(QtWizardWindow::kCmdViewPreview);
    w->window.SaveLayout();
    test::GuiWizard again({guard->path()});
    again.window.RestoreLayout();
    EXPECT_TRUE(again.window.Action(QtWizardWindow::kCmdViewPreview)->isChecked());
    // Before the explorer the list is the information panel: no preview beside it.
    EXPECT_FALSE(again.window.Preview()->isVisible());
    w->Trigger(QtWizardWindow::kCmdViewPreview);
    w->window.SaveLayout();
}

// A text file: its first KiB decoded as UTF-8; Hex shows the same bytes as hex and ASCII.
TEST_F(PreviewWindow, TextFileShowsItsFirstKibibyte)
{
    ShowPane();
    w->SelectRow(Q("NOTES.TXT"));
    ASSERT_TRUE(Previewed(pane, Q("NOTES.TXT")));
    EXPECT_EQ(pane->Shown(), FilePreviewPane::Kind::Text);
    const QString text = pane->ShownText();
    EXPECT_TRUE(text.startsWith(Q("Preview notes: Grüße\nnote line 0001\n"))) << text.left(60).toStdString();
    EXPECT_LE(text.toUtf8().size(), 1024);
    EXPECT_GE(text.toUtf8().size(), 1020);
    EXPECT_FALSE(text.contains(QChar::ReplacementCharacter));
    EXPECT_TRUE(pane->Title().contains(Q("2.9 KiB"))) << pane->Title().toStdString();
    EXPECT_EQ(pane->Bytes().size(), 3000u);
    Shots(w->window, "preview-text");

    QTest::mouseClick(pane->HexToggle(), Qt::LeftButton);
    EXPECT_EQ(pane->Shown(), FilePreviewPane::Kind::Hex);
    EXPECT_TRUE(pane->ShownText().startsWith(Q("0000  50 72 65 76"))) << pane->ShownText().left(80).toStdString();
    const QString first = pane->ShownText().split(QLatin1Char('\n')).first();
    EXPECT_TRUE(first.endsWith(Q("  Prev")) || first.endsWith(Q("  Preview ")) ||
                first.endsWith(Q("  Preview notes: G")))
        << "and as ASCII: " << first.toStdString();
    QTest::mouseClick(pane->HexToggle(), Qt::LeftButton);
    EXPECT_EQ(pane->Shown(), FilePreviewPane::Kind::Text);
}

// A picture of more than the first read is read whole (within the cap) and decoded by Qt's
// readers, drawn no larger than the pane.
TEST_F(PreviewWindow, ImageIsDecodedAndScaledToThePane)
{
    ShowPane();
    // Reached with the arrow key from the row above: the preview follows the keyboard too.
    w->SelectRow(Q("NOTES.TXT"));
    ASSERT_TRUE(Previewed(pane, Q("NOTES.TXT")));
    ASSERT_EQ(w->Row(Q("PICTURE.PNG")), w->Row(Q("NOTES.TXT")) + 1);
    QTest::keyClick(w->window.List()->Details(), Qt::Key_Down);
    ASSERT_TRUE(Previewed(pane, Q("PICTURE.PNG")));
    ASSERT_EQ(pane->Shown(), FilePreviewPane::Kind::Image);
    const QImage image = pane->Image();
    ASSERT_EQ(image.size(), QSize(200, 120));
    // The fixture's gradient: red grows to the right, green downwards.
    EXPECT_EQ(qRed(image.pixel(0, 0)), 0);
    EXPECT_EQ(qGreen(image.pixel(0, 0)), 0);
    EXPECT_EQ(qRed(image.pixel(199, 60)), 199 * 255 / 200);
    EXPECT_EQ(qGreen(image.pixel(100, 119)), 119 * 255 / 120);
    auto* picture = pane->findChild<QLabel*>(Q("previewPicture"));
    ASSERT_TRUE(picture);
    const QPixmap shown = picture->pixmap();
    ASSERT_FALSE(shown.isNull());
    EXPECT_LE(shown.width(), picture->width());
    EXPECT_LE(shown.height(), picture->height());
    EXPECT_TRUE(pane->Notes().contains(Q("200 × 120"))) << pane->Notes().toStdString();
    EXPECT_LE(pane->Bytes().size(), FilePreviewPane::kHeadBytes) << "only the head is kept for hex";
    Shots(w->window, "preview-image");

    // A picture whose data is damaged says so and shows its bytes.
    w->SelectRow(Q("BROKEN.PNG"));
    ASSERT_TRUE(Previewed(pane, Q("BROKEN.PNG")));
    EXPECT_EQ(pane->Shown(), FilePreviewPane::Kind::Hex);
    EXPECT_TRUE(pane->Notes().contains(Q("could not be decoded"))) << pane->Notes().toStdString();
    EXPECT_TRUE(pane->ShownText().startsWith(Q("0000  89 50 4e 47"))) << pane->ShownText().left(80).toStdString();
}

// A binary file: its first sectors as offset, hex and ASCII; a folder and a deleted file.
TEST_F(PreviewWindow, BinaryFileShowsHexAndFoldersAndDeletedFilesAreHandled)
{
    ShowPane();
    w->SelectRow(Q("DATA.BIN"));
    ASSERT_TRUE(Previewed(pane, Q("DATA.BIN")));
    ASSERT_EQ(pane->Shown(), FilePreviewPane::Kind::Hex);
    const QStringList lines = pane->ShownText().split(QLatin1Char('\n'));
    ASSERT_FALSE(lines.isEmpty());
    // As many bytes a line as the pane has room for: 16, 8 or 4.
    EXPECT_TRUE(lines.first().startsWith(Q("0000  00 01 02 03"))) << lines.first().toStdString();
    const int perLine = lines.first().contains(Q(" 0f ")) ? 16 : lines.first().contains(Q(" 07 ")) ? 8 : 4;
    EXPECT_EQ(lines.size(), 4096 / perLine);
    // The bytes 0x20..0x7e read as themselves in the ASCII column, the others as dots.
    const QString row = lines[32 / perLine];
    EXPECT_TRUE(row.endsWith(Q(" !\"#$%&'()*+,-./").left(perLine))) << row.toStdString();
    EXPECT_TRUE(lines[0].endsWith(QString(perLine, QLatin1Char('.'))));
    EXPECT_TRUE(lines.last().startsWith(QString::asprintf("%04x", 4096 - perLine)));
    // The view never needs a sideways scroll to show a whole line.
    auto* hex = pane->findChild<QPlainTextEdit*>(Q("previewHexView"));
    ASSERT_TRUE(hex);
    EXPECT_EQ(hex->horizontalScrollBar()->maximum(), 0);
    // Wider, the same bytes take longer lines.
    const QList<int> sizes = w->window.List()->SideSplit()->sizes();
    w->window.List()->SideSplit()->setSizes({sizes[0] / 3, sizes[1] + sizes[0] * 2 / 3});
    w->window.resize(1280, 860);
    ASSERT_TRUE(QTest::qWaitFor([&] { return pane->ShownText().split(QLatin1Char('\n')).size() == 4096 / 16; }));
    w->window.List()->SideSplit()->setSizes(sizes);
    Shots(w->window, "preview-hex");

    w->SelectRow(Q("DOCS"));
    ASSERT_TRUE(Previewed(pane, Q("DOCS")));
    EXPECT_EQ(pane->Shown(), FilePreviewPane::Kind::Message);
    EXPECT_TRUE(pane->ShownText().contains(Q("folder")));
    EXPECT_TRUE(pane->Bytes().empty());

    const int gone = DeletedRow(*w);
    ASSERT_GE(gone, 0);
    const QString goneName = QString::fromStdString(w->window.List()->Text(gone, 0));
    w->SelectRow(goneName);
    ASSERT_TRUE(Previewed(pane, goneName));
    EXPECT_EQ(pane->Shown(), FilePreviewPane::Kind::Text);
    EXPECT_TRUE(pane->ShownText().startsWith(Q("gone line 0001\n")));
    EXPECT_TRUE(pane->Notes().contains(Q("Deleted")));
}

// The bar of the partition step: the table's partitions and the stretches between them, in
// disk order and to scale; a click on a partition selects it in the tree and Next scans it.
TEST(PartitionMapWindow, SegmentsFollowTheTableAndAClickSelectsThePartition)
{
    test::ImageGuard guard(test::FixturePath("preview_fat.img"));
    test::GuiWizard w({guard.path()});
    PartitionMap* map = w.window.Map();
    ASSERT_TRUE(map);
    EXPECT_FALSE(map->isVisible());
    EXPECT_FALSE(map->accessibleName().isEmpty());
    w.ClickItem(TreeRole::Device, Q("Storage Device 1"));
    w.ClickButton(1003);
    ASSERT_TRUE(QTest::qWaitFor([&] { return map->isVisible() && map->Segments().size() == 5; }));

    struct Expected {
        uint64_t start, sectors;
        int row;
    };
    const Expected want[] = {{0, 2048, -1}, {2048, 32768, 0}, {34816, 6144, -1}, {40960, 8192, 1}, {49152, 8192, -1}};
    const auto& segments = map->Segments();
    for (size_t i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(segments[i].start, want[i].start);
        EXPECT_EQ(segments[i].sectors, want[i].sectors);
        EXPECT_EQ(segments[i].row, want[i].row);
        const QRect r = map->SegmentRect(static_cast<int>(i));
        EXPECT_GE(r.width(), PartitionMap::kMinSegmentWidth);
        if (i > 0) {
            EXPECT_EQ(r.left(), map->SegmentRect(static_cast<int>(i) - 1).right() + 1);
        }
    }
    EXPECT_TRUE(segments[1].name.startsWith(Q("Partition 1 - FAT16")));
    EXPECT_TRUE(map->SegmentText(1).contains(Q("16.0 MiB")));
    // To scale: the first partition is four times the second.
    const double ratio = double(map->SegmentRect(1).width()) / map->SegmentRect(3).width();
    EXPECT_NEAR(ratio, 4.0, 0.3);
    EXPECT_LE(map->SegmentRect(4).right(), map->width() - 1);
    EXPECT_EQ(map->Selected(), -1);

    // A click in the map selects in the tree, as a click there does; a gap selects nothing.
    QTest::mouseClick(map, Qt::LeftButton, {}, map->SegmentRect(3).center());
    EXPECT_EQ(map->Selected(), 1);
    EXPECT_EQ(w.session.SelectedPartition, 1);
    ASSERT_TRUE(w.window.Tree(TreeRole::Partition)->currentItem());
    EXPECT_EQ(w.window.Tree(TreeRole::Partition)->currentItem()->text(0), Q("Partition 2 - FAT16"));
    EXPECT_EQ(w.Text(1011), "40960") << "the range shown is the partition's";
    EXPECT_TRUE(w.Shown(1003) && w.Enabled(1003));
    QTest::mouseClick(map, Qt::LeftButton, {}, map->SegmentRect(2).center());
    EXPECT_EQ(map->Selected(), 1);
    EXPECT_EQ(w.session.SelectedPartition, 1);

    // A click in the tree shows in the map.
    w.ClickItem(TreeRole::Partition, Q("Partition 1 - FAT16"));
    EXPECT_EQ(map->Selected(), 0);
    Shots(w.window, "partition-map");
    QTest::mouseClick(map, Qt::LeftButton, {}, map->SegmentRect(1).center());
    EXPECT_EQ(w.session.SelectedPartition, 0);

    bool noticed = false;
    test::OnNextModal([&](QDialog* d) {
        noticed = true;
        QTest::keyClick(d, Qt::Key_Return);
    });
    w.ClickButton(1003);
    ASSERT_TRUE(QTest::qWaitFor([&] { return noticed && !w.dlg->JobRunning(); }, 30000));
    QTest::qWait(0);
    EXPECT_EQ(w.session.WizardStep, 3);
    EXPECT_GE(w.Row(Q("NOTES.TXT")), 0);
    EXPECT_FALSE(map->isVisible()) << "the map belongs to the partition step";
}

// Partitions side by side leave no stretch between them; the small stretches of the logical
// partitions' tables stay visible and clickable-sized, and do nothing when clicked.
TEST(PartitionMapWindow, AdjacentPartitionsAndSmallGapsOfLogicalOnes)
{
    test::ImageGuard guard(test::FixturePath("pt_basic.img"));
    test::GuiWizard w({guard.path()});
    PartitionMap* map = w.window.Map();
    w.ClickItem(TreeRole::Device, Q("Storage Device 1"));
    w.ClickButton(1003);
    ASSERT_TRUE(QTest::qWaitFor([&] { return map->isVisible() && !map->Segments().empty(); }));
    struct Expected {
        uint64_t start, sectors;
        int row;
    };
    const Expected want[] = {{0, 2048, -1},    {2048, 8192, 0},   {10240, 69632, 1}, {79872, 2048, -1},
                             {81920, 8192, 2}, {90112, 2048, -1}, {92160, 8192, 3},  {100352, 22528, -1}};
    const auto& segments = map->Segments();
    ASSERT_EQ(segments.size(), std::size(want));
    for (size_t i = 0; i < std::size(want); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(segments[i].start, want[i].start);
        EXPECT_EQ(segments[i].sectors, want[i].sectors);
        EXPECT_EQ(segments[i].row, want[i].row);
        EXPECT_GE(map->SegmentRect(static_cast<int>(i)).width(), PartitionMap::kMinSegmentWidth);
    }
    EXPECT_TRUE(segments[4].name.startsWith(Q("Partition 3 - NTFS")));
    EXPECT_GT(map->SegmentRect(2).width(), 4 * map->SegmentRect(1).width());

    QTest::mouseClick(map, Qt::LeftButton, {}, map->SegmentRect(4).center());
    EXPECT_EQ(map->Selected(), 2);
    EXPECT_EQ(w.session.SelectedPartition, 2);
    EXPECT_EQ(w.window.Tree(TreeRole::Partition)->currentItem()->text(0), Q("Partition 3 - NTFS"));
    QTest::mouseClick(map, Qt::LeftButton, {}, map->SegmentRect(5).center());
    EXPECT_EQ(map->Selected(), 2);
    // Back at the drive list there is no map; an advance scan's range step has its controls
    // where the map stands, and no map.
    w.ClickButton(1004);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !map->isVisible(); }));
    w.ClickItem(TreeRole::Device, Q("Storage Device 1"));
    w.ClickButton(1001);
    w.ClickButton(1003);
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.session.WizardStep == 1 && w.Shown(1016); }));
    QTest::qWait(50);
    EXPECT_FALSE(map->isVisible());
}

} // namespace
} // namespace vesker
