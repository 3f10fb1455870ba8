/*
 * Runs a recovery job on a worker thread while a modal dialog shows its progress. RunModal()
 * starts the thread and enters the dialog's event loop; the job reports through the SavingView
 * methods, which post each change to the GUI thread. The buttons work in the other direction: they
 * set flags in the shared RecoveryControl and leave the dialog open. The dialog ends when
 * SavingFinished() has been handled, as closing_ holds back Escape and the close box until then.
 */
#include "gui/saving_dialog.h"

#include <QCloseEvent>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMetaObject>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>
#include <thread>

#include "tools/recovery_settings.h"

namespace vesker::gui {

CSavingDlg::CSavingDlg(RecoveryControl& control, QWidget* parent) : QDialog(parent), control_(control)
{
    setWindowTitle(QStringLiteral("Saving the data please wait"));
    setModal(true);
    auto* grid = new QGridLayout;
    // Each row enters its caption and its value label into controls_ by number; SetSavingText()
    // finds the value label there.
    auto addRow = [&](int row, int captionId, const char* caption, int valueId) {
        auto* c = new QLabel(QString::fromUtf8(caption), this);
        auto* v = new QLabel(this);
        v->setTextInteractionFlags(Qt::TextSelectableByMouse);
        v->setMinimumWidth(360);
        grid->addWidget(c, row, 0);
        grid->addWidget(v, row, 1);
        controls_[captionId] = c;
        controls_[valueId] = v;
    };
    addRow(0, 1095, "Path", kSavingPathLabel);
    addRow(1, 1071, "File Name", kSavingNameLabel);
    addRow(2, 1096, "Total Files", kSavingTotalLabel);
    auto* bar = new QProgressBar(this);
    bar->setRange(0, 100);
    bar->setValue(0);
    controls_[kSavingProgressBar] = bar;

    auto* stop = new QPushButton(QStringLiteral("&Stop Saving"), this);
    stop->setDefault(true);
    stop->setAutoDefault(true);
    auto* skip = new QPushButton(QStringLiteral("S&kip File"), this);
    // Has a number but no place in the layout and is kept hidden, so Control(2) returns a widget
    // that the user doesn't see.
    auto* cancel = new QPushButton(this);
    cancel->hide();
    controls_[kSavingStopButton] = stop;
    controls_[kSavingSkipButton] = skip;
    controls_[2] = cancel;
    connect(stop, &QPushButton::clicked, this, &CSavingDlg::OnStopSaving);
    connect(skip, &QPushButton::clicked, this, &CSavingDlg::OnSkipFile);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(skip);
    buttons->addWidget(stop);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(bar);
    layout->addLayout(buttons);
}

QWidget* CSavingDlg::Control(int id) const
{
    auto it = controls_.find(id);
    return it == controls_.end() ? nullptr : it->second;
}

int SavingTextControl(SavingText which)
{
    switch (which) {
    case SavingText::Path: return kSavingPathLabel;
    case SavingText::Name: return kSavingNameLabel;
    case SavingText::Total: return kSavingTotalLabel;
    }
    return kSavingPathLabel;
}

void CSavingDlg::SetSavingText(SavingText which, const std::string& text)
{
    // This runs on the worker. Looking up the map there needs no lock because controls_ is filled
    // in the constructor and not changed afterwards.
    auto* label = qobject_cast<QLabel*>(Control(SavingTextControl(which)));
    if (!label)
        return;
    // The text is copied before the call is queued, since the caller's string may be gone by the
    // time the GUI thread sets the label.
    const QString value = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    QMetaObject::invokeMethod(
        label, [label, value]() { label->setText(value); }, Qt::QueuedConnection);
}

void CSavingDlg::SetSavingProgress(int position)
{
    // The bar is entered by the constructor, so the pointer isn't checked. A position outside 0 to
    // 100 is ignored by QProgressBar, which keeps its last value.
    auto* bar = static_cast<QProgressBar*>(Control(kSavingProgressBar));
    QMetaObject::invokeMethod(
        bar, [bar, position]() { bar->setValue(position); }, Qt::QueuedConnection);
}

void CSavingDlg::SavingFinished()
{
    QMetaObject::invokeMethod(
        this,
        [this]() {
            // closing_ is set and read on the GUI thread alone. done() doesn't pass through
            // reject(), and it gives Rejected as the result whether the run was completed or
            // stopped.
            closing_ = true;
            control_.finished = 0;
            done(QDialog::Rejected);
        },
        Qt::QueuedConnection);
}

void CSavingDlg::OnStopSaving()
{
    control_.stopRequested = 1;
}

void CSavingDlg::OnSkipFile()
{
    control_.skipRequested = 1;
}

void CSavingDlg::reject()
{
    // QDialog sends Escape here, so doing nothing keeps the dialog up while the worker still uses
    // it.
    if (closing_)
        QDialog::reject();
}

void CSavingDlg::closeEvent(QCloseEvent* event)
{
    if (closing_)
        QDialog::closeEvent(event);
    else
        event->ignore();
}

void CSavingDlg::RunModal(RecoveryControl& control, QWidget* parent, const std::function<void(SavingView&)>& work)
{
    CSavingDlg dialog(control, parent);
    // The worker's last act is SavingFinished, queued to this thread: exec() returns after it.
    // It is repeated here so that the dialog closes whatever the work did.
    std::thread worker([&dialog, &work]() {
        work(dialog);
        dialog.SavingFinished();
    });
    // Calls queued before the loop starts wait for it, so a job that ends at once still closes the
    // dialog.
    dialog.exec();
    // The worker may still be in its last call when exec() returns. The join keeps dialog and work
    // alive until it is through.
    worker.join();
}

std::string QtRecoveryWindow::ChooseRecoveryFolder()
{
    QFileDialog dialog(parent_, QString::fromUtf8(kFolderDialogTitle));
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly, true);
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    // An empty string tells the caller that no folder was chosen.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().first().toStdString();
}

void QtRecoveryWindow::RunSavingDialog(const std::function<void(SavingView&)>& work)
{
    // Without a control there are no flags to share, so work isn't run at all.
    if (control_)
        CSavingDlg::RunModal(*control_, parent_, work);
}

} // namespace vesker::gui
