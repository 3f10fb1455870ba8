#include "app/deployment.h"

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
    if (!name.empty() && name.front() == '/')
        return {name};
    return {appDirectory + name, appDirectory + "../share/doc/vesker/" + name};
}

} // namespace vesker
