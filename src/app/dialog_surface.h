// The control operations the wizard, the jobs and the engines need from a window. Controls are
// named by the numbers of dialog 102; the four trees by their role. The Qt window implements
// this on the GUI thread (marshalling calls from a worker in order); tests use a recording
// double; the command line uses a surface that prints progress.
#pragma once
#include <string>
#include <vector>

#include "model/tree_item.h"
#include "recovery/application_choice.h"

namespace vesker {

enum MessageKindCode { kMessageInfo = 1, kMessageError = 2, kMessageQuestion = 3 };

// What a column holds, for sorting by value and for how the window shows it: sizes in bytes
// and decimal numbers as their digits, dates as DD-MM-YYYY HH:MM:SS.
enum class ListColumnKind { Text, Size, Date, Number };

struct ListColumn {
    std::string title;
    int width = 0;
    bool rightAligned = false;
    ListColumnKind kind = ListColumnKind::Text;
};

// View modes of the file list: small icons, list, details (columns).
enum ListViewMode { kListSmallIcons = 0, kListList = 1, kListDetails = 2 };

// Icon of a list row: the folder icon, or the icon the desktop gives a file of that name.
enum class RowIcon { Folder, File };

struct ListRow {
    std::vector<std::string> texts; // one per column
    RowIcon icon = RowIcon::File;
    bool deleted = false;
};

class DialogSurface {
public:
    virtual ~DialogSurface() = default;

    // Controls by number.
    virtual void ShowControl(int id, bool visible) = 0;
    virtual void EnableControl(int id, bool enabled) = 0;
    virtual void SetControlText(int id, const std::string& text) = 0;
    virtual std::string ControlText(int id) = 0;
    virtual void SetComboSelection(int id, int index) = 0;
    virtual int ComboSelection(int id) = 0;
    virtual void SetProgress(int position) = 0; // bar 1008, 0..100
    // The hint shown when the pointer rests on a control: plain text, or Qt rich text (the help
    // balloons), where an image source "icon:NAME" names a desktop theme icon.
    virtual void SetControlHint(int /*id*/, const std::string& /*text*/) {}
    // Radio buttons and check boxes.
    virtual void SetControlCheck(int /*id*/, bool /*checked*/) {}
    virtual bool ControlChecked(int /*id*/) { return false; }
    virtual void FocusControl(int /*id*/) {}

    // Trees. CreateTree destroys the previous tree of the role; parent 0 inserts at the top level.
    virtual void CreateTree(TreeRole role) = 0;
    virtual void DestroyTree(TreeRole role) = 0;
    virtual bool TreeExists(TreeRole role) = 0;
    virtual void ShowTree(TreeRole role, bool visible) = 0;
    virtual void EnableTree(TreeRole role, bool enabled) = 0;
    virtual TreeItem InsertTreeItem(TreeRole role, TreeItem parent, const std::string& text, int image,
                                    int selectedImage) = 0;
    virtual void DeleteTreeItem(TreeRole role, TreeItem item) = 0;
    virtual void ExpandTreeItem(TreeRole role, TreeItem item) = 0;
    virtual void SelectTreeItem(TreeRole role, TreeItem item) = 0;
    virtual TreeItem SelectedTreeItem(TreeRole role) = 0;
    virtual TreeItem TreeItemParent(TreeRole role, TreeItem item) = 0;
    virtual std::string TreeItemText(TreeRole role, TreeItem item) = 0;
    virtual void FocusTree(TreeRole role) = 0;
    virtual void SetTreeItemText(TreeRole /*role*/, TreeItem /*item*/, const std::string& /*text*/) {}
    // A second, quieter text shown beside the item's own (a drive's path and size).
    virtual void SetTreeItemDetail(TreeRole /*role*/, TreeItem /*item*/, const std::string& /*text*/) {}
    // The item's children in their order (the top-level items for item 0).
    virtual std::vector<TreeItem> TreeItemChildren(TreeRole /*role*/, TreeItem /*item*/) { return {}; }

    // The file list, control 1000.
    virtual void SetListColumns(const std::vector<ListColumn>& columns) = 0;
    virtual void SetListViewMode(ListViewMode /*mode*/) {}
    // Full-row selection and grid lines in the details view.
    virtual void SetListGridLines(bool /*on*/) {}
    virtual void ClearList() = 0;
    virtual void AppendListRow(const ListRow& row) = 0;
    virtual int ListRowCount() = 0;
    virtual std::string ListRowText(int row, int column) = 0;
    virtual void SetListRowText(int /*row*/, int /*column*/, const std::string& /*text*/) {}
    virtual int ListSelectionMark() = 0; // -1 when none
    virtual std::vector<int> SelectedListRows() = 0;
    // The desktop's type name for a file of this name ("" when it knows none).
    virtual std::string FileTypeName(const std::string& name) = 0;

    // Modal dialogs. ShowMessage returns 1 (Ok) or 2 (Escape); AskYesNo 1 (Yes) or 2 (No, Escape).
    virtual int ShowMessage(const std::string& text, int kind) = 0;
    virtual int AskYesNo(const std::string& text, int kind) = 0;
    // The Open With chooser for the file at path: returns the index of the application chosen,
    // kChoseProgramFile with *program set to a program file the user picked, or -1 (cancelled).
    static constexpr int kChoseProgramFile = ApplicationChooser::kChoseProgramFile;
    virtual int ChooseApplication(const std::string& /*path*/, const std::string& /*typeName*/,
                                  const std::vector<ApplicationChoice>& /*apps*/, std::string* /*program*/)
    {
        return -1;
    }

    // Hands over any updates the surface holds back (a window shows the status and the bar at
    // its own pace); a job calls it as its last act, so that the window shows its last word.
    virtual void FlushUpdates() {}
};

} // namespace vesker
