// FAT directory sectors: sixteen 32-byte entries. Byte 0 is 0x00 at the end of the directory and
// 0xE5 for a deleted entry; attribute 0x0F marks a long-name slot, bit 0x10 a directory; the first
// cluster is the 16-bit field at 26 (FAT32: with the high half at 20). Long names stand in the
// slots right before their short entry, last part first; a walk carries the slots from one
// sector of a directory to the next, so a name may straddle sectors and clusters. Names come
// out as UTF-8 (fat_names.h). Every offset used lies inside the 512-byte sector.
#include "fat/fat_directory.h"

#include <string>

#include "disk/read_settings.h"
#include "fat/fat_names.h"
#include "model/entry_lists.h"
#include "model/mount_session.h"
#include "volume/le_bytes.h"

namespace vesker {
namespace {

constexpr int kSlotsPerSector = 16;

// The short name through the OEM code page: spaces dropped, a dot before an extension that
// does not begin with a space, the case bits of byte 12 (0x08 base, 0x10 extension) taken as
// lower case, and a first byte 0x05 read as 0xE5 (a name whose first character is 0xE5 in the
// code page); a deleted entry's lost first character shows as 'x'.
void ShortName(const uint8_t* e, uint16_t codePage, std::string& name, std::string& part)
{
    uint8_t bytes[8];
    auto take = [&](int from, int to, bool lower) {
        size_t n = 0;
        for (int i = from; i < to; ++i) {
            uint8_t c = e[i];
            if (c == ' ')
                continue;
            if (i == 0 && c == 0xE5)
                c = 'x'; // deleted: the first character is gone
            else if (i == 0 && c == 0x05)
                c = 0xE5;
            bytes[n++] = c;
        }
        OemToUtf8(bytes, n, codePage, part);
        if (lower)
            LowerUtf8(part);
    };
    take(0, 8, (e[12] & 0x08) != 0);
    name = part;
    if (e[8] == ' ')
        return;
    take(8, 11, (e[12] & 0x10) != 0);
    name.push_back('.');
    name += part;
}

// EntryProgress * 100 / (clusters in the range); 0 when the range holds no whole cluster or
// the cluster size read from the disk is 0.
int EntryPosition(const MountSession& session)
{
    const uint32_t spc = session.Volume.SectorsPerCluster;
    const uint64_t clusters = spc == 0 ? 0 : session.RangeLength / spc;
    if (clusters == 0)
        return 0;
    return static_cast<int>(static_cast<uint64_t>(session.Fat.EntryProgress) * 100 / clusters);
}

} // namespace

int AddFatFolder(MountSession& session, const std::string& name, uint32_t firstCluster, uint32_t parentCluster,
                 uint16_t writeDate, uint16_t accessDate, TreeItem treeItem, uint32_t deleted)
{
    FatLists& f = session.Fat;
    if (f.FolderIndexed != f.FatFolderList.size())
        IndexFatFolders(session); // the list was filled without this operation
    uint16_t flags = 0;
    auto [held, added] = f.FolderByCluster.emplace(firstCluster, f.FatFolderList.size());
    if (!added) {
        // A live folder and a deleted one on the same cluster: the live one holds what is
        // found there, the deleted one is listed as overwritten. Otherwise the first one stays.
        FatFolderEntry& other = f.FatFolderList[held->second];
        if (other.Deleted != 0 && deleted == 0) {
            other.Spare |= kFatFolderOverwritten;
            held->second = f.FatFolderList.size();
        } else if (other.Deleted == 0 && deleted != 0) {
            flags = kFatFolderOverwritten;
        } else {
            return 0;
        }
    }
    FatFolderEntry& e = f.FatFolderList.emplace_back();
    e.Spare = flags;
    e.Name = name;
    e.FirstCluster = firstCluster;
    e.ParentCluster = parentCluster;
    e.WriteDate = writeDate;
    e.AccessDate = accessDate;
    e.TreeItem = treeItem;
    e.Deleted = deleted;
    ++f.FatFolderCount;
    f.FolderIndexed = f.FatFolderList.size();
    return 1;
}

void AddFatFile(MountSession& session, const std::string& name, uint32_t firstCluster, uint32_t parentCluster,
                uint16_t writeDate, uint16_t accessDate, uint32_t size, uint32_t deleted)
{
    FatLists& f = session.Fat;
    FatFileEntry& e = f.FatFileList.emplace_back();
    e.Name = name;
    e.FirstCluster = firstCluster;
    e.ParentCluster = parentCluster;
    e.WriteDate = writeDate;
    e.AccessDate = accessDate;
    e.Size = size;
    e.Deleted = deleted;
    e.FileNumber = f.FatFileCount;
}

bool AssembleLongName(const uint8_t* sector, int slot, std::string& name)
{
    int first = slot;
    while (first > 0 && sector[32 * (first - 1) + 11] == 0x0F && slot - first < kLongNameSlotMax)
        --first;
    LongNameCarry carry;
    for (int s = first; s < slot; ++s)
        carry.Push(sector + 32 * s);
    return carry.Assemble(sector + 32 * slot, name);
}

bool IsAcceptableName(const std::string& name)
{
    if (name.empty())
        return false;
    for (unsigned char c : name) {
        if (c >= 1 && c <= 31)
            return false;
        switch (c) {
        case '"':
        case '\\':
        case '/':
        case '?':
        case '*':
        case '<':
        case '>':
        case '|': return false;
        default: break;
        }
    }
    return true;
}

EntryDecode DecodeDirectoryEntry(const uint8_t* sector, int slot, bool fat32, uint32_t inheritedDeleted,
                                 DirectoryEntry& out)
{
    LongNameCarry carry;
    int first = slot;
    while (first > 0 && sector[32 * (first - 1) + 11] == 0x0F && slot - first < kLongNameSlotMax)
        --first;
    for (int s = first; s < slot; ++s)
        carry.Push(sector + 32 * s);
    return DecodeDirectoryEntry(sector, slot, fat32, inheritedDeleted, kDefaultOemCodePage, carry, out);
}

EntryDecode DecodeDirectoryEntry(const uint8_t* sector, int slot, bool fat32, uint32_t inheritedDeleted,
                                 uint16_t codePage, LongNameCarry& carry, DirectoryEntry& out)
{
    const uint8_t* e = sector + 32 * slot;
    out.deleted = inheritedDeleted == 1 ? 1 : 0;
    if (e[0] == 0) {
        carry.Clear();
        return EntryDecode::End;
    }
    if (e[11] == 0x0F) {
        carry.Push(e);
        return EntryDecode::Skip;
    }
    out.firstCluster = Le16(e, 26);
    if (fat32)
        out.firstCluster |= static_cast<uint32_t>(Le16(e, 20)) << 16;
    out.size = Le32(e, 28);
    out.directory = (e[11] & 0x10) != 0;
    // The volume label is no file. A file without a cluster is an empty file; a folder needs
    // one, and so does a file whose size says it holds data.
    const bool label = (e[11] & 0x08) != 0;
    const bool placed = out.firstCluster != 0 || (!out.directory && out.size == 0);
    if (label || !placed) {
        carry.Clear();
        return EntryDecode::Skip;
    }
    const bool named = carry.Assemble(e, out.scratch);
    carry.Clear();
    ShortName(e, codePage, out.name, out.part);
    if (e[0] == 0xE5)
        out.deleted = 1;
    if (named)
        out.name.swap(out.scratch);
    if (!IsAcceptableName(out.name))
        return EntryDecode::Skip;
    out.writeDate = Le16(e, 24);
    out.accessDate = Le16(e, 18);
    out.createTenths = e[13];
    out.createTime = Le16(e, 14);
    out.createDate = Le16(e, 16);
    out.writeTime = Le16(e, 22);
    return EntryDecode::Entry;
}

void ParseDirectorySector(MountSession& session, ProgressSink& progress, const uint8_t* sector, uint32_t parentCluster,
                          int& endFlag, uint64_t sectorNumber, uint32_t inheritedDeleted, int startSlot)
{
    LongNameCarry carry;
    ParseDirectorySector(session, progress, sector, parentCluster, endFlag, sectorNumber, inheritedDeleted, startSlot,
                         carry);
}

void ParseDirectorySector(MountSession& session, ProgressSink& progress, const uint8_t* sector, uint32_t parentCluster,
                          int& endFlag, uint64_t sectorNumber, uint32_t inheritedDeleted, int startSlot,
                          LongNameCarry& carry)
{
    progress.Field(ProgressField::Value3, std::to_string(sectorNumber));
    const bool fat32 = session.Volume.FsType == kFsFat32;
    DirectoryEntry d;
    int shownPosition = -1;
    for (int slot = startSlot < 0 ? 0 : startSlot; slot < kSlotsPerSector; ++slot) {
        const EntryDecode r =
            DecodeDirectoryEntry(sector, slot, fat32, inheritedDeleted, session.Settings.OemCodePage, carry, d);
        if (r == EntryDecode::End) {
            endFlag = 1;
            return;
        }
        if (r == EntryDecode::Skip)
            continue;
        FatLists& f = session.Fat;
        if (d.directory) {
            if (AddFatFolder(session, d.name, d.firstCluster, parentCluster, d.writeDate, d.accessDate, 0, d.deleted))
                StampFatTimes(f.FatFolderList.back(), d);
            progress.Field(ProgressField::Value1, std::to_string(f.FatFolderCount));
        } else {
            AddFatFile(session, d.name, d.firstCluster, parentCluster, d.writeDate, d.accessDate, d.size, d.deleted);
            StampFatTimes(f.FatFileList.back(), d);
            ++f.FatFileCount;
            progress.Field(ProgressField::Value2, std::to_string(f.FatFileCount));
        }
        ++f.EntryProgress;
        const int position = EntryPosition(session);
        if (position != shownPosition) {
            progress.Percent(position);
            shownPosition = position;
        }
        progress.Field(ProgressField::Value4, d.name);
    }
}

} // namespace vesker
