// The explorer's hooks into other units: the file filters' test of a file name, and opening a
// file row (extraction to the temporary folder), which replaces the first version here when it
// is built.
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
