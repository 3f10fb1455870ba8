// The DialogSurface of the Qt window. Calls made on the GUI thread act at once; calls from a
// worker are handed to the GUI thread in the order they were made: updates are queued and the
// worker goes on, questions and reads block the worker until the GUI thread has the answer.
// Tree item handles are given out at the call, so inserting items never waits.
#pragma once
#include <QObject>
#include <array>
#include <atomic>
#include <mutex>

#include "app/dialog_surface.h"

namespace vesker {
class Wizard;
}

namespace vesker::gui {

class QtWizardWindow;

class QtDialogSurface : public QObject, public DialogSurface {
    Q_OBJECT
public:
    explicit QtDialogSurface(QtWizardWindow& window);

    // Keeps the GUI thread serving a running job's calls until the job has ended.
    static void WaitForJob(Wizard& dlg);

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
    void SetTreeItemDetail(TreeRole role, TreeItem item, const std::string& text) override;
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
    int ChooseApplication(const std::string& path, const std::string& mimeType,
                          const std::vector<ApplicationChoice>& apps, std::string* program) override;

private:
    bool OnGuiThread() const;
    template <class F>
    void Post(F&& f);
    template <class F>
    auto Call(F&& f) -> decltype(f());

    QtWizardWindow& window_;
    std::atomic<TreeItem> nextHandle_ {1};
    std::mutex treesMu_;
    std::array<bool, 4> treeExists_ {};
    std::mutex typesMu_;
};

} // namespace vesker::gui
