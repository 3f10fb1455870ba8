// The wizard's side of what a recovery asks while it runs: each question in a Yes/No box of the
// error kind, and the Open With chooser of the window.
#pragma once
#include "app/dialog_surface.h"
#include "app/messages.h"
#include "app/scan_session.h"
#include "recovery/application_choice.h"
#include "recovery/recovery_questions.h"

namespace vesker {

class SurfaceQuestions : public RecoveryQuestions {
public:
    SurfaceQuestions(ScanSession& session, DialogSurface& surface) : session_(session), surface_(surface) {}
    bool Continue(const std::string& text) override { return AskYesNo(session_, surface_, kMessageError, text) == 1; }

private:
    ScanSession& session_;
    DialogSurface& surface_;
};

class SurfaceChooser : public ApplicationChooser {
public:
    explicit SurfaceChooser(DialogSurface& surface) : surface_(surface) {}
    int ChooseApplication(const std::string& path, const std::string& typeName,
                          const std::vector<ApplicationChoice>& apps, std::string* program) override
    {
        return surface_.ChooseApplication(path, typeName, apps, program);
    }

private:
    DialogSurface& surface_;
};

} // namespace vesker
