/*
 * Shows a folder's entries as a sortable table or icon list, or a one-column text panel, and runs
 * the editing of names in place. Appended rows wait in the model's pending_ and reach rows_ in one
 * batch, through a queued Flush or at once when a query needs them. FileListOrder sorts and
 * filters those rows for both views, which share one selection. The widget's own methods take and
 * return model rows, numbered in order of appending, and translate them through the proxy. A name
 * edit runs from EditName through the delegate to EndNameEdit, which only signals the result and
 * leaves the row's text alone.
 */
#include "gui/file_list_widget.h"

#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QFileIconProvider>
#include <QHBoxLayout>
#include <QHash>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QLocale>
#include <QMimeDatabase>
#include <QPainter>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QTreeView>
#include <QSplitter>
#include <QVBoxLayout>

namespace vesker::gui {

// The name editor: a line of at most 255 characters. Its text goes to the list through
// nameEdited, never into the model, so that the row shows what the rename decides.
class NameEditDelegate : public QStyledItemDelegate {
public:
    // Parented to the list, so it goes when the list goes. The closeEditor handler tells a
    // cancelled edit from a finished one by committed_, which setModelData sets beforehand: Qt
    // commits an editor's data before it closes the editor.
    NameEditDelegate(FileListWidget* list) : QStyledItemDelegate(list), list_(list)
    {
        connect(this, &QAbstractItemDelegate::closeEditor, this, [this](QWidget*, EndEditHint) {
            list_->editor_ = nullptr;
            // Reached with a row still in editing and nothing committed, as after Escape: the edit
            // is reported as cancelled with no text. After a commit editingRow_ is already -1.
            if (list_->editingRow_ >= 0 && !list_->committed_)
                list_->EndNameEdit(QString(), true);
            // Reset on each close, or the next edit, when cancelled, would pass for a committed
            // one.
            list_->committed_ = false;
        });
    }
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
        // The default delegate makes a line edit because EditRole yields a QString; the cast
        // guards against another kind of editor, which then gets no length limit.
        if (auto* line = qobject_cast<QLineEdit*>(editor))
            line->setMaxLength(255);
        editor->setObjectName(QStringLiteral("nameEditor"));
        list_->editor_ = editor;
        return editor;
    }
    // Called by the view when the editor commits. The model argument is left unused: the text goes
    // out through EndNameEdit, and whoever handles the signal changes the row with SetText if the
    // rename goes through.
    void setModelData(QWidget* editor, QAbstractItemModel*, const QModelIndex&) const override
    {
        auto* line = qobject_cast<QLineEdit*>(editor);
        // Set before the signal goes out, so that the flag already holds if the editor is closed
        // while the signal is being handled.
        list_->committed_ = true;
        list_->EndNameEdit(line ? line->text() : QString(), false);
    }

private:
    FileListWidget* list_;
};

