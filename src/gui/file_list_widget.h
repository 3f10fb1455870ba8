// The right pane's list (control 1000): one model of the rows as the wizard gave them, shown
// either as columns or as small icons or a list, with one selection shared by the views. The
// views show it sorted and filtered as the user chose; rows are numbered as given (the wizard's
// row numbers), whatever the order shown.
#pragma once
#include <QAbstractTableModel>
#include <QIcon>
#include <QPointer>
#include <QSortFilterProxyModel>
#include <QWidget>
#include <vector>

#include "app/dialog_surface.h"

class QComboBox;
class QListView;
class QSplitter;
class QStackedWidget;
class QTreeView;
class QAbstractItemView;

namespace vesker::gui {

// The desktop's small icon for a file of this name (by its extension), or the folder icon.
QIcon FileNameIcon(const QString& name);
QIcon FolderIcon();
// The icon with the mark of a deleted item over its corner.
QIcon DeletedIcon(const QIcon& base);
// A size as people read it ("946 bytes", "64.3 KiB", with digit grouping), and its exact count.
QString HumanSize(quint64 bytes);
QString ExactSize(quint64 bytes);

// Which rows of the list are shown.
enum class ShowRows { All, DeletedOnly, LiveOnly };

class FileListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    using QAbstractTableModel::QAbstractTableModel;
    struct Row {
        std::vector<QString> texts;
        RowIcon icon = RowIcon::File;
        bool deleted = false;
        std::vector<quint64> keys; // per column, for value kinds
    };

    void SetColumns(const std::vector<ListColumn>& columns);
    void Clear();
    // Rows are taken in batches: an append is queued until the next read or event-loop turn.
    void Append(const ListRow& row);
    void Flush();
    const Row* RowAt(int row) const;
    void SetText(int row, int column, const QString& text);
    ListColumnKind Kind(int column) const;
    void SetEditableRow(int row) { editableRow_ = row; }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    quint64 KeyOf(ListColumnKind kind, const QString& text) const;
    std::vector<ListColumn> columns_;
    std::vector<QString> titles_;
    std::vector<Row> rows_;
    std::vector<Row> pending_;
    bool flushQueued_ = false;
    int editableRow_ = -1;
};

// Sorting by value (folders first either way) and the deleted/live choice.
class FileListOrder : public QSortFilterProxyModel {
    Q_OBJECT
public:
    using QSortFilterProxyModel::QSortFilterProxyModel;
    void SetShow(ShowRows show);
    ShowRows Show() const { return show_; }

protected:
    bool lessThan(const QModelIndex& left, const QModelIndex& right) const override;
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;

private:
    ShowRows show_ = ShowRows::All;
};

class FileListWidget : public QWidget {
    Q_OBJECT
public:
    explicit FileListWidget(QWidget* parent);

    void SetColumns(const std::vector<ListColumn>& columns);
    void Clear();
    void Append(const ListRow& row);
    int RowCount() const;
    // The text of a row as the wizard gave it (raw sizes and numbers).
    std::string Text(int row, int column) const;
    // The text a view shows for it.
    QString ShownText(int row, int column) const;
    int SelectionMark() const;
    std::vector<int> SelectedRows() const;
    void SetViewMode(ListViewMode mode);
    ListViewMode ViewMode() const { return mode_; }
    void SetGridLines(bool on);
    void SetText(int row, int column, const std::string& text);
    // Starts the in-place edit of the row's name in the view shown; the end is reported by
    // nameEdited, and the row keeps its text until the caller sets it.
    void EditName(int row);
    bool Editing() const { return editingRow_ >= 0; }
    // The editor of the name being edited, or null.
    QWidget* NameEditor() const;
    // Selects rows as a user would; the first becomes the selection mark.
    void SelectRows(const std::vector<int>& rows);
    // The order shown: by a column (-1 for the order given), and which rows.
    void SortBy(int column, Qt::SortOrder order);
    void SetShow(ShowRows show);
    // The wizard's row numbers in the order the list shows them.
    std::vector<int> ShownRows() const;

    QTreeView* Details() const { return details_; }
    QListView* Icons() const { return icons_; }
    FileListModel* Model() const { return model_; }
    FileListOrder* Order() const { return order_; }
    QComboBox* ShowChoice() const { return show_; }
    QAbstractItemView* ActiveView() const;

    // A pane at the right of the views (the preview), shown with the explorer's columns while
    // it is wanted; the split between them is the user's.
    void SetSidePane(QWidget* pane);
    void ShowSidePane(bool on);
    bool SidePaneShown() const;
    QSplitter* SideSplit() const { return split_; }

signals:
    void rowClicked();
    void rowDoubleClicked();
    // A right click (or the keyboard's menu request) at this global position.
    void contextMenuAt(QPoint globalPos);
    void nameEdited(int row, QString text, bool cancelled);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    friend class NameEditDelegate;
    void EndNameEdit(const QString& text, bool cancelled);
    void FitColumns();
    QModelIndex ShownIndex(int row, int column = 0) const;
    int editingRow_ = -1;
    bool committed_ = false;
    QPointer<QWidget> editor_;
    FileListModel* model_;
    FileListOrder* order_;
    QWidget* bar_;
    QComboBox* show_;
    QSplitter* split_;
    QStackedWidget* stack_;
    QPointer<QWidget> side_;
    bool sideWanted_ = false;
    bool explorer_ = false;
    QTreeView* details_;
    QListView* icons_;
    std::vector<int> widths_;
    bool userSized_ = false;
    bool fitting_ = false;
    ListViewMode mode_ = kListDetails;
};

} // namespace vesker::gui
