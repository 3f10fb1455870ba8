// A worker's status texts, panel values and bar positions reach the window coalesced: the last
// of each is shown, few updates are handed to the GUI thread however many the worker makes, and
// the last ones arrive before whatever the worker does next.
#include <QLabel>
#include <QProgressBar>
#include <QTest>
#include <atomic>
#include <chrono>
#include <thread>

#include "app/control_ids.h"
#include "gui/gui_harness.h"
#include "support/fixtures.h"

namespace vesker {
namespace {

using Clock = std::chrono::steady_clock;
using gui::QtDialogSurface;

TEST(SurfaceCoalescing, AFloodOfStatusTextsShowsTheLastBeforeTheResult)
{
    test::ImageGuard guard(test::FixturePath("pt_basic.img"));
    test::GuiWizard w({guard.path()});
    const QtDialogSurface::Counts before = w.surface.Counted();

    // What the window shows at the moment the worker's next other call (the list's columns,
    // which reset the list's model at once) arrives.
    QString statusAtResult, valueAtResult;
    int barAtResult = -1;
    QObject::connect(w.window.List()->Model(), &QAbstractItemModel::modelReset, [&] {
        statusAtResult = QString::fromStdString(w.Text(kIdStatusLine));
        valueAtResult = QString::fromStdString(w.Text(kIdInfoValue3));
        barAtResult = static_cast<QProgressBar*>(w.window.Control(kIdProgress))->value();
    });

    constexpr int kCalls = 50000;
    std::atomic<bool> done {false};
    double seconds = 0;
    std::string readBack;
    std::thread worker([&] {
        const Clock::time_point t0 = Clock::now();
        for (int i = 1; i <= kCalls; ++i) {
            w.surface.SetControlText(kIdStatusLine, "Reading Sector " + std::to_string(i));
            w.surface.SetControlText(kIdInfoValue3, std::to_string(i));
            w.surface.SetProgress(i * 99 / kCalls);
        }
        w.surface.SetControlText(kIdStatusLine, "Creating Directory Tree");
        w.surface.SetListColumns({{"Name", 200, false, ListColumnKind::Text}});
        // A read sees the last text too.
        w.surface.SetControlText(kIdStatusLine, "Listing");
        readBack = w.surface.ControlText(kIdStatusLine);
        seconds = std::chrono::duration<double>(Clock::now() - t0).count();
        done = true;
    });
    ASSERT_TRUE(QTest::qWaitFor([&] { return done.load(); }, 60000));
    worker.join();
    QTest::qWait(0);

    EXPECT_EQ(statusAtResult, QStringLiteral("Creating Directory Tree"));
    EXPECT_EQ(valueAtResult, QString::number(kCalls));
    EXPECT_EQ(barAtResult, 99);
    EXPECT_EQ(readBack, "Listing");
    EXPECT_EQ(w.Text(kIdStatusLine), "Listing");

    const QtDialogSurface::Counts after = w.surface.Counted();
    EXPECT_EQ(after.coalescedCalls - before.coalescedCalls, 3u * kCalls + 2);
    // A burst, then the pace, over the time the worker took; one more for each other call.
    const double bound = QtDialogSurface::kUpdateBurst + seconds * QtDialogSurface::kUpdatesPerSecond + 3;
    const uint64_t handOvers = after.handOvers - before.handOvers;
    EXPECT_LE(static_cast<double>(handOvers), bound) << seconds << " s";
    // Each hand-over takes at most two events (a tick and the queue's turn); the columns and
    // the read one each.
    EXPECT_LE(after.events - before.events, 2 * handOvers + 2);
}

TEST(SurfaceCoalescing, AJobsLastStatusArrivesWhenItEnds)
{
    test::ImageGuard guard(test::FixturePath("pt_basic.img"));
    test::GuiWizard w({guard.path()});
    // A job whose last act is a status text, made right after another so that it is held back.
    ASSERT_TRUE(w.dlg->Runner().Start([&] {
        for (int i = 0; i < 200; ++i)
            w.surface.SetControlText(kIdStatusLine, "step " + std::to_string(i));
        w.surface.SetProgress(42);
        w.surface.FlushUpdates();
    }));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !w.dlg->JobRunning(); }, 30000));
    QTest::qWait(0);
    EXPECT_EQ(w.Text(kIdStatusLine), "step 199");
    EXPECT_EQ(static_cast<QProgressBar*>(w.window.Control(kIdProgress))->value(), 42);
}

// Records the status line and the first panel value when the folder tree is first enabled: the
// NTFS mount's next call after the tree's status, before the panel is cleared.
class TreeEnabledProbe : public QObject {
public:
    explicit TreeEnabledProbe(test::GuiWizard& w) : w_(w) {}
    bool seen = false;
    std::string status, folders;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::EnabledChange && !seen && static_cast<QWidget*>(watched)->isEnabled()) {
            seen = true;
            status = w_.Text(kIdStatusLine);
            folders = w_.Text(kIdInfoValue1);
        }
        return false;
    }

private:
    test::GuiWizard& w_;
};

TEST(SurfaceCoalescing, AStandardScanShowsItsLastStatusWithFewUpdates)
{
    test::ImageGuard guard(test::FixturePath("demo-disk.img"));
    test::GuiWizard w({guard.path()});
    const QtDialogSurface::Counts before = w.surface.Counted();
    w.ClickItem(TreeRole::Device, QStringLiteral("Storage Device 1"));
    w.ClickButton(kIdNext);
    w.ClickItem(TreeRole::Partition, QStringLiteral("Partition 3 - NTFS"));
    bool noticed = false;
    test::OnNextModal([&](QDialog* d) {
        noticed = true;
        QTest::keyClick(d, Qt::Key_Return);
    });
    w.ClickButton(kIdNext);
    // The job's updates reach the window only once this thread serves its events again.
    ASSERT_TRUE(w.window.Tree(TreeRole::Folder));
    TreeEnabledProbe probe(w);
    w.window.Tree(TreeRole::Folder)->installEventFilter(&probe);
    ASSERT_TRUE(QTest::qWaitFor([&] { return noticed && !w.dlg->JobRunning(); }, 30000));
    QTest::qWait(0);
    const QtDialogSurface::Counts after = w.surface.Counted();

    // The scan reports every record it reads several times over; few of those reach the window.
    const uint64_t calls = after.coalescedCalls - before.coalescedCalls;
    const uint64_t handOvers = after.handOvers - before.handOvers;
    EXPECT_GE(calls, 300u);
    EXPECT_LE(handOvers * 4, calls);
    // The last texts are shown before the tree is enabled: the tree's status and the count of
    // folders found; then the panel is cleared, and the root is listed.
    ASSERT_TRUE(probe.seen);
    EXPECT_EQ(probe.status, "Creating Directory Tree");
    EXPECT_EQ(probe.folders, std::to_string(w.session.Ntfs.NtfsFolderCount));
    EXPECT_EQ(w.Text(kIdStatusLine), "");
    EXPECT_EQ(w.session.WizardStep, 3);
    EXPECT_GT(w.window.List()->RowCount(), 0);
}

} // namespace
} // namespace vesker
