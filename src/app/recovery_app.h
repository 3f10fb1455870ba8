// The application object: owns the run's ScanSession, builds the main dialog over the
// window's surface and runs it until the window closes.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "app/scan_session.h"

namespace vesker {

class DialogSurface;
class Wizard;

class WizardApp {
public:
    // Image files named here are listed as drives after the machine's own.
    explicit WizardApp(std::vector<std::string> imagePaths = {});

    // Constructs the wizard, initialises it and hands it to runModal, which shows the window
    // and returns once it has closed; then the wizard is destroyed.
    void Run(DialogSurface& surface, const std::function<void(Wizard&)>& runModal);

    ScanSession& Session() { return session_; }

private:
    std::vector<std::string> imagePaths_;
    ScanSession session_;
};

} // namespace vesker
