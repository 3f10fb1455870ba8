// Lookups that the views need over an entry list: the entries of one folder (by parent key, in
// list order) and a folder by its tree item. Built lazily from the list and caught up when the
// list has grown, so the adders need not know about them; emptying a family's lists resets them.
#pragma once
#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "model/tree_item.h"

namespace vesker {

class ParentIndex {
public:
    void Clear()
    {
        byParent_.clear();
        indexed_ = 0;
    }

    // Indexes of the entries whose parent key is key, in list order; entries changed in place
    // since they were indexed are noticed (the index is then rebuilt).
    template <typename List, typename ParentOf>
    const std::vector<uint32_t>& Children(const List& list, uint32_t key, ParentOf parentOf)
    {
        Sync(list, parentOf);
        const std::vector<uint32_t>* kids = Find(key);
        if (kids && !Consistent(list, *kids, key, parentOf)) {
            Clear();
            Sync(list, parentOf);
            kids = Find(key);
        }
        return kids ? *kids : empty_;
    }

private:
    template <typename List, typename ParentOf>
    void Sync(const List& list, ParentOf parentOf)
    {
        if (list.size() < indexed_)
            Clear();
        for (size_t i = indexed_; i < list.size(); ++i)
            byParent_[parentOf(list[i])].push_back(static_cast<uint32_t>(i));
        indexed_ = list.size();
    }

    template <typename List, typename ParentOf>
    static bool Consistent(const List& list, const std::vector<uint32_t>& kids, uint32_t key, ParentOf parentOf)
    {
        for (uint32_t i : kids)
            if (i >= list.size() || parentOf(list[i]) != key)
                return false;
        return true;
    }

    const std::vector<uint32_t>* Find(uint32_t key) const
    {
        auto it = byParent_.find(key);
        return it == byParent_.end() ? nullptr : &it->second;
    }

    std::unordered_map<uint32_t, std::vector<uint32_t>> byParent_;
    size_t indexed_ = 0;
    std::vector<uint32_t> empty_;
};

// Folder by its TreeItem. Valid for one tree building: rebuilt when the folder list's size or
// the tree's root item differs from those it was built for.
class TreeItemIndex {
public:
    void Clear()
    {
        byItem_.clear();
        size_ = 0;
        root_ = 0;
        built_ = false;
    }

    // Index of the first folder (in list order) whose TreeItem is item; -1 when none.
    template <typename List>
    long Find(const List& list, TreeItem item, TreeItem root)
    {
        if (!built_ || size_ != list.size() || root_ != root)
            Build(list, root);
        auto it = byItem_.find(item);
        if (it != byItem_.end() && (it->second >= list.size() || list[it->second].TreeItem != item)) {
            Build(list, root); // items were set again since the index was made
            it = byItem_.find(item);
        }
        if (it == byItem_.end())
            return -1;
        return static_cast<long>(it->second);
    }

private:
    template <typename List>
    void Build(const List& list, TreeItem root)
    {
        byItem_.clear();
        for (size_t i = 0; i < list.size(); ++i)
            if (list[i].TreeItem != 0)
                byItem_.emplace(list[i].TreeItem, i);
        size_ = list.size();
        root_ = root;
        built_ = true;
    }

    std::unordered_map<TreeItem, size_t> byItem_;
    size_t size_ = 0;
    TreeItem root_ = 0;
    bool built_ = false;
};

} // namespace vesker
