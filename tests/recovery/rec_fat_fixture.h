// The recovery FAT disks (tests/fixtures/make_recovery_fat.sh) with their manifests: one
// partition opened as the current drive, its volume parameters computed, optionally mounted.
#pragma once
#include <cstdint>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/scan_session.h"
#include "disk/sector_source.h"
#include "app/jobs_fat.h"
#include "support/fixtures.h"
#include "support/recording_surface.h"
#include "views/wizard_tree.h"
#include "volume/volume_params.h"

namespace vesker::test {

// One FILE line of the manifest; the path is relative to the volume and may contain folders.
struct RecFatFile {
    int part = 0;
    bool deleted = false;
    uint32_t size = 0;
    uint32_t firstCluster = 0;
    std::string sha256;
    std::string path;
    std::string Name() const
    {
        // DOCS/A.TXT gives A.TXT; a path without a slash is returned whole.
        const size_t slash = path.rfind('/');
        return slash == std::string::npos ? path : path.substr(slash + 1);
    }
};

struct RecFatManifest {
    struct Part {
        int number = 0;
        uint32_t start = 0;
        uint32_t spc = 0;
    };
    std::vector<Part> parts;
    std::vector<RecFatFile> files;

    // The path must match in full, folders included, and the partition too, since one image can
    // hold several. The reference points into files, so it lasts as long as the manifest does.
    const RecFatFile& File(const std::string& path, int part = 1) const
    {
        for (const auto& f : files)
            if (f.path == path && f.part == part)
                return f;
        ADD_FAILURE() << "no " << path << " in the manifest";
        // Static, so the returned reference stays valid after a miss; the failure is already
        // recorded and the test goes on with an empty entry.
        static RecFatFile none;
        return none;
    }
};

inline RecFatManifest ReadRecFatManifest(const std::string& image)
{
    RecFatManifest m;
    // Swaps the extension: rec_fat16.img is described by rec_fat16.manifest. If that cannot be
    // opened, no line is read and the check at the end fails.
    std::ifstream in(FixturePath(image.substr(0, image.rfind('.')) + ".manifest"));
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream ss(line);
        std::string kind;
        ss >> kind;
        if (kind == "PART") {
            RecFatManifest::Part p;
            ss >> p.number >> p.start >> p.spc;
            m.parts.push_back(p);
        } else if (kind == "FILE") {
            RecFatFile f;
            int deleted = 0;
            ss >> f.part >> deleted >> f.size >> f.firstCluster >> f.sha256;
            // The path comes last on the line and is read to its end, so it may contain spaces; ws
            // removes the gap in front of it.
            ss >> std::ws;
            std::getline(ss, f.path);
            f.deleted = deleted != 0;
            m.files.push_back(f);
        }
    }
    EXPECT_FALSE(m.files.empty()) << "empty manifest for " << image;
    return m;
}

// One partition of a recovery disk as the current drive, its parameters computed.
struct RecFatVolume {
    RecFatVolume(const std::string& image, int part, std::unique_ptr<SectorSource> source = nullptr)
        : guard(FixturePath(image)), manifest(ReadRecFatManifest(image))
    {
        int err = 0;
        // A source given by the caller takes the place of the image file, which is how tests make
        // sectors fail. The manifest still comes from the image's name.
        session.DriveHandle = source ? std::move(source) : OpenFileSource(guard.path(), &err);
        EXPECT_TRUE(session.DriveHandle) << guard.path() << " errno " << err;
        session.Drives[0].path = guard.path();
        session.DriveCount = 1;
        session.ScanType = 1;
        session.WizardStep = 1;
        for (const auto& p : manifest.parts)
            if (p.number == part)
                session.RangeStart = p.start;
        uint8_t boot[512] = {};
        EXPECT_TRUE(session.DriveHandle->ReadAt(uint64_t {session.RangeStart} * 512, boot, 512));
        // The 16-bit count of sectors per FAT is zero on FAT32, which keeps its count in a wider
        // field further on.
        const bool fat32 = boot[22] == 0 && boot[23] == 0;
        session.SelectedFsType = fat32 ? kFsFat32 : kFsFat16;
        const uint32_t total16 = boot[19] | boot[20] << 8;
        // The top byte is widened before the shift, as shifting it by 24 in a signed int could
        // reach the sign bit.
        const uint32_t total32 = boot[32] | boot[33] << 8 | boot[34] << 16 | uint32_t {boot[35]} << 24;
        // The 16-bit total is zero when the volume is too large for it, and then the 32-bit one
        // holds. RangeEnd is the last sector itself, hence the minus one: start 100 and length 50
        // end at 149.
        session.RangeLength = total16 ? total16 : total32;
        session.RangeEnd = session.RangeStart + session.RangeLength - 1;
        // Runs once the drive, the range and the file system type are in the session.
        EXPECT_EQ(ComputeVolumeParams(session), 1);
        this->part = part;
    }

    // Needed before ListedPath, which searches the file and folder lists of the session.
    // Extracting straight from a manifest entry works without it.
    void Mount()
    {
        CWizardTreeCtrl(session, surface, TreeRole::Folder).Create();
        MountFatStandard(session, surface);
        session.WizardStep = 3;
        session.MenuState = 3;
    }

    // The path under which a run writes the manifest's file: the names the mount lists (short
    // names read in upper case, 'x' for a deleted entry's first byte), found by first cluster.
    std::string ListedPath(const RecFatFile& f) const
    {
        // Names can differ from the manifest, so the first entry with the same first cluster and
        // size is taken.
        for (const FatFileEntry& e : session.Fat.FatFileList) {
            if (e.FirstCluster != f.firstCluster || e.Size != f.size)
                continue;
            std::string path = e.Name;
            uint32_t parent = e.ParentCluster;
            // Puts folder names in front until the parent is 0 or is not in the list. The limit of
            // 64 ends the walk if damaged folders point at each other in a circle.
            for (int depth = 0; parent != 0 && depth < 64; ++depth) {
                const FatFolderEntry* up = nullptr;
                for (const FatFolderEntry& d : session.Fat.FatFolderList)
                    if (d.FirstCluster == parent)
                        up = &d;
                if (!up)
                    break;
                path = up->Name + "/" + path;
                parent = up->ParentCluster;
            }
            return path;
        }
        ADD_FAILURE() << "the mount does not list " << f.path;
        return f.path;
    }

    // Returns copies in manifest order, limited to the partition this volume was opened on.
    std::vector<RecFatFile> Files() const
    {
        std::vector<RecFatFile> out;
        for (const auto& f : manifest.files)
            if (f.part == part)
                out.push_back(f);
        return out;
    }

    // Declared first, so its path is ready for the constructor body, and destroyed last, after the
    // session has let go of the drive.
    ImageGuard guard;
    RecFatManifest manifest;
    ScanSession session;
    RecordingSurface surface;
    int part = 1;
};

} // namespace vesker::test
