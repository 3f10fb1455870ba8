// Reads the manifest that tests/fixtures/make_ntfs_volumes.sh writes beside each NTFS disk.
#pragma once
#include <cstdint>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace vesker::test {

// Holds one tab-separated entry line, whose fields come in the order kind, path, size, deleted,
// record, parent, sha256.
struct NtfsManifestEntry {
    std::string kind; // file, folder, posix
    std::string path;
    uint64_t size = 0;
    bool deleted = false;
    uint32_t record = 0;
    uint32_t parent = 0;
    std::string sha256;

    // Gives the part after the last slash: "Docs/Sub" yields "Sub", and a path without a slash is
    // returned whole.
    std::string Name() const
    {
        auto slash = path.rfind('/');
        return slash == std::string::npos ? path : path.substr(slash + 1);
    }
};

struct NtfsManifest {
    uint32_t start = 0;
    uint32_t sectors = 0;
    uint32_t sectorsPerCluster = 0;
    std::vector<NtfsManifestEntry> entries;
    std::string attrListFile;
    std::string fragmentedFile;
    int fragmentedRuns = 0;

    // Returns the first entry with exactly this path, or null. The pointer goes stale when entries
    // grows.
    const NtfsManifestEntry* Find(const std::string& path) const
    {
        for (const auto& e : entries)
            if (e.path == path)
                return &e;
        return nullptr;
    }
};

// Empty fields between tabs are kept, but a trailing one is lost: a line ending in a tab gives no
// last field, and an empty line gives none at all.
inline std::vector<std::string> SplitTabs(const std::string& line)
{
    std::vector<std::string> out;
    std::stringstream ss(line);
    std::string field;
    while (std::getline(ss, field, '\t'))
        out.push_back(field);
    return out;
}

// The first field selects the kind of line. Whatever is not a complete volume, attrlist or
// fragmented line counts as an entry if it has seven fields or more, and is skipped otherwise. A
// file that cannot be opened gives a manifest without entries; a field that should be a number but
// is not makes std::stoul and its relatives throw.
inline NtfsManifest ReadNtfsManifest(const std::string& path)
{
    NtfsManifest m;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        auto f = SplitTabs(line);
        if (f.empty())
            continue;
        if (f[0] == "volume" && f.size() >= 4) {
            m.start = static_cast<uint32_t>(std::stoul(f[1]));
            m.sectors = static_cast<uint32_t>(std::stoul(f[2]));
            m.sectorsPerCluster = static_cast<uint32_t>(std::stoul(f[3]));
        } else if (f[0] == "attrlist" && f.size() >= 2) {
            m.attrListFile = f[1];
        } else if (f[0] == "fragmented" && f.size() >= 3) {
            m.fragmentedFile = f[1];
            m.fragmentedRuns = std::stoi(f[2]);
        } else if (f.size() >= 7) {
            NtfsManifestEntry e;
            e.kind = f[0];
            e.path = f[1];
            e.size = std::stoull(f[2]);
            e.deleted = f[3] == "1";
            e.record = static_cast<uint32_t>(std::stoul(f[4]));
            e.parent = static_cast<uint32_t>(std::stoul(f[5]));
            e.sha256 = f[6];
            m.entries.push_back(e);
        }
    }
    return m;
}

} // namespace vesker::test
