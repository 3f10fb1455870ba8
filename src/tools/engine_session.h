// Everything the recovery, snapshot and tool engines work on: the drive, its volume and sweep,
// and what a recovery is told (file filters, its stop and skip flags, the Open folder).
#pragma once
#include <string>
#include <vector>

#include "model/entry_times.h"
#include "scan/sweep_session.h"
#include "tools/recovery_settings.h"

namespace vesker {

class ProgramLauncher;

struct EngineSession : SweepSession {
    std::vector<std::string> FileFilterList;
    RecoveryControl Recovery;

    // 2 while an advanced scan's found file system is mounted (the sweep's lists hold its files).
    int16_t ScanType = -1; // 1 Standard, 2 Advance

    // The zone FAT times are read in (machine output, recovered files' times); unset: none given.
    FatZone FatTimeZone;

    std::string AppDirectory;
    // The private folder that Open and Open With copy files into, made on first use ("" before).
    std::string OpenFolder;
    // Starts the programs that open files, the help and the updater; null for the system's.
    ProgramLauncher* Launcher = nullptr;
    int OpenWithRequested = 0;
};

} // namespace vesker
