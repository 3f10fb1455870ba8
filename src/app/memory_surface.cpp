/*
 * Stands in for the window by keeping its state in memory: controls, trees, list rows, progress
 * values and messages. One mutex guards it, so a worker job can write while another thread reads,
 * and the readers return copies. A tree is a vector of items with two maps beside it, index_ from
 * handle to position and children_ from parent to child handles; inserting and deleting keep the
 * three in step. Questions do not wait for a user but take their answers from queues filled
 * beforehand.
 */
#include "app/memory_surface.h"

#include <algorithm>
#include <unordered_set>

namespace vesker {

using Lock = std::lock_guard<std::mutex>;

void MemorySurface::QueueAnswer(int answer)
{
    Lock l(mu_);
    // Answers are taken in the order queued. AskYesNo takes whatever is in front, while
    // ShowMessage takes a value other than 0 and 1.
    answers_.push_back(answer);
}

void MemorySurface::ShowControl(int id, bool visible)
{
    Lock l(mu_);
    // Indexing the map adds an unknown id with default state, so no control has to be registered
    // first. The readers below do the same.
    controls_[id].visible = visible;
}
void MemorySurface::EnableControl(int id, bool enabled)
{
    Lock l(mu_);
    controls_[id].enabled = enabled;
}
void MemorySurface::SetControlText(int id, const std::string& text)
{
    Lock l(mu_);
    controls_[id].text = text;
}
std::string MemorySurface::ControlText(int id)
{
    Lock l(mu_);
    return controls_[id].text;
}
void MemorySurface::SetComboSelection(int id, int index)
{
    Lock l(mu_);
    controls_[id].comboSelection = index;
}
int MemorySurface::ComboSelection(int id)
{
    Lock l(mu_);
    return controls_[id].comboSelection;
}
void MemorySurface::SetProgress(int position)
{
    Lock l(mu_);
    // Positions are appended, not replaced, so ProgressHistory shows the whole course of a job,
    // its resets to 0 included.
    progress_.push_back(position);
}

void MemorySurface::SetControlHint(int id, const std::string& text)
{
    Lock l(mu_);
    controls_[id].hint = text;
}
void MemorySurface::SetControlCheck(int id, bool checked)
{
    Lock l(mu_);
    controls_[id].checked = checked;
}
bool MemorySurface::ControlChecked(int id)
{
    Lock l(mu_);
    return controls_[id].checked;
}
void MemorySurface::FocusControl(int id)
{
    Lock l(mu_);
    focusedControl_ = id;
}
int MemorySurface::FocusedControl()
{
    Lock l(mu_);
    return focusedControl_;
}

// Replaces the tree whether or not one exists. The creation count is carried over the reset, and
// both maps are emptied with the items, since their positions would refer to items that are gone.
void MemorySurface::CreateTree(TreeRole role)
{
    Lock l(mu_);
    RecordedTree& t = trees_[static_cast<int>(role)];
    int count = t.createCount + 1;
    t = RecordedTree {};
    t.exists = true;
    t.createCount = count;
    index_[static_cast<int>(role)].clear();
    children_[static_cast<int>(role)].clear();
}
void MemorySurface::DestroyTree(TreeRole role)
{
    Lock l(mu_);
    RecordedTree& t = trees_[static_cast<int>(role)];
    int count = t.createCount;
    t = RecordedTree {};
    // The count survives destruction, so it tells how often the tree was created in all.
    t.createCount = count;
    index_[static_cast<int>(role)].clear();
    children_[static_cast<int>(role)].clear();
}
bool MemorySurface::TreeExists(TreeRole role)
{
    Lock l(mu_);
    return trees_[static_cast<int>(role)].exists;
}
void MemorySurface::ShowTree(TreeRole role, bool visible)
{
    Lock l(mu_);
    // Works on a tree that was not created as well; CreateTree later puts the state back to its
    // default.
    trees_[static_cast<int>(role)].visible = visible;
}
void MemorySurface::EnableTree(TreeRole role, bool enabled)
{
    Lock l(mu_);
    trees_[static_cast<int>(role)].enabled = enabled;
}
TreeItem MemorySurface::InsertTreeItem(TreeRole role, TreeItem parent, const std::string& text, int image,
                                       int selectedImage)
{
    Lock l(mu_);
    RecordedTree& t = trees_[static_cast<int>(role)];
    if (!t.exists)
        return 0;
    RecordedItem item;
    // The trees share one counter and CreateTree does not restart it, so a handle kept from an
    // earlier tree does not match a new item.
    item.handle = nextHandle_++;
    item.parent = parent;
    item.text = text;
    item.image = image;
    item.selectedImage = selectedImage;
    // Noted before the push, while the size still equals the position the item will get: with 3
    // items present it is 3.
    index_[static_cast<int>(role)][item.handle] = t.items.size();
    children_[static_cast<int>(role)][parent].push_back(item.handle);
    t.items.push_back(item);
    return item.handle;
}
// The caller must already hold mu_: this takes no lock, and locking a std::mutex twice on one
// thread is undefined. The pointer leads into the items vector, so it must not be used after an
// insertion or deletion, nor once the lock is released.
RecordedItem* MemorySurface::Find(TreeRole role, TreeItem item)
{
    RecordedTree& t = trees_[static_cast<int>(role)];
    const auto& index = index_[static_cast<int>(role)];
    const auto at = index.find(item);
    return at == index.end() ? nullptr : &t.items[at->second];
}
void MemorySurface::DeleteTreeItem(TreeRole role, TreeItem item)
{
    Lock l(mu_);
    RecordedTree& t = trees_[static_cast<int>(role)];
    // Deleting an item deletes its subtree.
    std::unordered_set<TreeItem> doomed {item};
    // The queue grows while it is walked, hence the index loop: an iterator would not survive the
    // growth. If 2 has children 3 and 4, and 4 has child 5, it becomes 2, 3, 4, 5.
    std::vector<TreeItem> queue {item};
    const auto& kids = children_[static_cast<int>(role)];
    for (size_t i = 0; i < queue.size(); ++i)
        if (auto k = kids.find(queue[i]); k != kids.end())
            for (TreeItem child : k->second)
                if (doomed.insert(child).second)
                    queue.push_back(child);
    t.items.erase(std::remove_if(t.items.begin(), t.items.end(),
                                 [&](const RecordedItem& it) { return doomed.count(it.handle) != 0; }),
                  t.items.end());
    // The selection must not name a deleted item, so it falls back to 0, no item.
    if (doomed.count(t.selected))
        t.selected = 0;
    auto& index = index_[static_cast<int>(role)];
    auto& children = children_[static_cast<int>(role)];
    // Erasing shifts the items behind the gap, so both maps are built anew: after positions 1 and
    // 2 are removed, the item that was at 3 is at 1. The survivors keep their order, and with it
    // the order of the children.
    index.clear();
    children.clear();
    for (size_t i = 0; i < t.items.size(); ++i) {
        index[t.items[i].handle] = i;
        children[t.items[i].parent].push_back(t.items[i].handle);
    }
}
void MemorySurface::ExpandTreeItem(TreeRole role, TreeItem item)
{
    Lock l(mu_);
    if (RecordedItem* it = Find(role, item))
        it->expanded = true;
}
void MemorySurface::SelectTreeItem(TreeRole role, TreeItem item)
{
    Lock l(mu_);
    // The handle is stored unchecked, so SelectedTreeItem can return one the tree does not hold.
    trees_[static_cast<int>(role)].selected = item;
}
TreeItem MemorySurface::SelectedTreeItem(TreeRole role)
{
    Lock l(mu_);
    return trees_[static_cast<int>(role)].selected;
}
TreeItem MemorySurface::TreeItemParent(TreeRole role, TreeItem item)
{
    Lock l(mu_);
    RecordedItem* it = Find(role, item);
    // 0 is returned for an unknown item as well as for one inserted with parent 0.
    return it ? it->parent : 0;
}
std::string MemorySurface::TreeItemText(TreeRole role, TreeItem item)
{
    Lock l(mu_);
    RecordedItem* it = Find(role, item);
    return it ? it->text : std::string();
}
void MemorySurface::SetTreeItemText(TreeRole role, TreeItem item, const std::string& text)
{
    Lock l(mu_);
    if (RecordedItem* it = Find(role, item))
        it->text = text;
}
std::vector<TreeItem> MemorySurface::TreeItemChildren(TreeRole role, TreeItem item)
{
    Lock l(mu_);
    const auto& children = children_[static_cast<int>(role)];
    // Looked up with find so that asking adds no empty entry; a leaf and an unknown item both give
    // an empty vector.
    const auto it = children.find(item);
    return it == children.end() ? std::vector<TreeItem> {} : it->second;
}
void MemorySurface::FocusTree(TreeRole role)
{
    Lock l(mu_);
    focused_ = role;
    // A tree and a control do not hold the focus together: -1 says that no control has it.
    focusedControl_ = -1;
}

void MemorySurface::SetListColumns(const std::vector<ListColumn>& columns)
{
    Lock l(mu_);
    columns_ = columns;
}
void MemorySurface::SetListViewMode(ListViewMode mode)
{
    Lock l(mu_);
    viewMode_ = mode;
}
void MemorySurface::SetListGridLines(bool on)
{
    Lock l(mu_);
    gridLines_ = on;
}
ListViewMode MemorySurface::ViewMode()
{
    Lock l(mu_);
    return viewMode_;
}
bool MemorySurface::GridLines()
{
    Lock l(mu_);
    return gridLines_;
}
void MemorySurface::ClearList()
{
    Lock l(mu_);
    rows_.clear();
    // The selection is kept as row numbers, which would point at different rows once the list is
    // refilled.
    selectedRows_.clear();
    selectionMark_ = -1;
}
void MemorySurface::AppendListRow(const ListRow& row)
{
    Lock l(mu_);
    rows_.push_back(row);
}
int MemorySurface::ListRowCount()
{
    Lock l(mu_);
    return static_cast<int>(rows_.size());
}
std::string MemorySurface::ListRowText(int row, int column)
{
    Lock l(mu_);
    // A row or column out of range reads as empty text, the same as an empty cell.
    if (row < 0 || row >= static_cast<int>(rows_.size()))
        return {};
    const auto& texts = rows_[static_cast<size_t>(row)].texts;
    if (column < 0 || column >= static_cast<int>(texts.size()))
        return {};
    return texts[static_cast<size_t>(column)];
}
void MemorySurface::SetListRowText(int row, int column, const std::string& text)
{
    Lock l(mu_);
    if (row < 0 || row >= static_cast<int>(rows_.size()) || column < 0)
        return;
    auto& texts = rows_[static_cast<size_t>(row)].texts;
    // A short row grows to reach the column: writing column 4 of a row with 2 texts makes 5, with
    // columns 2 and 3 empty.
    if (static_cast<size_t>(column) >= texts.size())
        texts.resize(static_cast<size_t>(column) + 1);
    texts[static_cast<size_t>(column)] = text;
}
int MemorySurface::ListSelectionMark()
{
    Lock l(mu_);
    return selectionMark_;
}
std::vector<int> MemorySurface::SelectedListRows()
{
    Lock l(mu_);
    return selectedRows_;
}
std::string MemorySurface::FileTypeName(const std::string& name)
{
    // The last dot decides: "a.tar.gz" gives "GZ File", while "name" and "name." both give "File".
    auto dot = name.rfind('.');
    if (dot == std::string::npos || dot + 1 == name.size())
        return "File";
    std::string ext = name.substr(dot + 1);
    for (auto& c : ext)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return ext + " File";
}

int MemorySurface::ShowMessage(const std::string& text, int kind)
{
    Lock l(mu_);
    messages_.push_back({text, kind, false});
    // A 0 or 1 in front is meant for a question, so it stays queued and the message returns 1.
    // With 5 and 0 queued, the message returns 5 and the next question gets 0.
    if (!answers_.empty() && answers_.front() != 0 && answers_.front() != 1) {
        int a = answers_.front();
        answers_.pop_front();
        return a;
    }
    return 1;
}
int MemorySurface::AskYesNo(const std::string& text, int kind)
{
    Lock l(mu_);
    messages_.push_back({text, kind, true});
    // With nothing queued the answer is 1, which OnStop takes as Yes.
    if (answers_.empty())
        return 1;
    int a = answers_.front();
    answers_.pop_front();
    return a;
}

void MemorySurface::QueueApplicationChoice(int choice, const std::string& program)
{
    Lock l(mu_);
    appChoices_.push_back({choice, program});
}
int MemorySurface::ChooseApplication(const std::string& path, const std::string& typeName,
                                     const std::vector<ApplicationChoice>& apps, std::string* program)
{
    Lock l(mu_);
    // Recorded before the queue is looked at, so a call that gets no choice and returns -1 is in
    // the record too.
    chooserCalls_.push_back({path, typeName, apps});
    if (appChoices_.empty())
        return -1;
    // The pair is copied, not referenced, because pop_front destroys the element.
    const auto [choice, chosen] = appChoices_.front();
    appChoices_.pop_front();
    // The program path is written for this choice alone; otherwise the caller's string keeps its
    // value.
    if (choice == kChoseProgramFile && program)
        *program = chosen;
    return choice;
}
std::vector<MemorySurface::ChooserCall> MemorySurface::ChooserCalls()
{
    Lock l(mu_);
    return chooserCalls_;
}

ControlState MemorySurface::Control(int id)
{
    Lock l(mu_);
    return controls_[id];
}
RecordedTree MemorySurface::Tree(TreeRole role)
{
    Lock l(mu_);
    return trees_[static_cast<int>(role)];
}
std::vector<std::string> MemorySurface::TreeTexts(TreeRole role)
{
    Lock l(mu_);
    std::vector<std::string> out;
    // The texts come in the order of insertion, which need not be the order in which the tree
    // shows them.
    for (const auto& it : trees_[static_cast<int>(role)].items)
        out.push_back(it.text);
    return out;
}
std::vector<RecordedMessage> MemorySurface::Messages()
{
    Lock l(mu_);
    return messages_;
}
std::vector<int> MemorySurface::ProgressHistory()
{
    Lock l(mu_);
    return progress_;
}
std::vector<ListColumn> MemorySurface::Columns()
{
    Lock l(mu_);
    return columns_;
}
std::vector<ListRow> MemorySurface::Rows()
{
    Lock l(mu_);
    return rows_;
}
void MemorySurface::SelectListRows(const std::vector<int>& rows, int mark)
{
    Lock l(mu_);
    // Neither the rows nor the mark is checked against the list, so a selection may name rows that
    // do not exist; ListRowText then gives empty text.
    selectedRows_ = rows;
    selectionMark_ = mark;
}

} // namespace vesker
