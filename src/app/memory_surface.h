// A window-less DialogSurface that keeps, per control, its visibility, enabled state and text,
// the trees' items and the list's rows, and answers questions from a queue (Yes when empty).
// Safe to call from a worker thread. The command line and the tests build on it.
#pragma once
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "app/dialog_surface.h"

namespace vesker {

struct ControlState {
    bool visible = true;
    bool enabled = true;
    std::string text;
    int comboSelection = -1;
    bool checked = false;
    std::string hint;
};

struct RecordedItem {
    TreeItem handle = 0;
    TreeItem parent = 0;
    std::string text;
    int image = 0;
    int selectedImage = 0;
    bool expanded = false;
};

struct RecordedTree {
    bool exists = false;
    bool visible = true;
    bool enabled = true;
    std::vector<RecordedItem> items; // insertion order; deleted items removed
    TreeItem selected = 0;
    int createCount = 0;
};

struct RecordedMessage {
    std::string text;
    int kind = 0;
    bool question = false;
};

class MemorySurface : public DialogSurface {
public:
    // Answers for AskYesNo and ShowMessage in order; when empty, questions get 1 (Yes).
    void QueueAnswer(int answer);

    void ShowControl(int id, bool visible) override;
    void EnableControl(int id, bool enabled) override;
    void SetControlText(int id, const std::string& text) override;
    std::string ControlText(int id) override;
    void SetComboSelection(int id, int index) override;
    int ComboSelection(int id) override;
    void SetProgress(int position) override;
    void SetControlHint(int id, const std::string& text) override;
    void SetControlCheck(int id, bool checked) override;
    bool ControlChecked(int id) override;
    void FocusControl(int id) override;

    void CreateTree(TreeRole role) override;
    void DestroyTree(TreeRole role) override;
    bool TreeExists(TreeRole role) override;
    void ShowTree(TreeRole role, bool visible) override;
    void EnableTree(TreeRole role, bool enabled) override;
    TreeItem InsertTreeItem(TreeRole role, TreeItem parent, const std::string& text, int image,
                            int selectedImage) override;
    void DeleteTreeItem(TreeRole role, TreeItem item) override;
    void ExpandTreeItem(TreeRole role, TreeItem item) override;
    void SelectTreeItem(TreeRole role, TreeItem item) override;
    TreeItem SelectedTreeItem(TreeRole role) override;
    TreeItem TreeItemParent(TreeRole role, TreeItem item) override;
    std::string TreeItemText(TreeRole role, TreeItem item) override;
    void FocusTree(TreeRole role) override;
    void SetTreeItemText(TreeRole role, TreeItem item, const std::string& text) override;
    std::vector<TreeItem> TreeItemChildren(TreeRole role, TreeItem item) override;

    void SetListColumns(const std::vector<ListColumn>& columns) override;
    void SetListViewMode(ListViewMode mode) override;
    void SetListGridLines(bool on) override;
    void ClearList() override;
    void AppendListRow(const ListRow& row) override;
    int ListRowCount() override;
    std::string ListRowText(int row, int column) override;
    void SetListRowText(int row, int column, const std::string& text) override;
    int ListSelectionMark() override;
    std::vector<int> SelectedListRows() override;
    std::string FileTypeName(const std::string& name) override;

    int ShowMessage(const std::string& text, int kind) override;
    int AskYesNo(const std::string& text, int kind) override;
    // The Open With chooser answers from its own queue (cancel when empty).
    int ChooseApplication(const std::string& path, const std::string& typeName,
                          const std::vector<ApplicationChoice>& apps, std::string* program) override;
    void QueueApplicationChoice(int choice, const std::string& program = {});
    struct ChooserCall {
        std::string path;
        std::string typeName;
        std::vector<ApplicationChoice> apps;
    };
    std::vector<ChooserCall> ChooserCalls();

    // Inspection (call when no worker runs).
    ControlState Control(int id);
    RecordedTree Tree(TreeRole role);
    std::vector<std::string> TreeTexts(TreeRole role); // item texts in insertion order
    std::vector<RecordedMessage> Messages();
    std::vector<int> ProgressHistory();
    std::vector<ListColumn> Columns();
    std::vector<ListRow> Rows();
    void SelectListRows(const std::vector<int>& rows, int mark);
    TreeRole FocusedTree() const { return focused_; }
    // The control last given the focus with FocusControl; -1 when a tree has it.
    int FocusedControl();
    ListViewMode ViewMode();
    bool GridLines();

private:
    RecordedItem* Find(TreeRole role, TreeItem item);
    std::mutex mu_;
    std::map<int, ControlState> controls_;
    std::map<int, RecordedTree> trees_;
    std::map<int, std::unordered_map<TreeItem, size_t>> index_;                   // handle -> position in items
    std::map<int, std::unordered_map<TreeItem, std::vector<TreeItem>>> children_; // parent -> items in order
    std::deque<std::pair<int, std::string>> appChoices_;
    std::vector<ChooserCall> chooserCalls_;
    std::vector<RecordedMessage> messages_;
    std::deque<int> answers_;
    std::vector<int> progress_;
    std::vector<ListColumn> columns_;
    std::vector<ListRow> rows_;
    std::vector<int> selectedRows_;
    int selectionMark_ = -1;
    TreeItem nextHandle_ = 1;
    TreeRole focused_ = TreeRole::Device;
    int focusedControl_ = -1;
    ListViewMode viewMode_ = kListDetails;
    bool gridLines_ = false;
};

} // namespace vesker
