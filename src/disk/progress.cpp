#include "disk/progress.h"

namespace vesker {

int CappedPercent(uint64_t done, uint64_t total)
{
    if (total == 0)
        return 0;
    const uint64_t percent = done * 100 / total; // callers count sectors or entries: far below 2^57
    return percent > 99 ? 99 : static_cast<int>(percent);
}

} // namespace vesker
