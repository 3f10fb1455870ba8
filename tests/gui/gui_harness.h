// The real window, surface and main dialog, driven with Qt Test.
#pragma once
#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QContextMenuEvent>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QStandardItemModel>
#include <QTreeView>
#include <QTreeWidgetItemIterator>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>

#include <gtest/gtest.h>

#include "app/scan_session.h"
#include "app/wizard_dialog.h"
#include "gui/qt_surface.h"
#include "gui/wizard_window.h"

namespace vesker::test {

QTimer* OnNextModal(std::function<void(QDialog*)> act);

struct GuiWizard {
    ScanSession session;
    gui::QtWizardWindow window;
    gui::QtDialogSurface surface {window};
    std::unique_ptr<Wizard> dlg;

    explicit GuiWizard(const std::vector<std::string>& images)
    {
        dlg = std::make_unique<Wizard>(session, surface, images);
        dlg->SetDriveSources("/nonexistent/sys/block", "/nonexistent/dev");
        dlg->OnInitDialog();
        window.Attach(dlg.get());
        window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
    ~GuiWizard()
    {
        dlg->RequestStop();
        gui::QtDialogSurface::WaitForJob(*dlg);
        window.Attach(nullptr);
        dlg.reset();
    }

    QTreeWidgetItem* Find(TreeRole role, const QString& text)
    {
        gui::WizardTreeWidget* tree = window.Tree(role);
        if (!tree)
            return nullptr;
        const auto found = tree->findItems(text, Qt::MatchExactly | Qt::MatchRecursive);
        return found.isEmpty() ? nullptr : found.first();
    }
    QStringList Texts(TreeRole role)
    {
        QStringList out;
        gui::WizardTreeWidget* tree = window.Tree(role);
        if (!tree)
            return out;
        for (QTreeWidgetItemIterator it(tree); *it; ++it)
            out << (*it)->text(0);
        return out;
    }
    // A press on an item's label (or, with indent, on the space left of its icon).
    void ClickItem(TreeRole role, const QString& text, bool indent = false)
    {
        QTreeWidgetItem* item = Find(role, text);
        ASSERT_TRUE(item) << text.toStdString();
        gui::WizardTreeWidget* tree = window.Tree(role);
        const QRect r = tree->visualItemRect(item);
        const QPoint at = indent ? QPoint(std::max(1, r.left() - 8), r.center().y()) : r.center();
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, at);
    }
    void ClickButton(int id)
    {
        auto* b = qobject_cast<QAbstractButton*>(window.Control(id));
        ASSERT_TRUE(b) << id;
        ASSERT_TRUE(b->isVisible() && b->isEnabled()) << id;
        // Radio buttons take clicks on their indicator and label only.
        const QPoint at = qobject_cast<QPushButton*>(b) ? b->rect().center() : QPoint(8, b->height() / 2);
        QTest::mouseClick(b, Qt::LeftButton, {}, at);
    }
    // The first drive, Next, the partition, Next, the closing notice accepted: the explorer.
    void ToExplorer(const QString& partition)
    {
        ClickItem(TreeRole::Device, QStringLiteral("Storage Device 1"));
        ClickButton(1003);
        ClickItem(TreeRole::Partition, partition);
        bool noticed = false;
        OnNextModal([&](QDialog* d) {
            noticed = true;
            QTest::keyClick(d, Qt::Key_Return);
        });
        ClickButton(1003);
        ASSERT_TRUE(QTest::qWaitFor([&] { return noticed && !dlg->JobRunning(); }, 30000));
        QTest::qWait(0);
        ASSERT_EQ(session.WizardStep, 3);
        // The notice took the activation; the window gets it back as on a desktop.
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    }
    int Row(const QString& name)
    {
        const auto* m = window.List()->Model();
        for (int r = 0; r < m->rowCount(); ++r)
            if (m->index(r, 0).data(Qt::EditRole).toString() == name)
                return r;
        return -1;
    }
    // A click on the row in the details view; the right button also asks for the context
    // menu, as the platform does after a right click. The view has the focus afterwards.
    void SelectRow(const QString& name, Qt::MouseButton button = Qt::LeftButton)
    {
        const int row = Row(name);
        ASSERT_GE(row, 0) << name.toStdString();
        QTreeView* view = window.List()->Details();
        // A popup that has just closed can leave the window inactive for a while on a loaded
        // machine, and an inactive window gives no widget the focus.
        if (!window.isActiveWindow()) {
            window.activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        }
        view->setFocus();
        const QRect r = view->visualRect(view->model()->index(row, 0));
        QTest::mouseClick(view->viewport(), button, {}, r.center());
        if (button == Qt::RightButton) {
            QContextMenuEvent menu(QContextMenuEvent::Mouse, r.center(), view->viewport()->mapToGlobal(r.center()));
            QApplication::sendEvent(view->viewport(), &menu);
        }
    }
    void DoubleClickFolder(const QString& name)
    {
        const int row = Row(name);
        ASSERT_GE(row, 0) << name.toStdString();
        QTreeView* view = window.List()->Details();
        const QRect r = view->visualRect(view->model()->index(row, 0));
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, r.center());
        QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, r.center());
    }
    void Trigger(int commandId)
    {
        QAction* a = window.Action(commandId);
        ASSERT_TRUE(a) << commandId;
        ASSERT_TRUE(a->isEnabled()) << commandId;
        a->trigger();
    }
    bool Shown(int id) { return window.ControlShown(id); }
    bool Enabled(int id) { return window.ControlEnabled(id); }
    std::string Text(int id) { return window.ControlText(id); }
};

// Runs act on the next modal dialog that opens (from within a call that blocks on it). The
// timer returned may be deleted to stop waiting when no dialog is expected after all.
inline QTimer* OnNextModal(std::function<void(QDialog*)> act)
{
    auto* timer = new QTimer(qApp);
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, act] {
        if (auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
            timer->stop();
            timer->deleteLater();
            act(d);
        }
    });
    timer->start();
    return timer;
}

// Runs act on the next popup menu that opens (a context menu's own loop).
inline void OnNextPopup(std::function<void(QMenu*)> act)
{
    auto* timer = new QTimer(qApp);
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, act] {
        if (auto* m = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
            timer->stop();
            timer->deleteLater();
            act(m);
        }
    });
    timer->start();
}

// For a timer that answers dialogs: true once the same file dialog has been seen on `ticks`
// calls, so that it has filled its folder view (on a thread of its own) before it is answered;
// then path is typed into its name field and the dialog accepted. Answered at once, the dialog
// can hand back its current folder instead of the path.
inline bool AnswerFileDialogWhenSettled(QFileDialog* dialog, const std::string& path, QPointer<QFileDialog>& seen,
                                        int& count, int ticks = 10)
{
    if (dialog != seen) {
        seen = dialog;
        count = 0;
    }
    if (++count < ticks)
        return false;
    if (auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
        name->setText(QString::fromStdString(path));
    else
        dialog->selectFile(QString::fromStdString(path));
    static_cast<QDialog*>(dialog)->accept();
    return true;
}

// Types path into the file dialog's name field once the dialog has settled, and accepts it.
inline void AcceptFileDialog(QFileDialog* dialog, const std::string& path)
{
    QTest::qWait(50); // the dialog fills its folder view on a thread of its own
    auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    ASSERT_TRUE(name);
    name->setText(QString::fromStdString(path));
    static_cast<QDialog*>(dialog)->accept();
}

// The text of the program's message dialog.
inline QString MessageText(QDialog* d)
{
    auto* label = d->findChild<QLabel*>(QStringLiteral("1068"));
    return label ? label->text() : QString();
}

} // namespace vesker::test
