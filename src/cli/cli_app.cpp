#include "cli/cli_app.h"

#include <CLI/CLI.hpp>

namespace vesker::cli {

int RunCli(int argc, char** argv)
{
    CLI::App app{"Ostrand Vesker for FAT and NTFS - read-only recovery of FAT16, FAT32 and NTFS volumes"};
    app.require_subcommand(1);
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        int rc = app.exit(e);
        return rc == 0 ? 0 : 2;
    }
    return 0;
}

} // namespace vesker::cli
