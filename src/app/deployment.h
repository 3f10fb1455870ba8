// Values that belong to a deployment rather than to the program: where the product's home page
// is, which updater and help file sit in the program's folder, and the token the updater is
// started with. They are set when the program is configured (CMake cache variables
// VESKER_HOME_PAGE, VESKER_UPDATER_PROGRAM, VESKER_UPDATER_TOKEN, VESKER_HELP_FILE). An empty
// home page or updater means the deployment has none: a distribution's package manager brings
// the updates.
#pragma once
#include <string>
#include <vector>

namespace vesker {

struct DeploymentSettings {
    std::string HomePage;
    std::string UpdaterProgram; // file name, looked up in AppDirectory
    std::string UpdaterToken;   // the one argument the updater is started with
    std::string HelpFile;       // file name, looked up in AppDirectory and in the installed docs
    bool HasHomePage() const { return !HomePage.empty(); }
    bool HasUpdater() const { return !UpdaterProgram.empty(); }
};

const DeploymentSettings& Deployment();
// Replaces the configured values for the rest of the run (tests of other deployments).
void OverrideDeployment(const DeploymentSettings& settings);
// Where the user guide is looked for, in this order: beside the program, then in the documents
// installed with it (share/doc/vesker below the program's prefix).
std::vector<std::string> HelpFileCandidates(const std::string& appDirectory);

} // namespace vesker
