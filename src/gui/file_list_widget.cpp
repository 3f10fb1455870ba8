#include "gui/file_list_widget.h"

#include <QFileIconProvider>
#include <QLineEdit>
#include <QStyledItemDelegate>
#include <QHash>
#include <QHeaderView>
#include <QListView>
#include <QMimeDatabase>
#include <QStandardItemModel>
#include <QTreeView>

namespace vesker::gui {

// The name editor: a line of at most 255 characters. Its text goes to the list through
// nameEdited, never into the model, so that the row shows what the rename decides.
class NameEditDelegate : public QStyledItemDelegate {
public:
    NameEditDelegate(FileListWidget* list) : QStyledItemDelegate(list), list_(list)
    {
        connect(this, &QAbstractItemDelegate::closeEditor, this, [this](QWidget*, EndEditHint) {
            list_->editor_ = nullptr;
            if (list_->editingRow_ >= 0 && !list_->committed_)
                list_->EndNameEdit(QString(), true);
            list_->committed_ = false;
        });
    }
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
        if (auto* line = qobject_cast<QLineEdit*>(editor))
            line->setMaxLength(255);
        editor->setObjectName(QStringLiteral("nameEditor"));
        list_->editor_ = editor;
        return editor;
    }
    void setModelData(QWidget* editor, QAbstractItemModel*, const QModelIndex&) const override
    {
        auto* line = qobject_cast<QLineEdit*>(editor);
        list_->committed_ = true;
        list_->EndNameEdit(line ? line->text() : QString(), false);
    }

private:
    FileListWidget* list_;
};

