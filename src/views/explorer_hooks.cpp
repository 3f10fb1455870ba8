// First versions of the explorer's hooks. Opening a file (extraction to the temporary folder)
// and the file filters' pattern test replace these when they are built.
#include "app/scan_session.h"
#include "views/explorer_list.h"

namespace vesker {

void OpenFileRow(ScanSession&, DialogSurface&, int) {}

bool PassesFileFilters(const ScanSession&, const std::string&)
{
    return true;
}

} // namespace vesker