namespace {

QString FromUtf8(const std::string& s)
{
    // Passes the length, so a NUL inside the name does not cut it short; byte sequences that are
    // not valid UTF-8 come out as replacement characters.
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

// Digit grouping even where the program runs under the C locale.
QLocale GroupingLocale()
{
    QLocale locale;
    if (locale.language() == QLocale::C)
        locale = QLocale(QLocale::English, QLocale::UnitedStates);
    // The default options include group separators, also where the system locale had them switched
    // off.
    locale.setNumberOptions(QLocale::DefaultNumberOptions);
    return locale;
}

} // namespace

// Sizes below 1024 are given in whole bytes, larger ones with one decimal in the largest binary
// unit that leaves at least 1. For example 1572864 / 1024 = 1536, divided once more gives 1.5 with
// unit 1: "1.5 MiB".
QString HumanSize(quint64 bytes)
{
    const QLocale locale = GroupingLocale();
    if (bytes < 1024)
        return bytes == 1 ? QStringLiteral("1 byte") : locale.toString(bytes) + QStringLiteral(" bytes");
    static const char* const units[] = {"KiB", "MiB", "GiB", "TiB", "PiB", "EiB"};
    double value = static_cast<double>(bytes) / 1024.0;
    int unit = 0;
    // The bound of 5 keeps unit inside the six names, so the largest values stay in EiB.
    while (value >= 1024.0 && unit < 5) {
        value /= 1024.0;
        ++unit;
    }
    return locale.toString(value, 'f', 1) + QLatin1Char(' ') + QLatin1String(units[unit]);
}

QString ExactSize(quint64 bytes)
{
    return GroupingLocale().toString(bytes) + (bytes == 1 ? QStringLiteral(" byte") : QStringLiteral(" bytes"));
}

QIcon FolderIcon()
{
    static QFileIconProvider provider;
    return provider.icon(QFileIconProvider::Folder);
}

// Icons are cached by the lower-case text after the last dot, so "A.TXT" and "b.txt" share one
// lookup; names without a dot share the empty key. The first name met with a suffix decides the
// icon for the later ones.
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
    // Matching by extension alone never opens the file, which matters because the name need not
    // exist on this computer's own file system.
    const QMimeType type = mimes.mimeTypeForFile(name, QMimeDatabase::MatchExtension);
    // Falls back in steps: the icon of the exact type, the generic one of its family, then the
    // plain file icon.
    QIcon icon = QIcon::fromTheme(type.iconName(), QIcon::fromTheme(type.genericIconName()));
    if (icon.isNull())
        icon = provider.icon(QFileIconProvider::File);
    bySuffix.insert(suffix, icon);
    return icon;
}

// Builds the icon of a deleted entry from the ordinary one, drawn once per base icon and found
// again by its cacheKey. Since FileNameIcon returns the same cached icon for a suffix, a long list
// of deleted files needs few drawings.
QIcon DeletedIcon(const QIcon& base)
{
    static QHash<qint64, QIcon> cache;
    auto it = cache.find(base.cacheKey());
    if (it != cache.end())
        return *it;
    QIcon marked;
    for (const int side : {16, 24, 32, 48}) {
        QPixmap pixmap = base.pixmap(side, side);
        // A base icon without a picture gets a transparent one, so that the deleted mark still
        // shows.
        if (pixmap.isNull()) {
            pixmap = QPixmap(side, side);
            pixmap.fill(Qt::transparent);
        }
        pixmap.setDevicePixelRatio(1.0);
        QPainter p(&pixmap);
        p.setRenderHint(QPainter::Antialiasing);
        // A red disc with a white cross over the lower right quarter.
        const qreal d = side * 0.56;
        // At side 16 the disc is 8.96 across and starts at 7.04, which leaves the upper left of
        // the icon visible.
        const QRectF disc(side - d, side - d, d, d);
        p.setPen(QPen(Qt::white, side / 16.0));
        p.setBrush(QColor(0xc6, 0x28, 0x28));
        p.drawEllipse(disc.adjusted(0.5, 0.5, -0.5, -0.5));
        const qreal m = d * 0.3;
        p.setPen(QPen(Qt::white, std::max(1.5, side / 10.0), Qt::SolidLine, Qt::RoundCap));
        p.drawLine(disc.topLeft() + QPointF(m, m), disc.bottomRight() - QPointF(m, m));
        p.drawLine(disc.topRight() + QPointF(-m, m), disc.bottomLeft() + QPointF(m, -m));
        // The painter has to let go of the pixmap before the icon takes it.
        p.end();
        marked.addPixmap(pixmap);
    }
    cache.insert(base.cacheKey(), marked);
    return marked;
}

// --- the rows

void FileListModel::SetColumns(const std::vector<ListColumn>& columns)
{
    beginResetModel();
    // Waiting rows were split up for the old columns, so they go too. A Flush still queued then
    // finds pending_ empty, or delivers the rows appended since.
    pending_.clear();
    rows_.clear();
    columns_ = columns;
    titles_.clear();
    for (const ListColumn& c : columns_)
        titles_.push_back(FromUtf8(c.title));
    endResetModel();
}

void FileListModel::Clear()
{
    // Emptied before the test on rows_: rows may be waiting although none has been shown yet, and
    // they would otherwise turn up after the list was cleared.
    pending_.clear();
    if (rows_.empty())
        return;
    beginResetModel();
    rows_.clear();
    endResetModel();
}

