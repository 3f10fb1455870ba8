#include "gui/file_list_widget.h"

#include <QFileIconProvider>
#include <QHash>
#include <QHeaderView>
#include <QListView>
#include <QMimeDatabase>
#include <QStandardItemModel>
#include <QTreeView>

namespace vesker::gui {

namespace {

QString Latin1(const std::string& s)
{
    return QString::fromLatin1(s.data(), static_cast<qsizetype>(s.size()));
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

QIcon FileListWidget::IconFor(const ListRow& row) const
{
    static QFileIconProvider provider;
    if (row.icon == RowIcon::Folder)
        return provider.icon(QFileIconProvider::Folder);
    static QHash<QString, QIcon> bySuffix;
    const QString name = row.texts.empty() ? QString() : Latin1(row.texts[0]);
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

void FileListWidget::Append(const ListRow& row)
{
    QList<QStandardItem*> items;
    const int columns = std::max(1, model_->columnCount());
    for (int c = 0; c < columns; ++c) {
        auto* item = new QStandardItem(c < static_cast<int>(row.texts.size()) ? Latin1(row.texts[static_cast<size_t>(c)])
                                                                              : QString());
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
    return item ? item->text().toLatin1().toStdString() : std::string();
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

void FileListWidget::SetGridLines(bool on)
{
    details_->setStyleSheet(on ? QStringLiteral("QTreeView::item { border-right: 1px solid #dfe3ea; "
                                                "border-bottom: 1px solid #dfe3ea; padding-left: 2px; }"
                                                "QTreeView::item:selected { background: palette(highlight); "
                                                "color: palette(highlighted-text); }")
                               : QString());
}

} // namespace vesker::gui
