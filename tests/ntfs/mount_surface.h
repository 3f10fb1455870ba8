// A recording surface that also keeps every text a control was given, in order, and can press
// Stop (set StopRequested) when a chosen control gets a chosen text.
#pragma once
#include <atomic>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "support/recording_surface.h"

namespace vesker::test {

class MountSurface : public RecordingSurface {
public:
    void SetControlText(int id, const std::string& text) override
    {
        if (keep_)
            texts_[id].push_back(text);
        ++textCalls_;
        if (onText_)
            onText_(id, text);
        RecordingSurface::SetControlText(id, text);
    }
    const std::vector<std::string>& Texts(int id) { return texts_[id]; }
    void OnText(std::function<void(int, const std::string&)> f) { onText_ = std::move(f); }
    size_t TextCalls() const { return textCalls_; }
    // Keeps only the last text per control, for runs with millions of updates.
    void KeepHistory(bool keep) { keep_ = keep; }

private:
    std::map<int, std::vector<std::string>> texts_;
    std::function<void(int, const std::string&)> onText_;
    size_t textCalls_ = 0;
    bool keep_ = true;
};

// The folder tree as the starter makes it for a standard scan: created afresh with its "Root" item.
inline TreeItem MakeFolderTree(RecordingSurface& surface)
{
    surface.CreateTree(TreeRole::Folder);
    return surface.InsertTreeItem(TreeRole::Folder, 0, "Root", 4, 4);
}

} // namespace vesker::test
