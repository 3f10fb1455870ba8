#include "gui/find_files_dialog.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "app/dialog_surface.h"
#include "app/messages.h"
#include "app/recover_commands.h"
#include "app/scan_session.h"
#include "app/tool_rows.h"
#include "gui/file_list_widget.h"
#include "gui/saving_dialog.h"
#include "recovery/recovery_run.h"

namespace vesker::gui {

namespace {

// Decodes the bytes as UTF-8. The length is passed along, so a null byte inside the string does
// not cut it short.
QString Latin1(const std::string& s)
{
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

} // namespace

CFindFilesDlg::CFindFilesDlg(ScanSession& session, DialogSurface& surface, QWidget* parent)
    : ToolDialog(QStringLiteral("Find File(s)"), 395, 238, parent), session_(session), surface_(surface)
{
    auto* caption = Named(1083, new QLabel(QStringLiteral("Enter pattern to search"), this));
    pattern_ = Named(1011, new QLineEdit(this));
    caption->setBuddy(pattern_);

    results_ = Named(1034, new QTreeWidget(this));
    results_->setColumnCount(4);
    results_->setHeaderLabels(
        {QStringLiteral("File Name"), QStringLiteral("Path"), QStringLiteral("Size"), QStringLiteral("State")});
    // Names are what a user reads first: they get the widest column.
    results_->header()->resizeSection(0, 250);
    results_->header()->resizeSection(1, 190);
    results_->header()->resizeSection(2, 80);
    results_->header()->resizeSection(3, 60);
    results_->header()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    results_->setRootIsDecorated(false);
    results_->setUniformRowHeights(true);
    results_->setSelectionBehavior(QAbstractItemView::SelectRows);
    results_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    results_->setAllColumnsShowFocus(true);
    results_->setIconSize(QSize(16, 16));
    // The grid lines of the rows; a selected row keeps the palette's highlight and its text.
    results_->setStyleSheet(QStringLiteral("QTreeWidget::item { border-right: 1px solid #dfe3ea; "
                                           "border-bottom: 1px solid #dfe3ea; padding-left: 2px; }"
                                           "QTreeWidget::item:selected { background: palette(highlight); "
                                           "color: palette(highlighted-text); }"));
    results_->setToolTip(QStringLiteral("Double-click a file to show it in the explorer"));
    connect(results_, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item) {
        const int index = item->data(0, Qt::UserRole).toInt();
        if (search_.Running() || index < 0 || index >= static_cast<int>(hits_.size()))
            return;
        chosen_ = index;
        accept();
    });

    auto* lastCaption = Named(1081, new QLabel(QStringLiteral("Last File"), this));
    lastFile_ = Named(1035, new QLabel(this));
    auto* foundCaption = Named(1082, new QLabel(QStringLiteral("Files Found"), this));
    filesFound_ = Named(1036, new QLabel(this));
    for (QLabel* value : {lastFile_, filesFound_})
        value->setStyleSheet(QStringLiteral("color: #16324f; font-weight: bold;"));

    start_ = Named(1, new QPushButton(QStringLiteral("&Start Search"), this));
    start_->setDefault(true);
    stop_ = Named(1032, new QPushButton(QStringLiteral("S&top Search"), this));
    stop_->setAutoDefault(false);
    recover_ = Named(kFindRecoverButton, new QPushButton(QStringLiteral("&Recover..."), this));
    recover_->setAutoDefault(false);
    recover_->setToolTip(QStringLiteral("Copy the selected file(s) to your computer"));
    auto* cancel = Named(2, new QPushButton(this));
    cancel->hide();
    connect(start_, &QPushButton::clicked, this, &CFindFilesDlg::OnStartSearch);
    connect(stop_, &QPushButton::clicked, this, &CFindFilesDlg::OnStopSearch);
    connect(recover_, &QPushButton::clicked, this, &CFindFilesDlg::OnRecover);
    connect(results_, &QTreeWidget::itemSelectionChanged, this, &CFindFilesDlg::UpdateRecover);
    connect(cancel, &QPushButton::clicked, this, &CFindFilesDlg::reject);

    auto* top = new QHBoxLayout;
    top->addWidget(caption);
    top->addWidget(pattern_, 1);
    auto* status = new QGridLayout;
    status->addWidget(lastCaption, 0, 0);
    status->addWidget(lastFile_, 0, 1);
    status->addWidget(foundCaption, 1, 0);
    status->addWidget(filesFound_, 1, 1);
    status->setColumnStretch(1, 1);
    auto* buttons = new QVBoxLayout;
    buttons->addWidget(start_);
    buttons->addWidget(stop_);
    buttons->addWidget(recover_);
    auto* bottom = new QHBoxLayout;
    bottom->addLayout(status, 1);
    bottom->addLayout(buttons);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 14, 12, 12);
    layout->addLayout(top);
    layout->addWidget(results_, 1);
    layout->addLayout(bottom);

    stop_->setEnabled(false);
    recover_->setEnabled(false);
    poll_.setInterval(30);
    connect(&poll_, &QTimer::timeout, this, &CFindFilesDlg::TakeHits);
    ApplyResourceSize();
    pattern_->setFocus();
}

