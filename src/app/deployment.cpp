/*
 * Holds the deployment values in one object that starts from the build's macros and can be
 * replaced as a whole during the run. Deployment hands out a reference to it, so a later
 * OverrideDeployment shows through references already held. HelpFileCandidates builds paths from
 * it and does not check that they exist.
 */
#include "app/deployment.h"

#include <filesystem>

#ifndef VESKER_HOME_PAGE
#define VESKER_HOME_PAGE ""
#endif
#ifndef VESKER_UPDATER_PROGRAM
#define VESKER_UPDATER_PROGRAM ""
#endif
#ifndef VESKER_UPDATER_TOKEN
#define VESKER_UPDATER_TOKEN "VSKLU01"
#endif
#ifndef VESKER_HELP_FILE
#define VESKER_HELP_FILE "user-guide.html"
#endif

namespace vesker {

namespace {

DeploymentSettings& Current()
{
    static DeploymentSettings settings {VESKER_HOME_PAGE, VESKER_UPDATER_PROGRAM, VESKER_UPDATER_TOKEN,
                                        VESKER_HELP_FILE};
    return settings;
}

} // namespace

const DeploymentSettings& Deployment()
{
    return Current();
}

void OverrideDeployment(const DeploymentSettings& settings)
{
    Current() = settings;
}

std::vector<std::string> HelpFileCandidates(const std::string& appDirectory)
{
    const std::string& name = Deployment().HelpFile;
    // An absolute HelpFile is the only candidate.
    if (!name.empty() && name.front() == '/')
        return {name};
    std::vector<std::string> out {appDirectory + name, appDirectory + "../share/doc/vesker/" + name};
    // The program's own folder too: started from a desktop menu, the working folder is elsewhere.
    std::error_code ec;
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (!ec && exe.has_parent_path()) {
        const std::string dir = exe.parent_path().string() + "/";
        // Skips the pair already added when both folders are spelled the same; the comparison is
        // of text, not of the folders themselves.
        if (dir != appDirectory) {
            out.push_back(dir + name);
            out.push_back(dir + "../share/doc/vesker/" + name);
        }
    }
    return out;
}

} // namespace vesker
