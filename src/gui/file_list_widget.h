// The right pane's list (control 1000): one model shown either as columns or as small icons
// or a list, with one selection shared by the views.
#pragma once
#include <QIcon>
#include <QPointer>
#include <QStackedWidget>
#include <vector>

#include "app/dialog_surface.h"

class QListView;
class QStandardItemModel;
class QTreeView;
class QAbstractItemView;

namespace vesker::gui {

// The desktop's small icon for a file of this name (by its extension), or the folder icon.
QIcon FileNameIcon(const QString& name);
QIcon FolderIcon();

class FileListWidget : public QStackedWidget {
    Q_OBJECT
public:
    explicit FileListWidget(QWidget* parent);

    void SetColumns(const std::vector<ListColumn>& columns);
    void Clear();
    void Append(const ListRow& row);
    int RowCount() const;
    std::string Text(int row, int column) const;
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

    QTreeView* Details() const { return details_; }
    QListView* Icons() const { return icons_; }
    QStandardItemModel* Model() const { return model_; }
    QAbstractItemView* ActiveView() const;

signals:
    void rowClicked();
    void rowDoubleClicked();
    // A right click (or the keyboard's menu request) at this global position.
    void contextMenuAt(QPoint globalPos);
    void nameEdited(int row, QString text, bool cancelled);

private:
    friend class NameEditDelegate;
    void EndNameEdit(const QString& text, bool cancelled);
    QIcon IconFor(const ListRow& row) const;
    int editingRow_ = -1;
    bool committed_ = false;
    QPointer<QWidget> editor_;
    QStandardItemModel* model_;
    QTreeView* details_;
    QListView* icons_;
    std::vector<Qt::Alignment> alignments_;
    ListViewMode mode_ = kListDetails;
};

} // namespace vesker::gui
