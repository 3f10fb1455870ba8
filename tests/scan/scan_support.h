// What the sweep, identification and lost-partition tests share: a session over a fixture (from
// the file or from an in-memory copy), its manifest, and the recorded screen.
#pragma once
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <sstream>
#include <string>

#include "app/scan_session.h"
#include "disk/sector_reader.h"
#include "support/fault_source.h"
#include "support/fixtures.h"
#include "support/recording_surface.h"
#include "views/wizard_tree.h"

namespace vesker::test {

inline uint16_t Get16(const std::string& b, size_t at)
{
    return static_cast<uint16_t>(static_cast<uint8_t>(b[at]) | (static_cast<uint8_t>(b[at + 1]) << 8));
}
inline uint32_t Get32(const std::string& b, size_t at)
{
    return Get16(b, at) | (static_cast<uint32_t>(Get16(b, at + 2)) << 16);
}

// key=value lines of a fixture's manifest.
inline std::map<std::string, std::string> ReadManifest(const std::string& name)
{
    std::map<std::string, std::string> kv;
    std::istringstream in(ReadWholeFile(FixturePath(name)));
    std::string line;
    while (std::getline(in, line)) {
        auto eq = line.find('=');
        if (eq != std::string::npos)
            kv[line.substr(0, eq)] = line.substr(eq + 1);
    }
    return kv;
}

// The cluster-0 sector and cluster size that a FAT boot sector (saved by the fixture script
// before the damage) gives to a volume starting at start.
struct FatLayout {
    uint32_t clusterBase = 0;
    uint32_t spc = 0;
    uint32_t total = 0;
};
inline FatLayout FatLayoutOf(const std::string& boot, uint32_t start)
{
    FatLayout l;
    l.spc = static_cast<uint8_t>(boot[13]);
    const uint32_t reserved = Get16(boot, 14);
    const bool fat32 = boot[85] == '3' && boot[86] == '2';
    const uint32_t spf = fat32 ? Get32(boot, 36) : Get16(boot, 22);
    const uint32_t rootSectors = fat32 ? 0 : Get16(boot, 17) / 16u;
    l.clusterBase = start + reserved + 2 * spf + rootSectors - 2 * l.spc;
    l.total = Get32(boot, 32);
    return l;
}

// Creates a wizard tree as it is created at the given step, with its root item.
inline TreeItem MakeTree(ScanSession& session, RecordingSurface& ui, TreeRole role, int step, int16_t scanType)
{
    const int keepStep = session.WizardStep;
    const int16_t keepType = session.ScanType;
    session.WizardStep = step;
    session.ScanType = scanType;
    const TreeItem root = CWizardTreeCtrl(session, ui, role).Create();
    session.WizardStep = keepStep;
    session.ScanType = keepType;
    return root;
}

struct DiskSession {
    ScanSession session;
    RecordingSurface ui;
    FaultSource* source = nullptr; // set when the disk is an in-memory copy

    // Reads the fixture file itself.
    explicit DiskSession(const std::string& path)
    {
        session.Drives[0].path = path;
        session.DriveCount = 1;
        session.DriveIndex = 0;
        EXPECT_EQ(OpenCurrentDrive(session), 0) << path;
    }
    // Reads bytes held in memory.
    static std::unique_ptr<DiskSession> FromBytes(std::string bytes)
    {
        auto d = std::unique_ptr<DiskSession>(new DiskSession());
        auto src = std::make_unique<FaultSource>(std::move(bytes));
        d->source = src.get();
        d->session.DriveHandle = std::move(src);
        return d;
    }
    uint32_t Sectors() const { return static_cast<uint32_t>(session.DriveHandle->SizeBytes() / 512); }

    // The range of an advanced scan for fs, as Next at step 1 sets it.
    void Range(FsTypeCode fs, uint32_t start, uint32_t end)
    {
        session.ScanType = 2;
        session.WizardStep = 1;
        session.SelectedFsType = fs;
        session.RangeStart = start;
        session.RangeEnd = end;
        session.RangeLength = end - start;
    }

private:
    DiskSession() = default;
};

} // namespace vesker::test
