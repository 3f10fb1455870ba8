#pragma once

namespace vesker::cli {

// Parses the command line and runs one subcommand; returns the exit status
// (0 success, 1 nothing found or failed, 2 bad usage).
int RunCli(int argc, char** argv);

} // namespace vesker::cli
