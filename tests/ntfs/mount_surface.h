// A recording surface that also keeps every text a control was given, in order, and can press
// Stop (set StopRequested) when a chosen control gets a chosen text.
#pragma once
#include <atomic>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "app/scan_session.h"
#include "support/recording_surface.h"
#include "views/wizard_tree.h"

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
    // The texts without the emptying of the information panel at the end of a job.
    std::vector<std::string> NonEmptyTexts(int id)
    {
        std::vector<std::string> out;
        for (const auto& t : texts_[id])
            if (!t.empty())
                out.push_back(t);
        return out;
    }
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

// The folder tree as the standard scan's starter makes it: afresh, with its "Root" item.
inline TreeItem MakeFolderTree(ScanSession& session, RecordingSurface& surface)
{
    session.WizardStep = 1;
    session.ScanType = 1;
    return CWizardTreeCtrl(session, surface, TreeRole::Folder).Create();
}

} // namespace vesker::test
