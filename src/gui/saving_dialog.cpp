/*
 * Shows a recovery's progress in a modal dialog while the work runs on a thread of its own. The
 * worker's calls end in Post, which merges them into pending_ under mutex_ and queues one Refresh;
 * Refresh limits the pace, and Apply takes the merged values on the GUI thread and puts them into
 * the widgets. The buttons answer the worker only through flags in control_, so stopping or
 * skipping takes effect when the work looks at them. The dialog refuses to close until a summary
 * is shown or the run has finished. RunModal ties this together: it starts the worker, runs the
 * dialog and joins the thread before the dialog goes.
 */
#include "gui/saving_dialog.h"

#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFontDatabase>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMetaObject>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <thread>

#include "app/dialog_surface.h"
#include "gui/file_list_widget.h"
#include "gui/message_dialogs.h"
#include "model/name_text.h"
#include "recovery/recovery_run.h"
#include "tools/recovery_settings.h"

namespace vesker::gui {

namespace {

// The rate is taken over the last few seconds, so that a slow stretch shows soon.
constexpr qint64 kRateWindowMs = 5000;

QString Utf8(const std::string& s)
{
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

// Rounds to whole seconds before choosing the form, so 59.6 gives "1 min 0 s" and not "60 s". From
// an hour on the seconds are dropped: 3725 gives "1 h 2 min".
QString Duration(double seconds)
{
    const qint64 s = static_cast<qint64>(seconds + 0.5);
    if (s < 60)
        return QStringLiteral("%1 s").arg(s);
    if (s < 3600)
        return QStringLiteral("%1 min %2 s").arg(s / 60).arg(s % 60);
    return QStringLiteral("%1 h %2 min").arg(s / 3600).arg((s % 3600) / 60);
}

// Finished files plus the part of the current one, which counts for no more than its own size even
// if more was written for it.
uint64_t BytesDone(const SavingTotals& t)
{
    return t.BytesDone + std::min(t.CurrentWritten, t.CurrentSize);
}

} // namespace

// Builds all widgets once, those of the summary hidden, and files them by id in controls_. The
// rest of the class finds them through Control and casts to the type made here, so an id and its
// widget type must be changed together.
CSavingDlg::CSavingDlg(RecoveryControl& control, QWidget* parent) : QDialog(parent), control_(control)
{
    setWindowTitle(QStringLiteral("Saving the data please wait"));
    setModal(true);
    auto* grid = new QGridLayout;
    grid->setColumnStretch(1, 1);
    auto addRow = [&](int row, int captionId, const char* caption, int valueId) {
        auto* c = new QLabel(QString::fromUtf8(caption), this);
        auto* v = new QLabel(this);
        v->setTextInteractionFlags(Qt::TextSelectableByMouse);
        v->setMinimumWidth(360);
        grid->addWidget(c, row, 0);
        grid->addWidget(v, row, 1, 1, 2);
        controls_[captionId] = c;
        controls_[valueId] = v;
    };
    addRow(0, 1095, "Path", kSavingPathLabel);
    addRow(1, 1071, "File Name", kSavingNameLabel);
    addRow(2, 1096, "Total Files", kSavingTotalLabel);
    // Long paths and names are shortened to the label's width, not widening the dialog.
    for (int id : {kSavingPathLabel, kSavingNameLabel})
        static_cast<QLabel*>(controls_[id])->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);

    auto* bar = new QProgressBar(this);
    bar->setRange(0, 100);
    bar->setValue(0);
    controls_[kSavingProgressBar] = bar;
    auto* fileCaption = new QLabel(QStringLiteral("This file"), this);
    auto* overallCaption = new QLabel(QStringLiteral("All files"), this);
    auto* overall = new QProgressBar(this);
    // Steps of a tenth of a percent, so the bar still moves on a large recovery; %p shows it as a
    // percentage all the same.
    overall->setRange(0, 1000);
    overall->setValue(0);
    overall->setFormat(QStringLiteral("%p%"));
    auto* overallText = new QLabel(this);
    auto* rate = new QLabel(this);
    rate->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    controls_[kSavingOverallBar] = overall;
    controls_[kSavingOverallLabel] = overallText;
    controls_[kSavingRateLabel] = rate;
    grid->addWidget(fileCaption, 3, 0);
    grid->addWidget(bar, 3, 1, 1, 2);
    grid->addWidget(overallCaption, 4, 0);
    grid->addWidget(overall, 4, 1, 1, 2);
    grid->addWidget(overallText, 5, 1);
    grid->addWidget(rate, 5, 2);

