/*
 * Drives the dialog as a step machine: WizardStep is 0 at the drive list, 1 at the partitions, 2
 * at the found file systems and 3 in the explorer, and ScanType, 1 standard or 2 advance, decides
 * the path between them. OnInitDialog must run first; OnNext and OnBack then move the steps,
 * keeping session, panes, menus and labels in agreement. Long work is started on runner_ with the
 * same session and surface, so both must outlive it. Stopping is a flag in the session, and the
 * lists are freed at the end only after the runner has been waited for.
 */
#include "app/wizard_dialog.h"

#include <cerrno>

#include <filesystem>

#include "app/control_ids.h"
#include "app/dialog_surface.h"
#include "app/drive_list.h"
#include "app/jobs.h"
#include "app/jobs_sweep.h"
#include "app/menu_state.h"
#include "app/messages.h"
#include "app/partition_list.h"
#include "app/quick_help.h"
#include "app/scan_session.h"
#include "app/screens.h"
#include "app/selection.h"
#include "disk/sector_reader.h"
#include "disk/sector_source.h"
#include "model/entry_lists.h"
#include "scan/found_fs.h"
#include "views/tree_building.h"
#include "views/explorer_list.h"

namespace vesker {

namespace {

void HideDisable(DialogSurface& s, int id)
{
    s.EnableControl(id, false);
    s.ShowControl(id, false);
}

} // namespace

// Accepts decimal digits after optional blanks or tabs; a sign, a trailing blank or empty text is
// refused. The value is written only on success, so a caller's number survives a refusal.
bool ParseSectorNumber(const std::string& text, uint64_t* value)
{
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
        ++i;
    if (i == text.size())
        return false;
    uint64_t v = 0;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (c < '0' || c > '9')
            return false;
        const auto digit = static_cast<uint64_t>(c - '0');
        // Tests before multiplying, as the sum itself would wrap. With v at 1844674407370955161 a
        // digit of 5 still passes and gives 18446744073709551615, the largest value; a 6 lowers
        // the limit to 1844674407370955160 and is refused.
        if (v > (UINT64_MAX - digit) / 10)
            return false;
        v = v * 10 + digit;
    }
    *value = v;
    return true;
}

Wizard::Wizard(ScanSession& session, DialogSurface& surface, std::vector<std::string> imagePaths)
    : session_(session), surface_(surface), imagePaths_(std::move(imagePaths)), commands_(session, surface)
{}

Wizard::~Wizard()
{
    // The flag is set before the wait so that a running job can end early. Without the wait a job
    // could go on using members that are being destroyed.
    session_.StopRequested = 1;
    runner_.Wait();
}

void Wizard::SetDriveSources(std::string sysBlockDir, std::string devDir)
{
    // Takes effect at the next enumeration, so it has to be called before OnInitDialog to shape
    // the first drive list.
    sysBlockDir_ = std::move(sysBlockDir);
    devDir_ = std::move(devDir);
}

