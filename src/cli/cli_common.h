// What the subcommands share: opening a drive or image into a session, a surface that prints
// progress to stderr and answers questions from flags, and JSON/text helpers.
#pragma once
#include <string>

#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>

#include "app/dialog_surface.h"
#include "app/scan_session.h"

namespace vesker::cli {

struct GlobalOptions {
    bool json = false;
    bool progress = false;
};

// Names read from a disk are 8-bit strings; bytes 0x80 and above are shown as Latin-1.
std::string Latin1ToUtf8(const std::string& s);

void PrintJson(const nlohmann::json& doc);

// Each subcommand adds itself to the app; the callback returns the exit status through rc.
void RegisterDrivesCommand(CLI::App& app, GlobalOptions& opts, int& rc);
void RegisterPartitionsCommand(CLI::App& app, GlobalOptions& opts, int& rc);
void RegisterScanCommand(CLI::App& app, GlobalOptions& opts, int& rc);
void RegisterSweepCommand(CLI::App& app, GlobalOptions& opts, int& rc);
void RegisterRecoverCommand(CLI::App& app, GlobalOptions& opts, int& rc);
void RegisterFindCommand(CLI::App& app, GlobalOptions& opts, int& rc);

} // namespace vesker::cli