// An index outside the columns counts as text. This happens before SetColumns has run, when
// columnCount still reports one column.
ListColumnKind FileListModel::Kind(int column) const
{
    return column >= 0 && column < static_cast<int>(columns_.size()) ? columns_[static_cast<size_t>(column)].kind
                                                                     : ListColumnKind::Text;
}

// The number a cell is sorted by, worked out once when the text is set so that comparisons need no
// parsing. Text columns get 0 and are compared as strings; a size or number that does not parse is
// 0 as well.
quint64 FileListModel::KeyOf(ListColumnKind kind, const QString& text) const
{
    switch (kind) {
    case ListColumnKind::Text: return 0;
    case ListColumnKind::Size:
    case ListColumnKind::Number: return text.trimmed().toULongLong();
    case ListColumnKind::Date: {
        // DD-MM-YYYY HH:MM:SS read as YYYYMMDDHHMMSS; an absent date sorts first.
        quint64 part[6] = {0, 0, 0, 0, 0, 0};
        // Starts at -1 because the first digit of a group advances it: the first group lands in
        // part[0].
        int n = -1;
        bool inDigits = false;
        for (const QChar ch : text) {
            if (ch.isDigit()) {
                // n advances only at the start of a group of digits; a seventh group ends the loop
                // before part would be overrun.
                if (!inDigits && ++n >= 6)
                    break;
                inDigits = true;
                part[n] = part[n] * 10 + static_cast<quint64>(ch.digitValue());
            } else {
                inDigits = false;
            }
        }
        // For example 05-03-2021 14:07:09 fills part with 5, 3, 2021, 14, 7, 9 and gives
        // 20210305140709. A text without digits gives 0.
        return ((((part[2] * 100 + part[1]) * 100 + part[0]) * 100 + part[3]) * 100 + part[4]) * 100 + part[5];
    }
    }
    return 0;
}

// Converts a row and puts it in the waiting list; nothing is visible until Flush. Texts missing
// from the row become empty and surplus ones are dropped, so texts and keys have one element per
// column.
void FileListModel::Append(const ListRow& row)
{
    Row r;
    r.icon = row.icon;
    r.deleted = row.deleted;
    const size_t columns = std::max<size_t>(1, columns_.size());
    r.texts.reserve(columns);
    r.keys.resize(columns, 0);
    for (size_t c = 0; c < columns; ++c) {
        r.texts.push_back(c < row.texts.size() ? FromUtf8(row.texts[c]) : QString());
        r.keys[c] = KeyOf(Kind(static_cast<int>(c)), r.texts.back());
    }
    pending_.push_back(std::move(r));
    // One queued call serves every row appended before the event loop runs again, so filling a
    // folder costs one insertion in the views and not one per entry.
    if (!flushQueued_) {
        flushQueued_ = true;
        QMetaObject::invokeMethod(this, &FileListModel::Flush, Qt::QueuedConnection);
    }
}

// Moves the waiting rows into the model. Runs from the event loop and also directly from the
// widget's queries, so it may find nothing left to do.
void FileListModel::Flush()
{
    flushQueued_ = false;
    // Without this the range announced below would end before it starts, which beginInsertRows
    // does not allow.
    if (pending_.empty())
        return;
    const int first = static_cast<int>(rows_.size());
    beginInsertRows(QModelIndex(), first, first + static_cast<int>(pending_.size()) - 1);
    rows_.insert(rows_.end(), std::make_move_iterator(pending_.begin()), std::make_move_iterator(pending_.end()));
    pending_.clear();
    endInsertRows();
}

// Null outside the rows shown, also for the -1 of an invalid index. The pointer leads into rows_,
// so use it at once and do not keep it over a change of the rows.
const FileListModel::Row* FileListModel::RowAt(int row) const
{
    return row >= 0 && row < static_cast<int>(rows_.size()) ? &rows_[static_cast<size_t>(row)] : nullptr;
}