CFindFilesDlg::~CFindFilesDlg()
{
    // Ends the search while session_ and the other members it may still depend on exist.
    search_.End();
}

void CFindFilesDlg::OnStartSearch()
{
    if (search_.Running())
        return;
    start_->setEnabled(false);
    stop_->setEnabled(true);
    recover_->setEnabled(false);
    results_->clear();
    hits_.clear();
    chosen_ = -1;
    lastFile_->clear();
    filesFound_->clear();
    const std::string pattern = pattern_->text().toUtf8().toStdString();
    search_.Start(session_, ReadFolderPaths(session_, surface_), pattern);
    poll_.start();
}

void CFindFilesDlg::TakeHits()
{
    // Read before taking: once the thread reads as ended, every hit it found is waiting here.
    const bool ended = !search_.Running();
    const std::vector<FindHit> hits = search_.TakeHits();
    if (!hits.empty()) {
        QList<QTreeWidgetItem*> rows;
        rows.reserve(static_cast<qsizetype>(hits.size()));
        for (const FindHit& h : hits) {
            // Names as the volume holds them; paths as Linux writes them.
            QString path = Latin1(h.Path);
            path.replace(QLatin1Char('\\'), QLatin1Char('/'));
            // The size arrives as decimal text; empty or non-numeric text becomes 0.
            const quint64 bytes = QString::fromStdString(h.Size).toULongLong();
            auto* row = new QTreeWidgetItem(
                {Latin1(h.OwnName), path, HumanSize(bytes), h.Deleted ? QStringLiteral("Deleted") : QString()});
            const QIcon icon = FileNameIcon(Latin1(h.OwnName));
            row->setIcon(0, h.Deleted ? DeletedIcon(icon) : icon);
            row->setToolTip(2, ExactSize(bytes));
            row->setTextAlignment(2, Qt::AlignRight | Qt::AlignVCenter);
            // Must come before the push_back below: with 5 hits held, this row stores 5 and its
            // hit then lands at hits_[5].
            row->setData(0, Qt::UserRole, static_cast<int>(hits_.size()));
            if (h.Deleted) {
                QFont italic = row->font(0);
                italic.setItalic(true);
                for (int c = 0; c < 4; ++c) {
                    row->setFont(c, italic);
                    row->setForeground(c, palette().brush(QPalette::Disabled, QPalette::Text));
                }
            }
            hits_.push_back(h);
            rows << row;
        }
        results_->addTopLevelItems(rows);
        // Counts all rows so far, not just this batch.
        filesFound_->setText(QString::number(results_->topLevelItemCount()));
        lastFile_->setText(Latin1(hits.back().OwnName));
    }
    // While the stop question is open, a tick may still add rows, but the ending is left to
    // OnStopSearch, so Start Search is not enabled behind the question.
    if (ended && !asking_)
        SearchEnded();
}

void CFindFilesDlg::SearchEnded()
{
    poll_.stop();
    stop_->setEnabled(false);
    start_->setEnabled(true);
    UpdateRecover();
}

void CFindFilesDlg::UpdateRecover()
{
    recover_->setEnabled(!search_.Running() && !results_->selectedItems().isEmpty());
}

void CFindFilesDlg::OnRecover()
{
    if (search_.Running())
        return;
    // The selected results in their order on screen, each as the explorer's row would name it.
    std::vector<ChosenEntry> chosen;
    for (int r = 0; r < results_->topLevelItemCount(); ++r) {
        QTreeWidgetItem* row = results_->topLevelItem(r);
        const int index = row->data(0, Qt::UserRole).toInt();
        if (!row->isSelected() || index < 0 || index >= static_cast<int>(hits_.size()))
            continue;
        const FindHit& hit = hits_[static_cast<size_t>(index)];
        bool ok = false;
        const qulonglong id = QString::fromStdString(hit.Id).toULongLong(&ok);
        if (!ok || id > 0xFFFFFFFFull)
            continue;
        ChosenEntry entry;
        entry.Id = static_cast<uint32_t>(id);
        entry.Name = hit.OwnName;
        chosen.push_back(std::move(entry));
    }
    QtRecoveryWindow window(this);
    window.SetControl(&session_.Recovery);
    OnRecoverChosen(session_, surface_, window, chosen);
}

// Pauses the search before asking. Answer 2 resumes it; any other answer ends it and keeps the
// rows found so far.
void CFindFilesDlg::OnStopSearch()
{
    stop_->setEnabled(false);
    search_.Pause();
    asking_ = true;
    const int answer = AskYesNo(session_, surface_, kMessageQuestion, kStopQuestion);
    asking_ = false;
    if (answer != 2) {
        search_.End();
        // Collects hits that were still waiting when the search ended, before the timer is
        // stopped.
        TakeHits();
        SearchEnded();
        return;
    }
    stop_->setEnabled(true);
    search_.Resume();
    // The search may have finished around the question, when asking_ held back the ending. This
    // takes the last hits and resets the buttons without waiting for a tick.
    if (!search_.Running())
        TakeHits();
}

void CFindFilesDlg::reject()
{
    // Depends on the search alone, not the timer: once the search has ended the dialog can close,
    // even if its last hits were not yet taken.
    if (search_.Running())
        return;
    ToolDialog::reject();
}

} // namespace vesker::gui
