// What the subcommands share: opening a drive or image into a session, a surface that prints
// progress to stderr and answers questions from flags, and JSON/text helpers.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>

#include "app/dialog_surface.h"
#include "app/memory_surface.h"
#include "app/scan_session.h"
#include "disk/progress.h"
#include "disk/read_settings.h"

namespace vesker::cli {

// The exit statuses, kept apart so that a script can tell what went wrong.
enum ExitCode : int {
    kExitDone = 0,
    kExitLosses = 1, // done, but with losses or nothing found (said on stderr)
    kExitUsage = 2,
    kExitSource = 3,      // the drive, image or snapshot cannot be read
    kExitDestination = 4, // the destination cannot be written
    kExitInterrupted = 130,
};

struct GlobalOptions {
    bool json = false;
    bool jsonl = false; // one JSON value per line (implies json)
    bool progress = false;
    bool quiet = false;                      // nothing on stderr but errors
    bool bytes = false;                      // exact byte counts in tables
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
// The same, appended to out.
void AppendTerminalText(std::string& out, const std::string& s, bool keepNewlines = false);

// Writes the JSON document; a failed write is seen by FinishOutput.
void PrintJson(const nlohmann::json& doc);

// Flushes stdout; when anything written there was lost (a full disk, a closed pipe), says so on
// stderr and turns a successful rc into 1.
int FinishOutput(int rc);

// The version of the JSON contract (docs/json.md).
inline constexpr int kJsonFormat = 1;
// A document of the contract on stdout: with --json pretty, with "format" added; with --jsonl
// its other keys on one line (with "jsonl" naming the list) and then each item of listKey on a
// line of its own.
void EmitJson(const GlobalOptions& opts, nlohmann::json doc, const char* listKey);

// "946 B", "2.8 KiB", "54.0 MiB"; the exact count of bytes with --bytes.
std::string SizeText(uint64_t bytes, bool exact);

// A table for people: each column as wide as its widest cell (counted in characters), numbers
// aligned right, the last column left unpadded.
class TextTable {
public:
    explicit TextTable(std::vector<std::string> headers, std::vector<bool> rightAligned = {});
    void Add(std::vector<std::string> row);
    void Print(std::FILE* out) const;
    bool Empty() const { return rows_.empty(); }
    // For a table too large to hold: Measure every row, then PrintHeader and PrintRow each again.
    void Measure(std::vector<std::string> row);
    void PrintHeader(std::FILE* out) const;
    void PrintRow(std::FILE* out, std::vector<std::string> row) const;
    // A row whose last cell (which is never padded) is given apart and not copied, with a note
    // after it; line is the caller's buffer, reused from row to row.
    void PrintRow(std::FILE* out, std::vector<std::string> leading, const std::string& last, const char* note,
                  std::string& line) const;

private:
    void Escape(std::vector<std::string>& row) const;
    void PrintCells(std::FILE* out, const std::vector<std::string>& row) const;
    std::vector<std::string> headers_;
    std::vector<bool> right_;
    std::vector<size_t> width_;
    std::vector<std::vector<std::string>> rows_;
};

// Prints "vesker-cli: text" on stderr, above any progress line.
void Error(const std::string& text);
// The same for notices that --quiet silences (nothing found, losses).
void Notice(const GlobalOptions& opts, const std::string& text);

// Each subcommand adds itself to the app; the callback returns the exit status through rc.
void RegisterDrivesCommand(CLI::App& app, GlobalOptions& opts, int& rc);
void RegisterPartitionsCommand(CLI::App& app, GlobalOptions& opts, int& rc);
void RegisterScanCommand(CLI::App& app, GlobalOptions& opts, int& rc);
void RegisterSweepCommand(CLI::App& app, GlobalOptions& opts, int& rc);
void RegisterRecoverCommand(CLI::App& app, GlobalOptions& opts, int& rc);
void RegisterFindCommand(CLI::App& app, GlobalOptions& opts, int& rc);
void RegisterCatCommand(CLI::App& app, GlobalOptions& opts, int& rc);
void RegisterLsCommand(CLI::App& app, GlobalOptions& opts, int& rc);

} // namespace vesker::cli

namespace vesker::cli {

// A surface for the terminal: no window; progress goes to the process's progress line
// (cli/progress_line.h); questions are answered with a fixed answer.
class CliSurface : public MemorySurface {
public:
    CliSurface(const GlobalOptions& opts, int yesNoAnswer = 1);
    ~CliSurface() override;
    void SetProgress(int position) override;
    void SetControlText(int id, const std::string& text) override;
    int ShowMessage(const std::string& text, int kind) override;
    int AskYesNo(const std::string& text, int kind) override;
    // Erases the progress line, if one was drawn.
    void FinishProgress();

private:
    int yesNo_ = 1;
};

// Engine progress, drawn on the process's progress line.
class CliProgress : public ProgressSink {
public:
    explicit CliProgress(const GlobalOptions& opts);
    ~CliProgress() override;
    void Status(const std::string& text) override;
    void Percent(int percent) override;
    // Erases the progress line, if one was drawn.
    void Finish();
};

// Why path cannot be a drive: a directory, an empty or tiny file, a character device, or a file
// of another format (a qcow2 or VMDK image, an xz archive...). "" when it may be one; a missing
// file is left to the open, which names the system's reason.
std::string RefuseDrive(const std::string& path);

// The drive's size in bytes: the image file's, or the block device's as the kernel gives it.
// 0 when it cannot be told.
uint64_t DriveBytes(const std::string& path);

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