// Changes one cell of a row already in rows_; an index out of range is ignored. Waiting rows are
// out of reach here, so the widget's SetText flushes first.
void FileListModel::SetText(int row, int column, const QString& text)
{
    if (row < 0 || row >= static_cast<int>(rows_.size()) || column < 0)
        return;
    Row& r = rows_[static_cast<size_t>(row)];
    if (column >= static_cast<int>(r.texts.size()))
        return;
    r.texts[static_cast<size_t>(column)] = text;
    // The key has to follow the text, since sorting reads the key. The dataChanged signal then
    // lets the proxy move the row to its new place.
    r.keys[static_cast<size_t>(column)] = KeyOf(Kind(column), text);
    emit dataChanged(index(row, column), index(row, column));
}

int FileListModel::rowCount(const QModelIndex& parent) const
{
    // A valid parent has no children: the model is a flat table. Rows still waiting are not
    // counted.
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int FileListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(std::max<size_t>(1, columns_.size()));
}

// What the views show for a cell. Sizes are kept as the text received and made readable only for
// DisplayRole; EditRole gives the raw text, so the name editor starts from the name itself.
QVariant FileListModel::data(const QModelIndex& index, int role) const
{
    const Row* r = RowAt(index.row());
    const int c = index.column();
    if (!r || c < 0 || c >= static_cast<int>(r->texts.size()))
        return {};
    const ListColumnKind kind = Kind(c);
    const bool folder = r->icon == RowIcon::Folder;
    switch (role) {
    case Qt::DisplayRole:
        if (kind == ListColumnKind::Size) {
            if (folder)
                return QString();
            // A size that is not a plain number falls through and is shown as it came.
            bool number = false;
            const quint64 bytes = r->texts[static_cast<size_t>(c)].trimmed().toULongLong(&number);
            if (number)
                return HumanSize(bytes);
        }
        return r->texts[static_cast<size_t>(c)];
    case Qt::EditRole: return r->texts[static_cast<size_t>(c)];
    case Qt::DecorationRole:
        if (c != 0)
            return {};
        {
            // The icon follows the name in column 0, so a renamed file gets the icon of its new
            // extension.
            const QIcon base = folder ? FolderIcon() : FileNameIcon(r->texts[0]);
            return r->deleted ? DeletedIcon(base) : base;
        }
    case Qt::ForegroundRole:
        if (r->deleted)
            return QApplication::palette().brush(QPalette::Disabled, QPalette::Text);
        return {};
    case Qt::FontRole:
        if (r->deleted) {
            QFont f;
            f.setItalic(true);
            return f;
        }
        return {};
    case Qt::TextAlignmentRole: {
        const bool right = kind == ListColumnKind::Size ||
            (c < static_cast<int>(columns_.size()) && columns_[static_cast<size_t>(c)].rightAligned);
        return QVariant::fromValue(Qt::Alignment((right ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter));
    }
    case Qt::ToolTipRole:
        if (kind == ListColumnKind::Size && !folder)
            return ExactSize(r->keys[static_cast<size_t>(c)]);
        if (c == 0 && r->deleted)
            return r->texts[0] + QStringLiteral(" (deleted)");
        return {};
    case Qt::AccessibleDescriptionRole: return r->deleted ? QStringLiteral("deleted") : QString();
    default: return {};
    }
}

QVariant FileListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // The check against titles_ also covers columns_ below, as SetColumns fills both to the same
    // length.
    if (orientation != Qt::Horizontal || section < 0 || section >= static_cast<int>(titles_.size()))
        return {};
    if (role == Qt::DisplayRole)
        return titles_[static_cast<size_t>(section)];
    if (role == Qt::TextAlignmentRole) {
        const ListColumn& c = columns_[static_cast<size_t>(section)];
        const bool right = c.kind == ListColumnKind::Size || c.rightAligned;
        return QVariant::fromValue(Qt::Alignment((right ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter));
    }
    return {};
}

Qt::ItemFlags FileListModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    // Only the name cell of the row that EditName has opened can be edited; editableRow_ is a row
    // of this model, not a shown position.
    if (index.row() == editableRow_ && index.column() == 0)
        f |= Qt::ItemIsEditable;
    return f;
}

// --- the order shown

