#include <algorithm>
#include <cstdio>
#include <iostream>
#include <map>

#include "app/job_runner.h"
#include "app/jobs.h"
#include "cli/cli_common.h"
#include "scan/found_fs.h"
#include "volume/boot_sector.h"

namespace vesker::cli {

// The advanced sweep and identification of a sector range, as the wizard runs them from the
// partition step in Advance mode; lists the file systems found.
void RegisterSweepCommand(CLI::App& app, GlobalOptions& opts, int& rc)
{
    auto* cmd = app.add_subcommand("sweep", "Advanced scan: sweep a sector range for FAT or NTFS structures and "
                                            "list the file systems they belong to");
    struct Args {
        std::string drive;
        std::string fs;
        uint32_t start = 0;
        uint32_t end = 0;
        bool endGiven = false;
    };
    auto args = std::make_shared<Args>();
    static const std::map<std::string, FsTypeCode> kFs{{"FAT16", kFsFat16}, {"FAT32", kFsFat32}, {"NTFS", kFsNtfs}};
    cmd->add_option("DRIVE", args->drive, "Disk image or block device")->required();
    cmd->add_option("--fs", args->fs, "File-system family to look for: FAT16, FAT32 (both sweep for FAT) or NTFS")
        ->required()
        ->transform(CLI::IsMember({"FAT16", "FAT32", "NTFS"}, CLI::ignore_case));
    cmd->add_option("--start", args->start, "First sector of the range (default 0)");
    cmd->add_option_function<uint32_t>(
        "--end",
        [args](const uint32_t& end) {
            args->end = end;
            args->endGiven = true;
        },
        "End sector of the range, above the start (default: the drive's last sector)");
    cmd->callback([&opts, &rc, args]() {
        ScanSession session;
        CliSurface surface(opts);
        std::string error;
        if (!OpenDrive(session, args->drive, &error)) {
            std::cerr << "vesker-cli: " << error << "\n";
            rc = 1;
            return;
        }
        const uint64_t sectors = session.DriveHandle->SizeBytes() / 512;
        const uint32_t end =
            args->endGiven ? args->end : static_cast<uint32_t>(std::min<uint64_t>(sectors, 0xFFFFFFFFu));
        if (end <= args->start) {
            std::cerr << "vesker-cli: the end sector should be bigger than the start sector\n";
            rc = 2;
            return;
        }
        // The wizard's state at Next from the partition step in Advance mode.
        session.WizardStep = 1;
        session.ScanType = 2;
        session.SelectedFsType = kFs.at(args->fs);
        session.RangeStart = args->start;
        session.RangeEnd = end;
        session.RangeLength = end - args->start;
        JobRunner runner;
        StartAdvancedSweep(session, surface, runner);
        runner.Wait();
        surface.FinishProgress();

        const SweepResults& r = session.Sweep;
        nlohmann::json list = nlohmann::json::array();
        int position = 0;
        for (const FoundFileSystem& fs : r.FoundFsList) {
            const VolumeParams& v = fs.Params;
            nlohmann::json item{{"position", ++position},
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
            std::printf("swept sectors %u to %u: %u boot sector(s), %u folder(s), %u file(s), %u index block(s)\n",
                        session.RangeStart, session.RangeEnd, r.BootSectorCount, r.FolderFoundCount,
                        r.FileFoundCount, r.IndexBlockCount);
            if (list.empty()) {
                std::cerr << "vesker-cli: no file system found\n";
            } else {
                std::printf("%-4s %-18s %-6s %12s %5s %12s %s\n", "POS", "LABEL", "FS", "CLUSTER0", "SPC", "END",
                            "SIZE");
                for (const auto& f : list)
                    std::printf("%-4d %-18s %-6s %12u %5u %12u %s\n", f["position"].get<int>(),
                                f["label"].get<std::string>().c_str(), f["fs"].get<std::string>().c_str(),
                                f["cluster_base"].get<uint32_t>(), f["sectors_per_cluster"].get<uint32_t>(),
                                f["volume_end"].get<uint32_t>(), f["size"].get<std::string>().c_str());
            }
        }
        rc = list.empty() ? 1 : 0;
    });
}

} // namespace vesker::cli
