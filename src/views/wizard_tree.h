// The tree control behind the wizard's four trees: its root item by wizard step and scan type,
// the device items, item paths and the click handler that drives the selection of each step.
// The window owns the widgets; this class keeps the logic and speaks to the surface only.
#pragma once
#include <cstdint>
#include <string>

#include "model/tree_item.h"

namespace vesker {

struct ScanSession;
class DialogSurface;

// Images of every wizard tree, in this order.
enum TreeImage {
    kImageHardDisk = 0,
    kImageOpenFolder = 1,
    kImageClosedFolder = 2,
    kImageHardDisk2 = 3,
    kImageComputer = 4
};

// Where a mouse press fell on a tree.
struct TreeHit {
    TreeItem item = 0;       // 0 when the point is on no item
    bool onItemBody = false; // on the item's label, its icon or the space to the right of it
};

// What a click asks of the main dialog.
class TreeClickTarget {
public:
    virtual ~TreeClickTarget() = default;
    virtual void SelectDrive(uint16_t index) = 0;
    virtual void SelectPartition(int row) = 0;
    virtual void SelectWholeDisk() = 0;
    virtual void SelectFoundFileSystem(TreeItem key) = 0;
    virtual void OpenSelectedEntry() = 0;
};

class CWizardTreeCtrl {
public:
    CWizardTreeCtrl(ScanSession& session, DialogSurface& surface, TreeRole role)
        : session_(session), surface_(surface), role_(role)
    {}

    // Creates the tree afresh (the previous tree of the role goes), inserts the root item that
    // the current step and scan type call for, and gives the tree its state after creation.
    // Returns the root item (0 when none).
    TreeItem Create();
    TreeItem RootItem() const;

    // A drive, partition or found-file-system item as the last child of parentItem.
    TreeItem InsertDeviceItem(const std::string& text, TreeItem parentItem);

    // The texts of the item's ancestors below the root item, each followed by a backslash,
    // then the item's own text.
    std::string ItemPath(TreeItem item) const;

    // A press of the left button, before the control's own click handling.
    void OnLButtonDown(const TreeHit& hit, TreeClickTarget& target);

private:
    ScanSession& session_;
    DialogSurface& surface_;
    TreeRole role_;
};

} // namespace vesker
