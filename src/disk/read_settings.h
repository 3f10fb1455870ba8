// How the source is read and what a recovery writes: set by the user, read by every engine.
#pragma once
#include <atomic>
#include <cstdint>

namespace vesker {

enum DuplicatePolicyCode : int16_t { kDuplicateRename = 1, kDuplicateOverwrite = 2, kDuplicateSkip = 3 };
enum DeletedPolicyCode : uint16_t { kIncludeDeleted = 1, kOnlyDeleted = 2, kExcludeDeleted = 3 };

// Where a deleted FAT file's data is taken from once its chain is gone: from its first cluster
// on, passing over the clusters the FAT marks in use (a reconstruction), or every cluster in turn.
enum class DeletedFragments : uint8_t { Skip, Contiguous };

// The OEM code page of FAT short names when none is chosen (the one of US and Western systems).
constexpr uint16_t kDefaultOemCodePage = 437;

struct RecoverySettings {
    uint32_t SectorsPerRead = 60;
    uint16_t BadSectorRetries = 3;
    int16_t DuplicatePolicy = kDuplicateRename;
    uint16_t DeletedPolicy = kIncludeDeleted;
    DeletedFragments Fragments = DeletedFragments::Skip;
    uint16_t OemCodePage = kDefaultOemCodePage; // FAT short names: "CP<n>" of iconv
    bool SystemFiles = false;                   // Recover All takes NTFS metafiles too
    bool Streams = true;                        // NTFS alternate data streams are written too
};

// Shared by the Saving dialog (GUI thread) and the recovery worker.
struct RecoveryControl {
    std::atomic<int> stopRequested {0};
    std::atomic<int> skipRequested {0};
    std::atomic<uint32_t> filesSaved {0};
    std::atomic<int> finished {0};
};

} // namespace vesker
