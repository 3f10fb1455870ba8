// Properties of the row selected in the file list: a file's name, size and dates, or a
// folder's name, dates, the files and folders below it and their total size.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "model/tree_item.h"

namespace vesker {

struct EngineSession;

// What the command copies from the row (file list columns 0 to 5).
struct PropertiesRow {
    bool Folder = false;  // the type text ends in "Folder"
    bool Deleted = false; // the type text begins with "Deleted "
    bool Reconstructed = false; // the type text ends in "(reconstructed)"
    uint64_t Number = 0;  // column 5: a folder's tree item, a file's identifier
    std::string Name;
    std::string Size;
    std::string Created;
    std::string Modified;
};

struct PropertiesTexts {
    std::string Name;
    std::string Size;
    std::string Contains;
    std::string Created;
    std::string Modified;
    std::string State; // "Deleted", "Present", or a deleted reconstruction's longer text
};

struct FolderTotals {
    uint64_t Files = 0;
    uint64_t Folders = 0; // the folder itself included
    uint64_t Bytes = 0;
};

// folderItems: the tree items of a folder and of every folder below it, each once (as the
// folder tree holds them; each folder entry records its item). Counted with the files of the
// mounted volume whose parent each of them is.
FolderTotals ComputeFolderTotals(const EngineSession& session, const std::vector<TreeItem>& folderItems);

// "1025 KB": the size column read as a 64-bit number, divided by 1024, plus 1.
std::string FileSizeText(const std::string& sizeColumn);
// "3 File(s) and 1 Folder(s)" and "Less than 1 MB" / "5 MB".
std::string ContainsText(const FolderTotals& totals);
std::string FolderSizeText(const FolderTotals& totals);

// folderItems as for ComputeFolderTotals when the row is a folder's (unused for a file's).
PropertiesTexts ComputeProperties(const EngineSession& session, const PropertiesRow& row,
                                  const std::vector<TreeItem>& folderItems);

} // namespace vesker
