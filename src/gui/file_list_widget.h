// The right pane's list (control 1000): one model shown either as columns or as small icons
// or a list, with one selection shared by the views.
#pragma once
#include <QStackedWidget>
#include <vector>

#include "app/dialog_surface.h"

class QListView;
class QStandardItemModel;
class QTreeView;
class QAbstractItemView;

namespace vesker::gui {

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
    // Selects rows as a user would; the first becomes the selection mark.
    void SelectRows(const std::vector<int>& rows);

    QTreeView* Details() const { return details_; }
    QListView* Icons() const { return icons_; }
    QStandardItemModel* Model() const { return model_; }
    QAbstractItemView* ActiveView() const;

signals:
    void rowClicked();
    void rowDoubleClicked();

private:
    QIcon IconFor(const ListRow& row) const;
    QStandardItemModel* model_;
    QTreeView* details_;
    QListView* icons_;
    std::vector<Qt::Alignment> alignments_;
    ListViewMode mode_ = kListDetails;
};

} // namespace vesker::gui
