// FAT directory sectors: sixteen 32-byte entries. Byte 0 is 0x00 at the end of the directory and
// 0xE5 for a deleted entry; attribute 0x0F marks a long-name slot, bit 0x10 a directory; the first
// cluster is the 16-bit field at 26 (FAT32: with the high half at 20). Long names stand in the
// slots right before their short entry, last part first, and keep only the low byte of each
// UTF-16 character. Every offset used lies inside the 512-byte sector; a name of more than 255
// characters is cut; the walk back over long-name slots never leaves the sector.
#include "fat/fat_directory.h"

#include <string>

#include "model/mount_session.h"
#include "volume/le_bytes.h"

namespace vesker {
namespace {

constexpr int kSlotsPerSector = 16;
constexpr int kLongNameMax = 255;
// Offsets of the 13 UTF-16 characters of a long-name slot.
constexpr int kLongNameOffsets[13] = {1, 3, 5, 7, 9, 14, 16, 18, 20, 22, 24, 28, 30};

void ShortName(const uint8_t* e, std::string& name)
{
    name.clear();
    for (int i = 0; i < 8; ++i)
        if (e[i] != ' ')
            name.push_back(static_cast<char>(e[i]));
    if (e[8] != ' ') {
        name.push_back('.');
        for (int i = 8; i < 11; ++i)
            if (e[i] != ' ')
                name.push_back(static_cast<char>(e[i]));
    }
}

// EntryProgress * 100 / (clusters in the range); 0 when the range holds no whole cluster or
// the cluster size read from the disk is 0.
int EntryPosition(const MountSession& session)
{
    const uint32_t spc = session.Volume.SectorsPerCluster;
    const uint32_t clusters = spc == 0 ? 0 : session.RangeLength / spc;
    if (clusters == 0)
        return 0;
    return static_cast<int>(static_cast<uint64_t>(session.Fat.EntryProgress) * 100 / clusters);
}

} // namespace

int AddFatFolder(MountSession& session, const std::string& name, uint32_t firstCluster, uint32_t parentCluster,
                 uint16_t writeDate, uint16_t accessDate, TreeItem treeItem, uint32_t deleted)
{
    FatLists& f = session.Fat;
    if (f.FolderByCluster.size() != f.FatFolderList.size()) {
        // The list was filled without this operation: index it again (first one wins).
        f.FolderByCluster.clear();
        for (size_t i = 0; i < f.FatFolderList.size(); ++i)
            f.FolderByCluster.emplace(f.FatFolderList[i].FirstCluster, i);
    }
    if (!f.FolderByCluster.emplace(firstCluster, f.FatFolderList.size()).second)
        return 0;
    FatFolderEntry& e = f.FatFolderList.emplace_back();
    e.Name = name;
    e.FirstCluster = firstCluster;
    e.ParentCluster = parentCluster;
    e.WriteDate = writeDate;
    e.AccessDate = accessDate;
    e.TreeItem = treeItem;
    e.Deleted = deleted;
    ++f.FatFolderCount;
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
    name.clear();
    int k = 1;
    for (int s = slot - 1; s >= 0; --s) {
        const uint8_t* e = sector + 32 * s;
        if (e[11] != 0x0F)
            break;
        for (int off : kLongNameOffsets) {
            const uint8_t c = e[off];
            if (c == 0)
                return !name.empty();
            name.push_back(static_cast<char>(c));
        }
        if (e[0] == 0x40 + k)
            return true;
        ++k;
        if (name.size() > kLongNameMax) {
            name.resize(kLongNameMax);
            return true;
        }
    }
    return !name.empty();
}

bool IsAcceptableName(const std::string& name)
{
    for (unsigned char c : name) {
        if ((c >= 1 && c <= 31) || c >= 0x80)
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
    const uint8_t* e = sector + 32 * slot;
    out.deleted = inheritedDeleted == 1 ? 1 : 0;
    if (e[0] == 0)
        return EntryDecode::End;
    if (e[11] == 0x0F)
        return EntryDecode::Skip;
    out.firstCluster = Le16(e, 26);
    if (fat32)
        out.firstCluster |= static_cast<uint32_t>(Le16(e, 20)) << 16;
    out.size = Le32(e, 28);
    if (out.firstCluster == 0)
        return EntryDecode::Skip;
    ShortName(e, out.name);
    if (!out.name.empty() && static_cast<uint8_t>(out.name[0]) == 0xE5) {
        out.deleted = 1;
        out.name[0] = 'x';
    }
    if (AssembleLongName(sector, slot, out.scratch))
        out.name.swap(out.scratch);
    if (!IsAcceptableName(out.name))
        return EntryDecode::Skip;
    out.writeDate = Le16(e, 24);
    out.accessDate = Le16(e, 18);
    out.createTenths = e[13];
    out.createTime = Le16(e, 14);
    out.createDate = Le16(e, 16);
    out.writeTime = Le16(e, 22);
    out.directory = (e[11] & 0x10) != 0;
    return EntryDecode::Entry;
}

void ParseDirectorySector(MountSession& session, ProgressSink& progress, const uint8_t* sector, uint32_t parentCluster,
                          int& endFlag, uint32_t sectorNumber, uint32_t inheritedDeleted, int startSlot)
{
    progress.Field(ProgressField::Value3, std::to_string(sectorNumber));
    const bool fat32 = session.Volume.FsType == kFsFat32;
    DirectoryEntry d;
    int shownPosition = -1;
    for (int slot = startSlot < 0 ? 0 : startSlot; slot < kSlotsPerSector; ++slot) {
        const EntryDecode r = DecodeDirectoryEntry(sector, slot, fat32, inheritedDeleted, d);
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
