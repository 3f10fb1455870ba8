// What the explorer's commands read back from the selected rows of the file list: the entries
// a recovery is asked for, and the file Open is asked for.
#pragma once
#include <vector>

#include "recovery/open_file.h"
#include "recovery/recovery_run.h"

namespace vesker {

struct ScanSession;
class DialogSurface;

// The entries behind the selected rows of the file list (folder rows by their tree item, file
// rows by their ID column, the name deciding between equal IDs). Rows whose ID column is not a
// 32-bit decimal number are passed over.
std::vector<ChosenEntry> ChosenListRows(DialogSurface& surface);
RecoverySelection SelectionFromListRows(const ScanSession& session, DialogSurface& surface);

// The file shown in row of the file list, as Open and the preview ask the writers for it.
OpenFileTarget FileRowTarget(const ScanSession& session, DialogSurface& surface, int row);

// Opens the file shown in row of the file list (Open, or Open With when OpenWithRequested is
// 1), in the variant of the mounted family: the copy is written by the family's writer.
void OpenFileRow(ScanSession& session, DialogSurface& surface, int row);

} // namespace vesker
