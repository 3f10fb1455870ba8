// Values that belong to a deployment rather than to the program: where the product's home page
// is, which updater and help file sit in the program's folder, and the token the updater is
// started with. They are set when the program is configured (CMake cache variables
// VESKER_HOME_PAGE, VESKER_UPDATER_PROGRAM, VESKER_UPDATER_TOKEN, VESKER_HELP_FILE).
#pragma once
#include <string>

namespace vesker {

struct DeploymentSettings {
    std::string HomePage;
    std::string UpdaterProgram; // file name, looked up in AppDirectory
    std::string UpdaterToken;   // the one argument the updater is started with
    std::string HelpFile;       // file name, looked up in AppDirectory
};

const DeploymentSettings& Deployment();

} // namespace vesker
