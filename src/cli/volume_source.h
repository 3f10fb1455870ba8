// Where the commands that read one volume (find, cat, ls) take it from: a partition's standard
// scan, a file system found by the advanced sweep, or a recovery snapshot, as the wizard would
// open its explorer on it.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "cli/cli_common.h"

namespace vesker::cli {

struct VolumeSourceArgs {
    std::string drive;
    int partition = 0;
    std::string snapshot;
    bool sweep = false;
    std::string fs;
    uint64_t start = 0, end = 0;
    int mount = 0;
};

// DRIVE (the first positional) and --partition | --snapshot | --sweep --fs --start --end --mount.
void AddVolumeSourceOptions(CLI::App* cmd, VolumeSourceArgs& args);

// Opens the drive and mounts the volume; share is the part of the command's progress it takes.
// kExitDone when the explorer's lists are ready, else the exit status (the message is printed).
int OpenVolumeSource(ScanSession& session, CliSurface& surface, const VolumeSourceArgs& args, const CLI::App* cmd,
                     double share);

// Loads a snapshot into the session, naming the file and the reason when it cannot be read.
// kExitDone, or kExitSource with the message printed.
// force loads a snapshot taken from another drive (refused otherwise).
int LoadSnapshotOrReport(SweepSession& session, const std::string& path, bool force = false);

// Saves a snapshot; kExitDone, or kExitDestination with the file and the reason printed.
int SaveSnapshotOrReport(const SweepSession& session, const std::string& chosenPath);

} // namespace vesker::cli

namespace vesker::cli {

struct VolumeEntry;

// The entries of the mounted volume that a path ("Docs/report.doc", leading and trailing "/"
// ignored) names, or that carry the id; a deleted and a live entry may share a path.
std::vector<VolumeEntry> EntriesNamed(const EngineSession& session, const std::string& path);
std::vector<VolumeEntry> EntriesWithId(const EngineSession& session, uint64_t id);

// A path as the listings print it: no leading or trailing "/".
std::string NormalVolumePath(std::string path);

} // namespace vesker::cli
