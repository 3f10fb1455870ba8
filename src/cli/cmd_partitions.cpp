#include <iostream>

#include "cli/cli_common.h"
#include "volume/boot_sector.h"

namespace vesker::cli {

void RegisterPartitionsCommand(CLI::App& app, GlobalOptions& opts, int& rc)
{
    auto* cmd = app.add_subcommand("partitions", "List the FAT16, FAT32 and NTFS partitions of a drive");
    struct Args {
        std::string drive;
        bool search = false;
    };
    auto args = std::make_shared<Args>();
    cmd->add_option("DRIVE", args->drive, "Disk image or block device")->required();
    cmd->add_flag("--search", args->search, "Search for lost partitions instead of reading the tables");
    cmd->callback([&opts, &rc, args]() {
        const std::string& drive = args->drive;
        const bool search = args->search;
        ScanSession session;
        session.Settings.OemCodePage = opts.codePage;
        CliSurface surface(opts);
        if (!OpenDriveOrReport(session, drive)) {
            rc = 1;
            return;
        }
        bool searched = search;
        int count = search ? SearchPartitions(session, surface) : ListPartitions(session, surface, true, &searched);
        surface.FinishProgress();
        nlohmann::json list = nlohmann::json::array();
        for (int i = 0; i < count; ++i) {
            const PartitionEntry& p = session.Partitions[static_cast<size_t>(i)];
            list.push_back({{"row", i + 1},
                            {"label", Latin1ToUtf8(surface.TreeItemText(TreeRole::Partition, p.treeItem))},
                            {"start", p.start},
                            {"sectors", p.sectorCount},
                            {"fs", FsTypeName(p.fsType)}});
        }
        const char* table = session.PartitionTableKind == kPartitionTableGpt ? "GPT" : "MBR";
        if (opts.json) {
            PrintJson({{"table", table}, {"from_backup", session.PartitionTableFromBackup}, {"partitions", list}});
        } else if (count == 0) {
            std::cerr << "vesker-cli: no partition found on " << drive << "\n";
        } else {
            if (!searched && session.PartitionTableFromBackup)
                std::printf("%s partition table, read from its backup at the end of the disk\n", table);
            else if (!searched)
                std::printf("%s partition table\n", table);
            else if (!search)
                std::printf("The partition tables list nothing; found by the lost-partition search:\n");
            std::printf("%-4s %-24s %12s %12s %-6s\n", "ROW", "LABEL", "START", "SECTORS", "FS");
            for (const auto& p : list)
                std::printf("%-4d %-24s %12llu %12llu %-6s\n", p["row"].get<int>(),
                            p["label"].get<std::string>().c_str(), p["start"].get<unsigned long long>(),
                            p["sectors"].get<unsigned long long>(), p["fs"].get<std::string>().c_str());
        }
        rc = count > 0 ? 0 : 1;
    });
}

} // namespace vesker::cli
