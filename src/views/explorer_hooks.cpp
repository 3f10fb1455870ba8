// The explorer's hooks into other units: the file filters' test of a file name. Opening a file
// row is recovery/open_file.cpp's.
#include "app/scan_session.h"
#include "tools/file_filters.h"
#include "views/explorer_list.h"

namespace vesker {

bool PassesFileFilters(const ScanSession& session, const std::string& name)
{
    return PassesFileFilters(session.FileFilterList, name);
}

} // namespace vesker
