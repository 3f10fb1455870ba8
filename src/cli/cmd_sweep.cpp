#include <cstdio>
#include <iostream>

#include "app/snapshot_commands.h"
#include "cli/advanced_road.h"
#include "cli/cli_common.h"
#include "cli/entry_listing.h"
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
        bool endGiven = false;
        int mount = 0;
        std::string saveSnapshot;
    };
    auto args = std::make_shared<Args>();
    cmd->add_option("DRIVE", args->drive, "Disk image or block device")->required();
    cmd->add_option("--fs", args->fs, "File-system family to look for: FAT16, FAT32 (both sweep for FAT) or NTFS")
        ->required()
        ->transform(CLI::IsMember({"FAT16", "FAT32", "NTFS"}, CLI::ignore_case));
    cmd->add_option("--start", args->start, "First sector of the range (default 0)");
    cmd->add_option_function<uint64_t>(
        "--end",
        [args](const uint64_t& end) {
            args->end = end;
            args->endGiven = true;
        },
        "End sector of the range, above the start (default: the drive's last sector)");
    auto* mount = cmd->add_option("--mount", args->mount,
                                  "Mount the K-th file system found (from 1, as listed) and list its entries");
    cmd->add_option("--save-snapshot", args->saveSnapshot,
                    "With --mount: save the result as a recovery snapshot (\".QSVX\" is added when missing)")
        ->needs(mount);
    cmd->callback([&opts, &rc, args, mount]() {
        ScanSession session;
        session.FatTimeZone = opts.fatZone;
        session.Settings.OemCodePage = opts.codePage;
        CliSurface surface(opts);
        if (!OpenDriveOrReport(session, args->drive)) {
            rc = 1;
            return;
        }
        std::string error;
        const int usage =
            RunAdvancedSweep(session, surface, {args->fs, args->start, args->end, args->endGiven}, &error);
        surface.FinishProgress();
        if (usage != 0) {
            std::cerr << "vesker-cli: " << error << "\n";
            rc = usage;
            return;
        }
        if (mount->count() > 0) {
            if (!MountFoundFileSystem(session, surface, args->mount, &error)) {
                surface.FinishProgress();
                std::cerr << "vesker-cli: " << error << "\n";
                rc = 1;
                return;
            }
            surface.FinishProgress();
            if (!args->saveSnapshot.empty() && !SaveSnapshot(session, surface, args->saveSnapshot)) {
                rc = 1; // the message has been printed
                return;
            }
            const auto entries = ListVolumeEntries(session);
            if (opts.json)
                PrintJson(VolumeJson(session, entries));
            else
                PrintVolumeTable(stdout, session, entries);
            rc = 0;
            return;
        }

        const SweepResults& r = session.Sweep;
        nlohmann::json list = nlohmann::json::array();
        int position = 0;
        for (const FoundFileSystem& fs : r.FoundFsList) {
            const VolumeParams& v = fs.Params;
            nlohmann::json item {{"position", ++position},
                                 {"label", surface.TreeItemText(TreeRole::FoundFs, fs.TreeItem)},
                                 {"fs", FsTypeName(v.FsType)},
                                 {"cluster_base", v.ClusterBase},
                                 {"sectors_per_cluster", v.SectorsPerCluster},
                                 {"volume_end", v.VolumeEnd},
                                 {"size", FoundFsSizeText(v)}};
            if (v.FsType == kFsNtfs) {
                item["mft_start"] = v.MftStart;
                item["mft_mirror_start"] = v.MftMirrorStart;
            }
            list.push_back(std::move(item));
        }
        if (opts.json) {
            PrintJson({{"boot_sectors", r.BootSectorCount},
                       {"folders_found", r.FolderFoundCount},
                       {"files_found", r.FileFoundCount},
                       {"index_blocks", r.IndexBlockCount},
                       {"file_systems", list}});
        } else {
            std::printf("swept sectors %llu to %llu: %u boot sector(s), %u folder(s), %u file(s), %u index block(s)\n",
                        static_cast<unsigned long long>(session.RangeStart),
                        static_cast<unsigned long long>(session.RangeEnd), r.BootSectorCount, r.FolderFoundCount,
                        r.FileFoundCount, r.IndexBlockCount);
            if (list.empty()) {
                std::cerr << "vesker-cli: no file system found\n";
            } else {
                std::printf("%-4s %-18s %-6s %12s %5s %12s %s\n", "POS", "LABEL", "FS", "CLUSTER0", "SPC", "END",
                            "SIZE");
                for (const auto& f : list)
                    std::printf("%-4d %-18s %-6s %12llu %5u %12llu %s\n", f["position"].get<int>(),
                                f["label"].get<std::string>().c_str(), f["fs"].get<std::string>().c_str(),
                                f["cluster_base"].get<unsigned long long>(), f["sectors_per_cluster"].get<uint32_t>(),
                                f["volume_end"].get<unsigned long long>(), f["size"].get<std::string>().c_str());
            }
        }
        rc = list.empty() ? 1 : 0;
    });
}

} // namespace vesker::cli