    auto* summary = new QPlainTextEdit(this);
    summary->setReadOnly(true);
    summary->setLineWrapMode(QPlainTextEdit::NoWrap);
    summary->setMinimumHeight(170);
    summary->hide();
    controls_[kSavingSummaryText] = summary;

    auto* stop = new QPushButton(QStringLiteral("&Stop Saving"), this);
    stop->setDefault(true);
    stop->setAutoDefault(true);
    auto* skip = new QPushButton(QStringLiteral("S&kip File"), this);
    // Never shown and not put in any layout; it can only be reached through Control.
    auto* cancel = new QPushButton(this);
    cancel->hide();
    auto* save = new QPushButton(QStringLiteral("Save S&ummary..."), this);
    save->hide();
    auto* close = new QPushButton(QStringLiteral("&Close"), this);
    close->hide();
    controls_[kSavingStopButton] = stop;
    controls_[kSavingSkipButton] = skip;
    controls_[2] = cancel;
    controls_[kSavingSaveSummaryButton] = save;
    controls_[kSavingCloseButton] = close;
    connect(stop, &QPushButton::clicked, this, &CSavingDlg::OnStopSaving);
    connect(skip, &QPushButton::clicked, this, &CSavingDlg::OnSkipFile);
    connect(save, &QPushButton::clicked, this, &CSavingDlg::OnSaveSummary);
    // closing_ is set before the dialog ends, as reject and closeEvent check it to tell a wanted
    // close from one to refuse.
    connect(close, &QPushButton::clicked, this, [this] {
        closing_ = true;
        accept();
    });

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(save);
    buttons->addStretch();
    buttons->addWidget(skip);
    buttons->addWidget(stop);
    buttons->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(summary, 1);
    layout->addLayout(buttons);

    // Single shot: Refresh starts it for one delayed Apply, and it must not go on firing after
    // that.
    refreshTimer_.setSingleShot(true);
    connect(&refreshTimer_, &QTimer::timeout, this, &CSavingDlg::Apply);
    // Runs apart from the totals, so the rate also falls when the worker is stuck and sends
    // nothing.
    rateTimer_.setInterval(500);
    connect(&rateTimer_, &QTimer::timeout, this, &CSavingDlg::ShowRate);
    rateTimer_.start();
    sinceStart_.start();
}

// Gives null for an id that was never registered. The callers in this class use the result
// unchecked and so must pass ids set in the constructor.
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

// Called by the worker, and change runs before it returns, so it may use the caller's variables by
// reference. Several calls before the next Apply leave just the last value of each kind, and
// refreshQueued_ keeps them to one Qt event.
void CSavingDlg::Post(const std::function<void(Pending&)>& change)
{
    std::lock_guard<std::mutex> lock(mutex_);
    change(pending_);
    if (refreshQueued_)
        return;
    refreshQueued_ = true;
    QMetaObject::invokeMethod(this, &CSavingDlg::Refresh, Qt::QueuedConnection);
}

void CSavingDlg::Refresh()
{
    // At most one update every kRefreshMs; the end of the run is shown at once.
    bool finished = false;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        finished = pending_.finished;
    }
    // Before the first Apply the clock is not valid and the wait is 0, so the first values appear
    // at once.
    const qint64 wait = sinceApply_.isValid() ? kRefreshMs - sinceApply_.elapsed() : 0;
    if (finished || wait <= 0) {
        refreshTimer_.stop();
        Apply();
    } else if (!refreshTimer_.isActive()) {
        // refreshQueued_ stays set while this timer runs, so further Posts only change pending_
        // and are shown together when it fires.
        refreshTimer_.start(static_cast<int>(wait));
    }
}

