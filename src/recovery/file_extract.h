// What the two file writers share: the request a caller hands them, what they report back,
// and the Saving dialog's texts and bar that they update in Recover mode.
#pragma once
#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

namespace vesker {

// Preview: the file's first bytes into memory (PreviewSink, at most PreviewLimit of them);
// nothing is made on the host and nothing is asked.
enum class ExtractMode : int { OpenTemp = 0, Recover = 1, Preview = 2 };

struct FileExtractRequest {
    std::string DestinationFolder; // shown in labels and messages
    std::string FileName;          // the entry's name as read from the disk
    ExtractMode Mode = ExtractMode::Recover;
    uint32_t Deleted = 0;
    // FAT
    uint32_t FirstCluster = 0;
    uint32_t FatSize = 0;
    uint32_t FileNumber = 0;
    // NTFS
    uint64_t RecordSector = 0;
    uint64_t NtfsSize = 0;
    std::string NtfsStream; // a named data stream (UTF-8) instead of the unnamed data
    // When not negative: DestinationFolder opened without following links; the output file is
    // made inside it by name, so nothing from the disk can redirect the write.
    int DestinationFd = -1;
    // The volume's times for the output file, set when it is closed; absent: left as written.
    std::optional<timespec> Modified;
    std::optional<timespec> Accessed; // absent: the modification time
    // Preview mode: where the bytes go, and how many are wanted.
    std::vector<uint8_t>* PreviewSink = nullptr;
    uint64_t PreviewLimit = 0;
};

enum class ExtractOutcome {
    NotStarted, // stop already set, empty NTFS file, no usable data
    Refused,    // a recovery policy refused the file
    Written,    // the output file is whole under its final name
    Failed,     // the output file could not be created or written (nothing kept)
    Incomplete, // cut short by Skip or Stop: kept as NAME.incomplete, or removed when empty
};

// What a writer did with one file, for the run's summary.
struct ExtractReport {
    ExtractOutcome Outcome = ExtractOutcome::NotStarted;
    std::string OutputPath;         // host path of the file written (or attempted); see Kept
    std::string OutputName;         // its last component, after a Rename
    bool Kept = false;              // a file is on disk at OutputPath
    std::string Error;              // why creating or writing failed (the system's error text)
    uint64_t BytesWritten = 0;      // bytes on disk under OutputPath
    uint32_t UnreadableSectors = 0; // sectors written as zeros
    bool CutShort = false;          // ended by Skip File or Stop Saving
    bool Reconstructed = false;     // a deleted FAT file's data gathered past clusters in use
    bool PastVolume = false;        // its size or clusters ran past the volume: cut there
    bool Short = false;             // fewer bytes than its size: its data ran out (not Skip or Stop)
    bool Compressed = false;        // NTFS data stored compressed, written expanded
    bool Encrypted = false;         // NTFS data encrypted: written as stored, not readable as is
    uint32_t DamagedUnits = 0;      // compression units that could not be expanded: zeros
    bool Damaged = false;           // parts of the data could not be decoded or found
    bool Stream = false;            // a named data stream, written beside its file
};

// The Saving dialog's texts that the writers update: the folder (NTFS: the file's path), the
// file's name, and the number of files saved before it.
enum class SavingText { Path, Name, Total };

struct RecoverySummary;
struct RecoveryPlan;

// A run's overall counts as the run keeps them: what its plan holds, and how far it has got.
struct SavingTotals {
    uint64_t PlannedFiles = 0;
    uint64_t PlannedBytes = 0;   // the sizes of the planned files
    uint64_t FilesDone = 0;      // files the run has finished with, whatever became of them
    uint64_t FilesWritten = 0;   // of those, whole under their final names
    uint64_t BytesDone = 0;      // the planned sizes of the files finished with
    uint64_t BytesWritten = 0;   // bytes on disk for them (cut-short files included)
    uint64_t CurrentSize = 0;    // the file being written: its size,
    uint64_t CurrentWritten = 0; // and its bytes written so far
};

// What the writers update while they work; the window decides where each text is shown.
class SavingView {
public:
    virtual ~SavingView() = default;
    virtual void SetSavingText(SavingText which, const std::string& text) = 0;
    virtual void SetSavingProgress(int position) = 0;
    // The run's overall counts: before the first file, after each one, and as the current
    // file's bytes go out (as often as its bar moves).
    virtual void SetSavingTotals(const SavingTotals&) {}
    // The bytes of the current file written so far; the run adds them to its totals.
    virtual void SetSavingFileBytes(uint64_t /*written*/, uint64_t /*size*/) {}
    // The run has ended (after its last file, before SavingFinished): its counts and files.
    // Not called when the run could not start.
    virtual void SavingSummary(const RecoverySummary&, const RecoveryPlan&) {}
    // The run is over (its finished flag is set): the dialog may close.
    virtual void SavingFinished() {}
};

// Sectors per read while copying clusters: 1 below 8 sectors per cluster, 8 at 8, 16 above.
uint32_t ChunkSectors(uint32_t sectorsPerCluster);

} // namespace vesker
