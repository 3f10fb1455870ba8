// Properties of the row selected in the file list: a file's name, size and dates, or a
// folder's name, dates, the files and folders below it and their total size.
#pragma once
#include <cstdint>
#include <string>

#include "model/tree_item.h"

namespace vesker {

struct ScanSession;
class DialogSurface;

// What the command copies from the row (file list columns 0 to 5).
struct PropertiesRow {
    bool Folder = false; // the type text ends in "Folder"
    uint64_t Number = 0; // column 5: a folder's tree item, a file's identifier
    std::string Name;
    std::string Size;
    std::string Created;
    std::string Modified;
};

struct PropertiesTexts {
    std::string Name;     // 1012
    std::string Size;     // 1011
    std::string Contains; // 1013
    std::string Created;  // 1015
    std::string Modified; // 1014
};

struct FolderTotals {
    uint64_t Files = 0;
    uint64_t Folders = 0; // the folder itself included
    uint64_t Bytes = 0;
};

PropertiesRow ReadPropertiesRow(DialogSurface& surface, int row);

// The folder of tree item item and every folder below it in FolderTree, with the files of the
// mounted volume whose parent each of them is.
FolderTotals ComputeFolderTotals(const ScanSession& session, DialogSurface& surface, TreeItem item);

// "1025 KB": the size column read as a 64-bit number, divided by 1024, plus 1.
std::string FileSizeText(const std::string& sizeColumn);
// "3 File(s) and 1 Folder(s)" and "Less than 1 MB" / "5 MB".
std::string ContainsText(const FolderTotals& totals);
std::string FolderSizeText(const FolderTotals& totals);

PropertiesTexts ComputeProperties(const ScanSession& session, DialogSurface& surface, const PropertiesRow& row);

} // namespace vesker
