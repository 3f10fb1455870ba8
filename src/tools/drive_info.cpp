/*
 * Turns the mounted volume's parameters and entry counts into label text without changing the
 * session. The type picks the branch: NTFS fills MftStart and marks both FAT fields N/A, and any
 * other type does the reverse.
 */
#include "tools/drive_info.h"

#include "tools/engine_session.h"

namespace vesker {

namespace {

const char kNotApplicable[] = "N/A";

std::string FsName(FsTypeCode type)
{
    switch (type) {
    case kFsFat12: return "FAT12";
    case kFsFat16: return "FAT16";
    case kFsFat32: return "FAT32";
    case kFsNtfs: return "NTFS";
    // An unknown type gives an empty name, and ComputeDriveInfo still takes its FAT branch for it.
    default: return {};
    }
}

} // namespace

DriveInfoTexts ComputeDriveInfo(const EngineSession& session)
{
    const VolumeParams& v = session.Volume;
    DriveInfoTexts t;
    t.FileSystem = FsName(v.FsType);
    t.StartSector = std::to_string(v.ClusterBase);
    t.Spc = std::to_string(v.SectorsPerCluster);
    if (v.FsType == kFsNtfs) {
        t.Directories = std::to_string(session.Ntfs.NtfsFolderCount);
        uint64_t files = session.Ntfs.NtfsFileCount;
        if (session.ScanType == 2) {
            // The mount's count is dropped and sweep records are counted instead. Both bounds are
            // inclusive: with VolumeEnd 1000, a record at sector 1000 counts and one at 1001 does
            // not.
            files = 0;
            for (const SweepFileEntry& f : session.Sweep.SweepFiles)
                if (f.RecordSector >= v.ClusterBase && f.RecordSector <= v.VolumeEnd && !f.MirrorCopy)
                    ++files;
        }
        t.Files = std::to_string(files);
        t.FirstFat = kNotApplicable;
        t.SecondFat = kNotApplicable;
        t.MftStart = std::to_string(v.MftStart);
    } else {
        t.Directories = std::to_string(session.Fat.FatFolderCount);
        t.Files = std::to_string(session.Fat.FatFileCount);
        t.FirstFat = std::to_string(v.FirstFatStart);
        t.SecondFat = std::to_string(v.SecondFatStart);
        t.MftStart = kNotApplicable;
    }
    return t;
}

} // namespace vesker
