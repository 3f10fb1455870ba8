// The main window: dialog 102's controls at their places, mapped by control number, the four
// trees created on demand, the file list, and the program's message dialogs. It keeps each
// control's visibility, enabled state and text exactly as the wizard sets them, and forwards
// clicks, tree presses, list clicks and keys to the main dialog's handlers. Everything here runs
// on the GUI thread; QtDialogSurface brings calls from workers over.
#pragma once
#include <QMainWindow>
#include <QMenu>
#include <QPointer>
#include <array>
#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/commands.h"
#include "app/dialog_surface.h"
#include "gui/file_list_widget.h"
#include "gui/wizard_tree_widget.h"
#include "tools/find_files.h"

class QAction;
class QSplitter;
class QTimer;
class QMenu;

namespace vesker {
class Wizard;
}

namespace vesker::gui {

class DialogPage;
class FilePreviewPane;
class PaneHost;
class PartitionMap;
class QtRecoveryWindow;

class QtWizardWindow : public QMainWindow, public CommandHost {
    Q_OBJECT
public:
    explicit QtWizardWindow(QWidget* parent = nullptr);
    ~QtWizardWindow() override;

    // The handlers that the window's events go to; nullptr detaches.
    void Attach(Wizard* dlg);
    // Set once the window has agreed to close: questions from a job are then answered No.
    bool Closing() const { return closing_.load(); }

    // Controls by number; menu commands that are registered as actions count as controls too.
    QWidget* Control(int id) const;
    void RegisterAction(int id, QAction* action);
    void ShowControl(int id, bool visible);
    void EnableControl(int id, bool enabled);
    void SetControlText(int id, const std::string& text);
    std::string ControlText(int id) const;
    void SetComboSelection(int id, int index);
    int ComboSelection(int id) const;
    void SetProgress(int position);
    void SetControlHint(int id, const std::string& text);
    void SetControlCheck(int id, bool checked);
    bool ControlChecked(int id) const;
    void FocusControl(int id);
    // Whether the wizard has the control shown (whether or not the window itself is).
    bool ControlShown(int id) const;
    bool ControlEnabled(int id) const;

    void CreateTree(TreeRole role);
    void DestroyTree(TreeRole role);
    WizardTreeWidget* Tree(TreeRole role) const;
    void InsertTreeItem(TreeRole role, TreeItem handle, TreeItem parent, const std::string& text, int image,
                        int selectedImage);
    void DeleteTreeItem(TreeRole role, TreeItem item);
    void ExpandTreeItem(TreeRole role, TreeItem item);
    void SelectTreeItem(TreeRole role, TreeItem item);
    TreeItem SelectedTreeItem(TreeRole role) const;
    TreeItem TreeItemParent(TreeRole role, TreeItem item) const;
    std::string TreeItemText(TreeRole role, TreeItem item) const;
    void FocusTree(TreeRole role);
    void SetTreeItemText(TreeRole role, TreeItem item, const std::string& text);
    void SetTreeItemDetail(TreeRole role, TreeItem item, const std::string& text);
    std::vector<TreeItem> TreeItemChildren(TreeRole role, TreeItem item) const;

    FileListWidget* List() const { return list_; }

    int ShowMessage(const std::string& text, int kind);
    int AskYesNo(const std::string& text, int kind);
    int ChooseApplication(const std::string& path, const std::string& mimeType,
                          const std::vector<ApplicationChoice>& apps, std::string* program);

    // CommandHost: the window's dialogs, choosers, context menu and label editor.
    // Open Disk Image…: a file dialog, then the image is added to the drive list.
    void OpenDiskImage();
    // The menu item's number among the window's own commands.
    static constexpr int kCmdOpenDiskImage = 40001;
    // View > Preview Pane: the preview beside the file list, on or off (kept between runs).
    static constexpr int kCmdViewPreview = 40002;
    void ShowPreview(bool on);
    FilePreviewPane* Preview() const { return preview_; }
    // The bar of the drive's partitions beside the partition tree.
    PartitionMap* Map() const { return map_; }

    void RunFindFiles() override;
    void RunFileFilters() override;
    void RunRecoverySettings() override;
    void RunDriveInformation(const DriveInfoTexts& texts) override;
    void RunProperties(const PropertiesTexts& texts) override;
    void RunAbout() override;
    bool ChooseSnapshotToSave(std::string* path) override;
    bool ChooseSnapshotToLoad(std::string* path) override;
    void PopupContextMenu(bool openWithEnabled) override;
    void EditListLabel(int row) override;
    void EndProcess(int exitCode) override;

    // How EndProcess ends the program; by default the application's event loop exits.
    std::function<void(int)> onEndProcess;
    // The context menu last shown (while it is open), for tests.
    QMenu* ContextMenu() const { return contextMenu_; }
    QAction* Action(int id) const;

    static constexpr const char* kSnapshotFilter = "*.QSVX (*.QSVX *.qsvx)";

    // The window's size and the split between its panes, kept between runs; the layout is
    // saved when the window closes while RememberLayout is on (the program turns it on).
    void RestoreLayout();
    void SaveLayout() const;
    void RememberLayout(bool on) { rememberLayout_ = on; }
    QSplitter* Panes() const { return splitter_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    struct Unbound {
        bool visible = true;
        bool enabled = true;
        bool checked = false;
        int combo = -1;
        std::string text;
    };
    void Build();
    void BuildToolbar();
    void BuildMenus();
    template <class W>
    W* Add(int id, W* widget, const QRect& geometry);
    void Command(int id);
    void UpdateTabOrder();
    bool DropOnDriveList(QEvent* event);
    void ShowInExplorer(const FindHit& hit);
    bool RenameIdle() const;
    // The preview pane and the partition map, made with the window (wizard_window_panes.cpp).
    void BuildPreviewAndMap();
    // Shows the selected file of the list in the preview (the pane shown, no job running).
    void UpdatePreview();
    // The map follows the partition rows and the tree's selection; shown at the partition
    // step of a standard scan (an advance scan's range controls take its place).
    void RefreshMap();
    void SyncMapSelection();

    DialogPage* page_ = nullptr;
    QSplitter* splitter_ = nullptr;
    PaneHost* leftPane_ = nullptr;
    PaneHost* rightPane_ = nullptr;
    PaneHost* help_ = nullptr;
    PaneHost* buttons_ = nullptr;
    bool rememberLayout_ = false;
    FileListWidget* list_ = nullptr;
    FilePreviewPane* preview_ = nullptr;
    QTimer* previewTimer_ = nullptr;
    PartitionMap* map_ = nullptr;
    QWidget* mapCaption_ = nullptr;
    QTimer* mapTimer_ = nullptr;
    std::map<int, QWidget*> controls_;
    std::map<int, QPointer<QAction>> actions_;
    std::map<int, Unbound> unbound_;
    std::array<QPointer<WizardTreeWidget>, 4> trees_ {};
    Wizard* dlg_ = nullptr;
    std::unique_ptr<QtRecoveryWindow> recovery_;
    QPointer<QMenu> contextMenu_;
    QMetaObject::Connection focusWatch_;
    QPoint contextAt_;
    bool contextByMouse_ = false;
    std::atomic<bool> closing_ {false};
};

} // namespace vesker::gui