bool Wizard::OnInitDialog()
{
    ScanSession& s = session_;
    DialogSurface& ui = surface_;

    std::error_code ec;
    // With an error code given, a failed lookup yields an empty path instead of throwing, and the
    // directory then becomes "/". The closing slash lets file names be appended directly.
    s.AppDirectory = std::filesystem::current_path(ec).string();
    if (s.AppDirectory.empty() || s.AppDirectory.back() != '/')
        s.AppDirectory += '/';

    // The drive list.
    s.AccessMode = DiskAccessMode::RawDevice;
    if (!ui.TreeExists(TreeRole::Device)) {
        s.WizardStep = -1;
        CWizardTreeCtrl(s, ui, TreeRole::Device).Create();
    }
    s.WizardStep = 0;
    // Needs the tree's root item, which is why the device tree is created first.
    EnumerateDrivesFrom(s, ui, s.TreeRootItems[static_cast<int>(TreeRole::Device)], imagePaths_, sysBlockDir_, devDir_);

    SetMenuState(s, ui, 0);

    ui.ShowControl(kIdSearchPartitions, false);
    ShowAdvanceControls(ui, false);

    SetInfoLabels(s, ui, 0);

    ui.SetControlHint(kIdScanTypeHelp, ScanTypeBalloon());
    ui.SetControlHint(kIdScanControlHelp, ScanControlBalloon());
    SetQuickHelp(ui, QuickHelp::DriveStep);

    ui.SetControlHint(kIdNext, kHintNext);
    ui.SetControlHint(kIdStop, kHintStop);
    ui.SetControlHint(kIdBack, kHintBack);
    ui.SetControlHint(kIdSearchPartitions, kHintSearchPartitions);
    ui.SetControlCheck(kIdAdvanceScanRadio, false);
    ui.SetControlCheck(kIdStandardScanRadio, true);
    // ScanType has to match the radio button checked just above, because OnCommand changes it only
    // when one of the buttons is used.
    s.ScanType = 1;
    ui.ShowControl(kIdProgress, false);
    ui.SetListColumns({DetailsColumn()});
    HideDisable(ui, kIdBack);
    HideDisable(ui, kIdNext);
    HideDisable(ui, kIdStop);

    s.Settings.SectorsPerRead = s.AccessMode == DiskAccessMode::LegacyBios ? 8 : 60;
    s.Settings.BadSectorRetries = 3;
    s.Settings.DuplicatePolicy = kDuplicateRename;
    s.Settings.DeletedPolicy = kIncludeDeleted;
    return true;
}

void Wizard::OnNext()
{
    surface_.SetListGridLines(true);
    surface_.SetListViewMode(kListDetails);
    session_.FileFilterList.clear();
    // Next goes away before any work begins, so a second press cannot start the same step twice. A
    // new selection, or a pane that offers Next, brings it back.
    HideDisable(surface_, kIdNext);

    // The explorer, step 3, has no next step and falls through to the default.
    switch (session_.WizardStep) {
    case 0: NextFromDriveStep(); break;
    case 1:
        if (session_.ScanType == 1) {
            SetQuickHelp(surface_, QuickHelp::StandardScanStarts);
            StartStandardScan(session_, surface_, runner_);
        } else if (session_.ScanType == 2) {
            NextAdvanceScan();
        }
        break;
    case 2: StartFoundFsMount(session_, surface_, runner_); break;
    default: break;
    }
}

void Wizard::NextFromDriveStep()
{
    ScanSession& s = session_;
    // A failed open is only reported; the step still goes on to the partition pane.
    const int openError = OpenCurrentDrive(s);
    // Without read permission the tables would read as empty and the search would report
    // nothing found; name the real reason instead.
    if (openError == EACCES || openError == EPERM)
        ShowMessage(s, surface_, kMessageError,
                    "Cannot read " + DrivePath(s, s.DriveIndex) +
                        ": permission denied. Run the program as a user who may read this device.");
    else if ((openError == EINVAL || openError == ENOTSUP) && !s.OpenError.empty()) // not a disk, or its format
        ShowMessage(s, surface_, kMessageError, "Cannot open " + DrivePath(s, s.DriveIndex) + ": " + s.OpenError);
    const TreeItem root = CWizardTreeCtrl(s, surface_, TreeRole::Partition).Create();
    s.WizardStep = 1;

    // The order matters: the new tree's root is needed to add the partitions, and the pane switch
    // below prefills the Advance range from the first partition read here.
    ReadPartitionTables(s, surface_, root);

    SwitchPane(s, surface_, Pane::Partitions, PaneDirection::Enter);
    SetMenuState(s, surface_, 1);
    SetInfoLabels(s, surface_, 1);
    SetQuickHelp(surface_, QuickHelp::PartitionStep);

    // With nothing to choose from, the lost-partition search starts by itself, after the pane is
    // in place to show it.
    if (s.PartitionCount == 0) {
        ShowMessage(s, surface_, kMessageError,
                    " No partitions found, going to make a quick search for missing partitions");
        StartLostPartitionSearch(s, surface_, runner_);
    }
}

