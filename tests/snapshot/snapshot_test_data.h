// Hand-built sessions and snapshot bytes for the snapshot tests: no disk is needed to check the
// file format.
#pragma once
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/scan_session.h"

namespace vesker::test {

// A FAT32 volume: A (2 files) and B at the top, C inside A (deleted), 10 files in all.
inline void FillFatSession(SweepSession& s)
{
    s.SelectedFsType = 200;
    s.RangeStart = 63;
    s.RangeLength = 204800;
    s.RangeEnd = 204863;
    s.SelectedPartition = 1;
    s.FoundFsPosition = 0;
    VolumeParams& v = s.Volume;
    v.FsType = 200;
    v.SectorsPerFat = 1576;
    v.SectorsPerCluster = 8;
    v.RootDirSectors = 0;
    v.RootDirStart = 2;
    v.ReservedSectors = 32;
    v.ClusterBase = 3231;
    v.FirstFatStart = 95;
    v.SecondFatStart = 1671;
    v.MftStart = -7;
    v.MftMirrorStart = 0x12345678;
    v.NtfsFlag = 0;
    v.IndexBufferSectors = 0;
    v.VolumeEnd = 204862;

    auto folder = [&](const char* name, uint32_t cluster, uint32_t parent, uint32_t deleted) {
        FatFolderEntry e;
        e.Name = name;
        e.FirstCluster = cluster;
        e.ParentCluster = parent;
        e.WriteDate = static_cast<uint16_t>(0x5A21 + cluster);
        e.AccessDate = static_cast<uint16_t>(0x5A30 + cluster);
        e.Deleted = deleted;
        s.Fat.FatFolderList.push_back(e);
    };
    folder("Alpha Folder", 3, 0, 0);
    folder("B", 4, 0, 0);
    folder("xC", 5, 3, 1);
    s.Fat.FatFolderCount = 3;

    const uint32_t parents[10] = {0, 0, 3, 3, 4, 5, 5, 0, 4, 3};
    for (uint32_t i = 0; i < 10; ++i) {
        FatFileEntry e;
        e.Name = "file number " + std::to_string(i) + (i % 2 ? ".txt" : ".jpeg");
        e.FirstCluster = 10 + i * 3;
        e.ParentCluster = parents[i];
        e.WriteDate = static_cast<uint16_t>(0x4000 + i);
        e.AccessDate = static_cast<uint16_t>(0x4100 + i);
        e.Size = 1000u * i + 7u;
        e.Deleted = parents[i] == 5 ? 1 : 0;
        e.FileNumber = 100 + i; // renumbered from 0 on load
        s.Fat.FatFileList.push_back(e);
    }
    s.Fat.FatFileCount = 10;
}

// A standard NTFS scan: three folders (one lost "Dir0") and four files.
inline void FillNtfsSession(ScanSession& s)
{
    s.SelectedFsType = 300;
    s.RangeStart = 2048;
    s.RangeLength = 409600;
    s.RangeEnd = 411648;
    s.SelectedPartition = 0;
    s.FoundFsPosition = 0;
    VolumeParams& v = s.Volume;
    v.FsType = 300;
    v.SectorsPerCluster = 8;
    v.ClusterBase = 2048;
    v.MftStart = 4;
    v.MftMirrorStart = 25599;
    v.NtfsFlag = 1;
    v.IndexBufferSectors = 8;
    v.VolumeEnd = 411647;

    auto folder = [&](const char* name, uint32_t record, uint32_t parent, uint32_t deleted) {
        NtfsFolderEntry e;
        e.Name = name;
        e.RecordNumber = record;
        e.ParentNumber = parent;
        e.Created = 0x01D9000000000000ull + record;
        e.Modified = 0x01DA000000000000ull + record;
        e.Deleted = deleted;
        s.Ntfs.NtfsFolderList.push_back(e);
    };
    folder("Documents", 64, 5, 0);
    folder("Old", 70, 64, 1);
    folder("Dir0", 1234, 5, 0);
    s.Ntfs.NtfsFolderCount = 3;

    auto file = [&](const char* name, uint32_t sector, uint32_t record, uint32_t parent, uint64_t size) {
        NtfsFileEntry e;
        e.Name = name;
        e.DataRecordSector = sector;
        e.RecordNumber = record;
        e.ParentNumber = parent;
        e.Created = 0x01D8000000000000ull + record;
        e.Modified = 0x01D8100000000000ull + record;
        e.Size = size;
        e.Deleted = record % 2;
        s.Ntfs.NtfsFileList.push_back(e);
    };
    file("report.doc", 2200, 80, 64, 5ull << 32);
    file("a", 2202, 81, 70, 0);
    file("lost.bin", 2204, 90, 1234, 123456);
    file("top level.txt", 2206, 91, 5, 42);
    s.Ntfs.NtfsFileCount = 4;
}

// A private folder for files the tests write; removed with everything in it.
class TempDir {
public:
    TempDir()
    {
        std::string tmpl = (std::filesystem::temp_directory_path() / "vesker-snapshot-XXXXXX").string();
        if (mkdtemp(tmpl.data()))
            path_ = tmpl;
    }
    ~TempDir()
    {
        std::error_code ec;
        if (!path_.empty())
            std::filesystem::remove_all(path_, ec);
    }
    std::string File(const std::string& name) const { return path_ + "/" + name; }
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

inline void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline std::vector<uint8_t> ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

inline void PutU16(std::vector<uint8_t>& b, size_t at, uint16_t v)
{
    b[at] = static_cast<uint8_t>(v);
    b[at + 1] = static_cast<uint8_t>(v >> 8);
}

inline void PutU32(std::vector<uint8_t>& b, size_t at, uint32_t v)
{
    PutU16(b, at, static_cast<uint16_t>(v));
    PutU16(b, at + 2, static_cast<uint16_t>(v >> 16));
}

inline uint32_t GetU32(const std::vector<uint8_t>& b, size_t at)
{
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<uint32_t>(b[at + 3]) << 24);
}

} // namespace vesker::test
