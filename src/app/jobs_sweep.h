// The wizard's side of the advanced scan's sweep and identification: the panel, Stop and the
// messages around the engines, the found-file-system tree items, and the choice of one of them.
#pragma once
#include "model/tree_item.h"

namespace vesker {

struct ScanSession;
class DialogSurface;

// The sweep of RangeStart .. RangeStart + RangeLength with the information panel, the bar and
// Stop shown; an engine error is shown as an error message (out of memory ends the program).
void SweepRange(ScanSession& session, DialogSurface& surface);

// The identification of what the sweep found; each found file system gets its item under the
// root of FoundFsTree, in the order found.
void IdentifyFileSystems(ScanSession& session, DialogSurface& surface);

// At wizard step 2, when the FoundFsTree item key is clicked: copies that file system's
// parameters into Volume, sets FoundFsPosition, fills label set 4's values and offers Next.
// Returns 0 (and offers nothing) when no found file system has that item.
int SelectFoundFileSystem(ScanSession& session, DialogSurface& surface, TreeItem key);

} // namespace vesker
