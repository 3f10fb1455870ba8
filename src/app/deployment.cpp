#include "app/deployment.h"

#ifndef VESKER_HOME_PAGE
#define VESKER_HOME_PAGE "https://vesker.example.org/"
#endif
#ifndef VESKER_UPDATER_PROGRAM
#define VESKER_UPDATER_PROGRAM "Vesker Live Update"
#endif
#ifndef VESKER_UPDATER_TOKEN
#define VESKER_UPDATER_TOKEN "VSKLU01"
#endif
#ifndef VESKER_HELP_FILE
#define VESKER_HELP_FILE "Ostrand Vesker for FAT and NTFS.chm"
#endif

namespace vesker {

const DeploymentSettings& Deployment()
{
    static const DeploymentSettings settings {VESKER_HOME_PAGE, VESKER_UPDATER_PROGRAM, VESKER_UPDATER_TOKEN,
                                              VESKER_HELP_FILE};
    return settings;
}

} // namespace vesker
