/*
 * Holds what the subcommands share: escaped terminal text, JSON and table output, messages, and
 * the opening and listing of a drive. Text that may come from a disk is escaped on its way to
 * tables and error messages, and column widths are measured on the escaped form. Messages clear
 * the shared progress line before they print. Opening a drive fills the session's first drive slot
 * and its geometry, which the partition listing and the lost-partition search then work from.
 */
#include "cli/cli_common.h"
#include "cli/interrupt.h"

#include <cerrno>
#include <cstdio>
#include <algorithm>
#include <cstring>
#include <iostream>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include "cli/progress_line.h"

#include "app/control_ids.h"
#include "app/partition_list.h"
#include "disk/drive_enum.h"
#include "model/name_text.h"
#include "disk/sector_reader.h"
#include "model/utf8_text.h"
#include "views/wizard_tree.h"

namespace vesker::cli {

std::string Latin1ToUtf8(const std::string& s)
{
    return NameAsUtf8(s);
}

void AppendTerminalText(std::string& out, const std::string& s, bool keepNewlines)
{
    static const char kHex[] = "0123456789abcdef";
    out.reserve(out.size() + s.size());
    for (size_t i = 0; i < s.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        if (c == '\n' && keepNewlines) {
            out.push_back('\n');
        } else if (c < 0x20 || c == 0x7F) {
            // A control byte becomes four visible characters: 0x1B gives \x1b, high digit first.
            // Tabs are escaped too, and so are newlines unless keepNewlines is set.
            out += "\\x";
            out.push_back(kHex[c >> 4]);
            out.push_back(kHex[c & 15]);
        } else if (c == 0xC2 && i + 1 < s.size() && static_cast<unsigned char>(s[i + 1]) >= 0x80 &&
                   static_cast<unsigned char>(s[i + 1]) <= 0x9F) {
            // U+0080..U+009F: some terminals take 0x9B as the start of an escape sequence.
            const unsigned char v = static_cast<unsigned char>(s[++i]);
            out += "\\u00";
            out.push_back(kHex[v >> 4]);
            out.push_back(kHex[v & 15]);
        } else {
            // Other bytes pass unchanged, which keeps the remaining multi-byte UTF-8 characters
            // readable.
            out.push_back(static_cast<char>(c));
        }
    }
}

std::string TerminalText(const std::string& s, bool keepNewlines)
{
    std::string out;
    AppendTerminalText(out, s, keepNewlines);
    return out;
}

// Buffered output can fail as late as the last flush, for instance on a full disk, so the exit
// status is settled here, after the output has been produced.
int FinishOutput(int rc)
{
    std::cout.flush();
    // errno is cleared so that a value left by an earlier call is not reported as the reason for
    // this flush.
    errno = 0;
    const bool flushed = std::fflush(stdout) == 0;
    const int err = errno;
    if (flushed && std::ferror(stdout) == 0 && std::cout.good())
        return rc;
    std::cerr << "vesker-cli: cannot write the output"
              << (!flushed && err != 0 ? std::string(": ") + std::strerror(err) : std::string()) << "\n";
    // A failed write turns success into 1, but a status that already tells of a failure is kept: 0
    // becomes 1, 2 stays 2.
    return rc == 0 ? 1 : rc;
}

void PrintJson(const nlohmann::json& doc)
{
    std::cout << doc.dump(2) << "\n";
}

// Takes doc by value because it is altered before printing. In JSON Lines mode the first line is
// the document without its list, naming the list under "jsonl", and each element follows on a line
// of its own; a list of two elements gives three lines. Without a list to split, the whole
// document is printed indented even in that mode.
void EmitJson(const GlobalOptions& opts, nlohmann::json doc, const char* listKey)
{
    doc["format"] = kJsonFormat;
    if (!opts.jsonl || !listKey || !doc.contains(listKey)) {
        PrintJson(doc);
        return;
    }
    nlohmann::json items = std::move(doc[listKey]);
    doc.erase(listKey);
    doc["jsonl"] = listKey;
    std::cout << doc.dump() << "\n";
    for (const auto& item : items)
        std::cout << item.dump() << "\n";
}

std::string SizeText(uint64_t bytes, bool exact)
{
    // The exact form is the bare number without a unit, so it can be read back as a number.
    if (exact || bytes < 1024)
        return std::to_string(bytes) + (exact ? "" : " B");
    static const char* const kUnits[] = {"KiB", "MiB", "GiB", "TiB", "PiB", "EiB"};
    double v = static_cast<double>(bytes) / 1024;
    size_t u = 0;
    // Stops at the last unit, which is enough because a 64-bit size is at most 16 EiB.
    while (v >= 1024 && u + 1 < std::size(kUnits)) {
        v /= 1024;
        ++u;
    }
    char buf[32];
    // One decimal is shown below 10 and none from there on: 1536 bytes give "1.5 KiB", 20480 give
    // "20 KiB".
    std::snprintf(buf, sizeof buf, v < 10 ? "%.1f %s" : "%.0f %s", v, kUnits[u]);
    return buf;
}

namespace {

size_t TextWidth(const std::string& s)
{
    size_t n = 0;
    // Continuation bytes (binary 10xxxxxx) are not counted, so a two-byte character such as é has
    // width 1. The result is code points, not bytes.
    for (const unsigned char c : s)
        n += (c & 0xC0) != 0x80;
    return n;
}

} // namespace

TextTable::TextTable(std::vector<std::string> headers, std::vector<bool> rightAligned)
    : headers_(std::move(headers)), right_(std::move(rightAligned))
{
    // Columns without an alignment flag are left-aligned, and each width starts at that of its
    // header.
    right_.resize(headers_.size(), false);
    for (const std::string& h : headers_)
        width_.push_back(TextWidth(h));
}

void TextTable::Escape(std::vector<std::string>& row) const
{
    // Missing cells become empty and surplus ones are dropped, so a cell's index is valid in
    // width_ and right_ too.
    row.resize(headers_.size());
    // Cells hold names from the disk: escaped here, so every table is safe for a terminal and
    // the widths count what is shown.
    for (std::string& cell : row)
        cell = TerminalText(cell);
}

// Widens the columns without keeping the row. Callers that print rows one at a time measure them
// all first, then use PrintHeader and PrintRow, so the columns line up without the whole table in
// memory.
void TextTable::Measure(std::vector<std::string> row)
{
    row.resize(headers_.size());
    Escape(row);
    for (size_t c = 0; c < row.size(); ++c)
        width_[c] = std::max(width_[c], TextWidth(row[c]));
}

void TextTable::Add(std::vector<std::string> row)
{
    Escape(row);
    for (size_t c = 0; c < row.size(); ++c)
        width_[c] = std::max(width_[c], TextWidth(row[c]));
    rows_.push_back(std::move(row));
}

void TextTable::PrintCells(std::FILE* out, const std::vector<std::string>& row) const
{
    std::string line;
    for (size_t c = 0; c < row.size(); ++c) {
        const bool last = c + 1 == row.size();
        // The min keeps the unsigned subtraction from wrapping when a cell is wider than was
        // measured: width 5 and a cell of 8 give no padding.
        const std::string pad(width_[c] - std::min(width_[c], TextWidth(row[c])), ' ');
        if (right_[c])
            line += pad + row[c];
        else
            line += last ? row[c] : row[c] + pad;
        if (!last)
            line += "  ";
    }
    // Empty cells at the end would otherwise leave their padding and separators on the line.
    while (!line.empty() && line.back() == ' ')
        line.pop_back();
    line += '\n';
    std::fwrite(line.data(), 1, line.size(), out);
}

void TextTable::PrintHeader(std::FILE* out) const
{
    PrintCells(out, headers_);
}

void TextTable::PrintRow(std::FILE* out, std::vector<std::string> row) const
{
    Escape(row);
    PrintCells(out, row);
}

// Prints a row whose last cell is passed apart and appended straight into line, a buffer the
// caller can reuse from row to row. The table must have at least one column, or the size minus one
// wraps. The last cell is neither measured nor padded, whatever its alignment, and note is
// appended unescaped, so it must be the program's own text.
void TextTable::PrintRow(std::FILE* out, std::vector<std::string> leading, const std::string& last, const char* note,
                         std::string& line) const
{
    leading.resize(headers_.size() - 1);
    for (std::string& cell : leading)
        cell = TerminalText(cell);
    line.clear();
    for (size_t c = 0; c + 1 < headers_.size(); ++c) {
        const std::string pad(width_[c] - std::min(width_[c], TextWidth(leading[c])), ' ');
        line += right_[c] ? pad + leading[c] : leading[c] + pad;
        line += "  ";
    }
    AppendTerminalText(line, last);
    line += note;
    while (!line.empty() && line.back() == ' ')
        line.pop_back();
    line += '\n';
    std::fwrite(line.data(), 1, line.size(), out);
}

void TextTable::Print(std::FILE* out) const
{
    PrintCells(out, headers_);
    for (const auto& row : rows_)
        PrintCells(out, row);
}

void Error(const std::string& text)
{
    // The progress line goes first so that the message does not start in the middle of it.
    ProgressLine::Get().Clear();
    std::cerr << "vesker-cli: " << TerminalText(text, true) << "\n";
}

void Notice(const GlobalOptions& opts, const std::string& text)
{
    if (!opts.quiet)
        Error(text);
}

namespace {

// The format of a file that is neither a raw image nor one the disk layer opens, from its first
// bytes.
std::string KnownFormat(const unsigned char* b, size_t n)
{
    // Checks the length before comparing, so a file shorter than a signature does not match and
    // bytes beyond n are not read.
    auto starts = [&](const char* magic, size_t len, size_t at = 0) {
        return n >= at + len && std::memcmp(b + at, magic, len) == 0;
    };
    if (n >= 0x44 && b[0x40] == 0x7f && b[0x41] == 0x10 && b[0x42] == 0xda && b[0x43] == 0xbe)
        return "a VDI image";
    // The literal is split because a hex escape takes every hex digit after it: written in one
    // piece, the 7 would become part of \xfd. The length of 6 includes the zero byte.
    if (starts("\xfd"
               "7zXZ\0",
               6))
        return "an xz-compressed file (unpack it first, e.g. xz -dk)";
    if (starts("\x1f\x8b", 2))
        return "a gzip-compressed file (unpack it first, e.g. gunzip -k)";
    // The digit after the three letters is required too, so a file that merely begins with "BZh"
    // is not taken for an archive.
    if (starts("BZh", 3) && n > 3 && b[3] >= '1' && b[3] <= '9')
        return "a bzip2-compressed file (unpack it first, e.g. bunzip2 -k)";
    if (starts("\x28\xb5\x2f\xfd", 4))
        return "a zstd-compressed file (unpack it first, e.g. zstd -d)";
    if (starts("PK\x03\x04", 4))
        return "a zip archive";
    if (starts("7z\xbc\xaf\x27\x1c", 6))
        return "a 7-Zip archive";
    return "";
}

} // namespace

std::string RefuseDrive(const std::string& path)
{
    // What a path is (a folder, a FIFO, a device, too short) and the image formats the disk layer
    // reads are the open's to judge; this names only files that are plainly something else.
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size == 0)
        return "";
    // O_NONBLOCK keeps the open from waiting should the path have become a FIFO since the stat.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return ""; // the open names the reason
    unsigned char head[512];
    const ssize_t n = ::pread(fd, head, sizeof head, 0);
    ::close(fd);
    if (n > 0) {
        const std::string format = KnownFormat(head, static_cast<size_t>(n));
        if (!format.empty())
            return "cannot use " + path + ": it is not a raw disk image but " + format;
    }
    return "";
}

