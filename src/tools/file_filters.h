// The File Filters table: up to 99 patterns of at most 19 characters, kept as typed. A file
// passes when its name fits at least one pattern (both upper-cased); an empty table passes
// everything. Folders are never filtered. The dialog edits the table through these rules.
#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace vesker {

enum class FilterAddResult { Added, Full, TooLong, Blank, Exists };

// Message of a refused add; empty for Added.
const char* FilterAddMessage(FilterAddResult result);

// The checks of "&Add", in their order: full table, length, blank, exact (case-sensitive)
// duplicate. On Added the text is appended to the table.
FilterAddResult AddFilterPattern(std::vector<std::string>& list, const std::string& text);

// Removes every pattern equal to text (case-sensitive); returns how many went.
size_t RemoveFilterPattern(std::vector<std::string>& list, const std::string& text);

// True when name passes the table: empty table, or the first pattern that fits admits it.
bool PassesFileFilters(const std::vector<std::string>& list, std::string_view name);

} // namespace vesker