namespace {

QString Latin1(const std::string& s)
{
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

} // namespace

FileListWidget::FileListWidget(QWidget* parent) : QStackedWidget(parent)
{
    model_ = new QStandardItemModel(this);
    details_ = new QTreeView(this);
    details_->setModel(model_);
    details_->setRootIsDecorated(false);
    details_->setItemsExpandable(false);
    details_->setUniformRowHeights(true);
    details_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    details_->setSelectionBehavior(QAbstractItemView::SelectRows);
    details_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    details_->setIconSize(QSize(16, 16));
    details_->setAllColumnsShowFocus(true);
    details_->header()->setStretchLastSection(false);
    details_->header()->setSectionsMovable(false);
    details_->setFrameShape(QFrame::StyledPanel);

    icons_ = new QListView(this);
    icons_->setModel(model_);
    icons_->setSelectionModel(details_->selectionModel());
    icons_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    icons_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    icons_->setIconSize(QSize(16, 16));
    icons_->setResizeMode(QListView::Adjust);
    icons_->setWrapping(true);
    icons_->setUniformItemSizes(true);
    icons_->setSpacing(2);

    addWidget(details_);
    addWidget(icons_);
    setCurrentWidget(details_);

    // One delegate per view: a view takes the editor signals of its own delegate only.
    for (QAbstractItemView* v : {static_cast<QAbstractItemView*>(details_), static_cast<QAbstractItemView*>(icons_)}) {
        v->setItemDelegateForColumn(0, new NameEditDelegate(this));
        v->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(v, &QWidget::customContextMenuRequested, this,
                [this, v](const QPoint& at) { emit contextMenuAt(v->viewport()->mapToGlobal(at)); });
    }

    for (QAbstractItemView* v : {static_cast<QAbstractItemView*>(details_), static_cast<QAbstractItemView*>(icons_)}) {
        connect(v, &QAbstractItemView::clicked, this, &FileListWidget::rowClicked);
        connect(v, &QAbstractItemView::doubleClicked, this, &FileListWidget::rowDoubleClicked);
    }
}

QAbstractItemView* FileListWidget::ActiveView() const
{
    return mode_ == kListDetails ? static_cast<QAbstractItemView*>(details_) : icons_;
}

void FileListWidget::SetColumns(const std::vector<ListColumn>& columns)
{
    Clear();
    model_->setColumnCount(static_cast<int>(columns.size()));
    alignments_.clear();
    for (size_t i = 0; i < columns.size(); ++i) {
        const Qt::Alignment a = (columns[i].rightAligned ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter;
        alignments_.push_back(a);
        auto* header = new QStandardItem(Latin1(columns[i].title));
        header->setTextAlignment(a);
        model_->setHorizontalHeaderItem(static_cast<int>(i), header);
    }
    for (size_t i = 0; i < columns.size(); ++i)
        details_->header()->resizeSection(static_cast<int>(i), columns[i].width);
}

void FileListWidget::Clear()
{
    model_->removeRows(0, model_->rowCount());
}

QIcon FolderIcon()
{
    static QFileIconProvider provider;
    return provider.icon(QFileIconProvider::Folder);
}

QIcon FileNameIcon(const QString& name)
{
    static QFileIconProvider provider;
    static QHash<QString, QIcon> bySuffix;
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    const QString suffix = dot >= 0 ? name.mid(dot + 1).toLower() : QString();
    auto it = bySuffix.find(suffix);
    if (it != bySuffix.end())
        return *it;
    static QMimeDatabase mimes;
    const QMimeType type = mimes.mimeTypeForFile(name, QMimeDatabase::MatchExtension);
    QIcon icon = QIcon::fromTheme(type.iconName(), QIcon::fromTheme(type.genericIconName()));
    if (icon.isNull())
        icon = provider.icon(QFileIconProvider::File);
    bySuffix.insert(suffix, icon);
    return icon;
}

QIcon FileListWidget::IconFor(const ListRow& row) const
{
    if (row.icon == RowIcon::Folder)
        return FolderIcon();
    return FileNameIcon(row.texts.empty() ? QString() : Latin1(row.texts[0]));
}

void FileListWidget::Append(const ListRow& row)
{
    QList<QStandardItem*> items;
    const int columns = std::max(1, model_->columnCount());
    for (int c = 0; c < columns; ++c) {
        auto* item = new QStandardItem(
            c < static_cast<int>(row.texts.size()) ? Latin1(row.texts[static_cast<size_t>(c)]) : QString());
        item->setEditable(false);
        if (c < static_cast<int>(alignments_.size()))
            item->setTextAlignment(alignments_[static_cast<size_t>(c)]);
        items << item;
    }
    items[0]->setIcon(IconFor(row));
    model_->appendRow(items);
}

int FileListWidget::RowCount() const
{
    return model_->rowCount();
}

std::string FileListWidget::Text(int row, int column) const
{
    const QStandardItem* item = model_->item(row, column);
    return item ? item->text().toUtf8().toStdString() : std::string();
}

int FileListWidget::SelectionMark() const
{
    const QModelIndex current = details_->selectionModel()->currentIndex();
    return current.isValid() ? current.row() : -1;
}

std::vector<int> FileListWidget::SelectedRows() const
{
    std::vector<int> rows;
    for (const QModelIndex& i : details_->selectionModel()->selectedRows())
        rows.push_back(i.row());
    std::sort(rows.begin(), rows.end());
    return rows;
}

void FileListWidget::SelectRows(const std::vector<int>& rows)
{
    QItemSelectionModel* sel = details_->selectionModel();
    sel->clearSelection();
    for (size_t i = 0; i < rows.size(); ++i) {
        const QModelIndex index = model_->index(rows[i], 0);
        const auto flags = QItemSelectionModel::Select | QItemSelectionModel::Rows;
        if (i == 0)
            sel->setCurrentIndex(index, flags);
        else
            sel->select(index, flags);
    }
}

void FileListWidget::SetViewMode(ListViewMode mode)
{
    mode_ = mode;
    if (mode == kListDetails) {
        setCurrentWidget(details_);
        return;
    }
    icons_->setViewMode(QListView::ListMode);
    icons_->setFlow(mode == kListSmallIcons ? QListView::LeftToRight : QListView::TopToBottom);
    icons_->setWrapping(true);
    setCurrentWidget(icons_);
}

void FileListWidget::SetText(int row, int column, const std::string& text)
{
    if (QStandardItem* item = model_->item(row, column))
        item->setText(Latin1(text));
}

void FileListWidget::EditName(int row)
{
    QStandardItem* item = model_->item(row, 0);
    if (!item)
        return;
    editingRow_ = row;
    committed_ = false;
    item->setEditable(true);
    QAbstractItemView* view = ActiveView();
    const QModelIndex index = model_->index(row, 0);
    view->scrollTo(index);
    view->setCurrentIndex(index);
    view->edit(index);
    item->setEditable(false);
}

QWidget* FileListWidget::NameEditor() const
{
    return editor_;
}

void FileListWidget::EndNameEdit(const QString& text, bool cancelled)
{
    const int row = editingRow_;
    editingRow_ = -1;
    if (row >= 0)
        emit nameEdited(row, text, cancelled);
}

void FileListWidget::SetGridLines(bool on)
{
    details_->setStyleSheet(on ? QStringLiteral("QTreeView::item { border-right: 1px solid #dfe3ea; "
                                                "border-bottom: 1px solid #dfe3ea; padding-left: 2px; }"
                                                "QTreeView::item:selected { background: palette(highlight); "
                                                "color: palette(highlighted-text); }")
                               : QString());
}

} // namespace vesker::gui