// Gives the size without opening the drive itself: a file's from stat, a block device's from
// sysfs, where 2048 units make 1,048,576 bytes. The result is 0 when the size cannot be found or
// the path is of another kind.
uint64_t DriveBytes(const std::string& path)
{
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return 0;
    if (S_ISREG(st.st_mode))
        return static_cast<uint64_t>(st.st_size);
    if (S_ISBLK(st.st_mode)) {
        char sys[96];
        std::snprintf(sys, sizeof sys, "/sys/dev/block/%u:%u/size", major(st.st_rdev), minor(st.st_rdev));
        if (FILE* f = std::fopen(sys, "r")) {
            unsigned long long sectors = 0;
            const bool ok = std::fscanf(f, "%llu", &sectors) == 1;
            std::fclose(f);
            if (ok)
                return sectors * 512; // the kernel counts 512-byte units here
        }
    }
    return 0;
}

CliSurface::CliSurface(const GlobalOptions&, int yesNoAnswer) : yesNo_(yesNoAnswer) {}

CliSurface::~CliSurface()
{
    FinishProgress();
}

void CliSurface::SetProgress(int position)
{
    // A job clears Stop when it starts: a signal that came before is made to count.
    InterruptStop::Reassert();
    MemorySurface::SetProgress(position);
    ProgressLine::Get().Percent(position);
}

