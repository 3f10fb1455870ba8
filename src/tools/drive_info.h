// Drive Information: the mounted file system's type, layout numbers and entry counts, as the
// value labels of its dialog show them.
#pragma once
#include <string>

namespace vesker {

struct EngineSession;

struct DriveInfoTexts {
    std::string FileSystem;  // 1022
    std::string StartSector; // 1011
    std::string Directories; // 1023
    std::string Files;       // 1024
    std::string Spc;         // 1025
    std::string FirstFat;    // 1026
    std::string SecondFat;   // 1027
    std::string MftStart;    // 1028
};

// For NTFS the Files value counts the files the explorer lists: the standard mount's file
// list, or after an advanced scan the sweep's file records inside the chosen file system.
DriveInfoTexts ComputeDriveInfo(const EngineSession& session);

} // namespace vesker
