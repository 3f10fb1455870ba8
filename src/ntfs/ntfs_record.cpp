#include "ntfs/ntfs_record.h"

#include <array>

#include "model/name_text.h"

namespace vesker {

namespace {

size_t RecordLimit(RecordBytes record)
{
    return record.size() < kMaxMftRecordSize ? record.size() : kMaxMftRecordSize;
}

// Offset 0x09: the attribute's name length in characters.
uint8_t NameLength(const uint8_t* r, size_t attr)
{
    return r[attr + 0x09];
}

} // namespace

FixupResult ApplyFixups(uint8_t* buffer, size_t size)
{
    if (buffer == nullptr || size < 8)
        return FixupResult::Invalid;
    const size_t u = Le16(buffer + 0x04);
    // The count includes the sequence number itself, which is entry 0. A 1,024-byte record
    // therefore has n = 3: entries 1 and 2 restore the tails at 510 and 1022.
    const size_t n = Le16(buffer + 0x06);
    if (n == 0 || u + 1 >= size)
        return FixupResult::Invalid;
    bool torn = false;
    for (size_t k = 1; k < n; ++k) {
        const size_t entry = u + 2 * k;
        // Checked per entry, so an Invalid result can leave the earlier sectors already restored.
        // With the array at 0x28, a 4,096-byte block has n = 9 and its last entry at 56, well
        // below 84.
        if (!(entry + 1 < 84) || !(512 * k <= size) || entry + 1 >= size)
            return FixupResult::Invalid;
        uint8_t* tail = buffer + 512 * k - 2;
        // The comparison must come before the overwrite, which destroys the evidence. For the same
        // reason a second call on one buffer compares restored data with the sequence number and
        // will usually report Torn.
        if (tail[0] != buffer[u] || tail[1] != buffer[u + 1])
            torn = true;
        tail[0] = buffer[entry];
        tail[1] = buffer[entry + 1];
    }
    return torn ? FixupResult::Torn : FixupResult::Applied;
}

namespace {

// Calls visit(value, nameSpace) for each unnamed file-name attribute whose value, name
// included, lies inside the record; visit returns false to end the walk.
template <typename Visit>
void WalkFileNames(RecordBytes record, Visit&& visit)
{
    const size_t limit = RecordLimit(record);
    const uint8_t* r = record.data();
    WalkAttributes(record, [&](size_t attr) {
        if (Le32(r + attr) != kAttrFileName || !Fits(limit, attr, 0x16) || NameLength(r, attr) != 0)
            return true;
        const size_t value = attr + Le16(r + attr + 0x14);
        if (value > RecordEnd(record) - 1 || !Fits(limit, value, 0x42))
            return true;
        if (!Fits(limit, value + 0x42, 2 * size_t {r[value + 0x40]}))
            return true;
        return visit(value, r[value + 0x41]);
    });
}

// Does no bounds checks of its own: value must be an offset that WalkFileNames has passed to its
// visitor.
void ReadFileName(const uint8_t* r, size_t value, FileNameInfo& out)
{
    out.Name.clear();
    AppendUtf16LeAsUtf8(r + value + 0x42, r[value + 0x40], out.Name);
    out.ParentNumber = Le32(r + value);
    out.Created = Le64(r + value + 0x08);
    out.Modified = Le64(r + value + 0x18);
    out.NameSpace = r[value + 0x41];
}

} // namespace

// Leaves out untouched when no attribute matches, so a caller reusing one FileNameInfo must look
// at the result.
int FindFileName(RecordBytes record, uint8_t nameSpace, FileNameInfo& out)
{
    int found = 0;
    WalkFileNames(record, [&](size_t value, uint8_t ns) {
        if (ns != nameSpace)
            return true;
        ReadFileName(record.data(), value, out);
        found = 1;
        return false;
    });
    return found;
}

int NameSpaceRank(uint8_t nameSpace)
{
    switch (nameSpace) {
    case kNamespaceWin32:
    case kNamespaceWin32AndDos: return 0;
    case kNamespacePosix: return 1;
    case kNamespaceDos: return 2;
    default: return -1;
    }
}

int FindBestFileName(RecordBytes record, FileNameInfo& out)
{
    size_t best = 0;
    int bestRank = -1;
    // Only the offset of the best candidate is kept, and the text is decoded once after the walk.
    // With DOS, POSIX and Win32 names in that order, bestRank goes 2, 1, 0; the strict comparison
    // keeps the earlier of two equals.
    WalkFileNames(record, [&](size_t value, uint8_t ns) {
        const int rank = NameSpaceRank(ns);
        if (rank >= 0 && (bestRank < 0 || rank < bestRank)) {
            best = value;
            bestRank = rank;
        }
        // Rank 0 cannot be beaten, so the walk ends there; -1, nothing usable yet, keeps it going.
        return bestRank != 0;
    });
    if (bestRank < 0)
        return 0;
    ReadFileName(record.data(), best, out);
    return 1;
}

void DropPosixLinks(std::vector<FileNameInfo>& links)
{
    std::erase_if(links, [](const FileNameInfo& l) { return l.NameSpace == kNamespacePosix; });
}

// Gives the same set of names whether a short name comes before or after its long one. Lists built
// only through this function hold a DOS name solely as the single link of its parent, which is why
// meeting one settles the case at once. Names are compared byte for byte, so two that differ in
// case are two links.
void AddLinkName(std::vector<FileNameInfo>& links, FileNameInfo&& name)
{
    // A file holds a few dozen names at most, so a scan of the links so far stays small.
    const bool dos = name.NameSpace == kNamespaceDos;
    for (FileNameInfo& l : links) {
        if (l.ParentNumber != name.ParentNumber)
            continue;
        if (dos)
            return; // the short twin of a long name there, or a second short name
        if (l.NameSpace == kNamespaceDos) {
            l = std::move(name); // the long name of the link the short name stood for
            return;
        }
        if (l.Name == name.Name)
            return;
    }
    // Links of one parent stay together, parents in the order of their first name.
    auto at = links.end();
    // Finds the place just after the last link with this parent, or the end if there is none. With
    // parents 5, 40 in the list, a new name under 5 goes in at index 1.
    for (auto it = links.begin(); it != links.end(); ++it)
        if (it->ParentNumber == name.ParentNumber)
            at = it + 1;
    links.insert(at, std::move(name));
}

size_t FindLinkNames(RecordBytes record, std::vector<FileNameInfo>& links)
{
    links.clear();
    FileNameInfo name;
    WalkFileNames(record, [&](size_t value, uint8_t ns) {
        if (NameSpaceRank(ns) < 0)
            return true;
        ReadFileName(record.data(), value, name);
        // The name is moved from on each pass; that is fine because ReadFileName clears the string
        // and sets every other field before the next use.
        AddLinkName(links, std::move(name));
        return true;
    });
    return links.size();
}

int FindEntryTimes(RecordBytes record, uint64_t& created, uint64_t& modified)
{
    const size_t limit = RecordLimit(record);
    const uint8_t* r = record.data();
    // Only resident attributes hold these values; the first of each type is the one that counts.
    auto valueOf = [&](uint32_t type, size_t base, size_t& value) {
        bool found = false;
        WalkAttributes(record, [&](size_t attr) {
            if (Le32(r + attr) != type || !Fits(limit, attr, 0x16) || r[attr + 0x08] != 0)
                return true;
            const size_t v = attr + Le16(r + attr + 0x14);
            // Both 8-byte times must fit, starting at base. The base of 0x08 for a file-name value
            // steps over the parent reference in front of them. A damaged attribute is passed over
            // and the next of its type is tried.
            if (!Fits(limit, v, base + 0x10))
                return true;
            value = v + base;
            found = true;
            return false;
        });
        return found;
    };
    size_t value = 0;
    if (valueOf(kAttrStandardInformation, 0x00, value) || valueOf(kAttrFileName, 0x08, value)) {
        created = Le64(r + value);
        modified = Le64(r + value + 0x08);
        return 1;
    }
    return 0;
}

void StampEntryTimes(RecordBytes record, std::vector<FileNameInfo>& links)
{
    uint64_t created = 0, modified = 0;
    if (!FindEntryTimes(record, created, modified))
        return;
    for (FileNameInfo& link : links) {
        link.Created = created;
        link.Modified = modified;
    }
}

// The caller's flags are written only for a non-resident attribute, so they should be initialised
// before the call; size is left alone when nothing is found.
int FindDataSize(RecordBytes record, uint64_t& size, uint16_t* flags)
{
    const size_t limit = RecordLimit(record);
    const uint8_t* r = record.data();
    int found = 0;
    WalkAttributes(record, [&](size_t attr) {
        if (Le32(r + attr) != kAttrData || !Fits(limit, attr, 0x0A) || NameLength(r, attr) != 0)
            return true;
        if (r[attr + 0x08] == 1) {
            if (!Fits(limit, attr + 0x30, 8))
                return true;
            size = Le64(r + attr + 0x30);
            if (flags)
                *flags = Le16(r + attr + 0x0C);
        } else {
            if (!Fits(limit, attr + 0x10, 4))
                return true;
            size = Le32(r + attr + 0x10);
        }
        found = 1;
        return false;
    });
    return found;
}

std::vector<NamedStream> FindNamedStreams(RecordBytes record)
{
    std::vector<NamedStream> out;
    const size_t limit = RecordLimit(record);
    const uint8_t* r = record.data();
    WalkAttributes(record, [&](size_t attr) {
        if (Le32(r + attr) != kAttrData || !Fits(limit, attr, 0x18) || NameLength(r, attr) == 0)
            return true;
        const size_t name = attr + Le16(r + attr + 0x0A);
        const size_t units = NameLength(r, attr);
        // The name must end inside its own attribute as well as the record, or bytes of the next
        // attribute would pass for text. Fifteen units at name offset 0x40 need an attribute
        // length of at least 0x5E.
        if (!Fits(limit, name, 2 * units) || name + 2 * units > attr + Le32(r + attr + 4))
            return true;
        NamedStream s;
        AppendUtf16LeAsUtf8(r + name, units, s.Name);
        if (r[attr + 0x08] == 1) {
            if (!Fits(limit, attr + 0x30, 8))
                return true;
            s.Size = Le64(r + attr + 0x30);
            s.Flags = Le16(r + attr + 0x0C);
        } else {
            s.Size = Le32(r + attr + 0x10);
        }
        // The first attribute of a name wins, so its size and flags are the ones reported.
        for (const NamedStream& seen : out)
            if (seen.Name == s.Name)
                return true;
        out.push_back(std::move(s));
        return true;
    });
    return out;
}

uint32_t FindIndexAttribute(RecordBytes record, uint32_t type)
{
    const size_t limit = RecordLimit(record);
    const uint8_t* r = record.data();
    const size_t nameAt = type == kAttrIndexAllocation ? 0x40 : 0x18;
    static constexpr char kName[4] = {'$', 'I', '3', '0'};
    uint32_t offset = 0;
    WalkAttributes(record, [&](size_t attr) {
        if (Le32(r + attr) != type || !Fits(limit, attr, 0x0A) || NameLength(r, attr) != 4)
            return true;
        if (!Fits(limit, attr + nameAt, 8))
            return true;
        for (size_t i = 0; i < 4; ++i)
            if (r[attr + nameAt + 2 * i] != static_cast<uint8_t>(kName[i]))
                return true;
        // In a record that begins with "FILE" a match at offset 0 is impossible, since those
        // characters are no index type; 0 can thus mean not found.
        offset = static_cast<uint32_t>(attr);
        return false;
    });
    return offset;
}

uint32_t DirectoryNumberFromIndexRoot(RecordBytes record)
{
    const size_t limit = RecordLimit(record);
    const uint8_t* r = record.data();
    const size_t root = FindIndexAttribute(record, kAttrIndexRoot);
    if (root == 0)
        return 0;
    // The first index entry sits at a fixed 64 bytes into the attribute: value at 32, node
    // header at 48, entries 16 bytes after it; its key is a file-name value.
    const size_t entry = root + 64;
    if (!(entry + 64 < RecordEnd(record) - 1) || !Fits(limit, root + 144, 1))
        return 0;
    if (r[root + 144] == 0)
        return 0;
    const uint32_t parent = Le32(r + root + 80);
    return parent == 0xFFFFFFFF ? 0 : parent;
}

int32_t FirstIndexCluster(RecordBytes record)
{
    const size_t limit = RecordLimit(record);
    const uint8_t* r = record.data();
    const size_t alloc = FindIndexAttribute(record, kAttrIndexAllocation);
    if (alloc == 0 || !Fits(limit, alloc + 0x20, 2))
        return 0;
    const size_t runs = alloc + Le16(r + alloc + 0x20);
    if (!(runs < RecordEnd(record)) || !Fits(limit, runs, 1))
        return 0;
    const uint8_t header = r[runs];
    const size_t lengthBytes = header & 0x0F;
    const size_t offsetBytes = header >> 4;
    if (header == 0 || offsetBytes < 1 || offsetBytes > 4)
        return 0;
    const size_t field = runs + 1 + lengthBytes;
    if (!Fits(limit, field, offsetBytes))
        return 0;
    uint32_t value = 0;
    for (size_t i = 0; i < offsetBytes; ++i)
        value |= static_cast<uint32_t>(r[field + i]) << (8 * i);
    if (offsetBytes < 4 && (r[field + offsetBytes - 1] & 0x80))
        value |= ~0u << (8 * offsetBytes);
    return static_cast<int32_t>(value);
}

void CollectListedRecords(RecordBytes record, FileRecordSet& set)
{
    const size_t limit = RecordLimit(record);
    const uint8_t* r = record.data();
    WalkAttributes(record, [&](size_t attr) {
        if (Le32(r + attr) != kAttrAttributeList || !Fits(limit, attr, 0x16) || r[attr + 0x08] == 1)
            return true;
        const size_t valueOffset = Le16(r + attr + 0x14);
        const size_t value = attr + valueOffset;
        if (valueOffset == 0 || value >= RecordEnd(record) - 1)
            return false;
        // The entries end with the list's value: what follows it is the next attribute's header.
        size_t end = value + Le32(r + attr + 0x10);
        if (end > limit)
            end = limit;
        size_t pos = value;
        while (Fits(end, pos, 6)) {
            const uint32_t type = Le32(r + pos);
            const size_t length = Le16(r + pos + 4);
            if (type == 0 || type == kAttrEnd || length == 0 || length > RecordEnd(record) - 1)
                break;
            if (!Fits(end, pos, length) || !Fits(end, pos, 0x14))
                break;
            if (!set.Add(Le32(r + pos + 0x10)))
                break;
            pos += length;
        }
        return false;
    });
}

} // namespace vesker
