/*
 * Reads the folder tree and file-list rows out of the window into plain values that the search and
 * properties tools can work on. The tree walks use an explicit stack instead of recursion, so a
 * deep tree cannot exhaust the call stack. A row is parsed from its column texts, and for a folder
 * row the parsed number leads back to a tree item whose subtree is then collected.
 */
#include "app/tool_rows.h"

#include <cstdint>
#include <cstdlib>
#include <unordered_set>

#include "app/dialog_surface.h"
#include "app/scan_session.h"

namespace vesker {

namespace {

// Path of a child from its parent's; the root item's children start afresh.
std::string ChildPath(const std::string& parentPath, bool parentIsRoot, const std::string& text)
{
    if (parentIsRoot)
        return text;
    // Parent "A" and parent "A\" both give "A\B" for the child "B", so a separator is not doubled.
    std::string path = parentPath;
    if (path.empty() || path.back() != '\\')
        path += '\\';
    return path + text;
}

uint64_t ParseNumber(const std::string& text)
{
    char* end = nullptr;
    const unsigned long long v = std::strtoull(text.c_str(), &end, 10);
    // When no digits are read, end stays at the start and the result is 0; "12 x" gives 12.
    return end == text.c_str() ? 0 : static_cast<uint64_t>(v);
}

bool EndsWith(const std::string& s, const std::string& tail)
{
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

} // namespace

FolderPaths ReadFolderPaths(ScanSession& session, DialogSurface& surface)
{
    FolderPaths paths;
    const TreeItem root = session.TreeRootItems[static_cast<int>(TreeRole::Folder)];
    // The tree is walked from the top: each item's path is its parent's plus its own text.
    std::vector<TreeItem> pending;
    for (TreeItem top : surface.TreeItemChildren(TreeRole::Folder, 0)) {
        paths[top] = surface.TreeItemText(TreeRole::Folder, top);
        pending.push_back(top);
    }
    // Bounds the walk at 67,108,864 paths. The limit is tested between items, so the children of
    // one item are still added together.
    constexpr size_t kMaxItems = size_t {1} << 26;
    while (!pending.empty() && paths.size() < kMaxItems) {
        const TreeItem item = pending.back();
        pending.pop_back();
        const std::string parentPath = paths[item];
        for (TreeItem child : surface.TreeItemChildren(TreeRole::Folder, item)) {
            // An item that already has a path is not queued again, so the walk ends even if the
            // tree reports an item twice.
            if (paths.count(child))
                continue;
            paths[child] = ChildPath(parentPath, item == root, surface.TreeItemText(TreeRole::Folder, child));
            pending.push_back(child);
        }
    }
    return paths;
}

std::vector<TreeItem> ReadFolderItems(DialogSurface& surface, TreeItem item)
{
    std::vector<TreeItem> items;
    if (item == 0)
        return items;
    std::vector<TreeItem> pending {item};
    std::unordered_set<TreeItem> visited;
    while (!pending.empty()) {
        const TreeItem t = pending.back();
        pending.pop_back();
        if (!visited.insert(t).second)
            continue;
        items.push_back(t);
        const std::vector<TreeItem> children = surface.TreeItemChildren(TreeRole::Folder, t);
        // Children go on the stack in reverse so that the first is popped first: for A and B, all
        // of A's subtree is listed before B.
        pending.insert(pending.end(), children.rbegin(), children.rend());
    }
    return items;
}

PropertiesRow ReadPropertiesRow(DialogSurface& surface, int row)
{
    PropertiesRow r;
    const std::string type = surface.ListRowText(row, 1);
    // The tests look at the ends of the type text, so "Deleted Folder" sets both Folder and
    // Deleted.
    r.Folder = EndsWith(type, "Folder");
    r.Deleted = type.rfind("Deleted ", 0) == 0;
    r.Reconstructed = EndsWith(type, "(reconstructed)");
    r.Number = ParseNumber(surface.ListRowText(row, 5));
    r.Name = surface.ListRowText(row, 0);
    r.Size = surface.ListRowText(row, 2);
    r.Created = surface.ListRowText(row, 3);
    r.Modified = surface.ListRowText(row, 4);
    return r;
}

PropertiesTexts ComputeRowProperties(const ScanSession& session, DialogSurface& surface, const PropertiesRow& row)
{
    std::vector<TreeItem> folders;
    // A number too large for 32 bits becomes item 0, for which ReadFolderItems returns an empty
    // list, rather than being cut down to some other item.
    if (row.Folder)
        folders = ReadFolderItems(surface, static_cast<TreeItem>(row.Number <= UINT32_MAX ? row.Number : 0));
    return ComputeProperties(session, row, folders);
}

} // namespace vesker
