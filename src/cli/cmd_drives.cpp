/*
 * Vets the image paths given, has ListDrives fill a session from the usable ones, and turns the
 * session's drives into one JSON array. Both outputs come from that array: EmitJson prints it, and
 * the text table reads its cells back out of it. A refused image does not stop the listing but
 * decides the exit status, ahead of the check for an empty list.
 */
#include <cerrno>
#include <cstring>
#include <iostream>
#include <sys/stat.h>

#include "cli/cli_common.h"
#include "disk/drive_enum.h"
#include "disk/drive_session.h"
#include "views/device_item.h"
#include "volume/boot_sector.h"

namespace vesker::cli {

void RegisterDrivesCommand(CLI::App& app, GlobalOptions& opts, int& rc)
{
    auto* cmd = app.add_subcommand("drives", "List the machine's disks, then the image files given");
    // CLI11 fills the list and runs the callback after this function has returned, so both share
    // ownership of it. opts and rc are held by reference and must outlive the parse.
    auto images = std::make_shared<std::vector<std::string>>();
    cmd->add_option("IMAGE", *images, "Disk image files to list after the machine's disks");
    cmd->callback([&opts, &rc, images]() {
        // An image that cannot be one is named with the reason, not listed as a drive.
        std::vector<std::string> usable;
        int status = kExitDone;
        for (const std::string& image : *images) {
            struct stat st {};
            std::string refusal = RefuseDrive(image);
            // RefuseDrive gives no reason for a missing file, so stat finds it here and errno
            // supplies the text.
            if (refusal.empty() && ::stat(image.c_str(), &st) != 0)
                refusal = "cannot open " + image + ": " + std::strerror(errno);
            if (!refusal.empty()) {
                Error(refusal);
                status = kExitSource;
            } else {
                usable.push_back(image);
            }
        }
        DriveSession session;
        ListDrives(session, usable);
        nlohmann::json list = nlohmann::json::array();
        for (uint16_t i = 0; i < session.DriveCount; ++i) {
            const DriveInfo& d = session.Drives[i];
            uint64_t bytes = DriveBytes(d.path);
            // The size falls back on the geometry. The cast widens before the multiplication:
            // 8388608 sectors give 4294967296 bytes, which 32 bits cannot hold.
            if (bytes == 0)
                bytes = static_cast<uint64_t>(d.totalSectors) * 512;
            // The sector counts here are the byte size divided by 512 and rounded down; only
            // geometry_sectors keeps the drive's own total, so the two can differ.
            list.push_back({{"number", i + 1},
                            {"index", i},
                            {"label", DriveItemText(i)},
                            {"path", d.path},
                            {"model", Latin1ToUtf8(d.model)},
                            {"size", bytes},
                            {"sectors", bytes / 512},
                            {"sector_size", 512},
                            {"capacity_mb", bytes / (1024 * 1024)},
                            {"cylinders", d.cylinders},
                            {"heads", d.heads},
                            {"sectors_per_track", d.sectorsPerTrack},
                            {"total_sectors", bytes / 512},
                            {"geometry_sectors", d.totalSectors}});
        }
        if (opts.json) {
            EmitJson(opts, {{"drives", list}}, "drives");
        } else {
            TextTable table({"#", "DRIVE", "PATH", "MODEL", "SIZE", "CYL", "HEADS", "SPT"},
                            {true, false, false, false, true, true, true, true});
            // These keys must match the ones pushed above: d is const, and reading a missing key
            // of a const JSON object is undefined.
            for (const auto& d : list)
                table.Add({std::to_string(d["number"].get<int>()), d["label"].get<std::string>(),
                           d["path"].get<std::string>(), d["model"].get<std::string>(),
                           SizeText(d["size"].get<uint64_t>(), opts.bytes),
                           std::to_string(d["cylinders"].get<unsigned>()), std::to_string(d["heads"].get<unsigned>()),
                           std::to_string(d["sectors_per_track"].get<unsigned>())});
            table.Print(stdout);
        }
        // A refused image keeps its kExitSource even when no drive is listed.
        if (status == kExitDone && session.DriveCount == 0) {
            Notice(opts, "no drive found");
            status = kExitLosses;
        }
        rc = status;
    });
}

} // namespace vesker::cli
