// The real window, surface and main dialog, driven with Qt Test.
#pragma once
#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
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

struct GuiWizard {
    ScanSession session;
    gui::QtWizardWindow window;
    gui::QtDialogSurface surface{window};
    std::unique_ptr<CRecoveryWizardDlg> dlg;

    explicit GuiWizard(const std::vector<std::string>& images)
    {
        dlg = std::make_unique<CRecoveryWizardDlg>(session, surface, images);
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
    bool Shown(int id) { return window.ControlShown(id); }
    bool Enabled(int id) { return window.ControlEnabled(id); }
    std::string Text(int id) { return window.ControlText(id); }
};

// Runs act on the next modal dialog that opens (from within a call that blocks on it).
inline void OnNextModal(std::function<void(QDialog*)> act)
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
}

} // namespace vesker::test
