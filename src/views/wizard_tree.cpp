/*
 * Builds one of the wizard's trees on the surface and turns mouse presses in it into selections
 * and requests. WizardStep and ScanType in the shared session decide which root item is inserted,
 * and the step also decides what a press means. Create has to run first: it stores the root handle
 * under the tree's role, and ItemPath stops climbing there, while a press on empty space moves the
 * selection to it.
 */
#include "views/wizard_tree.h"

#include <cstdlib>

#include "app/control_ids.h"
#include "app/dialog_surface.h"
#include "app/scan_session.h"
#include "views/device_item.h"

namespace vesker {

namespace {

struct RootSpec {
    std::string text;
    int image = 0;
    bool expand = false;
};

// False leaves out untouched and means a tree without a root: step 1 with a scan type other than 1
// or 2, step 2 with one other than 2, or a step outside -1 to 2.
bool RootFor(const ScanSession& session, RootSpec* out)
{
    switch (session.WizardStep) {
    case -1: *out = {"My Computer", kImageComputer, true}; return true;
    case 0: *out = {DriveItemText(session.DriveIndex), kImageHardDisk, true}; return true;
    case 1:
        if (session.ScanType == 1) {
            *out = {"Root", kImageComputer, false};
            return true;
        }
        if (session.ScanType == 2) {
            *out = {"File Systems", kImageHardDisk, false};
            return true;
        }
        return false;
    case 2:
        if (session.ScanType == 2) {
            *out = {"Root", kImageComputer, false};
            return true;
        }
        return false;
    default: return false;
    }
}

bool StartsWith(const std::string& s, const char* prefix)
{
    // A backward search from position 0 can match only at the very start, so the rest of a long
    // text is not scanned.
    return s.rfind(prefix, 0) == 0;
}

// Tree depth is bounded by what was inserted; this only keeps a broken parent chain finite.
constexpr int kMaxPathDepth = 1 << 16;

} // namespace

TreeItem CWizardTreeCtrl::Create()
{
    surface_.CreateTree(role_);
    TreeItem root = 0;
    RootSpec spec;
    if (RootFor(session_, &spec)) {
        root = surface_.InsertTreeItem(role_, 0, spec.text, spec.image, spec.image);
        if (spec.expand)
            surface_.ExpandTreeItem(role_, root);
    }
    // Stored even when it is 0, so that RootItem cannot return a handle of the tree just replaced.
    session_.TreeRootItems[static_cast<int>(role_)] = root;
    switch (role_) {
    case TreeRole::Device: surface_.EnableTree(role_, true); break;
    case TreeRole::Partition: break;
    case TreeRole::FoundFs: surface_.ShowTree(role_, false); break;
    case TreeRole::Folder:
        surface_.EnableTree(role_, false);
        surface_.ShowTree(role_, false);
        break;
    }
    return root;
}

TreeItem CWizardTreeCtrl::RootItem() const
{
    return session_.TreeRootItems[static_cast<int>(role_)];
}

TreeItem CWizardTreeCtrl::InsertDeviceItem(const std::string& text, TreeItem parentItem)
{
    return vesker::InsertDeviceItem(session_, surface_, role_, text, parentItem);
}

// Climbs from the item and puts each parent's text in front. With items "C:\", "Docs" and "a"
// below the root, the path of "a" grows from "a" to "Docs\a" to "C:\Docs\a".
std::string CWizardTreeCtrl::ItemPath(TreeItem item) const
{
    const TreeItem root = RootItem();
    std::string path = surface_.TreeItemText(role_, item);
    // The root item has no ancestors to add, so its path is its own text.
    TreeItem p = item == root ? 0 : surface_.TreeItemParent(role_, item);
    for (int depth = 0; p != 0 && p != root && depth < kMaxPathDepth; ++depth) {
        std::string text = surface_.TreeItemText(role_, p);
        // The empty test must come first, since back() on an empty string is undefined.
        if (text.empty() || text.back() != '\\')
            text += '\\';
        path = text + path;
        p = surface_.TreeItemParent(role_, p);
    }
    return path;
}

void CWizardTreeCtrl::OnLButtonDown(const TreeHit& hit, TreeClickTarget& target)
{
    session_.TreeHasFocus = 1;
    const std::string text = hit.item ? surface_.TreeItemText(role_, hit.item) : std::string();
    // Without a text under the pointer the selection falls back to the root, and steps 0 to 2 then
    // do nothing more.
    if (text.empty())
        surface_.SelectTreeItem(role_, RootItem());

    switch (session_.WizardStep) {
    case 0:
        if (hit.onItemBody && !text.empty() && text != "My Computer") {
            surface_.SelectTreeItem(role_, hit.item);
            // Drive items read "Storage Device " and the row from one; the drive's path and size
            // are in a column of their own.
            const long row = DriveRowFromItemText(text);
            // The range is checked before the cast to 16 bits, where a row of 65536 would wrap to
            // drive 0.
            if (row >= 0 && row < kMaxDrives) {
                target.SelectDrive(static_cast<uint16_t>(row));
                surface_.ShowControl(kIdNext, true);
                surface_.EnableControl(kIdNext, true);
            }
        }
        break;
    case 1:
        if (text.empty())
            break;
        if (!StartsWith(text, "Stor")) {
            // Partitions are matched by item handle, not by text, so two with the same label stay
            // distinct. An item that belongs to no row changes nothing.
            for (int row = 0; row < session_.PartitionCount && row < kMaxPartitions; ++row) {
                if (session_.Partitions[static_cast<size_t>(row)].treeItem == hit.item) {
                    surface_.SelectTreeItem(role_, hit.item);
                    target.SelectPartition(row);
                    break;
                }
            }
        } else if (session_.ScanType == 2) {
            // For scan type 2 the drive's own item stands for the whole disk.
            surface_.SelectTreeItem(role_, hit.item);
            target.SelectWholeDisk();
        }
        break;
    case 2:
        // Passes over labels such as "File Systems", which head the list and are no found volume.
        if (hit.onItemBody && !text.empty() && !StartsWith(text, "File"))
            target.SelectFoundFileSystem(hit.item);
        break;
    case 3:
        if (hit.onItemBody && hit.item) {
            session_.OpenWithRequested = 0;
            surface_.ClearList();
            // OpenSelectedEntry is given no item, so the selection has to be in place before the
            // call.
            surface_.SelectTreeItem(role_, hit.item);
            target.OpenSelectedEntry();
        }
        break;
    default: break;
    }
}

} // namespace vesker
