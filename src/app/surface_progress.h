// The wizard's reading of an engine's progress: the status line, the information panel's
// values and the bar of the main dialog.
#pragma once
#include "app/control_ids.h"
#include "app/dialog_surface.h"
#include "disk/progress.h"

namespace vesker {

class SurfaceProgress : public ProgressSink {
public:
    explicit SurfaceProgress(DialogSurface& surface) : surface_(surface) {}

    void Status(const std::string& text) override { surface_.SetControlText(kIdStatusLine, text); }
    void Field(ProgressField field, const std::string& text) override
    {
        surface_.SetControlText(FieldControl(field), text);
    }
    void Percent(int percent) override { surface_.SetProgress(percent); }
    void ShowBar(bool visible) override { surface_.ShowControl(kIdProgress, visible); }

    static int FieldControl(ProgressField field)
    {
        switch (field) {
        case ProgressField::Value1: return kIdInfoValue1;
        case ProgressField::Value2: return kIdInfoValue2;
        case ProgressField::Value3: return kIdInfoValue3;
        case ProgressField::Value4: return kIdInfoValue4;
        case ProgressField::Value5: return kIdInfoValue5;
        }
        return kIdInfoValue1;
    }

private:
    DialogSurface& surface_;
};

} // namespace vesker