void Wizard::NextAdvanceScan()
{
    ScanSession& s = session_;
    // Reverses the selection sum of the combo: index 0 gives 100 and index 2 gives 300, the NTFS
    // code.
    s.SelectedFsType = static_cast<FsTypeCode>(surface_.ComboSelection(kIdFsCombo) * 100 + 100);

    uint64_t value = 0;
    if (!ParseSectorNumber(surface_.ControlText(kIdStartSector), &value)) {
        ShowMessage(s, surface_, kMessageError,
                    "      Start sector value is not valid, It should be a positive number");
        return;
    }
    s.RangeStart = value;
    if (!ParseSectorNumber(surface_.ControlText(kIdEndSector), &value)) {
        ShowMessage(s, surface_, kMessageError, "      End sector value is not valid, It should be a positive number");
        return;
    }
    s.RangeEnd = value;
    const uint64_t driveSectors = DriveSectors(s);
    // A count of 0 switches the check off. An end equal to the count is allowed because the end is
    // exclusive: on a drive of 1000 sectors, 0 to 1000 covers exactly all of them.
    if (driveSectors != 0 && s.RangeEnd > driveSectors) {
        ShowMessage(s, surface_, kMessageError,
                    "      End sector lies past the end of the drive, which has " + std::to_string(driveSectors) +
                        " sectors");
        return;
    }
    // Start must be strictly below end, so the unsigned subtraction cannot wrap and the length is
    // never 0. From 2048 to 4096 the length is 2048.
    if (s.RangeEnd > s.RangeStart) {
        s.RangeLength = s.RangeEnd - s.RangeStart;
        SetMenuState(s, surface_, 0);
        SetQuickHelp(surface_, QuickHelp::AdvancedScanStarts);
        StartAdvancedSweep(s, surface_, runner_);
    } else {
        ShowMessage(s, surface_, kMessageError, "      End sector should be bigger than start sector");
    }
}

void Wizard::OnBack()
{
    ScanSession& s = session_;
    surface_.SetListViewMode(kListDetails);
    s.ListStale = 1;
    HideDisable(surface_, kIdNext);
    surface_.ClearList();
    // The list is hidden while its columns and rows change and shown again at the end, whichever
    // branch ran.
    surface_.ShowControl(kIdFileList, false);

    if (s.WizardStep == 1) {
        // The drive opened by NextFromDriveStep is closed here, as the drive list may lead to
        // another one.
        CloseCurrentDrive(s);
        SwitchPane(s, surface_, Pane::Partitions, PaneDirection::Leave);
        // The step goes back before the menus are set, so that Settings is offered on the
        // drive list.
        s.WizardStep = 0;
        SetMenuState(s, surface_, 0);
        SetInfoLabels(s, surface_, 0);
        SetQuickHelp(surface_, QuickHelp::DriveStep);
        // No drive is chosen any more: no row stays highlighted beside an empty panel.
        surface_.SelectTreeItem(TreeRole::Device, 0);
    } else if (s.WizardStep == 3 && s.ScanType == 1) {
        // Both scan types end in step 3, so ScanType tells which pane to return to: the partitions
        // here, the found file systems in the next branch. The rows were cleared above, before the
        // entries behind them are emptied.
        SwitchPane(s, surface_, Pane::Explorer, PaneDirection::Leave);
        s.WizardStep = 1;
        EmptyFatLists(s);
        EmptyNtfsLists(s);
        SetMenuState(s, surface_, 1);
        SetInfoLabels(s, surface_, 1);
        SetQuickHelp(surface_, QuickHelp::PartitionStep);
    } else if (s.WizardStep == 3 && s.ScanType == 2) {
        SwitchPane(s, surface_, Pane::FoundExplorer, PaneDirection::Leave);
        SetInfoLabels(s, surface_, 4);
        s.WizardStep = 2;
        EmptyFatLists(s);
        EmptyNtfsLists(s);
        SetMenuState(s, surface_, 2);
        SetQuickHelp(surface_, QuickHelp::FoundFsStep);
    } else if (s.WizardStep == 2 && s.ScanType == 2) {
        s.WizardStep = 1;
        // Going back to the range drops the sweep's results along with their tree, and the root is
        // set to 0 to say that no tree exists. A new sweep then starts from nothing.
        s.Sweep = SweepResults {};
        surface_.DestroyTree(TreeRole::FoundFs);
        s.TreeRootItems[static_cast<int>(TreeRole::FoundFs)] = 0;
        SwitchPane(s, surface_, Pane::SweepRange, PaneDirection::Leave);
        SetMenuState(s, surface_, 1);
        SetInfoLabels(s, surface_, 1);
        SetQuickHelp(surface_, QuickHelp::PartitionStep);
    }
    // The white panel behind the information rows, with its header, at every step before the
    // explorer.
    surface_.SetListColumns({DetailsColumn()});
    surface_.ShowControl(kIdFileList, true);
}