void CliSurface::SetControlText(int id, const std::string& text)
{
    MemorySurface::SetControlText(id, text);
    if (id == kIdStatusLine) // the status line of a running job
        ProgressLine::Get().Status(text);
}

void CliSurface::FinishProgress()
{
    ProgressLine::Get().Clear();
}

CliProgress::CliProgress(const GlobalOptions&) {}

CliProgress::~CliProgress()
{
    Finish();
}

void CliProgress::Status(const std::string& text)
{
    ProgressLine::Get().Status(text);
}

void CliProgress::Percent(int percent)
{
    ProgressLine::Get().Percent(percent);
}

void CliProgress::Finish()
{
    ProgressLine::Get().Clear();
}

// Only kind 2 reaches the terminal. The text is converted to UTF-8 before Error escapes it, since
// the escaping works on UTF-8 bytes. Returns 1 at once, without waiting for input.
int CliSurface::ShowMessage(const std::string& text, int kind)
{
    MemorySurface::ShowMessage(text, kind);
    FinishProgress();
    // Informational notices meant for the wizard stay out of scripts' way.
    if (kind == 2)
        Error(Latin1ToUtf8(text));
    return 1;
}

int CliSurface::AskYesNo(const std::string& text, int kind)
{
    MemorySurface::AskYesNo(text, kind);
    // Each question gets the answer fixed at construction, so a job does not stop to wait for a
    // user.
    return yesNo_;
}