// Values are taken out under the lock and shown without it, so the worker does not wait for the
// widgets. A kind that was not posted since the last time leaves its widget as it is.
void CSavingDlg::Apply()
{
    Pending p;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        p = std::move(pending_);
        // A fresh Pending, so that values already shown are not applied again. The flag is cleared
        // under the same lock: a Post right after this one queues a new Refresh and no value is
        // left behind.
        pending_ = Pending();
        refreshQueued_ = false;
    }
    sinceApply_.start();
    for (SavingText which : {SavingText::Path, SavingText::Name, SavingText::Total}) {
        const auto& text = p.texts[static_cast<int>(which)];
        if (!text)
            continue;
        auto* label = static_cast<QLabel*>(Control(SavingTextControl(which)));
        if (which == SavingText::Total) {
            label->setText(*text);
            continue;
        }
        // A long path or name is shortened in its middle, whole in the tooltip.
        const QString shown =
            label->fontMetrics().elidedText(*text, Qt::ElideMiddle, label->isVisible() ? label->width() : 360);
        label->setText(shown);
        label->setToolTip(shown == *text ? QString() : *text);
    }
    if (p.progress)
        static_cast<QProgressBar*>(Control(kSavingProgressBar))->setValue(*p.progress);
    // The order counts: the summary's line is made from the totals stored in shown_, and the end
    // of the run looks at whether a summary was shown.
    if (p.totals)
        ShowTotals(*p.totals);
    if (p.summary)
        ShowSummary(*p.summary, p.stopped);
    if (p.finished) {
        control_.finished = 0;
        // With a summary on show the dialog stays for the user to read and close; without one
        // nothing is left to see and it ends here.
        if (!showsSummary_) {
            closing_ = true;
            done(QDialog::Rejected);
        }
    }
}

// Keeps a copy in shown_, because the rate timer and the summary need the last totals when no new
// ones come.
void CSavingDlg::ShowTotals(const SavingTotals& t)
{
    shown_ = t;
    const uint64_t done = BytesDone(t);
    auto* overall = static_cast<QProgressBar*>(Control(kSavingOverallBar));
    // By bytes; by files when the planned files hold none.
    if (t.PlannedBytes > 0)
        overall->setValue(static_cast<int>(std::min<uint64_t>(done, t.PlannedBytes) * 1000 / t.PlannedBytes));
    else if (t.PlannedFiles > 0)
        overall->setValue(static_cast<int>(t.FilesDone * 1000 / t.PlannedFiles));
    auto* text = static_cast<QLabel*>(Control(kSavingOverallLabel));
    text->setText(QStringLiteral("%1 of %2 files, %3 of %4")
                      .arg(QLocale().toString(static_cast<qulonglong>(t.FilesDone)),
                           QLocale().toString(static_cast<qulonglong>(t.PlannedFiles)), HumanSize(done),
                           HumanSize(t.PlannedBytes)));
    text->setToolTip(QStringLiteral("%1 files written whole, %2 written")
                         .arg(QLocale().toString(static_cast<qulonglong>(t.FilesWritten)), ExactSize(t.BytesWritten)));

    ShowRate();
}

void CSavingDlg::ShowRate()
{
    // Over the last seconds, from the totals last shown: a copy that stalls shows it soon.
    // Time left is what the plan still holds at that rate.
    const uint64_t done = BytesDone(shown_);
    const qint64 now = sinceStart_.elapsed();
    // Called from the timer and with each new totals, so samples are unevenly spaced; the time
    // stored with each makes up for that.
    samples_.emplace_back(now, done);
    // Drops samples older than the window but keeps two, so there is still a stretch to measure.
    // At 6000 ms the sample from 0 goes, while the one from 1000 is exactly 5000 ms old and stays.
    while (samples_.size() > 2 && now - samples_.front().first > kRateWindowMs)
        samples_.pop_front();
    auto* rate = static_cast<QLabel*>(Control(kSavingRateLabel));
    const qint64 span = now - samples_.front().first;
    // Under 900 ms the figure would jump about. A count below the oldest sample must be caught
    // here as well, since the unsigned subtraction further down would wrap to a huge number. In
    // both cases a rate already shown is left standing.
    if (span < 900 || done < samples_.front().second) {
        if (rate->text().isEmpty())
            rate->setText(QStringLiteral("Measuring the rate..."));
        return;
    }
    // For example 10,000,000 bytes over 5000 ms are 2,000,000 a second, and 60,000,000 bytes still
    // to come then give "about 30 s left". The time is given only from one byte a second up, which
    // also avoids dividing by zero.
    const double perSecond = static_cast<double>(done - samples_.front().second) * 1000.0 / static_cast<double>(span);
    QString line = HumanSize(static_cast<quint64>(perSecond)) + QStringLiteral("/s");
    if (perSecond >= 1.0 && shown_.PlannedBytes > done)
        line += QStringLiteral(", about %1 left")
                    .arg(Duration(static_cast<double>(shown_.PlannedBytes - done) / perSecond));
    else if (perSecond < 1.0)
        line += QStringLiteral(", waiting for the disk");
    rate->setText(line);
}

