// The Saving dialog (resource 157): modal while the recovery worker writes files; its labels
// and bar follow the writers, "&Stop Saving" and "S&kip File" set the run's flags.
#pragma once
#include <QDialog>
#include <functional>
#include <map>

#include "app/recover_commands.h"
#include "recovery/file_extract.h"

class QLabel;
class QProgressBar;
class QPushButton;

namespace vesker {
struct RecoveryControl;
}

namespace vesker::gui {

// The controls of the Saving dialog by number.
constexpr int kSavingPathLabel = 1069;
constexpr int kSavingNameLabel = 1012;
constexpr int kSavingTotalLabel = 1070;
constexpr int kSavingProgressBar = 1008;
constexpr int kSavingStopButton = 1;
constexpr int kSavingSkipButton = 1049;

// The label that shows a text the writers update.
int SavingTextControl(SavingText which);

class CSavingDlg : public QDialog, public SavingView {
    Q_OBJECT
public:
    CSavingDlg(RecoveryControl& control, QWidget* parent = nullptr);

    // SavingView, callable from the worker: each update is queued to the GUI thread in order.
    void SetSavingText(SavingText which, const std::string& text) override;
    void SetSavingProgress(int position) override;
    void SavingFinished() override;

    // The dialog's controls by their resource numbers (labels, bar, buttons).
    QWidget* Control(int id) const;

    void OnStopSaving();
    void OnSkipFile();

    // Shows the dialog modally while work runs on one worker thread; returns after both ended.
    static void RunModal(RecoveryControl& control, QWidget* parent, const std::function<void(SavingView&)>& work);

protected:
    // Escape and the close box do nothing while the run works: only the run closes the dialog.
    void reject() override;
    void closeEvent(QCloseEvent* event) override;

private:
    RecoveryControl& control_;
    std::map<int, QWidget*> controls_;
    bool closing_ = false;
};

// The folder dialog and the Saving dialog for the Recover commands of the main window.
class QtRecoveryWindow : public RecoveryWindow {
public:
    explicit QtRecoveryWindow(QWidget* parent) : parent_(parent) {}
    void SetControl(RecoveryControl* control) { control_ = control; }
    std::string ChooseRecoveryFolder() override;
    void RunSavingDialog(const std::function<void(SavingView&)>& work) override;

    static constexpr const char* kFolderDialogTitle = "Choose the folder that receives the recovered files";

private:
    QWidget* parent_;
    RecoveryControl* control_ = nullptr;
};

} // namespace vesker::gui
