// A recovery run: which files of the mounted volume go out (everything, or the selected rows
// with the whole contents of selected folders), the folders recreated for them under the
// destination, one writer call per file, and the counts that end the run.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "recovery/file_extract.h"

namespace vesker {

struct DriveSession;
struct EngineSession;
class RecoveryQuestions;

enum class RecoverySource { FatFile, NtfsFile, SweepFile };

// A folder to recreate; node 0 is the volume's root, which is the destination itself.
struct RecoveryFolderNode {
    int Parent = -1;
    std::string Name; // as in the volume
};

struct RecoveryFileItem {
    int Folder = 0;
    RecoverySource Source = RecoverySource::FatFile;
    size_t Index = 0; // in its list
};

struct RecoveryPlan {
    std::vector<RecoveryFolderNode> Folders;
    std::vector<RecoveryFileItem> Files;
};

// A node's path from the root, joined with "/", empty for the root. Made when asked rather than
// kept per node: kept, the paths of deeply nested folders would take memory quadratic in depth.
std::string FolderVolumePath(const RecoveryPlan& plan, int node);

// Indexes into the mounted family's folder list and file list (the sweep's file list after an
// advanced NTFS scan).
struct RecoverySelection {
    std::vector<size_t> Folders;
    std::vector<size_t> Files;
};

// Every file of the mounted volume that the explorer can reach from the root, each folder's
// files before its subfolders, in list order; NTFS metafiles (records 0-15 and what $Extend
// holds) only with the SystemFiles setting, or when systemFiles is given true.
RecoveryPlan PlanRecoverAll(const EngineSession& session);
RecoveryPlan PlanRecoverAll(const EngineSession& session, bool systemFiles);
// The chosen files and, recursively, the contents of the chosen folders, each under the
// folders that hold it in the volume; a file chosen twice is written once.
RecoveryPlan PlanRecoverSelection(const EngineSession& session, const RecoverySelection& selection);

// An entry chosen in the explorer, as its row names it.
struct ChosenEntry {
    bool Folder = false;
    uint32_t Id = 0;  // a folder's tree item, a file's identifier (FileNumber, or its record sector)
    std::string Name; // a file's name, deciding between files of equal identifier
};

// The list entries behind chosen rows: folders by their tree item, files by their identifier
// (the first of equal identifiers whose name is the row's, else the first), in row order.
// Rows naming no entry of the volume are passed over.
RecoverySelection SelectionFromChosen(const EngineSession& session, const std::vector<ChosenEntry>& chosen);

struct RecoveredFile {
    int Folder = 0;     // its node in the plan
    std::string Name;   // as in the volume
    std::string Output; // the file on disk (NAME.incomplete when cut short), empty when none
    std::string Error;  // why it could not be created or written
    uint64_t Size = 0;
    uint64_t BytesWritten = 0; // bytes on disk under Output
    ExtractOutcome Outcome = ExtractOutcome::NotStarted;
    uint32_t UnreadableSectors = 0;
    bool CutShort = false;
    bool Reconstructed = false; // deleted FAT data gathered past clusters in use
    bool PastVolume = false;    // cut at the volume's end
    bool Compressed = false;    // NTFS data expanded from its compressed form
    bool Encrypted = false;     // NTFS EFS data, written as stored (still encrypted)
    bool Damaged = false;       // parts could not be decoded or found: zeros there
    uint32_t DamagedUnits = 0;  // compression units written as zeros
    bool Stream = false;        // an NTFS alternate data stream ("name:stream")
    bool Short = false;         // written shorter than its size: its data ran out
    bool Failed = false;        // counted among the run's failures
};

struct RecoverySummary {
    uint32_t Written = 0;        // whole files under their final names
    uint32_t Refused = 0;        // by the filters, the deleted-file or the duplicate setting
    uint32_t Failed = 0;         // could not be created or written, or had no readable data
    uint32_t Empty = 0;          // empty NTFS files, for which no file is made
    uint32_t CutShort = 0;       // ended early by Skip File or Stop Saving (kept as NAME.incomplete)
    uint32_t WithUnreadable = 0; // written with unreadable sectors as zeros
    uint32_t NotReached = 0;     // left after Stop
    uint32_t Reconstructed = 0;  // deleted FAT files gathered past clusters in use
    uint32_t PastVolume = 0;     // files cut at the volume's end
    uint32_t Compressed = 0;     // NTFS files expanded from compressed data
    uint32_t Encrypted = 0;      // NTFS EFS files written as stored
    uint32_t Damaged = 0;        // written with parts that could not be decoded or found
    uint32_t Streams = 0;        // NTFS alternate data streams written
    uint32_t Short = 0;          // files written shorter than their size (data missing)
    uint64_t BytesWritten = 0;   // on disk, over every file kept (whole or cut short)
    bool Stopped = false;
    std::string Error; // set when the run could not start (destination refused)
    std::vector<RecoveredFile> Files;
};

// Empty when destination may receive files from the open drive (usable, and not on the drive),
// else the message to show.
std::string CheckDestinationForSession(const DriveSession& session, const std::string& destination);

// The size the entry behind a planned file claims.
uint64_t RecoveryItemSize(const EngineSession& session, const RecoveryFileItem& item);

// Runs the plan into destination (which must exist) on the calling thread: clears Stop and
// Skip, hands each file to the writer of the volume's family in Recover mode, stops calling
// writers once Stop is set, and finally sets the finished flag and tells the view.
RecoverySummary RunRecovery(EngineSession& session, RecoveryQuestions& questions, SavingView* view,
                            const std::string& destination, const RecoveryPlan& plan);

// A file's path in the volume, from the root ("Docs/report.doc").
std::string RecoveredVolumePath(const RecoveryPlan& plan, const RecoveredFile& file);

// The message that ends a run; the plan names the files that failed.
std::string RecoverySummaryText(const RecoverySummary& summary, const RecoveryPlan& plan);

// Every file that failed, was cut short or was written with unreadable sectors, by its path in
// the volume, one a line under a heading per kind (with the reason, the file kept, the sectors);
// empty when there is none.
std::string RecoveryProblemList(const RecoverySummary& summary, const RecoveryPlan& plan);

} // namespace vesker