// Turns the progress view into the result view. From here on showsSummary_ lets the user close the
// dialog, and it stays open when the run reports its end.
void CSavingDlg::ShowSummary(const QString& text, bool stopped)
{
    showsSummary_ = true;
    // Otherwise its next tick would overwrite the label that gives the time taken below.
    rateTimer_.stop();
    // What became of the files, now that they are all done with.
    auto* overallText = static_cast<QLabel*>(Control(kSavingOverallLabel));
    overallText->setText(QStringLiteral("%1 of %2 files written whole, %3 written")
                             .arg(QLocale().toString(static_cast<qulonglong>(shown_.FilesWritten)),
                                  QLocale().toString(static_cast<qulonglong>(shown_.PlannedFiles)),
                                  HumanSize(shown_.BytesWritten)));
    setWindowTitle(stopped ? QStringLiteral("Recovery stopped") : QStringLiteral("Recovery finished"));
    auto* summary = static_cast<QPlainTextEdit*>(Control(kSavingSummaryText));
    summary->setPlainText(text);
    summary->show();
    for (int id : {kSavingStopButton, kSavingSkipButton})
        Control(id)->hide();
    auto* close = static_cast<QPushButton*>(Control(kSavingCloseButton));
    Control(kSavingSaveSummaryButton)->show();
    close->show();
    close->setDefault(true);
    close->setFocus();
    static_cast<QLabel*>(Control(kSavingRateLabel))
        ->setText(QStringLiteral("Took %1").arg(Duration(static_cast<double>(sinceStart_.elapsed()) / 1000.0)));
    // A run that was not stopped fills both bars, even if the last totals or position fell short
    // of the end. A stopped one leaves them where they were.
    if (!stopped) {
        static_cast<QProgressBar*>(Control(kSavingOverallBar))->setValue(1000);
        static_cast<QProgressBar*>(Control(kSavingProgressBar))->setValue(100);
    }
    // Makes room for the summary and only ever enlarges the dialog, so a size the user has chosen
    // is not reduced.
    resize(std::max(width(), 560), std::max(height(), sizeHint().height()));
}

QString CSavingDlg::SummaryText() const
{
    return static_cast<QPlainTextEdit*>(Control(kSavingSummaryText))->toPlainText();
}

void CSavingDlg::SetSavingText(SavingText which, const std::string& text)
{
    QString value = Utf8(text);
    Post([which, &value](Pending& p) { p.texts[static_cast<int>(which)] = std::move(value); });
}

void CSavingDlg::SetSavingProgress(int position)
{
    Post([position](Pending& p) { p.progress = position; });
}

void CSavingDlg::SetSavingTotals(const SavingTotals& totals)
{
    Post([&totals](Pending& p) { p.totals = totals; });
}

