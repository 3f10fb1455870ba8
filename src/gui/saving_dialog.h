// The Saving dialog (resource 157): modal while the recovery worker writes files; its labels
// and bars follow the writers and the run's own totals, "&Stop Saving" and "S&kip File" set
// the run's flags. When the run hands over its summary the dialog stays up to show it (the
// files that failed, were cut short or had unreadable sectors) and can save it as text.
#pragma once
#include <QDialog>
#include <QElapsedTimer>
#include <QTimer>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>

#include "app/recover_commands.h"
#include "recovery/file_extract.h"

class QLabel;
class QPlainTextEdit;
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
// Added to the resource: the overall bar and its texts, the summary and its buttons.
constexpr int kSavingOverallBar = 1200;
constexpr int kSavingOverallLabel = 1201; // files and bytes; the exact bytes in its tooltip
constexpr int kSavingRateLabel = 1202;    // rate and time left
constexpr int kSavingSummaryText = 1203;
constexpr int kSavingSaveSummaryButton = 1204;
constexpr int kSavingCloseButton = 1205;

// The label that shows a text the writers update.
int SavingTextControl(SavingText which);

class CSavingDlg : public QDialog, public SavingView {
    Q_OBJECT
public:
    CSavingDlg(RecoveryControl& control, QWidget* parent = nullptr);

    // SavingView, callable from the worker. Updates are kept and shown together on the GUI
    // thread at most every kRefreshMs: a run of small files would otherwise queue thousands.
    void SetSavingText(SavingText which, const std::string& text) override;
    void SetSavingProgress(int position) override;
    void SetSavingTotals(const SavingTotals& totals) override;
    void SavingSummary(const RecoverySummary& summary, const RecoveryPlan& plan) override;
    void SavingFinished() override;

    // The dialog's controls by their numbers (labels, bars, buttons, summary).
    QWidget* Control(int id) const;
    // The run has ended and its summary is shown.
    bool ShowsSummary() const { return showsSummary_; }
    QString SummaryText() const;
    // Where the file dialog of Save Summary starts.
    void SetSummaryFolder(const QString& folder) { summaryFolder_ = folder; }

    void OnStopSaving();
    void OnSkipFile();
    void OnSaveSummary();

    // Shows the dialog modally while work runs on one worker thread; returns after both ended
    // (and, when the run handed over a summary, once the user has closed it).
    static void RunModal(RecoveryControl& control, QWidget* parent, const std::function<void(SavingView&)>& work,
                         const QString& summaryFolder = QString());

    static constexpr int kRefreshMs = 50;
    static constexpr const char* kSummaryDialogTitle = "Save the recovery summary";

protected:
    // Escape and the close box do nothing while the run works: only the run closes the dialog,
    // or the user once its summary is shown.
    void reject() override;
    void closeEvent(QCloseEvent* event) override;

private:
    struct Pending {
        std::optional<QString> texts[3];
        std::optional<int> progress;
        std::optional<SavingTotals> totals;
        std::optional<QString> summary;
        bool stopped = false;
        bool finished = false;
    };
    void Post(const std::function<void(Pending&)>& change);
    void Refresh();
    void Apply();
    void ShowTotals(const SavingTotals& t);
    void ShowRate();
    void ShowSummary(const QString& text, bool stopped);

    RecoveryControl& control_;
    std::map<int, QWidget*> controls_;
    bool closing_ = false;
    bool showsSummary_ = false;
    QString summaryFolder_;

    std::mutex mutex_;
    Pending pending_;
    bool refreshQueued_ = false; // under mutex_

    QTimer refreshTimer_;
    QTimer rateTimer_;
    QElapsedTimer sinceApply_;
    QElapsedTimer sinceStart_;
    std::deque<std::pair<qint64, uint64_t>> samples_; // (ms, bytes done) over the last seconds
    SavingTotals shown_;
};

// The folder dialog and the Saving dialog for the Recover commands of the main window.
class QtRecoveryWindow : public RecoveryWindow {
public:
    explicit QtRecoveryWindow(QWidget* parent) : parent_(parent) {}
    void SetControl(RecoveryControl* control) { control_ = control; }
    std::string ChooseRecoveryFolder() override;
    void RunSavingDialog(const std::function<void(SavingView&)>& work) override;
    bool SavingDialogShowsSummary() const override { return true; }

    static constexpr const char* kFolderDialogTitle = "Choose the folder that receives the recovered files";

private:
    QWidget* parent_;
    RecoveryControl* control_ = nullptr;
    std::string folder_;
};

} // namespace vesker::gui
