#include "scan/found_fs.h"

#include "app/control_ids.h"
#include "app/dialog_surface.h"
#include "app/scan_session.h"

namespace vesker {

std::string FoundFsSizeText(const VolumeParams& p)
{
    if (p.FsType != kFsNtfs && p.VolumeEnd == 0)
        return "Unknown";
    return std::to_string((p.VolumeEnd - p.ClusterBase) / 2048u) + " MB";
}

int SelectFoundFileSystem(ScanSession& session, DialogSurface& ui, TreeItem key)
{
    ui.ClearList();
    const auto& list = session.Sweep.FoundFsList;
    size_t index = 0;
    while (index < list.size() && list[index].TreeItem != key)
        ++index;
    if (index == list.size() || key == 0)
        return 0;
    ui.EnableControl(kIdNext, true);
    ui.ShowControl(kIdNext, true);
    session.FoundFsPosition = static_cast<int16_t>(index + 1);

    const VolumeParams& f = list[index].Params;
    VolumeParams& v = session.Volume;
    v.FsType = f.FsType;
    v.SectorsPerFat = f.SectorsPerFat;
    v.SectorsPerCluster = f.SectorsPerCluster;
    v.ClusterBase = f.ClusterBase;
    v.VolumeEnd = f.VolumeEnd;
    ui.SetControlText(kIdInfoValue1, std::to_string(f.ClusterBase));
    ui.SetControlText(kIdInfoValue2, std::to_string(f.SectorsPerCluster));
    if (f.FsType == kFsNtfs) {
        v.MftStart = f.MftStart;
        v.MftMirrorStart = f.MftMirrorStart;
        v.IndexBufferSectors = f.IndexBufferSectors;
        ui.SetControlText(kIdInfoValue3, std::to_string(f.MftStart));
        ui.SetControlText(kIdInfoValue4, std::to_string(f.MftMirrorStart));
        ui.SetControlText(kIdInfoValue5, FoundFsSizeText(f));
    } else {
        v.RootDirSectors = f.RootDirSectors;
        v.RootDirStart = f.RootDirStart;
        v.ReservedSectors = f.ReservedSectors;
        v.FirstFatStart = f.FirstFatStart;
        v.SecondFatStart = f.SecondFatStart;
        ui.SetControlText(kIdInfoValue3, FoundFsSizeText(f));
    }
    return 1;
}

} // namespace vesker
