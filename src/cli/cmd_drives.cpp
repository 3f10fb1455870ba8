#include <iostream>

#include "cli/cli_common.h"
#include "disk/drive_enum.h"
#include "disk/drive_session.h"
#include "volume/boot_sector.h"

namespace vesker::cli {

void RegisterDrivesCommand(CLI::App& app, GlobalOptions& opts, int& rc)
{
    auto* cmd = app.add_subcommand("drives", "List the machine's disks, then the image files given");
    auto images = std::make_shared<std::vector<std::string>>();
    cmd->add_option("IMAGE", *images, "Disk image files to list after the machine's disks");
    cmd->callback([&opts, &rc, images]() {
        DriveSession session;
        ListDrives(session, *images);
        nlohmann::json list = nlohmann::json::array();
        for (uint16_t i = 0; i < session.DriveCount; ++i) {
            const DriveInfo& d = session.Drives[i];
            list.push_back({{"index", i},
                            {"label", "Storage Device" + std::to_string(i)},
                            {"path", d.path},
                            {"model", Latin1ToUtf8(d.model)},
                            {"capacity_mb", d.totalSectors / 2048},
                            {"cylinders", d.cylinders},
                            {"heads", d.heads},
                            {"sectors_per_track", d.sectorsPerTrack},
                            {"total_sectors", d.totalSectors}});
        }
        if (opts.json) {
            PrintJson({{"drives", list}});
        } else {
            std::printf("%-16s %-24s %-32s %10s %9s %5s %4s\n", "DRIVE", "PATH", "MODEL", "CAPACITY", "CYL", "HEADS",
                        "SPT");
            for (const auto& d : list)
                std::printf("%-16s %-24s %-32s %7u MB %9u %5u %4u\n", d["label"].get<std::string>().c_str(),
                            d["path"].get<std::string>().c_str(), d["model"].get<std::string>().c_str(),
                            d["capacity_mb"].get<unsigned>(), d["cylinders"].get<unsigned>(),
                            d["heads"].get<unsigned>(), d["sectors_per_track"].get<unsigned>());
        }
        rc = session.DriveCount > 0 ? 0 : 1;
    });
}

} // namespace vesker::cli