void FileListOrder::SetShow(ShowRows show)
{
    if (show == show_)
        return;
    show_ = show;
    invalidateFilter();
}

// Orders by folder or file, then by the column's key, then by text without regard to case, then by
// order of appending. By key a size of 900 comes before 1000, which as text would be the other way
// round.
bool FileListOrder::lessThan(const QModelIndex& left, const QModelIndex& right) const
{
    const auto* model = static_cast<const FileListModel*>(sourceModel());
    const FileListModel::Row* a = model->RowAt(left.row());
    const FileListModel::Row* b = model->RowAt(right.row());
    if (!a || !b)
        return false;
    // Folders stay above files in either direction.
    const bool af = a->icon == RowIcon::Folder;
    const bool bf = b->icon == RowIcon::Folder;
    // For a descending sort the proxy puts the greater row first, so there a folder has to count
    // as the greater one to stay on top.
    if (af != bf)
        return sortOrder() == Qt::AscendingOrder ? af : bf;
    const int c = left.column();
    const auto col = static_cast<size_t>(c);
    if (col >= a->texts.size() || col >= b->texts.size())
        return false;
    if (model->Kind(c) != ListColumnKind::Text && a->keys[col] != b->keys[col])
        return a->keys[col] < b->keys[col];
    const int byText = a->texts[col].compare(b->texts[col], Qt::CaseInsensitive);
    if (byText != 0)
        return byText < 0;
    return left.row() < right.row();
}

// Folders pass whatever the choice, deleted ones too, so that the files inside them can still be
// reached; only files are filtered.
bool FileListOrder::filterAcceptsRow(int sourceRow, const QModelIndex&) const
{
    const auto* model = static_cast<const FileListModel*>(sourceModel());
    const FileListModel::Row* r = model->RowAt(sourceRow);
    if (!r || r->icon == RowIcon::Folder || show_ == ShowRows::All)
        return true;
    return show_ == ShowRows::DeletedOnly ? r->deleted : !r->deleted;
}

// --- the widget