void Wizard::OnCommand(int id)
{
    switch (id) {
    case kIdNext: OnNext(); break;
    case kIdBack: OnBack(); break;
    case kIdAdvanceScanRadio: session_.ScanType = 2; break;
    case kIdStandardScanRadio: session_.ScanType = 1; break;
    case kIdSearchPartitions: StartLostPartitionSearch(session_, surface_, runner_); break;
    case kIdStop: OnStop(session_, surface_); break;
    case kIdFsCombo: // read at Next
        break;
    // Everything that is not a wizard button or radio goes to the command object.
    default: commands_.OnCommand(id); break;
    }
}

void Wizard::OnTreeClicked(TreeRole role, const TreeHit& hit)
{
    // The tree wrapper lives for this click only; what must last between clicks is kept in the
    // session or the surface.
    CWizardTreeCtrl(session_, surface_, role).OnLButtonDown(hit, *this);
}

bool Wizard::HandleKey(WizardKey key)
{
    ScanSession& s = session_;
    // True means the key is used up, false leaves it to the window. While a name is edited, Enter
    // and Escape must return false so that the edit field gets them; otherwise both are swallowed,
    // even where they do nothing.
    const bool editing = s.RenameInProgress == 1;
    switch (key) {
    case WizardKey::F1: OnHelpContents(); return true;
    case WizardKey::Tab:
        // The window's own focus chain; where the focus lands is reported by OnFocusIn.
        return false;
    case WizardKey::Escape:
        // Never a dialog key; while a name is edited it cancels the edit.
        return !editing;
    case WizardKey::Enter:
        if (editing)
            return false;
        s.OpenWithRequested = 0;
        if (s.WizardStep == 3)
            OpenSelectedEntry();
        return true;
    case WizardKey::ContextMenu: OnContextMenuKey(); return true;
    case WizardKey::F2:
        // Renaming by key needs the explorer, the focus in the file list and a marked row; without
        // any of these F2 is passed on.
        if (s.WizardStep == 3 && s.TreeHasFocus == 0 && !editing && surface_.ListSelectionMark() >= 0) {
            OnStartRename();
            return true;
        }
        return false;
    case WizardKey::Other: break;
    }
    return false;
}

bool Wizard::OnClose()
{
    return commands_.ConfirmExit();
}

void Wizard::RequestStop()
{
    // Only raises the flag and returns at once; the waiting is done in EndDialog or the
    // destructor.
    session_.StopRequested = 1;
}

void Wizard::EndDialog()
{
    // A job may still be filling the lists, so they are emptied only after it has ended. No stop
    // is requested here, so an unstopped job is waited out.
    runner_.Wait();
    EmptyFatLists(session_);
    EmptyNtfsLists(session_);
}

void Wizard::OnFocusIn(bool folderTree)
{
    // Before the explorer there is no folder tree to hold the focus, so focus changes are ignored.
    if (session_.WizardStep == 3)
        session_.TreeHasFocus = folderTree ? 1 : 0;
}

