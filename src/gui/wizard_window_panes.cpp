// The window's preview pane beside the file list and the partition step's map: how they are
// made, and how they follow the list's selection, the partition rows and the tree.
#include <QAction>
#include <QItemSelectionModel>
#include <QLabel>
#include <QTimer>
#include <QTreeView>

#include "app/control_ids.h"
#include "app/explorer_rows.h"
#include "app/partition_list.h"
#include "app/scan_session.h"
#include "app/wizard_dialog.h"
#include "gui/controls/dialog_page.h"
#include "gui/file_preview_pane.h"
#include "gui/partition_map.h"
#include "gui/wizard_window.h"
#include "recovery/file_preview.h"

namespace vesker::gui {

void QtWizardWindow::BuildPreviewAndMap()
{
    // The preview follows the list's selection, a moment after it settles, so that moving
    // through the rows with the keys reads only the row stopped at.
    preview_ = new FilePreviewPane;
    list_->SetSidePane(preview_);
    previewTimer_ = new QTimer(this);
    previewTimer_->setSingleShot(true);
    previewTimer_->setInterval(120);
    connect(previewTimer_, &QTimer::timeout, this, &QtWizardWindow::UpdatePreview);
    const auto schedule = [this] { previewTimer_->start(); };
    connect(list_->Details()->selectionModel(), &QItemSelectionModel::selectionChanged, this, schedule);
    connect(list_->Model(), &QAbstractItemModel::modelReset, this, schedule);

    // The partition step's map of the drive, in the room the scan-type choice has at the first step.
    auto* mapCaption = new QLabel(QStringLiteral("Drive layout"), rightPane_);
    mapCaption->setObjectName(QStringLiteral("partitionMapCaption"));
    mapCaption->setStyleSheet(QStringLiteral("font-weight: bold; color: #1d466f;"));
    rightPane_->Place(mapCaption, QRect(252, 282, 492, 20).translated(-DialogPage::RightPaneRect().topLeft()),
                      PaneHost::Grow::Width);
    mapCaption_ = mapCaption;
    map_ = new PartitionMap(rightPane_);
    rightPane_->Place(map_, QRect(252, 304, 492, 50).translated(-DialogPage::RightPaneRect().topLeft()),
                      PaneHost::Grow::Width);
    map_->hide();
    mapCaption_->hide();
    mapTimer_ = new QTimer(this);
    mapTimer_->setSingleShot(true);
    mapTimer_->setInterval(0);
    connect(mapTimer_, &QTimer::timeout, this, &QtWizardWindow::RefreshMap);
    connect(map_, &PartitionMap::partitionClicked, this, [this](int row) {
        WizardTreeWidget* tree = Tree(TreeRole::Partition);
        if (!dlg_ || !tree || dlg_->JobRunning() || row < 0 || row >= dlg_->Session().PartitionCount)
            return;
        // As a press on the row's item in the tree, which keeps the keyboard from there on.
        const TreeItem item = dlg_->Session().Partitions[static_cast<size_t>(row)].treeItem;
        tree->setFocus(Qt::MouseFocusReason);
        dlg_->OnTreeClicked(TreeRole::Partition, TreeHit {item, true});
    });
}

void QtWizardWindow::ShowPreview(bool on)
{
    if (QAction* a = Action(kCmdViewPreview); a && a->isChecked() != on) {
        a->setChecked(on); // comes back here through the action
        return;
    }
    list_->ShowSidePane(on);
    if (on)
        previewTimer_->start();
}

void QtWizardWindow::RefreshMap()
{
    WizardTreeWidget* tree = Tree(TreeRole::Partition);
    QWidget* range = Control(kIdAdvanceGroup);
    const bool shown =
        dlg_ && tree && !tree->isHidden() && dlg_->Session().WizardStep == 1 && !(range && !range->isHidden());
    map_->setVisible(shown);
    mapCaption_->setVisible(shown);
    if (!shown)
        return;
    // A search fills the rows from its own thread: the map is drawn once it has ended.
    if (dlg_->JobRunning()) {
        mapTimer_->start(200);
        return;
    }
    mapTimer_->setInterval(0);
    const ScanSession& s = dlg_->Session();
    std::vector<PartitionMap::Part> parts;
    for (int row = 0; row < s.PartitionCount && row < kMaxPartitions; ++row) {
        const PartitionEntry& p = s.Partitions[static_cast<size_t>(row)];
        parts.push_back({p.start, p.sectorCount, QString::fromStdString(PartitionLabel(row, p.fsType))});
    }
    map_->SetDisk(WholeDriveSectors(s), parts);
    SyncMapSelection();
}

void QtWizardWindow::SyncMapSelection()
{
    WizardTreeWidget* tree = Tree(TreeRole::Partition);
    if (!dlg_ || !tree || !map_->isVisible() || dlg_->JobRunning())
        return;
    const ScanSession& s = dlg_->Session();
    const auto selected = tree->selectedItems();
    int row = -1;
    if (!selected.isEmpty()) {
        const TreeItem handle = tree->Handle(selected.first());
        if (!selected.first()->parent() && s.ScanType == 2)
            row = PartitionMap::kWholeDisk;
        for (int r = 0; r < s.PartitionCount && r < kMaxPartitions; ++r)
            if (s.Partitions[static_cast<size_t>(r)].treeItem == handle)
                row = r;
    }
    map_->SetSelected(row);
}

void QtWizardWindow::UpdatePreview()
{
    if (!dlg_ || !list_->SidePaneShown())
        return;
    ScanSession& s = dlg_->Session();
    // The entry lists belong to a running job; what is shown stays until it has ended.
    if (s.WizardStep != 3 || dlg_->JobRunning())
        return;
    const std::vector<int> rows = list_->SelectedRows();
    if (rows.empty()) {
        preview_->ShowMessage(QStringLiteral("Preview"), QStringLiteral("Select a file to see its contents here."));
        return;
    }
    if (rows.size() > 1) {
        preview_->ShowMessage(
            QStringLiteral("Preview"),
            tr("%n items selected: select one file to see its contents.", nullptr, static_cast<int>(rows.size())));
        return;
    }
    const int row = rows.front();
    const FileListModel::Row* shown = list_->Model()->RowAt(row);
    const QString name = QString::fromStdString(list_->Text(row, 0));
    if (!shown || shown->icon == RowIcon::Folder) {
        preview_->ShowMessage(name, QStringLiteral("A folder: select a file in it to see its contents."));
        return;
    }
    DialogSurface& surface = dlg_->Surface();
    preview_->ShowFile(name, shown->deleted, [&s, &surface, row](uint64_t limit) {
        return ReadFilePreview(s, FileRowTarget(s, surface, row), limit);
    });
}

} // namespace vesker::gui
