#include "cli/cli_common.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <unistd.h>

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

std::string TerminalText(const std::string& s, bool keepNewlines)
{
    static const char kHex[] = "0123456789abcdef";
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        if (c == '\n' && keepNewlines) {
            out.push_back('\n');
        } else if (c < 0x20 || c == 0x7F) {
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
            out.push_back(static_cast<char>(c));
        }
    }
    return out;
}

int FinishOutput(int rc)
{
    std::cout.flush();
    errno = 0;
    const bool flushed = std::fflush(stdout) == 0;
    const int err = errno;
    if (flushed && std::ferror(stdout) == 0 && std::cout.good())
        return rc;
    std::cerr << "vesker-cli: cannot write the output"
              << (!flushed && err != 0 ? std::string(": ") + std::strerror(err) : std::string()) << "\n";
    return rc == 0 ? 1 : rc;
}

void PrintJson(const nlohmann::json& doc)
{
    std::cout << doc.dump(2) << "\n";
}

CliSurface::CliSurface(const GlobalOptions& opts, int yesNoAnswer) : yesNo_(yesNoAnswer)
{
    terminal_ = ::isatty(STDERR_FILENO) == 1;
    show_ = terminal_ || opts.progress;
}

CliSurface::~CliSurface()
{
    FinishProgress();
}

void CliSurface::SetProgress(int position)
{
    MemorySurface::SetProgress(position);
    if (!show_ || position == last_)
        return;
    last_ = position;
    if (terminal_) {
        std::cerr << "\r\033[K" << position << "% " << TerminalText(status_) << std::flush;
        drawn_ = true;
    } else {
        std::cerr << position << "% " << TerminalText(status_) << "\n";
    }
}

void CliSurface::SetControlText(int id, const std::string& text)
{
    MemorySurface::SetControlText(id, text);
    if (id == kIdStatusLine) // the status line of a running job
        status_ = text;
}

void CliSurface::FinishProgress()
{
    if (drawn_) {
        std::cerr << "\r\033[K" << std::flush;
        drawn_ = false;
    }
}

CliProgress::CliProgress(const GlobalOptions& opts)
{
    terminal_ = ::isatty(STDERR_FILENO) == 1;
    show_ = terminal_ || opts.progress;
}

CliProgress::~CliProgress()
{
    Finish();
}

void CliProgress::Percent(int percent)
{
    if (!show_ || percent == last_)
        return;
    last_ = percent;
    if (terminal_) {
        std::cerr << "\r\033[K" << percent << "% " << TerminalText(status_) << std::flush;
        drawn_ = true;
    } else {
        std::cerr << percent << "% " << TerminalText(status_) << "\n";
    }
}

void CliProgress::Finish()
{
    if (drawn_) {
        std::cerr << "\r\033[K" << std::flush;
        drawn_ = false;
    }
}

int CliSurface::ShowMessage(const std::string& text, int kind)
{
    MemorySurface::ShowMessage(text, kind);
    FinishProgress();
    // Informational notices meant for the wizard stay out of scripts' way.
    if (kind == 2)
        std::cerr << "vesker-cli: " << TerminalText(Latin1ToUtf8(text), true) << "\n";
    return 1;
}

int CliSurface::AskYesNo(const std::string& text, int kind)
{
    MemorySurface::AskYesNo(text, kind);
    return yesNo_;
}

bool OpenDrive(DriveSession& session, const std::string& path, std::string* error)
{
    session.Drives[0] = DriveInfo {};
    session.Drives[0].path = path;
    session.DriveCount = 1;
    session.DriveIndex = 0;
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
    if (!session.DriveHandle->ReadAt(0, sector0, sizeof sector0))
        std::memset(sector0, 0, sizeof sector0);
    ImageGeometry(sector0, session.DriveHandle->SizeBytes() / 512, &session.Drives[0]);
    return true;
}

bool OpenDriveOrReport(DriveSession& session, const std::string& path)
{
    std::string error;
    if (OpenDrive(session, path, &error))
        return true;
    std::cerr << "vesker-cli: " << error << "\n";
    return false;
}

namespace {

// The partition tree as the wizard creates it at Next from the drive step.
TreeItem CreatePartitionTree(ScanSession& session, DialogSurface& surface)
{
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
    if (session.PartitionCount == 0 && searchWhenEmpty) {
        if (searched)
            *searched = true;
        return SearchPartitions(session, surface);
    }
    return session.PartitionCount;
}

int SearchPartitions(ScanSession& session, DialogSurface& surface)
{
    if (!surface.TreeExists(TreeRole::Partition))
        CreatePartitionTree(session, surface);
    SearchLostPartitions(session, surface);
    return session.PartitionCount;
}

} // namespace vesker::cli
