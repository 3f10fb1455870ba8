#include "views/wizard_tree.h"

#include <string>

#include "app/dialog_surface.h"
#include "app/scan_session.h"

namespace vesker {

TreeItem CreateWizardTree(ScanSession& session, DialogSurface& surface, TreeRole role)
{
    surface.CreateTree(role);
    std::string text;
    int image = 0;
    bool expand = false;
    switch (session.WizardStep) {
    case -1:
        text = "My Computer";
        image = 4;
        expand = true;
        break;
    case 0:
        text = "Storage Device " + std::to_string(session.DriveIndex);
        image = 0;
        expand = true;
        break;
    case 1:
        if (session.ScanType == 2) {
            text = "File Systems";
            image = 0;
        } else {
            text = "Root";
            image = 4;
        }
        break;
    case 2:
        if (session.ScanType == 2) {
            text = "Root";
            image = 4;
        }
        break;
    default:
        break;
    }
    TreeItem root = 0;
    if (!text.empty()) {
        root = surface.InsertTreeItem(role, 0, text, image, image);
        if (expand)
            surface.ExpandTreeItem(role, root);
    }
    session.TreeRootItems[static_cast<size_t>(role)] = root;
    return root;
}

} // namespace vesker