// The text is put together here, on the calling thread, so the GUI thread gets a finished string
// and never reads the summary or the plan while the worker may be using them.
void CSavingDlg::SavingSummary(const RecoverySummary& summary, const RecoveryPlan& plan)
{
    // The run's own message and its list of files, as the worker has them now.
    std::string text = NameAsUtf8(RecoverySummaryText(summary, plan));
    text += "\nBytes written: " + ExactSize(summary.BytesWritten).toStdString();
    const std::string problems = RecoveryProblemList(summary, plan);
    if (!problems.empty())
        text += "\n\n" + problems;
    QString value = Utf8(text);
    const bool stopped = summary.Stopped;
    Post([&value, stopped](Pending& p) {
        p.summary = std::move(value);
        p.stopped = stopped;
    });
}

void CSavingDlg::SavingFinished()
{
    Post([](Pending& p) { p.finished = true; });
}

// Only raises the flag; the dialog stays open until the worker has noticed it and reported its
// end.
void CSavingDlg::OnStopSaving()
{
    control_.stopRequested = 1;
}

void CSavingDlg::OnSkipFile()
{
    control_.skipRequested = 1;
}

// Writes the text as it stands in the box, with a line end added. Cancelling the file dialog
// leaves everything as it was, and the recovery dialog stays open after success or failure alike.
void CSavingDlg::OnSaveSummary()
{
    QFileDialog dialog(this, QString::fromUtf8(kSummaryDialogTitle));
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilters({QStringLiteral("Text files (*.txt)"), QStringLiteral("All files (*)")});
    dialog.setDefaultSuffix(QStringLiteral("txt"));
    dialog.setDirectory(summaryFolder_.isEmpty() ? QDir::homePath() : summaryFolder_);
    dialog.selectFile(QStringLiteral("recovery-summary.txt"));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    const QString path = dialog.selectedFiles().first();
    QFile file(path);
    const QByteArray bytes = (SummaryText() + QLatin1Char('\n')).toUtf8();
    // All three steps are checked, since QFile buffers: a full disk may not show when writing but
    // only at the flush. Truncate makes sure nothing of a longer old file remains behind the new
    // text.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size() || !file.flush()) {
        // Read before close(), which clears the error.
        const std::string reason = file.errorString().toStdString();
        file.close();
        CMessageDlg("Cannot save the summary to " + path.toStdString() + " : " + reason, kMessageError, this).Run();
        return;
    }
    file.close();
}

// Escape ends up here too. During the run it does nothing, because the worker is still using the
// dialog; Stop Saving is the way to end early.
void CSavingDlg::reject()
{
    if (closing_ || showsSummary_) {
        closing_ = true;
        QDialog::reject();
    }
}

// The window's close button follows the same rule as reject. Setting closing_ first matters, as
// QDialog's own handler calls reject in turn.
void CSavingDlg::closeEvent(QCloseEvent* event)
{
    if (closing_ || showsSummary_) {
        closing_ = true;
        QDialog::closeEvent(event);
    } else {
        event->ignore();
    }
}

void CSavingDlg::RunModal(RecoveryControl& control, QWidget* parent, const std::function<void(SavingView&)>& work,
                          const QString& summaryFolder)
{
    CSavingDlg dialog(control, parent);
    dialog.SetSummaryFolder(summaryFolder);
    // The worker's last act is SavingFinished, queued to this thread: exec() returns after it
    // (or, with a summary shown, once the user closes it). It is repeated here so that the
    // dialog ends whatever the work did.
    std::thread worker([&dialog, &work]() {
        work(dialog);
        dialog.SavingFinished();
    });
    dialog.exec();
    // The thread refers to dialog and work, both of which must outlive it, so nothing may return
    // between its start and this join.
    worker.join();
}

// Gives an empty string when the user cancels, and folder_ then keeps the earlier choice. The
// folder is remembered because RunSavingDialog offers it as the place to save the summary.
std::string QtRecoveryWindow::ChooseRecoveryFolder()
{
    QFileDialog dialog(parent_, QString::fromUtf8(kFolderDialogTitle));
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly, true);
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    folder_ = dialog.selectedFiles().first().toStdString();
    return folder_;
}

// Without a control block nothing is run: work is not called and no dialog appears.
void QtRecoveryWindow::RunSavingDialog(const std::function<void(SavingView&)>& work)
{
    if (control_)
        CSavingDlg::RunModal(*control_, parent_, work, QString::fromStdString(folder_));
}

} // namespace vesker::gui
