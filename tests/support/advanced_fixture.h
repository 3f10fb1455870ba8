// The advanced-road disks (tests/fixtures/make_advanced_*.sh) with their manifests, and a
// session that sweeps one of them and mounts a file system it found, as the wizard's advanced
// jobs leave it.
#pragma once
#include <cstdint>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/control_ids.h"
#include "app/jobs_sweep.h"
#include "app/scan_session.h"
#include "disk/sector_reader.h"
#include "app/jobs_fat.h"
#include "app/jobs_ntfs.h"
#include "fat/fat_advanced.h"
#include "scan/found_fs.h"
#include "scan/identify.h"
#include "scan/sweep.h"
#include "support/fixtures.h"
#include "support/patched_source.h"
#include "support/recording_surface.h"
#include "views/wizard_tree.h"

namespace vesker::test {

// One line of a manifest: DIR <cluster> <deleted> <path> or FILE <cluster> <deleted> <size>
// <sha256> <path>.
struct AdvEntry {
    bool folder = false;
    uint32_t cluster = 0;
    bool deleted = false;
    uint64_t size = 0;
    std::string sha256;
    std::string path;
};

struct AdvLayout {
    uint32_t clusterBase = 0;
    uint32_t firstFat = 0;
    uint32_t secondFat = 0;
    uint32_t rootDirStart = 0;
};

struct AdvManifest {
    uint32_t start = 0;
    uint32_t spc = 0;
    AdvLayout layout;
    AdvLayout newLayout;
    std::vector<AdvEntry> entries;
    std::map<std::string, std::string> shortNames; // path -> short name
    std::map<std::string, uint32_t> newDirs;       // path -> cluster

    const AdvEntry& Entry(const std::string& path) const
    {
        for (const auto& e : entries)
            if (e.path == path)
                return e;
        ADD_FAILURE() << "no " << path << " in the manifest";
        static AdvEntry none;
        return none;
    }
};

inline std::string RestOfLine(std::istringstream& in)
{
    std::string rest;
    std::getline(in, rest);
    const size_t first = rest.find_first_not_of(' ');
    return first == std::string::npos ? std::string() : rest.substr(first);
}

inline AdvManifest ReadAdvManifest(const std::string& name)
{
    AdvManifest m;
    std::ifstream in(FixturePath(name));
    EXPECT_TRUE(in.good()) << "missing manifest " << name;
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream ls(line);
        std::string kind;
        ls >> kind;
        if (kind == "PART") {
            ls >> m.start >> m.spc;
        } else if (kind == "LAYOUT" || kind == "NEWLAYOUT") {
            AdvLayout& l = kind == "LAYOUT" ? m.layout : m.newLayout;
            ls >> l.clusterBase >> l.firstFat >> l.secondFat >> l.rootDirStart;
        } else if (kind == "DIR" || kind == "FILE") {
            AdvEntry e;
            e.folder = kind == "DIR";
            int deleted = 0;
            ls >> e.cluster >> deleted;
            e.deleted = deleted != 0;
            if (!e.folder)
                ls >> e.size >> e.sha256;
            e.path = RestOfLine(ls);
            m.entries.push_back(e);
        } else if (kind == "SHORT") {
            std::string shortName;
            ls >> shortName;
            m.shortNames[RestOfLine(ls)] = shortName;
        } else if (kind == "NEWDIR") {
            uint32_t cluster = 0;
            ls >> cluster;
            m.newDirs[RestOfLine(ls)] = cluster;
        }
    }
    return m;
}

// The recording surface with every text that the status line was given, in order.
class StatusLogSurface : public RecordingSurface {
public:
    void SetControlText(int id, const std::string& text) override
    {
        RecordingSurface::SetControlText(id, text);
        if (id == kIdStatusLine) {
            std::lock_guard<std::mutex> l(logMutex_);
            if (statusTexts_.empty() || statusTexts_.back() != text)
                statusTexts_.push_back(text);
        }
    }
    std::vector<std::string> StatusTexts()
    {
        std::lock_guard<std::mutex> l(logMutex_);
        return statusTexts_;
    }
    void ClearStatusTexts()
    {
        std::lock_guard<std::mutex> l(logMutex_);
        statusTexts_.clear();
    }

private:
    std::mutex logMutex_;
    std::vector<std::string> statusTexts_;
};

// A fixture disk opened as drive 0 through a PatchedSource (tests may fail sectors), swept and
// identified for one file-system family over a range, as the advanced sweep job leaves it.
struct AdvancedSession {
    ScanSession session;
    StatusLogSurface ui;
    PatchedSource* source = nullptr;

    explicit AdvancedSession(const std::string& path)
    {
        int err = 0;
        auto file = OpenFileSource(path, &err);
        EXPECT_TRUE(file) << "cannot open " << path << ": " << err;
        auto patched = std::make_unique<PatchedSource>(std::move(file));
        source = patched.get();
        session.DriveHandle = std::move(patched);
        session.Drives[0].path = path;
        session.DriveCount = 1;
        session.Settings.SectorsPerRead = 60;
        session.Settings.BadSectorRetries = 1;
    }

    uint32_t Sectors() const { return static_cast<uint32_t>(session.DriveHandle->SizeBytes() / 512); }

    void Sweep(FsTypeCode fs, uint32_t start, uint32_t end)
    {
        session.ScanType = 2;
        session.WizardStep = 1;
        session.SelectedFsType = fs;
        session.RangeStart = start;
        session.RangeEnd = end;
        session.RangeLength = end - start;
        CWizardTreeCtrl(session, ui, TreeRole::FoundFs).Create();
        SweepRange(session, ui);
        IdentifyFileSystems(session, ui);
        session.WizardStep = 2;
    }
    void Sweep(FsTypeCode fs) { Sweep(fs, 0, Sectors()); }

    std::vector<std::string> FoundLabels() const
    {
        std::vector<std::string> out;
        for (const auto& f : session.Sweep.FoundFsList)
            out.push_back(FoundFsLabel(f.Params));
        return out;
    }

    // Selects the found file system with this label and runs its advanced mount on a fresh
    // FolderTree, as the mount job does. False when no found file system has the label.
    bool Mount(const std::string& label)
    {
        for (const auto& f : session.Sweep.FoundFsList) {
            if (FoundFsLabel(f.Params) != label)
                continue;
            if (!SelectFoundFileSystem(session, ui, f.TreeItem))
                return false;
            CWizardTreeCtrl(session, ui, TreeRole::Folder).Create();
            if (session.Volume.FsType == kFsNtfs)
                MountNtfsAdvanced(session, ui);
            else
                MountFatAdvanced(session, ui);
            return true;
        }
        ADD_FAILURE() << "no found file system " << label;
        return false;
    }
};

} // namespace vesker::test
