// The DialogSurface of the Qt window. Calls made on the GUI thread act at once; calls from a
// worker are handed to the GUI thread in the order they were made: updates are queued and the
// worker goes on, questions and reads block the worker until the GUI thread has the answer.
// Tree item handles are given out at the call, so inserting items never waits.
// A worker's updates wait in one queue of the surface's own, served by one event at a time: Qt's
// event queue stays short whatever the worker sends (a long one makes every repaint request
// walk it). The status line, the information panel's values and the bar are coalesced: only
// the last text of each is kept, and the kept ones are handed over at most kUpdatesPerSecond
// times a second, and always before the worker's next other call, so they never overtake it
// and the last one arrives before any result that follows.
#pragma once
#include <QObject>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <unordered_map>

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
    void FlushUpdates() override;

    // The pace of the coalesced updates: a burst of a few, then this many a second.
    static constexpr int kUpdatesPerSecond = 25;
    static constexpr int kUpdateBurst = 4;
    // Counts since the surface was made: events put in Qt's queue, coalesced calls from workers,
    // and hand-overs of the coalesced values.
    struct Counts {
        uint64_t events = 0;
        uint64_t coalescedCalls = 0;
        uint64_t handOvers = 0;
    };
    Counts Counted() const;

private:
    using Clock = std::chrono::steady_clock;
    bool OnGuiThread() const;
    template <class F>
    void Post(F&& f);
    template <class F>
    auto Call(F&& f) -> decltype(f());
    // The values held back: texts by control, and the bar's position (-1 for none).
    struct Held {
        std::map<int, std::string> texts;
        int progress = -1;
        bool Empty() const { return texts.empty() && progress < 0; }
    };
    // The status line and the information panel's values.
    static bool Coalesced(int id);
    // From a worker: keeps the value, and hands it over now or at the next tick.
    void Hold(const std::function<void(Held&)>& keep);
    void Refill(Clock::time_point now);
    // With mu_ held: the held values go to the end of the queue as one update.
    void HandOverHeld();
    // With mu_ held: makes sure an event will serve the queue.
    void WakeDrain();
    void Drain(bool all);
    void ScheduleTick(uint64_t generation);
    void Tick(uint64_t generation);

    QtWizardWindow& window_;
    mutable std::mutex mu_;
    std::deque<std::function<void()>> queue_;
    bool drainPosted_ = false;
    Held held_;
    uint64_t heldGeneration_ = 0;
    bool tickScheduled_ = false;
    double tokens_ = kUpdateBurst;
    Clock::time_point refilled_ = Clock::now();
    Counts counts_;
    std::atomic<TreeItem> nextHandle_ {1};
    std::mutex treesMu_;
    std::array<bool, 4> treeExists_ {};
    std::mutex typesMu_;
    std::unordered_map<std::string, std::string> typesByAsciiSuffix_;
};

} // namespace vesker::gui