void Wizard::OnListClick()
{
    session_.TreeHasFocus = 0;
}

void Wizard::OnListDoubleClick()
{
    session_.OpenWithRequested = 0;
    session_.TreeHasFocus = 0;
    if (session_.WizardStep == 3)
        OpenSelectedEntry();
}

bool Wizard::AddDiskImage(const std::string& path)
{
    ScanSession& s = session_;
    if (s.WizardStep != 0) {
        ShowMessage(s, surface_, kMessageInfo, kImageOnlyAtDriveStep);
        return false;
    }
    std::error_code ec;
    // The full path is the key for finding duplicates: from /home/u, "x/../disk.img" and
    // "disk.img" both become /home/u/disk.img. The tidying works on the text alone, so a symbolic
    // link still counts as another file.
    const std::string full = std::filesystem::absolute(path, ec).lexically_normal().string();
    int error = 0;
    // The image is opened as a trial and the result dropped, so a file that cannot be opened never
    // reaches the drive list.
    if (path.empty() || !std::filesystem::is_regular_file(full, ec) || !OpenFileSource(full, &error)) {
        ShowMessage(s, surface_, kMessageError, std::string(kImageNotOpened) + full);
        return false;
    }
    // An index equal to DriveCount stands for not found. An image already listed skips the rebuild
    // and is simply selected.
    uint16_t index = s.DriveCount;
    for (uint16_t i = 0; i < s.DriveCount; ++i)
        if (s.Drives[i].path == full)
            index = i;
    if (index == s.DriveCount) {
        if (s.DriveCount >= kMaxDrives) {
            ShowMessage(s, surface_, kMessageError, kTooManyDrives);
            return false;
        }
        // The list is made afresh, the new image last.
        imagePaths_.push_back(full);
        s.WizardStep = -1;
        // Enumerating again would otherwise add to the old rows, so the tree is made anew and its
        // new root passed on.
        CWizardTreeCtrl(s, surface_, TreeRole::Device).Create();
        s.WizardStep = 0;
        EnumerateDrivesFrom(s, surface_, s.TreeRootItems[static_cast<int>(TreeRole::Device)], imagePaths_, sysBlockDir_,
                            devDir_);
        for (uint16_t i = 0; i < s.DriveCount; ++i)
            if (s.Drives[i].path == full)
                index = i;
        // With two drives listed, index was 2. If the image joined them, the count is now 3 and
        // the search found slot 2; if it was left out, index and count are both 2 and the call
        // fails.
        if (index == s.DriveCount)
            return false;
    }
    const TreeItem root = s.TreeRootItems[static_cast<int>(TreeRole::Device)];
    const std::vector<TreeItem> items = surface_.TreeItemChildren(TreeRole::Device, root);
    // Relies on the tree's rows being in the order of the drive table. If there are fewer rows, no
    // row is highlighted, but the drive is still selected below.
    if (index < items.size())
        surface_.SelectTreeItem(TreeRole::Device, items[index]);
    SelectDrive(index);
    surface_.ShowControl(kIdNext, true);
    surface_.EnableControl(kIdNext, true);
    return true;
}

void Wizard::SelectDrive(uint16_t index)
{
    // The namespace is needed here and in the wrappers below: the bare name would find the member
    // itself, not the free function.
    vesker::SelectDrive(session_, surface_, index);
}

void Wizard::SelectPartition(int row)
{
    vesker::SelectPartition(session_, surface_, row);
}

void Wizard::SelectWholeDisk()
{
    vesker::SelectWholeDisk(session_, surface_);
}

void Wizard::SelectFoundFileSystem(TreeItem key)
{
    vesker::SelectFoundFileSystem(session_, surface_, key);
}

void Wizard::OpenSelectedEntry()
{
    vesker::OpenSelectedEntry(session_, surface_);
}

} // namespace vesker