bool OpenDrive(DriveSession& session, const std::string& path, std::string* error)
{
    // Checked before the session is touched, so a path refused here leaves its drive fields as
    // they were. A failure of the open below comes after they are set.
    if (const std::string refusal = RefuseDrive(path); !refusal.empty()) {
        if (error)
            *error = refusal;
        return false;
    }
    session.Drives[0] = DriveInfo {};
    session.Drives[0].path = path;
    session.DriveCount = 1;
    session.DriveIndex = 0;
    // The result is 0 or an errno value. The session's own OpenError text is preferred to the
    // system's wording, except for the two permission errors, which get a hint instead.
    int err = OpenCurrentDrive(session);
    if (err != 0) {
        if (error) {
            if (err == EACCES || err == EPERM)
                *error = "cannot open " + path +
                    ": permission denied (run as a user who may read the device, e.g. root or the 'disk' group)";
            else
                *error = "cannot open " + path + ": " +
                    (session.OpenError.empty() ? std::string(std::strerror(err)) : session.OpenError);
        }
        return false;
    }
    // The geometry the drive list would give it: the lost-partition search steps by cylinders
    // and a whole-disk sweep ends at the drive's total sectors.
    uint8_t sector0[512] = {};
    // An unreadable first sector does not fail the open: the geometry is then worked out from
    // zeros and the drive's size.
    if (!session.DriveHandle->ReadAt(0, sector0, sizeof sector0))
        std::memset(sector0, 0, sizeof sector0);
    // The division drops a partial sector at the end: 1,000,000 bytes count as 1953 sectors.
    ImageGeometry(sector0, session.DriveHandle->SizeBytes() / 512, &session.Drives[0]);
    return true;
}

bool OpenDriveOrReport(DriveSession& session, const std::string& path)
{
    std::string error;
    if (OpenDrive(session, path, &error))
        return true;
    Error(error);
    return false;
}

namespace {

// The partition tree as the wizard creates it at Next from the drive step.
TreeItem CreatePartitionTree(ScanSession& session, DialogSurface& surface)
{
    // The tree is created at step 0 and the step becomes 1 only afterwards, since what follows
    // runs at the partition step; ShowPartitionInfo, for one, acts at step 1 only.
    session.WizardStep = 0;
    TreeItem root = CWizardTreeCtrl(session, surface, TreeRole::Partition).Create();
    session.WizardStep = 1;
    return root;
}

} // namespace

int ListPartitions(ScanSession& session, DialogSurface& surface, bool searchWhenEmpty, bool* searched)
{
    TreeItem root = CreatePartitionTree(session, surface);
    ReadPartitionTables(session, surface, root);
    if (searched)
        *searched = false;
    // The search runs only when the tables gave no row at all. The searched flag lets the caller
    // tell found partitions from listed ones, and may be null.
    if (session.PartitionCount == 0 && searchWhenEmpty) {
        if (searched)
            *searched = true;
        return SearchPartitions(session, surface);
    }
    return session.PartitionCount;
}

int SearchPartitions(ScanSession& session, DialogSurface& surface)
{
    // A caller may search without listing first, and then the tree is made here. An existing tree
    // is kept, because the search replaces its items itself.
    if (!surface.TreeExists(TreeRole::Partition))
        CreatePartitionTree(session, surface);
    SearchLostPartitions(session, surface);
    return session.PartitionCount;
}

} // namespace vesker::cli
