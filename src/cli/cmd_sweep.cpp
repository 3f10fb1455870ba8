/*
 * Registers the sweep subcommand, which searches a sector range for file systems and can mount one
 * of those found. The callback runs the sweep into the session, then takes one of two roads: with
 * --mount it mounts the chosen system and lists its entries, otherwise it lists the systems
 * themselves as JSON or a table. An interrupt during the sweep leads to the second road even when
 * a mount was asked for. The progress bar is finished before results or errors are written, and
 * the outcome is left in rc.
 */
#include <cstdio>
#include <iostream>

#include "app/snapshot_commands.h"
#include "cli/advanced_road.h"
#include "cli/cli_common.h"
#include "cli/entry_listing.h"
#include "cli/interrupt.h"
#include "cli/progress_line.h"
#include "cli/volume_source.h"
#include "scan/found_fs.h"
#include "volume/boot_sector.h"

namespace vesker::cli {

// The advanced sweep and identification of a sector range, as the wizard runs them from the
// partition step in Advance mode; lists the file systems found, or with --mount K mounts the
// K-th as Next at the found-file-system step does and lists its entries.
void RegisterSweepCommand(CLI::App& app, GlobalOptions& opts, int& rc)
{
    auto* cmd = app.add_subcommand("sweep",
                                   "Advanced scan: sweep a sector range for FAT or NTFS structures and "
                                   "list the file systems they belong to");
    struct Args {
        std::string drive;
        std::string fs;
        uint64_t start = 0;
        uint64_t end = 0;
        // Tells a missing --end from an explicit --end 0, since end is 0 in both cases.
        bool endGiven = false;
        int mount = 0;
        std::string saveSnapshot;
    };
    // Shared with the callbacks, which run after this function has returned.
    auto args = std::make_shared<Args>();
    cmd->add_option("DRIVE", args->drive, "Disk image or block device")->required();
    // The transform also rewrites the value to the spelling in the list, so fat32 reaches the
    // sweep as FAT32.
    cmd->add_option("--fs", args->fs, "File-system family to look for: FAT16, FAT32 (both sweep for FAT) or NTFS")
        ->required()
        ->transform(CLI::IsMember({"FAT16", "FAT32", "NTFS"}, CLI::ignore_case));
    cmd->add_option("--start", args->start, "First sector of the range (default 0)");
    // A function option rather than a plain one, because storing the value must also set endGiven.
    cmd->add_option_function<uint64_t>(
        "--end",
        [args](const uint64_t& end) {
            args->end = end;
            args->endGiven = true;
        },
        "End sector of the range, above the start (default: the drive's last sector)");
    auto* mount = cmd->add_option("--mount", args->mount,
                                  "Mount the K-th file system found (from 1, as listed) and list its entries");
    // The parser refuses this option without --mount, so only the mount road below has to save.
    cmd->add_option("--save-snapshot", args->saveSnapshot,
                    "With --mount: save the result as a recovery snapshot (\".QSVX\" is added when missing)")
        ->needs(mount);
    cmd->callback([&opts, &rc, args, mount]() {
        ScanSession session;
        session.FatTimeZone = opts.fatZone;
        session.Settings.OemCodePage = opts.codePage;
        CliSurface surface(opts);
        if (!OpenDriveOrReport(session, args->drive)) {
            rc = kExitSource;
            return;
        }
        InterruptStop interrupt(&session.StopRequested, nullptr);
        std::string error;
        // The sweep fills the whole bar when it is the only step; with --mount it stops at 0.8 and
        // the mount takes the rest.
        ProgressLine::Get().Phase("sweeping", 0, mount->count() > 0 ? 0.8 : 1.0);
        // The result is an exit code, 0 for success, and is passed on in rc unchanged; the text
        // comes back through error.
        const int usage =
            RunAdvancedSweep(session, surface, {args->fs, args->start, args->end, args->endGiven}, &error);
        surface.FinishProgress();
        if (usage != 0) {
            Error(error);
            rc = usage;
            return;
        }
        // A sweep stopped by a signal lists what it found so far, and mounts nothing.
        const bool sweepStopped = InterruptStop::Requested();
        if (sweepStopped)
            session.JobStopped = true;
        // Ends both interrupt messages, and is empty unless a snapshot was asked for.
        const std::string noSnapshot = args->saveSnapshot.empty() ? "" : "; no snapshot was saved";
        // The mounted volume's listing, whole or as far as a stopped mount went.
        auto writeVolume = [&] {
            std::fflush(stdout);
            if (opts.json)
                WriteVolumeJson(stdout, session, {}, opts.jsonl);
            else
                WriteVolumeTable(stdout, session, {}, opts.bytes);
            std::fflush(stdout);
        };
        if (mount->count() > 0 && !sweepStopped) {
            ProgressLine::Get().Phase("mounting", 0.8, 1.0);
            const bool mounted = MountFoundFileSystem(session, surface, args->mount, &error);
            ProgressLine::Get().Finish();
            // Tested before the mount's own result, so a mount that failed because it was stopped
            // is reported as an interrupt and not as an error.
            if (InterruptStop::Requested()) {
                // A mount cut short is listed as far as it went, marked stopped; a snapshot of
                // it would pass for the whole volume.
                session.JobStopped = true;
                // Without a mounted volume there are no entries to write, but a JSON reader still
                // gets a document that says the run stopped.
                if (mounted) {
                    writeVolume();
                } else if (opts.json) {
                    EmitJson(opts, {{"stopped", true}}, nullptr);
                }
                rc = ReportInterrupted("the mount was stopped before its end; the listing is incomplete" + noSnapshot);
                return;
            }
            if (!mounted) {
                Error(error);
                rc = kExitLosses;
                return;
            }
            // As in the scan command, a failed save returns before anything is listed.
            if (!args->saveSnapshot.empty()) {
                if (const int saved = SaveSnapshotOrReport(session, args->saveSnapshot); saved != kExitDone) {
                    rc = saved;
                    return;
                }
            }
            writeVolume();
            // The volume has been listed by now; unreadable metadata only changes the exit code.
            rc = ReportUnreadableMetadata(session) != 0 ? kExitLosses : kExitDone;
            return;
        }
        // Reached when no mount was asked for, or when the sweep was stopped before one could
        // start.
        ProgressLine::Get().Finish();

        const SweepResults& r = session.Sweep;
        nlohmann::json list = nlohmann::json::array();
        int position = 0;
        for (const FoundFileSystem& fs : r.FoundFsList) {
            const VolumeParams& v = fs.Params;
            // Counted from 1 in list order, which is the number --mount expects.
            ++position;
            // A FAT system whose end the sweep could not tell has no size.
            const bool known = v.FsType == kFsNtfs || v.VolumeEnd != 0;
            // The size runs from the cluster base to the end: base 2048 and end 10240 give 8192
            // sectors, or 4194304 bytes. An end at or below the base gives 0, where the unsigned
            // subtraction would wrap to a huge number.
            const uint64_t sectors = known && v.VolumeEnd > v.ClusterBase ? v.VolumeEnd - v.ClusterBase : 0;
            // Built for both output forms, as the table below reads its cells from these items. An
            // unknown size is null, which keeps it apart from a real 0.
            nlohmann::json item {{"number", position},
                                 {"position", position},
                                 {"label", surface.TreeItemText(TreeRole::FoundFs, fs.TreeItem)},
                                 {"fs", FsTypeName(v.FsType)},
                                 {"cluster_base", v.ClusterBase},
                                 {"sectors_per_cluster", v.SectorsPerCluster},
                                 {"volume_end", v.VolumeEnd},
                                 {"sectors", known ? nlohmann::json(sectors) : nlohmann::json(nullptr)},
                                 {"size", known ? nlohmann::json(sectors * 512) : nlohmann::json(nullptr)}};
            // These keys exist only for NTFS, so a reader must not expect them on FAT items.
            if (v.FsType == kFsNtfs) {
                item["mft_start"] = v.MftStart;
                item["mft_mirror_start"] = v.MftMirrorStart;
            }
            list.push_back(std::move(item));
        }
        if (opts.json) {
            nlohmann::json doc {{"boot_sectors", r.BootSectorCount},
                                {"folders_found", r.FolderFoundCount},
                                {"files_found", r.FileFoundCount},
                                {"index_blocks", r.IndexBlockCount},
                                {"range_start", session.RangeStart},
                                {"range_end", session.RangeEnd},
                                {"file_systems", list}};
            // The key is added only to a sweep cut short; a complete one has no such key.
            if (sweepStopped)
                doc["stopped"] = true;
            EmitJson(opts, std::move(doc), "file_systems");
        } else {
            std::printf("swept sectors %llu to %llu: %u boot sector(s), %u folder(s), %u file(s), %u index block(s)\n",
                        static_cast<unsigned long long>(session.RangeStart),
                        static_cast<unsigned long long>(session.RangeEnd), r.BootSectorCount, r.FolderFoundCount,
                        r.FileFoundCount, r.IndexBlockCount);
            // With nothing found, only the summary line is printed, without an empty table header.
            if (!list.empty()) {
                TextTable table({"#", "LABEL", "FS", "CLUSTER0", "SPC", "END", "SIZE"},
                                {true, false, false, true, true, true, true});
                // Each get type has to suit the value stored above. A FAT system without a known
                // end shows 0 under END and Unknown under SIZE.
                for (const auto& f : list)
                    table.Add({std::to_string(f["number"].get<int>()), f["label"].get<std::string>(),
                               f["fs"].get<std::string>(), std::to_string(f["cluster_base"].get<uint64_t>()),
                               std::to_string(f["sectors_per_cluster"].get<uint32_t>()),
                               std::to_string(f["volume_end"].get<uint64_t>()),
                               f["size"].is_null() ? "Unknown" : SizeText(f["size"].get<uint64_t>(), opts.bytes)});
                table.Print(stdout);
            }
        }
        // Returns before the empty-list check, because a partial sweep that found nothing does not
        // show that the range holds nothing.
        if (sweepStopped) {
            rc = ReportInterrupted("the sweep was stopped before the end of its range; it may have missed file "
                                   "systems" +
                                   std::string(mount->count() > 0 ? "; nothing was mounted" : "") + noSnapshot);
            return;
        }
        if (list.empty())
            Notice(opts, "no file system found");
        // A complete sweep that found no file system counts as a loss, so scripts can tell it from
        // success by the exit code.
        rc = list.empty() ? kExitLosses : kExitDone;
    });
}

} // namespace vesker::cli
