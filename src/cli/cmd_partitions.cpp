/*
 * Opens a drive, collects its partitions from the tables or from the lost-partition search, and
 * prints them as JSON or as a table. The rows are first copied from the session into one JSON
 * list, which both outputs use. The interrupt handler shares the session's stop flag, so a signal
 * ends the reading early and the rows found by then are still printed. The exit status is settled
 * last, with an interruption ranking above the number of rows.
 */
#include <iostream>

#include "cli/cli_common.h"
#include "cli/interrupt.h"
#include "cli/progress_line.h"
#include "volume/boot_sector.h"

namespace vesker::cli {

void RegisterPartitionsCommand(CLI::App& app, GlobalOptions& opts, int& rc)
{
    auto* cmd = app.add_subcommand("partitions", "List the FAT16, FAT32 and NTFS partitions of a drive");
    struct Args {
        std::string drive;
        bool search = false;
    };
    // Shared with the callback, which runs after this function and its locals are gone.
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
            rc = kExitSource;
            return;
        }
        InterruptStop interrupt(&session.StopRequested, nullptr);
        // Starts as the --search flag; ListPartitions gets its address to report that it fell back
        // on the search. The output therefore tells a search that was asked for (search is true)
        // from a fallback (only searched is true).
        bool searched = search;
        ProgressLine::Get().Phase(search ? "searching for lost partitions" : "reading the partition tables", 0, 1);
        int count = search ? SearchPartitions(session, surface) : ListPartitions(session, surface, true, &searched);
        // The progress line has to be gone from the terminal before any result is printed.
        surface.FinishProgress();
        nlohmann::json list = nlohmann::json::array();
        for (int i = 0; i < count; ++i) {
            const PartitionEntry& p = session.Partitions[static_cast<size_t>(i)];
            // The number counts from 1 and is the row that recover --partition takes. The size is
            // widened before the multiplication, so a partition of 4 GiB or more does not wrap.
            list.push_back({{"number", i + 1},
                            {"row", i + 1},
                            {"label", Latin1ToUtf8(surface.TreeItemText(TreeRole::Partition, p.treeItem))},
                            {"start", p.start},
                            {"sectors", p.sectorCount},
                            {"size", static_cast<uint64_t>(p.sectorCount) * 512},
                            {"fs", FsTypeName(p.fsType)}});
        }
        // "search" when the rows come from the lost-partition search, not from a table.
        const char* table = searched ? "search" : session.PartitionTableKind == kPartitionTableGpt ? "GPT" : "MBR";
        // Rows count 512-byte units whatever the disk's own sectors are, as every sector number
        // the commands take does; the disk's own size is said beside them.
        const uint32_t diskSector = session.SectorBytes >= 512 ? session.SectorBytes : 512;
        // A search stopped by a signal lists the rows it found so far.
        const bool stopped = InterruptStop::Requested();
        // The document is written even with no rows or after a stop, so a script gets valid JSON
        // along with a failing status.
        if (opts.json) {
            nlohmann::json doc {{"table", table},
                                {"from_backup", session.PartitionTableFromBackup},
                                {"sector_size", 512},
                                {"disk_sector_size", diskSector},
                                {"partitions", list}};
            if (stopped)
                doc["stopped"] = true;
            EmitJson(opts, std::move(doc), "partitions");
        } else if (count > 0) {
            // A heading names the table or explains the fallback; a search asked for with --search
            // gets none, since the user knows where the rows come from.
            if (!searched && session.PartitionTableFromBackup)
                std::printf("%s partition table, read from its backup at the end of the disk\n", table);
            else if (!searched)
                std::printf("%s partition table\n", table);
            else if (!search)
                std::printf("The partition tables list nothing; found by the lost-partition search:\n");
            if (diskSector != 512)
                std::printf("START and SECTORS count 512-byte units; this disk's own sectors are %u bytes\n",
                            static_cast<unsigned>(diskSector));
            TextTable rows({"#", "LABEL", "START", "SECTORS", "SIZE", "FS"}, {true, false, true, true, true, false});
            // The numbers are read back as 64-bit values from the list above, so a renamed key
            // there must be renamed here too.
            for (const auto& p : list)
                rows.Add({std::to_string(p["number"].get<int>()), p["label"].get<std::string>(),
                          std::to_string(p["start"].get<uint64_t>()), std::to_string(p["sectors"].get<uint64_t>()),
                          SizeText(p["size"].get<uint64_t>(), opts.bytes), p["fs"].get<std::string>()});
            rows.Print(stdout);
        }
        // Tested before the count: a stopped search that found two partitions must not end as
        // kExitDone, because more may follow.
        if (stopped) {
            rc = ReportInterrupted(std::string("the ") + (searched ? "lost-partition search" : "partition list") +
                                   " was stopped before its end; it may have missed partitions");
            return;
        }
        // On an empty list --quiet silences the notice but the status is still kExitLosses.
        if (count == 0)
            Notice(opts, "no partition found on " + drive);
        rc = count > 0 ? kExitDone : kExitLosses;
    });
}

} // namespace vesker::cli
