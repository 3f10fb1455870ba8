// Creation of the wizard's trees with the root item that the wizard step and scan type call for.
#pragma once
#include <cstddef>

#include "app/scan_session.h"
#include "model/tree_item.h"

namespace vesker {

class DialogSurface;

// Destroys the previous tree of the role, creates it afresh and inserts its root item:
// step -1 "My Computer", step 0 "Storage Device N" (both expanded), step 1 "Root" (Standard) or
// "File Systems" (Advance), step 2 "Root" (Advance); none otherwise. Returns the root item (0 for
// none) and remembers it as the tree's RootItem in session.TreeRootItems.
TreeItem CreateWizardTree(ScanSession& session, DialogSurface& surface, TreeRole role);

inline TreeItem WizardTreeRoot(const ScanSession& session, TreeRole role)
{
    return session.TreeRootItems[static_cast<size_t>(role)];
}

} // namespace vesker
