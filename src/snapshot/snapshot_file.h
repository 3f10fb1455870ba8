// Recovery snapshots: the explorer state (range, volume parameters, the mounted family's entry
// lists) written to a .QSVX file and read back later without scanning the disk again.
//
// The codec works on byte buffers only, so it can be tested and fuzzed without a disk or a
// window; SaveSnapshotFile and LoadSnapshotFile add the file around it and return the error
// to show as a value.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "disk/engine_error.h"
#include "model/fat_entries.h"
#include "model/ntfs_entries.h"
#include "volume/volume_params.h"

namespace vesker {

struct SweepSession;

inline constexpr char kSnapshotTag[] = "qsv4.02";
inline constexpr char kSnapshotVersion[] = "1.0";
inline constexpr char kSnapshotExtension[] = ".QSVX";

inline constexpr size_t kSnapshotHeaderSize = 78;
// Bytes of each record after its 16-bit length, the name left out.
inline constexpr size_t kFatFolderFixed = 15;
inline constexpr size_t kFatFileFixed = 21;
inline constexpr size_t kNtfsFolderFixed = 27;
inline constexpr size_t kNtfsFileFixed = 37;
// The mounts never make longer names (long FAT names and NTFS file names stop at 255), in
// characters; in UTF-8 that is up to four bytes each.
inline constexpr size_t kSnapshotMaxName = 255;
inline constexpr size_t kSnapshotMaxNameBytes = 4 * kSnapshotMaxName;

inline constexpr char kSnapshotOpenFailed[] = "Unable to open the file";
inline constexpr char kSnapshotBadTag[] = "    Invalid version of the file found : ";
inline constexpr char kSnapshotBadVersion[] = "              version of file does not match with current version 1.0";
inline constexpr char kSnapshotDamaged[] = "The snapshot file is damaged and was not loaded: ";
inline constexpr char kSnapshotWriteFailed[] = "Unable to write the file";
inline constexpr char kSnapshotNameTooLong[] = "The snapshot was not saved: a name is longer than 255 characters";
inline constexpr char kSnapshotBeyond2TiB[] =
    "The snapshot was not saved: this volume lies beyond 2 TiB on its disk, past the sector numbers a snapshot file can "
    "hold";

// What a snapshot was taken from, kept after its last record (where a reader of the plain
// format stops): the drive's size and the volume's boot sector with its serial number. Files
// written without it load as before, unchecked.
inline constexpr char kSnapshotOriginTag[] = "VXORIGIN";
inline constexpr size_t kSnapshotOriginSize = 8 + 8 + 4 + 1 + 8;
struct SnapshotOrigin {
    bool Known = false;
    uint64_t DriveBytes = 0;
    uint32_t BootSector = 0; // where the volume's boot sector was read
    bool SerialKnown = false;
    uint64_t Serial = 0; // FAT: 32 bits; NTFS: 64
};

// Everything a load replaces, decoded and checked, not yet in the session.
struct SnapshotContents {
    FsTypeCode SelectedFsType = 0;
    uint32_t RangeStart = 0;
    uint32_t RangeLength = 0;
    uint32_t RangeEnd = 0;
    int16_t SelectedPartition = 0;
    VolumeParams Volume; // RootDirStart is not stored and stays 0
    int16_t FoundFsPosition = 0;
    FatLists Fat;
    NtfsLists Ntfs;
    SnapshotOrigin Origin;
};

enum class SnapshotStatus { Ok, BadTag, BadVersion, Damaged };

struct SnapshotDecodeResult {
    SnapshotStatus status = SnapshotStatus::Ok;
    std::string tagRead; // BadTag: the tag bytes found, as text
    std::string problem; // Damaged: what is wrong
    size_t offset = 0;   // Damaged: where it was found
};

// True when every sector number the file stores (range, volume, NTFS file records) fits the
// format's 32-bit fields.
bool SnapshotNumbersFit(const SweepSession& session);

// The file as Save writes it. Returns false (out untouched) when a name is longer than
// kSnapshotMaxName characters (or kSnapshotMaxNameBytes bytes), or when a sector number does
// not fit (SnapshotNumbersFit).
bool EncodeSnapshot(const SweepSession& session, std::vector<uint8_t>& out);

// Decodes a whole file. On any status but Ok, out is left in an unspecified state and must not
// be used.
SnapshotDecodeResult DecodeSnapshot(const uint8_t* data, size_t size, SnapshotContents& out);

// Replaces the session's lists, range, volume (RootDirStart kept) and found-system position.
void ApplySnapshot(SweepSession& session, SnapshotContents&& contents);

// The chosen save path with ".QSVX" appended unless it already ends so (any case).
std::string SnapshotFilePath(const std::string& chosen);

// Writes the snapshot to the chosen path (extension rule applied). The error says why nothing
// was written: kSnapshotBeyond2TiB, kSnapshotNameTooLong, kSnapshotOpenFailed, or
// kSnapshotWriteFailed (no file is left then).
EngineError SaveSnapshotFile(const SweepSession& session, const std::string& chosenPath);

// The origin of the session's mounted volume: the open drive's size and the serial number in
// the boot sector at the volume's start (unknown when that sector is no boot sector).
SnapshotOrigin CurrentSnapshotOrigin(const SweepSession& session);

// Why the snapshot's volume is not on the session's drive ("" when it may be, or when the file
// does not say where it was taken from).
std::string SnapshotOriginMismatch(const SweepSession& session, const SnapshotContents& contents);

inline constexpr char kSnapshotOtherDrive[] = "The snapshot was taken from another drive: ";

// Reads a snapshot into the session (ApplySnapshot). On an error the session is as it was and
// the message is kSnapshotOpenFailed, kSnapshotBadTag with the tag read, kSnapshotBadVersion,
// kSnapshotDamaged with what is wrong and where, or kSnapshotOtherDrive with the difference
// when the snapshot was taken from another drive and acceptOtherDrive (given the message)
// does not accept it; without acceptOtherDrive such a snapshot is refused.
EngineError LoadSnapshotFile(SweepSession& session, const std::string& path,
                             const std::function<bool(const std::string&)>& acceptOtherDrive = {});

} // namespace vesker
