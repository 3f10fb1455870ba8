// Drive Information: the mounted file system's type, layout numbers and entry counts, as the
// value labels of its dialog show them.
#pragma once
#include <string>

namespace vesker {

struct EngineSession;

struct DriveInfoTexts {
    std::string FileSystem;
    std::string StartSector;
    std::string Directories;
    std::string Files;
    std::string Spc; // sectors per cluster
    std::string FirstFat;
    std::string SecondFat;
    std::string MftStart;
};

// For NTFS the Files value counts the files the explorer lists: the standard mount's file
// list, or after an advanced scan the sweep's file records inside the chosen file system.
DriveInfoTexts ComputeDriveInfo(const EngineSession& session);

} // namespace vesker
