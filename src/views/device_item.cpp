/*
 * Adds a device item to the tree of the given role, with one image number passed for both image
 * arguments.
 */
#include "views/device_item.h"

#include "app/dialog_surface.h"
#include "app/scan_session.h"

namespace vesker {

TreeItem InsertDeviceItem(ScanSession& session, DialogSurface& surface, TreeRole role, const std::string& text,
                          TreeItem parentItem)
{
    const int image = session.WizardStep == 0 ? 0 : 3;
    return surface.InsertTreeItem(role, parentItem, text, image, image);
}

} // namespace vesker
