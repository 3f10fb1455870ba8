/*
 * Writes a name by its length, as it has no terminator.
 */
#include "model/entry_name.h"

#include <ostream>

namespace vesker {

std::ostream& operator<<(std::ostream& out, const EntryName& name)
{
    return out << name.view();
}

} // namespace vesker
