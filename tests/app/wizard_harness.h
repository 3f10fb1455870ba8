// A main dialog over the recording surface with only the images given as drives.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/control_ids.h"
#include "app/scan_session.h"
#include "app/wizard_dialog.h"
#include "support/recording_surface.h"

namespace vesker::test {

struct WizardHarness {
    ScanSession session;
    RecordingSurface surface;
    std::unique_ptr<Wizard> dlg;

    explicit WizardHarness(const std::vector<std::string>& images)
    {
        // The hidden controls are put in place before the dialog is built, so OnInitDialog runs
        // over the same starting visibility in every test.
        for (int id : kInitiallyHiddenControls)
            surface.ShowControl(id, false);
        dlg = std::make_unique<Wizard>(session, surface, images);
        // Must come before OnInitDialog, which fills the device tree. Paths that do not exist
        // leave the given images as the only drives, so the first image is Storage Device 0 on any
        // machine.
        dlg->SetDriveSources("/nonexistent/sys/block", "/nonexistent/dev");
        dlg->OnInitDialog();
    }
    ~WizardHarness() { dlg.reset(); }

    // Returns the first item whose text matches exactly. A missing item records a failure and
    // gives 0, the handle for no item, so the test runs on instead of stopping here.
    TreeItem Item(TreeRole role, const std::string& text)
    {
        for (const auto& it : surface.Tree(role).items)
            if (it.text == text)
                return it.handle;
        ADD_FAILURE() << "no tree item " << text;
        return 0;
    }
    // A click on an item's label.
    void Click(TreeRole role, const std::string& text) { dlg->OnTreeClicked(role, {Item(role, text), true}); }
    void Next() { dlg->OnCommand(kIdNext); }
    void Back() { dlg->OnCommand(kIdBack); }
    bool Visible(int id) { return surface.Control(id).visible; }
    bool Enabled(int id) { return surface.Control(id).enabled; }
    std::string Text(int id) { return surface.ControlText(id); }
};

} // namespace vesker::test
