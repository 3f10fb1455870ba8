// The wizard's state over the engines' session: one instance is owned by the application and
// handed by reference; there are no globals.
#pragma once
#include <array>
#include <string>

#include "model/tree_item.h"
#include "tools/engine_session.h"

namespace vesker {

struct ScanSession : EngineSession {
    int WizardStep = -1;

    std::string MessageText;
    int MessageKind = 0;

    // Root item of each wizard tree (indexed by TreeRole), fixed when the tree is created; 0 for none.
    std::array<TreeItem, 4> TreeRootItems {};
    // Menu availability level 0..3 (drive list, partitions, found file systems, explorer).
    int MenuState = 0;

    int TreeHasFocus = 0;
    int RenameInProgress = 0;
    int ListStale = 0;
};

} // namespace vesker
