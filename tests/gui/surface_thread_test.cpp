// Calls on the Qt surface from a worker thread reach the window in order; questions and reads
// return the GUI thread's answer to the worker.
#include <QLabel>
#include <QTest>
#include <atomic>
#include <thread>

#include "gui/gui_harness.h"
#include "support/fixtures.h"

namespace vesker {
namespace {

TEST(SurfaceThreads, WorkerUpdatesArriveInOrderAndReadsBlock)
{
    test::ImageGuard guard(test::FixturePath("pt_basic.img"));
    test::GuiWizard w({guard.path()});
    std::atomic<bool> done {false};
    std::string readBack;
    int answer = 0;
    TreeItem root = 0, child = 0;
    std::string childText;
    TreeItem childParent = 0;

    // The worker fills plain locals of the test by reference. They are read only after join; done
    // alone is atomic because it is polled while the worker runs.
    std::thread worker([&] {
        w.surface.ShowControl(1020, true);
        for (int i = 1; i <= 300; ++i)
            w.surface.SetControlText(1020, "step " + std::to_string(i));
        readBack = w.surface.ControlText(1020);
        w.surface.CreateTree(TreeRole::FoundFs);
        root = w.surface.InsertTreeItem(TreeRole::FoundFs, 0, "File Systems", 0, 0);
        child = w.surface.InsertTreeItem(TreeRole::FoundFs, root, "NTFS @63", 3, 3);
        childText = w.surface.TreeItemText(TreeRole::FoundFs, child);
        childParent = w.surface.TreeItemParent(TreeRole::FoundFs, child);
        answer = w.surface.AskYesNo("Do you want to stop the current process ?", 3);
        w.surface.SetProgress(57);
        done = true;
    });
    QString question;
    // The worker may already be running, but its question needs the GUI thread, which first
    // processes events in qWaitFor below, so the handler is armed before the dialog can open.
    test::OnNextModal([&](QDialog* d) {
        question = d->findChild<QLabel*>(QStringLiteral("1068"))->text();
        QTest::mouseClick(d->findChild<QAbstractButton*>(QStringLiteral("2")), Qt::LeftButton);
    });
    // This wait has to process events, since the worker's reads and its question are answered on
    // this thread. A bare join here would leave each thread waiting for the other.
    EXPECT_TRUE(QTest::qWaitFor([&] { return done.load(); }, 30000));
    worker.join();
    QTest::qWait(0);

    // The read follows 300 updates of the same control, so "step 300" shows that they were all
    // applied before it and in order.
    EXPECT_EQ(readBack, "step 300");
    EXPECT_EQ(w.Text(1020), "step 300");
    EXPECT_NE(root, 0u);
    EXPECT_NE(child, root);
    EXPECT_EQ(childText, "NTFS @63");
    EXPECT_EQ(childParent, root);
    EXPECT_EQ(question, QStringLiteral("Do you want to stop the current process ?"));
    EXPECT_EQ(answer, 2);
    EXPECT_EQ(w.window.Control(1008)->property("value").toInt(), 57);
    ASSERT_TRUE(w.window.Tree(TreeRole::FoundFs));
    EXPECT_EQ(w.Texts(TreeRole::FoundFs), (QStringList {"File Systems", "NTFS @63"}));
}

TEST(SurfaceThreads, QuestionsFromAJobAreAnsweredNoOnceTheWindowCloses)
{
    test::ImageGuard guard(test::FixturePath("pt_basic.img"));
    test::GuiWizard w({guard.path()});
    test::OnNextModal([](QDialog* d) { QTest::keyClick(d, Qt::Key_Return); });
    w.window.close();
    ASSERT_TRUE(w.window.Closing());
    // Both start at 0, so a 2 below must be what the surface returned.
    int shown = 0, asked = 0;
    std::thread worker([&] {
        shown = w.surface.ShowMessage("Recovery procedure aborted by user", 2);
        asked = w.surface.AskYesNo("Continue Recovery ? ", 2);
    });
    worker.join(); // no dialog opens, so nothing has to serve the worker
    EXPECT_EQ(shown, 2);
    EXPECT_EQ(asked, 2);
}

TEST(SurfaceThreads, AJobStillRunningAtCloseIsServedUntilItEnds)
{
    test::ImageGuard guard(test::FixturePath("pt_basic.img"));
    test::GuiWizard w({guard.path()});
    std::atomic<int> reads {0};
    ASSERT_TRUE(w.dlg->Runner().Start([&] {
        // The job spins until a stop is requested, so it does not end on its own before the window
        // is closed.
        while (w.session.StopRequested.load() == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        // Winding down still reads and writes the window.
        for (int i = 0; i < 20; ++i) {
            // Each round writes a new text and reads it back. A read served before the write of
            // round 7 would give "closing 6" and leave the count below 20.
            w.surface.SetControlText(1020, "closing " + std::to_string(i));
            if (w.surface.ControlText(1020) == "closing " + std::to_string(i))
                ++reads;
        }
    }));
    test::OnNextModal([](QDialog* d) { QTest::keyClick(d, Qt::Key_Return); });
    w.window.close();
    w.dlg->RequestStop();
    // The job's last calls still need this thread, so the wait has to serve them; a job stuck in a
    // read would never end.
    gui::QtDialogSurface::WaitForJob(*w.dlg);
    EXPECT_FALSE(w.dlg->JobRunning());
    EXPECT_EQ(reads.load(), 20);
}

} // namespace
} // namespace vesker
