// Tree building walks the folder list through a parent-key index built once per call, so the
// cost is linear in the number of folders while siblings keep their list order. A folder is
// inserted at most once, which also ends key chains that lead back to a folder already placed
// (NTFS record numbers and snapshot lists are not guaranteed to be unique).
#include "views/tree_building.h"

#include <unordered_map>
#include <vector>

#include "app/dialog_surface.h"
#include "model/mount_session.h"

namespace vesker {

TreeItem InsertFolderItem(DialogSurface& surface, TreeItem parentItem, const std::string& name)
{
    return surface.InsertTreeItem(TreeRole::Folder, parentItem, name, 2, 1);
}

namespace {

template <typename Entry, typename KeyOf, typename ParentOf>
void BuildTree(EntryList<Entry>& list, uint32_t folderCount, DialogSurface& surface, TreeItem rootItem,
               TreeItem parentItem, uint32_t key, KeyOf keyOf, ParentOf parentOf)
{
    std::unordered_map<uint32_t, std::vector<size_t>> children;
    children.reserve(list.size());
    for (size_t i = 0; i < list.size(); ++i)
        children[parentOf(list[i])].push_back(i);

    // The position is shown on entering each folder's level, as a recursive building would:
    // once for the top level, then after each item inserted.
    const uint32_t total = folderCount == 0 ? 1 : folderCount;
    uint32_t treeProgress = 0;
    int shown = -1;
    auto showProgress = [&]() {
        int percent = static_cast<int>(static_cast<uint64_t>(treeProgress) * 100 / total);
        if (percent > 99)
            percent = 99;
        if (percent != shown) {
            surface.SetProgress(percent);
            shown = percent;
        }
    };
    std::vector<bool> placed(list.size(), false);

    struct Frame {
        const std::vector<size_t>* kids;
        size_t next;
        TreeItem item;
    };
    std::vector<Frame> stack;
    auto push = [&](uint32_t k, TreeItem item) {
        auto it = children.find(k);
        if (it != children.end())
            stack.push_back({&it->second, 0, item});
    };
    showProgress();
    push(key, parentItem);
    while (!stack.empty()) {
        Frame& top = stack.back();
        if (top.next >= top.kids->size()) {
            stack.pop_back();
            continue;
        }
        size_t idx = (*top.kids)[top.next++];
        if (placed[idx])
            continue;
        placed[idx] = true;
        ++treeProgress;
        TreeItem parent = top.item;
        TreeItem item = InsertFolderItem(surface, parent, list[idx].Name);
        list[idx].TreeItem = item;
        showProgress();
        push(keyOf(list[idx]), item);
    }
    surface.ExpandTreeItem(TreeRole::Folder, rootItem);
}

} // namespace

void BuildFatTree(MountSession& session, DialogSurface& surface, TreeItem rootItem, TreeItem parentItem, uint32_t key)
{
    BuildTree(
        session.Fat.FatFolderList, session.Fat.FatFolderCount, surface, rootItem, parentItem, key,
        [](const FatFolderEntry& e) { return FatFolderKey(e); },
        [](const FatFolderEntry& e) { return e.ParentCluster; });
}

void BuildNtfsTree(MountSession& session, DialogSurface& surface, TreeItem rootItem, TreeItem parentItem, uint32_t key)
{
    BuildTree(
        session.Ntfs.NtfsFolderList, session.Ntfs.NtfsFolderCount, surface, rootItem, parentItem, key,
        [](const NtfsFolderEntry& e) { return e.RecordNumber; },
        [](const NtfsFolderEntry& e) { return e.ParentNumber; });
}

} // namespace vesker