FileListWidget::FileListWidget(QWidget* parent) : QWidget(parent)
{
    model_ = new FileListModel(this);
    order_ = new FileListOrder(this);
    order_->setSourceModel(model_);
    // Keeps order and filter up to date as rows arrive or a text changes, without a new call to
    // sort.
    order_->setDynamicSortFilter(true);

    bar_ = new QWidget(this);
    bar_->setObjectName(QStringLiteral("showBar"));
    auto* barLayout = new QHBoxLayout(bar_);
    barLayout->setContentsMargins(6, 3, 6, 3);
    auto* caption = new QLabel(QStringLiteral("S&how:"), bar_);
    show_ = new QComboBox(bar_);
    show_->setObjectName(QStringLiteral("showRows"));
    show_->addItems({QStringLiteral("All files"), QStringLiteral("Deleted only"), QStringLiteral("Live only")});
    caption->setBuddy(show_);
    barLayout->addWidget(caption);
    barLayout->addWidget(show_);
    barLayout->addStretch(1);
    // The positions 0, 1 and 2 follow the order of addItems above; SetShow of the widget relies on
    // the same numbers.
    connect(show_, &QComboBox::currentIndexChanged, this, [this](int i) {
        order_->SetShow(i == 1 ? ShowRows::DeletedOnly : i == 2 ? ShowRows::LiveOnly : ShowRows::All);
    });
    bar_->hide();

    // The views, with room at their right for a side pane (the preview).
    split_ = new QSplitter(Qt::Horizontal, this);
    split_->setObjectName(QStringLiteral("listSplit"));
    split_->setChildrenCollapsible(false);
    stack_ = new QStackedWidget(split_);
    split_->addWidget(stack_);
    split_->setStretchFactor(0, 3);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(bar_);
    column->addWidget(split_, 1);

    details_ = new QTreeView(stack_);
    details_->setModel(order_);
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
    // Columns fit the rows around the ones shown, not a thousand of them: measuring text is the
    // costliest part of showing a folder of many thousands of entries.
    details_->header()->setResizeContentsPrecision(100);
    // Section -1 means no sort column. It is set before sorting is enabled, because enabling sorts
    // at once by the section indicated; the rows thus start in order of appending.
    details_->header()->setSortIndicator(-1, Qt::AscendingOrder);
    details_->setSortingEnabled(true);
    details_->setFrameShape(QFrame::StyledPanel);
    details_->viewport()->installEventFilter(this);
    // A column dragged by the user keeps its width from then on.
    connect(details_->header(), &QHeaderView::sectionResized, this, [this] {
        // Only a resize under the left mouse button that does not come from the widget's own
        // fitting counts as the user's.
        if (!fitting_ && (QApplication::mouseButtons() & Qt::LeftButton))
            userSized_ = true;
    });

    icons_ = new QListView(stack_);
    icons_->setModel(order_);
    // Shares one selection and current row between the views, so switching the mode loses neither.
    // It has to come after setModel on both: setModel gives a view a new selection model, and a
    // shared one must belong to the same model.
    icons_->setSelectionModel(details_->selectionModel());
    icons_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    icons_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    icons_->setIconSize(QSize(16, 16));
    icons_->setResizeMode(QListView::Adjust);
    icons_->setWrapping(true);
    icons_->setUniformItemSizes(true);
    icons_->setSpacing(2);

    stack_->addWidget(details_);
    stack_->addWidget(icons_);
    stack_->setCurrentWidget(details_);

    // One delegate per view: a view takes the editor signals of its own delegate only.
    for (QAbstractItemView* v : {static_cast<QAbstractItemView*>(details_), static_cast<QAbstractItemView*>(icons_)}) {
        v->setItemDelegateForColumn(0, new NameEditDelegate(this));
        v->setContextMenuPolicy(Qt::CustomContextMenu);
        // The position arrives relative to the view and is passed on in screen coordinates, ready
        // for opening a menu there.
        connect(v, &QWidget::customContextMenuRequested, this,
                [this, v](const QPoint& at) { emit contextMenuAt(v->viewport()->mapToGlobal(at)); });
        connect(v, &QAbstractItemView::clicked, this, &FileListWidget::rowClicked);
        connect(v, &QAbstractItemView::doubleClicked, this, &FileListWidget::rowDoubleClicked);
    }
    // New rows: columns follow their contents until the user sizes one.
    connect(model_, &QAbstractItemModel::rowsInserted, this, [this] { FitColumns(); });
}

// Adds the pane as the splitter's second part, with views and pane stretching 3 to 2. It shows
// only while the explorer's columns are in place and it has been asked for.
void FileListWidget::SetSidePane(QWidget* pane)
{
    side_ = pane;
    split_->addWidget(pane);
    split_->setStretchFactor(1, 2);
    pane->setVisible(explorer_ && sideWanted_);
}

void FileListWidget::ShowSidePane(bool on)
{
    // Remembered even while the information panel is up, so that SetColumns can bring the pane
    // back with the explorer.
    sideWanted_ = on;
    if (side_)
        side_->setVisible(explorer_ && sideWanted_);
}

bool FileListWidget::SidePaneShown() const
{
    // Asks whether the pane itself is hidden, not whether it is on screen, so the answer also
    // holds before the window has been shown.
    return side_ && !side_->isHidden();
}

QAbstractItemView* FileListWidget::ActiveView() const
{
    return mode_ == kListDetails ? static_cast<QAbstractItemView*>(details_) : icons_;
}

// Switches the list between explorer (more than one column) and information panel, dropping the
// rows and the user's sort order and column widths.
void FileListWidget::SetColumns(const std::vector<ListColumn>& columns)
{
    model_->SetColumns(columns);
    widths_.clear();
    for (const ListColumn& c : columns)
        widths_.push_back(c.width);
    // The explorer's columns come with the choice of rows and the order by the user's click;
    // the information panel's single column with neither.
    const bool explorer = columns.size() > 1;
    bar_->setVisible(explorer);
    explorer_ = explorer;
    if (side_)
        side_->setVisible(explorer_ && sideWanted_);
    // Sorting is off while the indicator is reset, so that the reset does not start a sort;
    // sort(-1) then returns the proxy to the order of appending.
    details_->setSortingEnabled(false);
    details_->header()->setSortIndicator(-1, Qt::AscendingOrder);
    order_->sort(-1);
    details_->setSortingEnabled(explorer);
    details_->header()->setSortIndicatorShown(explorer);
    details_->header()->setSectionsClickable(explorer);
    userSized_ = false;
    // Marks the resizes as the widget's own: a mouse click that led here may still hold the button
    // down, and they would pass for the user's.
    fitting_ = true;
    for (size_t i = 0; i < widths_.size(); ++i)
        details_->header()->resizeSection(static_cast<int>(i), widths_[i]);
    fitting_ = false;
    FitColumns();
}

