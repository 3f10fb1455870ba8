/*
 * Turns entry ids into a recovery selection, previews a recovery plan without writing, hashes host
 * files and saves the closing report. The preview looks up each planned file in the session's FAT,
 * NTFS or sweep list, applies the filters and the duplicate policy, and remembers the outputs it
 * has handed out, so a clash between two planned files shows up as well as a clash with the disk.
 * The report text is built in memory first, then saved as JSON and after that as CSV. Outcomes
 * travel as exit statuses, strings and JSON rows, with no state kept between calls.
 */
#include "cli/recover_report.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <openssl/evp.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <unordered_map>
#include <unordered_set>

#include "cli/entry_listing.h"
#include "recovery/recovery_policies.h"
#include "recovery/safe_paths.h"
#include "tools/engine_session.h"
#include "tools/file_filters.h"

namespace vesker::cli {

// Works in three passes: one slot per distinct id, one walk over the volume to fill the slots,
// then checks in the caller's order. The selection is touched after all checks pass, so a failing
// id leaves it as it was. error is written through without a check and must point to a string.
int SelectIds(const EngineSession& session, const std::vector<uint64_t>& ids, RecoverySelection& sel,
              std::string* error)
{
    // FAT numbers its folders by first cluster and its files by position: one number may name both.
    struct Named {
        std::vector<size_t> folders, files;
        std::string folderPath, filePath;
    };
    std::unordered_map<uint64_t, Named> named;
    // A repeated id lands in the same slot, so its entry is added once.
    for (const uint64_t id : ids)
        named.try_emplace(id);
    ForEachEntry(session, [&](const VolumeEntry& e) {
        auto it = named.find(e.id);
        if (it == named.end())
            return;
        // Several entries of one kind may share the id: all their indexes are kept, but the path
        // for the message is that of the last one seen.
        Named& n = it->second;
        (e.folder ? n.folders : n.files).push_back(e.index);
        (e.folder ? n.folderPath : n.filePath) = e.path;
    });
    for (const uint64_t id : ids) {
        const Named& n = named[id];
        if (n.folders.empty() && n.files.empty()) {
            *error = "no file or folder with id " + std::to_string(id) + " in the volume";
            return kExitLosses;
        }
        if (!n.folders.empty() && !n.files.empty()) {
            *error = "id " + std::to_string(id) + " names a folder (" + n.folderPath + ") and a file (" + n.filePath +
                "); give the path instead";
            return kExitUsage;
        }
    }
    // The map has no defined order, so the indexes are not appended in the order of ids.
    for (auto& [id, n] : named) {
        sel.Folders.insert(sel.Folders.end(), n.folders.begin(), n.folders.end());
        sel.Files.insert(sel.Files.end(), n.files.begin(), n.files.end());
    }
    return kExitDone;
}

namespace {

struct PlannedFile {
    std::string name;
    uint64_t size = 0;
    bool deleted = false;
};

// Copies the three facts the preview needs out of the list the item's source points to. Index is
// not range-checked, so the plan must have been built from this same session. The sweep case
// leaves the switch and is served by the lines after it.
PlannedFile FileOf(const EngineSession& s, const RecoveryFileItem& f)
{
    switch (f.Source) {
    case RecoverySource::FatFile: {
        const auto& e = s.Fat.FatFileList[f.Index];
        return {e.Name, e.Size, e.Deleted != 0};
    }
    case RecoverySource::NtfsFile: {
        const auto& e = s.Ntfs.NtfsFileList[f.Index];
        return {e.Name, e.Size, e.Deleted != 0};
    }
    case RecoverySource::SweepFile: break;
    }
    const auto& e = s.Sweep.SweepFiles[f.Index];
    return {e.Name, e.Size, e.Deleted != 0};
}

// Free bytes of the file system that holds path, or of the nearest folder above it that exists.
uint64_t FreeBytes(std::filesystem::path path)
{
    // Climbs one level for each failed statvfs: when /mnt/out/new is not made yet, /mnt/out
    // answers. The root is its own parent, which ends the climb.
    for (int i = 0; i < 4096 && !path.empty(); ++i) {
        struct statvfs st {};
        // f_bavail counts the blocks open to unprivileged users in units of f_frsize: 1000 blocks
        // of 4096 bytes give 4096000.
        if (::statvfs(path.c_str(), &st) == 0)
            return static_cast<uint64_t>(st.f_bavail) * st.f_frsize;
        if (!path.has_parent_path() || path.parent_path() == path)
            break;
        path = path.parent_path();
    }
    return 0;
}

} // namespace

// Sorts each planned file into write, rename, overwrite, skip or refuse, and prints the totals as
// JSON or text. In text mode the table lists the files whose action is not a plain write.
int PrintDryRun(EngineSession& session, const RecoveryPlan& plan, const std::string& destination,
                const GlobalOptions& opts)
{
    // Host folders of the plan's folders, as the run would make them.
    std::vector<std::string> hostFolder(plan.Folders.size());
    // A parent must stand before its children in plan.Folders, because its host path is read here
    // while the list is still being filled. A negative Parent means the destination itself.
    for (size_t i = 0; i < plan.Folders.size(); ++i) {
        const RecoveryFolderNode& n = plan.Folders[i];
        hostFolder[i] =
            n.Parent < 0 ? destination : JoinHostPath(hostFolder[static_cast<size_t>(n.Parent)], SafeHostName(n.Name));
    }
    std::unordered_set<std::string> taken; // outputs of earlier files of this run
    auto exists = [&](const std::string& path) { return taken.count(path) > 0 || HostEntryExists(-1, path); };
    nlohmann::json files = nlohmann::json::array();
    uint64_t bytes = 0;
    uint32_t writes = 0, renamed = 0, refused = 0, overwritten = 0;
    for (const RecoveryFileItem& item : plan.Files) {
        const PlannedFile f = FileOf(session, item);
        const std::string& folder = hostFolder[static_cast<size_t>(item.Folder)];
        const std::string volumeFolder = Latin1ToUtf8(FolderVolumePath(plan, item.Folder));
        // Names are converted for display and JSON, since nlohmann's dump throws on invalid UTF-8.
        // The filters and SafeHostName below get the unconverted name.
        const std::string volumePath = (volumeFolder.empty() ? "" : volumeFolder + "/") + Latin1ToUtf8(f.name);
        std::string name = SafeHostName(f.name);
        std::string action = "write";
        const uint16_t deletedPolicy = session.Settings.DeletedPolicy;
        // Filters come before the duplicate test, so a file they reject never reserves an output
        // name.
        if (!PassesFileFilters(session.FileFilterList, f.name) || (deletedPolicy == kOnlyDeleted && !f.deleted) ||
            (deletedPolicy == kExcludeDeleted && f.deleted)) {
            action = "refuse";
        } else if (exists(JoinHostPath(folder, name))) {
            if (session.Settings.DuplicatePolicy == kDuplicateSkip) {
                action = "skip";
            } else if (session.Settings.DuplicatePolicy == kDuplicateRename) {
                // Takes the first free copy number. With two planned files a.txt in one folder,
                // the first is written under its own name and the second tries number 1, then 2,
                // and so on.
                for (uint32_t n = 1; n != 0; ++n) {
                    std::string candidate = DuplicateCopyName(n, name);
                    if (!exists(JoinHostPath(folder, candidate))) {
                        name = std::move(candidate);
                        break;
                    }
                }
                action = "rename";
            } else {
                action = "overwrite";
            }
        }
        nlohmann::json row = {{"path", volumePath}, {"size", f.size}, {"deleted", f.deleted}, {"action", action}};
        // refused counts skipped duplicates too, and neither kind adds to bytes or to taken.
        if (action == "refuse" || action == "skip") {
            ++refused;
            row["output"] = nullptr;
        } else {
            const std::string output = JoinHostPath(folder, name);
            // Must be recorded before the next file is looked at, or two files of the plan could
            // be promised the same new name.
            taken.insert(output);
            row["output"] = output;
            ++writes;
            bytes += f.size;
            renamed += action == "rename";
            overwritten += action == "overwrite";
        }
        files.push_back(std::move(row));
    }
    const uint64_t free = FreeBytes(destination);
    if (opts.json) {
        EmitJson(opts,
                 {{"dry_run", true},
                  {"destination", destination},
                  {"would_write", writes},
                  {"bytes", bytes},
                  {"free_bytes", free},
                  {"fits", bytes <= free},
                  {"renamed", renamed},
                  {"overwritten", overwritten},
                  {"refused", refused},
                  {"files", files}},
                 "files");
    } else {
        std::printf("Would write %u file(s), %s, into %s (%s free there)\n", writes,
                    SizeText(bytes, opts.bytes).c_str(), destination.c_str(), SizeText(free, opts.bytes).c_str());
        if (refused > 0)
            std::printf("%u file(s) left out by the filters, the deleted-file or the duplicate setting\n", refused);
        TextTable table({"ACTION", "SIZE", "PATH", "OUTPUT"}, {false, true, false, false});
        for (const auto& r : files)
            if (r["action"] != "write")
                table.Add({r["action"].get<std::string>(), SizeText(r["size"].get<uint64_t>(), opts.bytes),
                           r["path"].get<std::string>(), r["output"].is_null() ? "" : r["output"].get<std::string>()});
        if (!table.Empty())
            table.Print(stdout);
    }
    // The shortage is reported in JSON mode too, and it outranks the number of files to write in
    // the status.
    if (bytes > free) {
        Notice(opts,
               "the destination has " + SizeText(free, opts.bytes) + " free; the files need " +
                   SizeText(bytes, opts.bytes));
        return kExitLosses;
    }
    // A plan that would write nothing counts as a loss.
    return writes > 0 ? kExitDone : kExitLosses;
}

// Streams the file through OpenSSL in blocks of 1 MiB, so its size does not matter for memory. An
// unknown algorithm, a failed open and a failed read all give "", while an empty file gives the
// digest of no data.
std::string HashFile(const std::string& path, const std::string& algorithm)
{
    const EVP_MD* md = EVP_get_digestbyname(algorithm.c_str());
    if (!md)
        return "";
    // O_NOFOLLOW makes the open fail when the last part of the path is a symbolic link.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return "";
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    bool ok = ctx && EVP_DigestInit_ex(ctx, md, nullptr) == 1;
    std::vector<unsigned char> buf(1 << 20);
    while (ok) {
        const ssize_t n = ::read(fd, buf.data(), buf.size());
        // A read interrupted by a signal has lost nothing and is tried again.
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            ok = false;
        // Zero is the end of the file and leaves ok true; an error has cleared it just above.
        if (n <= 0)
            break;
        ok = EVP_DigestUpdate(ctx, buf.data(), static_cast<size_t>(n)) == 1;
    }
    ::close(fd);
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    ok = ok && EVP_DigestFinal_ex(ctx, digest, &len) == 1;
    EVP_MD_CTX_free(ctx);
    if (!ok)
        return "";
    static const char kHex[] = "0123456789abcdef";
    std::string hex;
    for (unsigned int i = 0; i < len; ++i) {
        // High half first: byte 0xAB becomes "ab".
        hex += kHex[digest[i] >> 4];
        hex += kHex[digest[i] & 15];
    }
    return hex;
}

namespace {

// "base.ext", or "base (2).ext", ... when a recovered file already holds the name.
std::string FreeName(const std::string& folder, const std::string& base, const std::string& ext)
{
    std::string name = base + ext;
    // Numbering starts at 2 because the plain name counts as the first. This only looks names up;
    // the file itself is made later by WriteNew.
    for (int n = 2; HostEntryExists(-1, JoinHostPath(folder, name)) && n < 100000; ++n)
        name = base + " (" + std::to_string(n) + ")" + ext;
    return JoinHostPath(folder, name);
}

// Quotes a CSV cell, doubling inner quotes: a"b becomes "a""b". Control bytes turn into '?', so a
// line break in a name cannot split the row; the unsigned cast keeps UTF-8 bytes of 0x80 and up
// from counting as negative.
std::string CsvText(const std::string& s)
{
    std::string out = "\"";
    for (const char c : s) {
        if (c == '"')
            out += "\"\"";
        else
            out += static_cast<unsigned char>(c) < 0x20 ? '?' : c;
    }
    return out + "\"";
}

// Writes the whole text or returns false. One write may take just part of it, so the loop goes on
// from done.
bool WriteNew(const std::string& path, const std::string& text)
{
    const int fd = CreateOutputFile(-1, path, true);
    if (fd < 0)
        return false;
    bool ok = true;
    for (size_t done = 0; ok && done < text.size();) {
        const ssize_t w = ::write(fd, text.data() + done, text.size() - done);
        if (w < 0 && errno == EINTR)
            continue;
        ok = w > 0;
        done += ok ? static_cast<size_t>(w) : 0;
    }
    // close stands first so that it runs even after a failed write, and its result counts because
    // some file systems report write errors that late.
    return ::close(fd) == 0 && ok;
}

} // namespace

// Each entry of doc["files"] needs path, output and outcome as strings and both sizes as numbers.
// The algorithm name serves as the last column's title and as the key of the hash in the entry; an
// entry without that key gets an empty cell.
int WriteRecoveryReport(const std::string& destination, const nlohmann::json& doc, const std::string& algorithm)
{
    const std::string jsonPath = FreeName(destination, "recovery-report", ".json");
    std::string csv = "path,output,size,bytes_written,outcome," + algorithm + "\n";
    // Done before any file is created, so a field of the wrong type throws without leaving half a
    // report. outcome and the hash go in unquoted and must hold no comma or quote.
    for (const auto& f : doc["files"]) {
        csv += CsvText(f["path"].get<std::string>()) + "," + CsvText(f["output"].get<std::string>()) + "," +
            std::to_string(f["size"].get<uint64_t>()) + "," + std::to_string(f["bytes_written"].get<uint64_t>()) + "," +
            f["outcome"].get<std::string>() + "," + (f.contains(algorithm) ? f[algorithm].get<std::string>() : "") +
            "\n";
    }
    if (!WriteNew(jsonPath, doc.dump(2) + "\n")) {
        Error("cannot write the report " + jsonPath + ": " + std::strerror(errno));
        return kExitDestination;
    }
    // The number is chosen apart from the JSON's, so the two names may differ in it. A failure
    // here leaves the JSON in place.
    const std::string csvPath = FreeName(destination, "recovery-report", ".csv");
    if (!WriteNew(csvPath, csv)) {
        Error("cannot write the report " + csvPath + ": " + std::strerror(errno));
        return kExitDestination;
    }
    return kExitDone;
}

} // namespace vesker::cli
