#include "cli/cli_common.h"

#include <iostream>

namespace vesker::cli {

void RegisterFindCommand(CLI::App& app, GlobalOptions& /*opts*/, int& rc)
{
    auto* cmd = app.add_subcommand("find", "Not available yet");
    cmd->allow_extras();
    cmd->callback([&rc]() {
        std::cerr << "vesker-cli: 'find' is not available yet\n";
        rc = 1;
    });
}

} // namespace vesker::cli