// Does nothing once the user has sized a column, until SetColumns starts afresh. It runs after new
// rows and whenever the viewport changes size.
void FileListWidget::FitColumns()
{
    if (userSized_ || widths_.empty())
        return;
    if (widths_.size() == 1) {
        // The panel's one header spans the pane once the pane is wider than at its default size.
        const int room = details_->viewport()->width();
        fitting_ = true;
        // With a default of 400, a viewport of 420 keeps 400, while one of 430 is filled to 430.
        details_->header()->resizeSection(0, room > widths_[0] + 24 ? room : widths_[0]);
        fitting_ = false;
        return;
    }
    // Each column as wide as its default or its contents; the room left goes to the names.
    fitting_ = true;
    std::vector<int> want(widths_);
    // Asked through QAbstractItemView because QTreeView makes sizeHintForColumn protected.
    for (size_t i = 0; i < want.size(); ++i)
        want[i] = std::max({want[i], static_cast<QAbstractItemView*>(details_)->sizeHintForColumn(static_cast<int>(i)),
                            details_->header()->sectionSizeHint(static_cast<int>(i))});
    int total = 0;
    for (int w : want)
        total += w;
    const int room = details_->viewport()->width();
    // Columns wanting 200, 95 and 120 make 415; in a viewport of 500 the first grows by 85 to 285.
    // When room is short nothing shrinks and the view scrolls sideways.
    if (room > total)
        want[0] += room - total;
    for (size_t i = 0; i < want.size(); ++i)
        details_->header()->resizeSection(static_cast<int>(i), want[i]);
    fitting_ = false;
}

bool FileListWidget::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == details_->viewport() && event->type() == QEvent::Resize)
        FitColumns();
    // The resize is only observed: it goes on to the viewport as usual.
    return QWidget::eventFilter(watched, event);
}

void FileListWidget::Clear()
{
    model_->Clear();
}

void FileListWidget::Append(const ListRow& row)
{
    model_->Append(row);
}

int FileListWidget::RowCount() const
{
    // Brings in waiting rows first, so a row counts as soon as Append returns. The other queries
    // by row do the same.
    model_->Flush();
    return model_->rowCount();
}

// The stored text, for a size the plain number received; ShownText gives what the view displays.
// Empty for a row or column that does not exist.
std::string FileListWidget::Text(int row, int column) const
{
    model_->Flush();
    const FileListModel::Row* r = model_->RowAt(row);
    if (!r || column < 0 || column >= static_cast<int>(r->texts.size()))
        return {};
    return r->texts[static_cast<size_t>(column)].toUtf8().toStdString();
}

QString FileListWidget::ShownText(int row, int column) const
{
    model_->Flush();
    return model_->data(model_->index(row, column), Qt::DisplayRole).toString();
}

// Translates a model row to its place in the views; the index is invalid when the filter hides the
// row or it does not exist.
QModelIndex FileListWidget::ShownIndex(int row, int column) const
{
    model_->Flush();
    return order_->mapFromSource(model_->index(row, column));
}

// The model row of the current item, or -1 without one.
int FileListWidget::SelectionMark() const
{
    model_->Flush();
    const QModelIndex current = details_->selectionModel()->currentIndex();
    return current.isValid() ? order_->mapToSource(current).row() : -1;
}

std::vector<int> FileListWidget::SelectedRows() const
{
    model_->Flush();
    std::vector<int> rows;
    for (const QModelIndex& i : details_->selectionModel()->selectedRows())
        rows.push_back(order_->mapToSource(i).row());
    // The selection lists its rows in no useful order; callers get them ascending by model row.
    std::sort(rows.begin(), rows.end());
    return rows;
}

