// What the subcommands share: opening a drive or image into a session, a surface that prints
// progress to stderr and answers questions from flags, and JSON/text helpers.
#pragma once
#include <cstdint>
#include <string>

#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>

#include "app/dialog_surface.h"
#include "app/memory_surface.h"
#include "app/scan_session.h"
#include "disk/progress.h"
#include "disk/read_settings.h"

namespace vesker::cli {

struct GlobalOptions {
    bool json = false;
    bool progress = false;
    FatZone fatZone;                         // --fat-timezone
    uint16_t codePage = kDefaultOemCodePage; // of FAT short names
};

// Text for the terminal and JSON: kept when it is valid UTF-8 (names are UTF-8 inside); a
// string of 8-bit bytes from an older path is shown as Latin-1.
std::string Latin1ToUtf8(const std::string& s);

// UTF-8 text made safe for a terminal: control characters (C0, DEL and the C1 range) become
// \xHH (\u00HH for C1), so a name from a disk cannot move the cursor, retitle the window or
// hide itself. keepNewlines leaves the line breaks of a message.
std::string TerminalText(const std::string& s, bool keepNewlines = false);

// Writes the JSON document; a failed write is seen by FinishOutput.
void PrintJson(const nlohmann::json& doc);

// Flushes stdout; when anything written there was lost (a full disk, a closed pipe), says so on
// stderr and turns a successful rc into 1.
int FinishOutput(int rc);

// Exit status when the recovery destination cannot be written (missing rights, full, on the
// source, a file that could not be created or written).
constexpr int kExitDestination = 4;

// Each subcommand adds itself to the app; the callback returns the exit status through rc.
void RegisterDrivesCommand(CLI::App& app, GlobalOptions& opts, int& rc);
void RegisterPartitionsCommand(CLI::App& app, GlobalOptions& opts, int& rc);
void RegisterScanCommand(CLI::App& app, GlobalOptions& opts, int& rc);
void RegisterSweepCommand(CLI::App& app, GlobalOptions& opts, int& rc);
void RegisterRecoverCommand(CLI::App& app, GlobalOptions& opts, int& rc);
void RegisterFindCommand(CLI::App& app, GlobalOptions& opts, int& rc);

} // namespace vesker::cli

namespace vesker::cli {

// A surface for the terminal: no window; progress goes to stderr as one updating line on a
// terminal (or always with --progress); questions are answered with a fixed answer.
class CliSurface : public MemorySurface {
public:
    CliSurface(const GlobalOptions& opts, int yesNoAnswer = 1);
    ~CliSurface() override;
    void SetProgress(int position) override;
    void SetControlText(int id, const std::string& text) override;
    int ShowMessage(const std::string& text, int kind) override;
    int AskYesNo(const std::string& text, int kind) override;
    // Ends the progress line, if one was drawn.
    void FinishProgress();

private:
    bool show_ = false;
    bool terminal_ = false;
    int yesNo_ = 1;
    int last_ = -1;
    std::string status_;
    bool drawn_ = false;
};

// Engine progress on the terminal, drawn as CliSurface draws a job's: one updating line of
// "percent status" on a terminal (or lines with --progress), nothing otherwise.
class CliProgress : public ProgressSink {
public:
    explicit CliProgress(const GlobalOptions& opts);
    ~CliProgress() override;
    void Status(const std::string& text) override { status_ = text; }
    void Percent(int percent) override;
    // Ends the progress line, if one was drawn.
    void Finish();

private:
    bool show_ = false;
    bool terminal_ = false;
    int last_ = -1;
    std::string status_;
    bool drawn_ = false;
};

// Opens DRIVE (an image or block device) as drive 0 of the session, read-only. On failure
// returns false with a message naming the path and the reason (permissions included).
bool OpenDrive(DriveSession& session, const std::string& path, std::string* error);
// OpenDrive for a command: on failure the message goes to stderr as "vesker-cli: <message>".
bool OpenDriveOrReport(DriveSession& session, const std::string& path);

// The partition list the wizard would show for the open drive: the tables (sectors 0, 0, 61,
// 62), and when they list nothing, the lost-partition search. Returns PartitionCount.
int ListPartitions(ScanSession& session, DialogSurface& surface, bool searchWhenEmpty, bool* searched = nullptr);

// The lost-partition search alone, as Search Partitions does. Returns PartitionCount.
int SearchPartitions(ScanSession& session, DialogSurface& surface);

} // namespace vesker::cli
