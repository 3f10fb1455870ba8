#include "views/device_item.h"

#include <cstdlib>

#include "app/dialog_surface.h"
#include "app/scan_session.h"

namespace vesker {

TreeItem InsertDeviceItem(ScanSession& session, DialogSurface& surface, TreeRole role, const std::string& text,
                          TreeItem parentItem)
{
    const int image = session.WizardStep == 0 ? 0 : 3;
    return surface.InsertTreeItem(role, parentItem, text, image, image);
}

std::string DriveItemText(size_t row)
{
    return "Storage Device " + std::to_string(row + 1);
}

long DriveRowFromItemText(const std::string& text)
{
    static const std::string kPrefix = "Storage Device ";
    if (text.size() <= kPrefix.size() || text.compare(0, kPrefix.size(), kPrefix) != 0)
        return -1;
    const char* digits = text.c_str() + kPrefix.size();
    if (*digits < '0' || *digits > '9')
        return -1;
    char* end = nullptr;
    const unsigned long number = std::strtoul(digits, &end, 10);
    if (*end != '\0' || number == 0 || number > 0x10000)
        return -1;
    return static_cast<long>(number - 1);
}

} // namespace vesker
