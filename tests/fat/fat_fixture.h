// The FAT fixture images (tests/fixtures/make_fat_volumes.sh) opened into a session, with the
// helpers the FAT, job and view tests share.
#pragma once
#include <cstdint>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "app/scan_session.h"
#include "app/jobs_fat.h"
#include "support/fixtures.h"
#include "support/patched_source.h"
#include "support/recording_surface.h"
#include "views/wizard_tree.h"
#include "volume/volume_params.h"

namespace vesker::test {

struct FatImage {
    const char* file;
    uint32_t start;
    uint32_t sectors;
    FsTypeCode fs;
    uint32_t clusterBytes;
};

inline const FatImage kFat16S4 {"fat16_s4.img", 2048, 32768, kFsFat16, 2048};
inline const FatImage kFat16S1 {"fat16_s1.img", 63, 16384, kFsFat16, 512};
inline const FatImage kFat32S1 {"fat32_s1.img", 2048, 73728, kFsFat32, 512};
inline const FatImage kFat32S2 {"fat32_s2.img", 2048, 137216, kFsFat32, 1024};
inline const FatImage kAllFatImages[] = {kFat16S4, kFat16S1, kFat32S1, kFat32S2};

inline std::string ImageName(const FatImage& img)
{
    std::string n = img.file;
    return n.substr(0, n.find('.'));
}

// Keeps every text given to a control, in order, beside the recorded state.
class TextLogSurface : public RecordingSurface {
public:
    void SetControlText(int id, const std::string& text) override
    {
        RecordingSurface::SetControlText(id, text);
        std::lock_guard<std::mutex> l(logMutex_);
        log_[id].push_back(text);
    }
    // The last non-empty text given to the control ("" when none).
    std::string LastShown(int id)
    {
        std::lock_guard<std::mutex> l(logMutex_);
        const auto& texts = log_[id];
        for (auto it = texts.rbegin(); it != texts.rend(); ++it)
            if (!it->empty())
                return *it;
        return {};
    }

private:
    std::mutex logMutex_;
    std::map<int, std::vector<std::string>> log_;
};

// One fixture image opened as the current drive with its partition selected, as Next at the
// partition step leaves the session. The image file itself is guarded against change.
struct FatVolume {
    explicit FatVolume(const FatImage& img) : image(img), guard(FixturePath(img.file))
    {
        int err = 0;
        auto file = OpenFileSource(FixturePath(img.file), &err);
        EXPECT_TRUE(file) << "cannot open " << img.file << ": " << err;
        auto patched = std::make_unique<PatchedSource>(std::move(file));
        source = patched.get();
        session.DriveHandle = std::move(patched);
        session.Drives[0].path = FixturePath(img.file);
        session.DriveCount = 1;
        session.ScanType = 1;
        session.WizardStep = 1;
        session.SelectedFsType = img.fs;
        session.RangeStart = img.start;
        session.RangeLength = img.sectors;
        session.RangeEnd = img.start + img.sectors - 1;
    }

    // Byte offset of a sector of the partition.
    uint64_t Offset(uint32_t partitionSector) const { return (uint64_t(image.start) + partitionSector) * 512; }

    // What the standard scan does up to the mount, synchronously: parameters, then the mount.
    bool Mount()
    {
        if (!ComputeVolumeParams(session))
            return false;
        CWizardTreeCtrl(session, surface, TreeRole::Folder).Create();
        MountFatStandard(session, surface);
        return true;
    }

    FatImage image;
    ImageGuard guard;
    ScanSession session;
    TextLogSurface surface;
    PatchedSource* source = nullptr;
};

// The image opened with its partition's range and parameters, as the partition step leaves a
// session before the mount. The parameters are worked out on a wizard session and handed over
// with the drive, so that the mount itself sees a mount session only.
inline std::unique_ptr<MountSession> OpenForMount(const FatImage& img)
{
    ScanSession probe;
    int err = 0;
    probe.DriveHandle = OpenFileSource(FixturePath(img.file), &err);
    EXPECT_TRUE(probe.DriveHandle) << "cannot open " << img.file << ": " << err;
    probe.Drives[0].path = FixturePath(img.file);
    probe.DriveCount = 1;
    probe.SelectedFsType = img.fs;
    probe.RangeStart = img.start;
    probe.RangeLength = img.sectors;
    probe.RangeEnd = img.start + img.sectors - 1;
    EXPECT_EQ(ComputeVolumeParams(probe), 1) << img.file;

    auto m = std::make_unique<MountSession>();
    m->DriveHandle = std::move(probe.DriveHandle);
    m->Drives[0] = probe.Drives[0];
    m->DriveCount = 1;
    m->SelectedFsType = probe.SelectedFsType;
    m->RangeStart = probe.RangeStart;
    m->RangeLength = probe.RangeLength;
    m->RangeEnd = probe.RangeEnd;
    m->Volume = probe.Volume;
    return m;
}

struct ListedEntry {
    std::string kind; // file | folder
    uint32_t size = 0;
    uint32_t deleted = 0;
    uint32_t firstCluster = 0;
};

// Every entry reachable from the root, by its path from the root joined with "/".
inline std::map<std::string, ListedEntry> Listing(const MountSession& s)
{
    std::map<uint32_t, std::string> pathOf {{0u, ""}};
    std::map<std::string, ListedEntry> out;
    // Folders are added after the folder that holds them, so one pass in list order suffices.
    for (const auto& f : s.Fat.FatFolderList) {
        auto p = pathOf.find(f.ParentCluster);
        if (p == pathOf.end())
            continue;
        std::string path = p->second.empty() ? f.Name.str() : p->second + "/" + f.Name;
        pathOf.emplace(FatFolderKey(f), path);
        out[path] = {"folder", 0, f.Deleted, f.FirstCluster};
    }
    for (const auto& f : s.Fat.FatFileList) {
        auto p = pathOf.find(f.ParentCluster);
        if (p == pathOf.end())
            continue;
        out[p->second.empty() ? f.Name.str() : p->second + "/" + f.Name] = {"file", f.Size, f.Deleted, f.FirstCluster};
    }
    return out;
}

struct ManifestEntry {
    std::string path, kind;
    uint32_t size = 0;
    uint32_t deleted = 0;
    std::string sha256;
};

inline std::vector<ManifestEntry> ReadManifest(const FatImage& img)
{
    std::vector<ManifestEntry> out;
    std::ifstream in(FixturePath(ImageName(img) + ".manifest"));
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream ls(line);
        ManifestEntry e;
        std::string size, deleted;
        std::getline(ls, e.path, '\t');
        std::getline(ls, e.kind, '\t');
        std::getline(ls, size, '\t');
        std::getline(ls, deleted, '\t');
        std::getline(ls, e.sha256, '\t');
        e.size = static_cast<uint32_t>(std::stoul(size));
        e.deleted = static_cast<uint32_t>(std::stoul(deleted));
        out.push_back(e);
    }
    return out;
}

} // namespace vesker::test
