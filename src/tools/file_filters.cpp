#include "tools/file_filters.h"

#include <algorithm>

#include "tools/match_pattern.h"
#include "tools/recovery_settings.h"

namespace vesker {

const char* FilterAddMessage(FilterAddResult result)
{
    switch (result) {
    case FilterAddResult::Full: return "      You cannot add more patterns     ";
    case FilterAddResult::TooLong: return "      Pattern length exceeds the limit     ";
    case FilterAddResult::Blank: return "      Blank entry not allowed     ";
    case FilterAddResult::Exists: return "      Pattern already exists in he list     ";
    case FilterAddResult::Added: break;
    }
    return "";
}

FilterAddResult AddFilterPattern(std::vector<std::string>& list, const std::string& text)
{
    // The first failed check decides the result, so a full list reports Full even for blank or
    // repeated text.
    if (list.size() >= static_cast<size_t>(kMaxFilterPatterns))
        return FilterAddResult::Full;
    if (text.size() > kMaxFilterPatternLength)
        return FilterAddResult::TooLong;
    if (text.empty())
        return FilterAddResult::Blank;
    if (std::find(list.begin(), list.end(), text) != list.end())
        return FilterAddResult::Exists;
    list.push_back(text);
    return FilterAddResult::Added;
}

size_t RemoveFilterPattern(std::vector<std::string>& list, const std::string& text)
{
    const size_t before = list.size();
    // remove moves the kept patterns forward in order and erase cuts the tail; the size difference
    // is the return value, 0 when nothing matched.
    list.erase(std::remove(list.begin(), list.end(), text), list.end());
    return before - list.size();
}

bool PassesFileFilters(const std::vector<std::string>& list, std::string_view name)
{
    if (list.empty())
        return true;
    const std::string upperName = UpperCaseName(std::string(name));
    for (const std::string& pattern : list)
        if (MatchPattern(upperName, UpperCaseName(pattern)) == 1)
            return true;
    return false;
}

} // namespace vesker
