// What a snapshot keeps of an entry's times: NTFS times whole; of FAT times only the last
// write's date (the format has no creation time and no time of day); and which entries it keeps.
#pragma once
#include <nlohmann/json.hpp>

namespace vesker::test {

inline nlohmann::json AsSnapshotKeepsIt(nlohmann::json entry)
{
    auto fat = [](const nlohmann::json& t) { return t.is_string() && t.get<std::string>().back() != 'Z'; };
    if (fat(entry["created"]))
        entry["created"] = nullptr;
    if (fat(entry["modified"]))
        entry["modified"] = entry["modified"].get<std::string>().substr(0, 10);
    return entry;
}

// NTFS alternate data streams ("name:stream"; no FAT or NTFS file name holds a colon) are not
// part of a snapshot.
inline bool IsNtfsStream(const nlohmann::json& entry)
{
    return entry["name"].get<std::string>().find(':') != std::string::npos;
}

inline nlohmann::json AsSnapshotKeepsThem(const nlohmann::json& entries)
{
    nlohmann::json out = nlohmann::json::array();
    for (const auto& e : entries)
        if (!IsNtfsStream(e))
            out.push_back(AsSnapshotKeepsIt(e));
    return out;
}

} // namespace vesker::test
