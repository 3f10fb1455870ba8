#include "cli/cli_app.h"

int main(int argc, char** argv)
{
    return vesker::cli::RunCli(argc, argv);
}
