// The explorer's hooks. Opening a file (extraction to the temporary folder) replaces its first
// version when it is built; the file filters' test is the File Filters table's own.
#include "app/scan_session.h"
#include "tools/file_filters.h"
#include "views/explorer_list.h"

namespace vesker {

void OpenFileRow(ScanSession&, DialogSurface&, int) {}

bool PassesFileFilters(const ScanSession& session, const std::string& name)
{
    return PassesFileFilters(session.FileFilterList, name);
}

} // namespace vesker
