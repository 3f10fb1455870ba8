/*
 * Installs the out-of-memory handler before handing the arguments to RunCli.
 */
#include "app/out_of_memory.h"
#include "cli/cli_app.h"

int main(int argc, char** argv)
{
    vesker::InstallOutOfMemoryHandler(nullptr);
    return vesker::cli::RunCli(argc, argv);
}