// Model rows from top to bottom as shown, after sorting and filtering.
std::vector<int> FileListWidget::ShownRows() const
{
    model_->Flush();
    std::vector<int> rows;
    rows.reserve(static_cast<size_t>(order_->rowCount()));
    for (int r = 0; r < order_->rowCount(); ++r)
        rows.push_back(order_->mapToSource(order_->index(r, 0)).row());
    return rows;
}

// Replaces the selection. Rows hidden by the filter or out of range are skipped, and the first one
// found becomes the current row and is scrolled into view; if none is found the selection ends up
// empty.
void FileListWidget::SelectRows(const std::vector<int>& rows)
{
    QItemSelectionModel* sel = details_->selectionModel();
    sel->clearSelection();
    bool first = true;
    for (int row : rows) {
        const QModelIndex index = ShownIndex(row);
        if (!index.isValid())
            continue;
        const auto flags = QItemSelectionModel::Select | QItemSelectionModel::Rows;
        if (first)
            sel->setCurrentIndex(index, flags);
        else
            sel->select(index, flags);
        first = false;
    }
    if (!first)
        ActiveView()->scrollTo(sel->currentIndex());
}

void FileListWidget::SortBy(int column, Qt::SortOrder order)
{
    model_->Flush();
    details_->sortByColumn(column, order);
}

void FileListWidget::SetShow(ShowRows show)
{
    // Goes through the combo box, whose change signal sets the filter, so box and rows cannot
    // disagree.
    show_->setCurrentIndex(show == ShowRows::DeletedOnly ? 1 : show == ShowRows::LiveOnly ? 2 : 0);
}

void FileListWidget::SetViewMode(ListViewMode mode)
{
    mode_ = mode;
    if (mode == kListDetails) {
        stack_->setCurrentWidget(details_);
        return;
    }
    icons_->setViewMode(QListView::ListMode);
    // Small icons fill line after line, the list mode column after column.
    icons_->setFlow(mode == kListSmallIcons ? QListView::LeftToRight : QListView::TopToBottom);
    icons_->setWrapping(true);
    stack_->setCurrentWidget(icons_);
}

void FileListWidget::SetText(int row, int column, const std::string& text)
{
    model_->Flush();
    model_->SetText(row, column, FromUtf8(text));
}

// Opens the editor on a row's name in the view in use; a row the filter hides is left alone. The
// outcome comes later through nameEdited.
void FileListWidget::EditName(int row)
{
    const QModelIndex index = ShownIndex(row);
    if (!index.isValid())
        return;
    editingRow_ = row;
    committed_ = false;
    // The view refuses to edit a cell whose flags do not allow it, so the row is made editable
    // just for the call to edit and closed again right after. The open editor no longer needs the
    // flag.
    model_->SetEditableRow(row);
    QAbstractItemView* view = ActiveView();
    view->scrollTo(index);
    view->setCurrentIndex(index);
    view->edit(index);
    model_->SetEditableRow(-1);
}

QWidget* FileListWidget::NameEditor() const
{
    // Null once the editor has closed: the delegate's closeEditor handler clears it.
    return editor_;
}

void FileListWidget::EndNameEdit(const QString& text, bool cancelled)
{
    const int row = editingRow_;
    // Cleared before the signal, so one edit is reported once, even if the editor closes while the
    // signal is handled.
    editingRow_ = -1;
    if (row >= 0)
        emit nameEdited(row, text, cancelled);
}

void FileListWidget::SetGridLines(bool on)
{
    // Affects the details view only. The colours of selected items are taken from the palette, so
    // they keep following the theme when the sheet is in force.
    details_->setStyleSheet(on ? QStringLiteral("QTreeView::item { border-right: 1px solid #dfe3ea; "
                                                "border-bottom: 1px solid #dfe3ea; padding-left: 2px; }"
                                                "QTreeView::item:selected { background: palette(highlight); "
                                                "color: palette(highlighted-text); }")
                               : QString());
}

} // namespace vesker::gui
