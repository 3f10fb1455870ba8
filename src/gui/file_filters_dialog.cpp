/*
 * Edits a private copy of the session's filter patterns and shows it in a list. Adding and
 * removing change the copy and the list together, with the pattern rules left to AddFilterPattern
 * and its result deciding the message and the focus. Each way of closing goes through reject,
 * which hands the copy to ApplyFileFilters, so there is no way to cancel the edits.
 */
#include "gui/file_filters_dialog.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/commands.h"
#include "app/messages.h"
#include "app/scan_session.h"
#include "tools/file_filters.h"
#include "tools/recovery_settings.h"

namespace vesker::gui {

namespace {

// Decodes UTF-8, the encoding in which OnAdd and OnRemove pass patterns on, so text beyond ASCII
// survives the round trip.
QString Latin1(const std::string& s)
{
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

} // namespace

CFileFiltersDlg::CFileFiltersDlg(ScanSession& session, DialogSurface& surface, QWidget* parent)
    : ToolDialog(QStringLiteral("File Filters"), 210, 145, parent), session_(session), surface_(surface),
      patterns_(session.FileFilterList)
{
    auto* caption = Named(1073, new QLabel(QStringLiteral("Enter Pattern"), this));
    edit_ = Named(1011, new QLineEdit(this));
    caption->setBuddy(edit_);
    list_ = Named(1031, new QListWidget(this));
    for (const std::string& p : patterns_)
        list_->addItem(Latin1(p));

    auto* add = Named(1, new QPushButton(QStringLiteral("&Add"), this));
    add->setDefault(true);
    remove_ = Named(1030, new QPushButton(QStringLiteral("&Remove"), this));
    // Without auto-default, a focused Remove or Close does not take over as the default button,
    // and Enter in the edit line keeps meaning Add.
    remove_->setAutoDefault(false);
    remove_->setEnabled(list_->count() > 0);
    auto* close = Named(2, new QPushButton(QStringLiteral("&Close"), this));
    close->setAutoDefault(false);
    connect(add, &QPushButton::clicked, this, &CFileFiltersDlg::OnAdd);
    connect(remove_, &QPushButton::clicked, this, &CFileFiltersDlg::OnRemove);
    connect(close, &QPushButton::clicked, this, &CFileFiltersDlg::reject);

    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(12, 14, 12, 12);
    grid->addWidget(caption, 0, 0);
    grid->addWidget(edit_, 1, 0);
    grid->addWidget(add, 1, 1);
    grid->addWidget(list_, 2, 0, 3, 1);
    grid->addWidget(remove_, 2, 1);
    grid->addWidget(close, 3, 1);
    grid->setRowStretch(4, 1);
    grid->setColumnStretch(0, 1);
    ApplyResourceSize();
    edit_->setFocus();
}

void CFileFiltersDlg::OnAdd()
{
    const std::string text = edit_->text().toUtf8().toStdString();
    // The list is touched only on Added; on the other results it stays as it was and the typed
    // text is kept for correction.
    const FilterAddResult result = AddFilterPattern(patterns_, text);
    switch (result) {
    case FilterAddResult::Added:
        list_->insertItem(0, edit_->text());
        edit_->clear();
        edit_->setFocus();
        remove_->setEnabled(list_->count() > 0);
        return;
    case FilterAddResult::TooLong:
        ShowMessage(session_, surface_, FilterAddMessage(result));
        // Selects the part that would fit, which shows the user where the limit falls.
        edit_->setSelection(0, static_cast<int>(kMaxFilterPatternLength));
        edit_->setFocus();
        return;
    case FilterAddResult::Blank:
        ShowMessage(session_, surface_, FilterAddMessage(result));
        edit_->setFocus();
        return;
    case FilterAddResult::Exists:
        ShowMessage(session_, surface_, FilterAddMessage(result));
        edit_->setFocus();
        edit_->selectAll();
        return;
    case FilterAddResult::Full: ShowMessage(session_, surface_, FilterAddMessage(result)); return;
    }
}

void CFileFiltersDlg::OnRemove()
{
    if (list_->count() == 0) {
        remove_->setEnabled(false);
        return;
    }
    QListWidgetItem* item = list_->currentItem();
    // A current item need not be selected, and only a selected one is removed.
    if (!item || !item->isSelected())
        return;
    // The pattern is found by its text, not its row, so the list and patterns_ need not share an
    // order. The text must be read before the item is deleted, which also takes it out of the
    // list.
    RemoveFilterPattern(patterns_, item->text().toUtf8().toStdString());
    delete item;
    if (list_->count() > 0)
        list_->setCurrentRow(0);
}

void CFileFiltersDlg::reject()
{
    // Runs before the base call, while the dialog is still open.
    ApplyFileFilters(session_, surface_, patterns_);
    ToolDialog::reject();
}

} // namespace vesker::gui
