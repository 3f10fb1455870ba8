// The standard NTFS mount over hand-made volumes, for what the format tools do not make.
#include "app/jobs_ntfs.h"
#include "ntfs/ntfs_mount.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <random>

#include "app/scan_session.h"
#include "model/entry_lists.h"
#include "ntfs/mount_surface.h"
#include "ntfs/ntfs_record.h"
#include "ntfs/ntfs_runs.h"
#include "ntfs/record_builder.h"
#include "support/fault_source.h"
#include "support/recording_progress.h"

namespace vesker {
namespace {

using test::RecordBuilder;

// A stretch of the MFT in clusters. The lcn counts from the volume's clusterBase, so it becomes a
// sector only after scaling by the cluster size and adding that base.
struct ClusterRun {
    uint32_t lcn;
    uint32_t clusters;
};

// Run-list bytes with four-byte fields: the first offset absolute, later ones signed steps.
std::vector<uint8_t> EncodeRuns(const std::vector<ClusterRun>& runs)
{
    std::vector<uint8_t> out;
    uint32_t previous = 0;
    for (size_t i = 0; i < runs.size(); ++i) {
        // Header byte of a run: the low half gives four bytes of length, the high half four bytes
        // of offset. Fixed widths keep the encoder simple and let it carry lengths such as
        // 0x7FFFFFF0.
        out.push_back(0x44);
        for (int b = 0; b < 4; ++b)
            out.push_back(static_cast<uint8_t>(runs[i].clusters >> (8 * b)));
        // The subtraction wraps modulo 2^32, which is exactly the four-byte two's complement of a
        // backward step. Runs at cluster 3000 and then 100 give 100 - 3000 = -2900, stored as AC
        // F4 FF FF.
        const uint32_t offset = i == 0 ? runs[i].lcn : runs[i].lcn - previous;
        for (int b = 0; b < 4; ++b)
            out.push_back(static_cast<uint8_t>(offset >> (8 * b)));
        previous = runs[i].lcn;
    }
    // A zero header byte ends a run list; a parser would otherwise go on into whatever bytes
    // follow.
    out.push_back(0);
    return out;
}

// A volume whose MFT lies in the given cluster runs. Record 0 describes them; record 5 is the
// root, placed at MftStart + 10 whatever the runs say (the only place the build looks for it).
class HandMadeVolume {
public:
    // Starts from a zeroed disk with no boot sector, so slots that get no record stay empty. The
    // runs are converted first, because MftStart and SectorOf, which place the records, read
    // runs_. At least one run is needed, since MftStart takes the first.
    HandMadeVolume(uint32_t diskSectors, uint32_t clusterBase, uint32_t spc, std::vector<ClusterRun> mftRuns)
        : bytes_(diskSectors * 512ull, '\0'), clusterBase_(clusterBase), spc_(spc), mftRuns_(std::move(mftRuns))
    {
        // RunList holds absolute sectors while record 0 holds clusters. With base 63, 8 sectors
        // per cluster and a run {4, 16}, the entry is start 63 + 8 * 4 = 95 and length 128.
        for (const auto& r : mftRuns_)
            runs_.Append(clusterBase + spc * r.lcn, r.clusters * spc);
        RecordBuilder zero;
        // The data size covers all the runs, so a 128-sector MFT reports 65536 bytes. The mount
        // lists $MFT as a file with this size, and tests compare against it.
        zero.FileName(5, 3, "$MFT").NonResidentData(runs_.TotalSectors() * 512, EncodeRuns(mftRuns_));
        PutRecord(0, zero);
        RecordBuilder root(3);
        root.FileName(5, 3, ".");
        // Ten sectors are five records of two sectors each. When the first run is shorter than
        // that, this sector lies outside the MFT and the walk does not meet the root as a slot.
        PutAt(MftStart() + 10, root);
    }

    uint32_t MftStart() const { return runs_.RunStart[0]; }
    // The result is dereferenced without a check, so the record must lie inside the runs. For a
    // sector outside them use PutAt.
    uint32_t SectorOf(uint32_t record) const { return *MftRecordSector(runs_, record); }
    void PutRecord(uint32_t record, RecordBuilder& r) { PutAt(SectorOf(record), r); }
    // Finishes the builder in place, so attributes and header patches must be complete before the
    // call. Damage meant to survive has to be written to Bytes() instead, as Protect would run
    // over it here.
    void PutAt(uint32_t sector, RecordBuilder& r)
    {
        const std::string s = r.End().Protect().String();
        // The 64-bit factor keeps the byte offset from wrapping at 4 GiB. The replacement has the
        // record's own length, so the volume keeps its size as long as the record ends inside it.
        bytes_.replace(sector * 512ull, s.size(), s);
    }
    std::string& Bytes() { return bytes_; }

    // Mounts with a fresh session and surface; the source can be given faults first.
    struct Mounted {
        ScanSession session;
        test::MountSurface surface;
        // Borrowed: the session's DriveHandle owns the source, and this pointer serves to set
        // faults and to count reads.
        test::FaultSource* source = nullptr;
        TreeItem root = 0;
        // Stays -1 until Run, which sets it apart from the 0 and 1 that the mount returns in these
        // tests.
        int result = -1;

        // Filters the tree by parent handle, so the names come in the order the items were added
        // and deeper folders are left out.
        std::vector<std::string> TopLevel()
        {
            std::vector<std::string> out;
            for (const auto& it : surface.Tree(TreeRole::Folder).items)
                if (it.parent == root)
                    out.push_back(it.text);
            return out;
        }
        // Gives the first entry of that name, so a test with several links or duplicates has to
        // walk the list itself. The pointer leads into the session's list; use it before the list
        // changes again.
        const NtfsFileEntry* File(const std::string& name)
        {
            for (const auto& f : session.Ntfs.NtfsFileList)
                if (f.Name == name)
                    return &f;
            return nullptr;
        }
        const NtfsFolderEntry* Folder(const std::string& name)
        {
            for (const auto& f : session.Ntfs.NtfsFolderList)
                if (f.Name == name)
                    return &f;
            return nullptr;
        }
    };
    // Does everything up to the mount but does not start it, so that a test can fail sectors, hook
    // texts, seed stale lists or set a stop before it calls Run. Mount is the short way for tests
    // that need none of this.
    std::unique_ptr<Mounted> Prepare(int16_t scanType = 1)
    {
        auto m = std::make_unique<Mounted>();
        auto source = std::make_unique<test::FaultSource>(bytes_);
        // The raw pointer has to be taken before the move below, which leaves the local unique_ptr
        // empty.
        m->source = source.get();
        m->session.DriveHandle = std::move(source);
        m->root = test::MakeFolderTree(m->session, m->surface);
        m->session.ScanType = scanType;
        m->session.Volume.FsType = 300;
        // The geometry is handed over directly, as the zeroed volume has no boot sector to read it
        // from. These values must match those used to place the records, or the runs in record 0
        // would lead to other sectors.
        m->session.Volume.ClusterBase = clusterBase_;
        m->session.Volume.SectorsPerCluster = spc_;
        m->session.Volume.MftStart = static_cast<int32_t>(MftStart());
        return m;
    }
    std::unique_ptr<Mounted> Mount(int16_t scanType = 1)
    {
        auto m = Prepare(scanType);
        Run(*m);
        return m;
    }
    static void Run(Mounted& m) { m.result = MountNtfsStandard(m.session, m.surface); }

private:
    std::string bytes_;
    uint32_t clusterBase_;
    uint32_t spc_;
    std::vector<ClusterRun> mftRuns_;
    RunList runs_;
};

// A volume at sector 63 with 8 sectors per cluster and a 64-record MFT at cluster 4.
HandMadeVolume SmallVolume()
{
    // The MFT starts at sector 63 + 8 * 4 = 95 and takes 16 * 8 = 128 sectors, which is 64
    // records. Record r sits at 95 + 2 * r, so the root is at 105 and the last record at 221.
    return HandMadeVolume(2048, 63, 8, {{4, 16}});
}

// ---- flags and names ----

struct FlagCase {
    // The flags of the record header: bit 0 marks a record in use, bit 1 a directory.
    uint8_t flags;
    bool folder;
    uint32_t deleted;
};

class RecordFlags : public ::testing::TestWithParam<FlagCase> {};

// Puts one record with the given flags in slot 40 and looks for its name in both lists, so a
// record that landed in the wrong list, or in both, fails as well.
TEST_P(RecordFlags, DecideFolderFileAndDeleted)
{
    const FlagCase& c = GetParam();
    HandMadeVolume v = SmallVolume();
    RecordBuilder r(c.flags);
    r.FileName(5, 1, "entry").ResidentData(77);
    v.PutRecord(40, r);
    auto m = v.Mount();
    const NtfsFolderEntry* folder = m->Folder("entry");
    const NtfsFileEntry* file = m->File("entry");
    if (c.folder) {
        ASSERT_NE(folder, nullptr);
        EXPECT_EQ(file, nullptr);
        EXPECT_EQ(folder->RecordNumber, 40u);
        EXPECT_EQ(folder->Deleted, c.deleted);
    } else {
        ASSERT_NE(file, nullptr);
        EXPECT_EQ(folder, nullptr);
        EXPECT_EQ(file->RecordNumber, 40u);
        EXPECT_EQ(file->Deleted, c.deleted);
        EXPECT_EQ(file->Size, 77u);
    }
}

// Flags 3 and 2 are a live and a deleted folder, 1 and 0 a live and a deleted file. In 9 (8 + 1)
// and 13 (8 + 4 + 1) bit 0 is set and bit 1 clear, so the extra bits must leave them live files.
INSTANTIATE_TEST_SUITE_P(Flags, RecordFlags,
                         ::testing::Values(FlagCase {3, true, 0}, FlagCase {2, true, 1}, FlagCase {1, false, 0},
                                           FlagCase {0, false, 1}, FlagCase {9, false, 0}, FlagCase {13, false, 0}),
                         [](const auto& info) { return "flags_" + std::to_string(info.param.flags); });

TEST(NtfsMount, NamesByNamespaceAndTheRootRecord)
{
    HandMadeVolume v = SmallVolume();
    RecordBuilder posix;
    posix.FileName(5, 0, "posix only");
    v.PutRecord(20, posix);
    RecordBuilder pair;
    // The DOS name comes first in the record, so taking the first name found would list the short
    // one. The Win32 name has to win by its namespace.
    pair.FileName(5, 2, "LONGNA~1.TXT").FileName(5, 1, "Long name.txt");
    v.PutRecord(21, pair);
    RecordBuilder dosOnly;
    dosOnly.FileName(5, 2, "DOSONLY.TXT");
    v.PutRecord(22, dosOnly);
    RecordBuilder dot(3); // another record calling itself "." is taken for the root, too
    dot.FileName(5, 3, ".");
    v.PutRecord(23, dot);
    RecordBuilder child(3);
    child.FileName(5, 3, "TOP");
    v.PutRecord(24, child);
    auto m = v.Mount();

    std::vector<std::string> files;
    for (const auto& f : m->session.Ntfs.NtfsFileList)
        files.push_back(f.Name + "@" + std::to_string(f.RecordNumber));
    // The POSIX-only name is listed (it used to be left out).
    EXPECT_EQ(files, (std::vector<std::string> {"$MFT@0", "posix only@20", "Long name.txt@21", "DOSONLY.TXT@22"}));
    // Neither record 5 nor record 23 is in the list: a folder named "." is the root itself, and
    // listing it would show the root as its own child.
    ASSERT_EQ(m->session.Ntfs.NtfsFolderList.size(), 1u);
    EXPECT_EQ(m->session.Ntfs.NtfsFolderList[0].Name, "TOP");
    EXPECT_EQ(m->TopLevel(), (std::vector<std::string> {"TOP"}));
}

// A hard link is a name with another parent: the file is listed in each folder, with the same
// data. An extension record's POSIX names are its base file's links, not a file of its own.
TEST(NtfsMount, HardLinksAreListedUnderEachParent)
{
    // Record 31 has two long names in two folders and a DOS name. Record 32 is made an extension
    // of it, with one POSIX and one Win32 name, so that both kinds of name in an extension are
    // covered.
    HandMadeVolume v = SmallVolume();
    RecordBuilder folder(3);
    folder.FileName(5, 0, u"\u0424\u043e\u0442\u043e");
    v.PutRecord(30, folder);
    RecordBuilder linked;
    // The DOS name has parent 5 like the first name, so it folds into that one and adds no third
    // link.
    linked.FileName(5, 0, u"caf\u00e9.txt").FileName(30, 0, u"\u65e5\u672c.txt").FileName(5, 2, "CAFE~1.TXT")
        .ResidentData(12);
    v.PutRecord(31, linked);
    RecordBuilder extension;
    extension.FileName(5, 0, "link in an extension").FileName(30, 1, "win32 in an extension");
    // Offset 0x20 of the record header holds the base record's number. A value other than zero
    // makes this record an extension, here of record 31.
    extension.Put32(0x20, 31);
    v.PutRecord(32, extension);
    auto m = v.Mount();

    std::vector<std::string> files;
    // Each entry becomes name@record/parent:size,flag. The flag is 1 when the data record is
    // record 31's own, which shows that both links read the same data.
    for (const auto& f : m->session.Ntfs.NtfsFileList)
        files.push_back(f.Name + "@" + std::to_string(f.RecordNumber) + "/" + std::to_string(f.ParentNumber) + ":" +
                        std::to_string(f.Size) + "," + std::to_string(f.DataRecordSector == v.SectorOf(31)));
    EXPECT_EQ(files, (std::vector<std::string> {"$MFT@0/5:65536,0", "caf\xc3\xa9.txt@31/5:12,1",
                                                "\xe6\x97\xa5\xe6\x9c\xac.txt@31/30:12,1",
                                                "win32 in an extension@32/30:0,0"}));
    // The counter follows the entries, not the records: the two links of record 31 count twice,
    // next to $MFT and the Win32 name in record 32.
    EXPECT_EQ(m->session.Ntfs.NtfsFileCount, 4u);
    ASSERT_EQ(m->session.Ntfs.NtfsFolderList.size(), 1u);
    EXPECT_EQ(m->session.Ntfs.NtfsFolderList[0].Name, "\xd0\xa4\xd0\xbe\xd1\x82\xd0\xbe");
}

// ---- lost folders ----

TEST(NtfsMount, MissingParentsGetOneLostFolderEach)
{
    // Folder A names the missing parent 777, f1 and f2 share the missing 1234, and f3 names 888.
    // f4 and f5 have parents that exist, 30 and the root, so they must cause no lost folder.
    HandMadeVolume v = SmallVolume();
    RecordBuilder a(3);
    a.FileName(777, 1, "A");
    v.PutRecord(30, a);
    struct {
        uint32_t record;
        uint32_t parent;
        const char* name;
    } files[] = {{31, 1234, "f1"}, {32, 1234, "f2"}, {33, 888, "f3"}, {34, 30, "f4"}, {35, 5, "f5"}};
    for (auto& f : files) {
        RecordBuilder r;
        r.FileName(f.parent, 1, f.name).ResidentData(3);
        v.PutRecord(f.record, r);
    }
    auto m = v.Mount();
    const auto& folders = m->session.Ntfs.NtfsFolderList;
    ASSERT_EQ(folders.size(), 4u);
    struct {
        const char* name;
        // Parents of folders are searched before parents of files, each in list order, which gives
        // Dir0 to 777, Dir1 to 1234 and Dir2 to 888. The second file in 1234 finds Dir1 already
        // there.
        uint32_t record;
    } expected[] = {{"A", 30}, {"Dir0", 777}, {"Dir1", 1234}, {"Dir2", 888}};
    for (size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(folders[i].Name, expected[i].name);
        EXPECT_EQ(folders[i].RecordNumber, expected[i].record);
        // The first entry is A, which keeps its own parent number. The made-up folders hang under
        // the root and have zero times, as no record supplies any.
        EXPECT_EQ(folders[i].ParentNumber, i == 0 ? 777u : 5u);
        if (i > 0) {
            EXPECT_EQ(folders[i].Created, 0u);
            EXPECT_EQ(folders[i].Modified, 0u);
        }
        EXPECT_EQ(folders[i].Deleted, 0u);
    }
    EXPECT_EQ(m->session.Ntfs.NtfsFolderCount, 4u);
    // The files are not rewritten. The lost folder takes the missing number as its own
    // RecordNumber, so the parent numbers the files already have lead to it.
    EXPECT_EQ(m->File("f1")->ParentNumber, 1234u);
    EXPECT_EQ(m->File("f2")->ParentNumber, 1234u);
    EXPECT_EQ(m->TopLevel(), (std::vector<std::string> {"Dir0", "Dir1", "Dir2"}));
    // A sits in Dir0.
    auto tree = m->surface.Tree(TreeRole::Folder);
    TreeItem dir0 = folders[1].TreeItem;
    EXPECT_NE(folders[0].TreeItem, 0u);
    for (const auto& it : tree.items)
        if (it.handle == folders[0].TreeItem) {
            EXPECT_EQ(it.parent, dir0);
        }
}

// With scan type 2 the missing parent of a file gives no lost folder: 777 from folder A becomes
// Dir0, while 1234 from f1 is passed over.
TEST(NtfsMount, AdvancedScanTypeLooksOnlyAtFolders)
{
    HandMadeVolume v = SmallVolume();
    RecordBuilder a(3);
    a.FileName(777, 1, "A");
    v.PutRecord(30, a);
    RecordBuilder f;
    f.FileName(1234, 1, "f1");
    v.PutRecord(31, f);
    auto m = v.Mount(2);
    ASSERT_EQ(m->session.Ntfs.NtfsFolderList.size(), 2u);
    EXPECT_EQ(m->session.Ntfs.NtfsFolderList[1].Name, "Dir0");
    EXPECT_EQ(m->session.Ntfs.NtfsFolderList[1].RecordNumber, 777u);
}

// The numbering continues from the third argument, and the return value is the next free number:
// from 7, two missing parents give Dir7 and Dir8 and the result 9. A caller can pass it on to keep
// names distinct.
TEST(AddLostFolders, ProgressCounterAndStop)
{
    ScanSession session;
    session.ScanType = 1;
    test::MountSurface surface;
    // Even indexes get the missing parents 900 and 902, odd ones the root. Two of the four folders
    // therefore need a lost folder.
    for (uint32_t i = 0; i < 4; ++i)
        AddNtfsFolder(session, "F" + std::to_string(i), 100 + i, i % 2 ? 5 : 900 + i, 0, 0, 0, 0);
    EXPECT_EQ(AddLostFolders(session, surface, 7), 9u);
    ASSERT_EQ(session.Ntfs.NtfsFolderList.size(), 6u);
    EXPECT_EQ(session.Ntfs.NtfsFolderList[4].Name, "Dir7");
    EXPECT_EQ(session.Ntfs.NtfsFolderList[5].Name, "Dir8");
    EXPECT_EQ(surface.Texts(1020), (std::vector<std::string> {"Searching For Lost Data"}));
    // k grows by 100 per folder with a parent other than the root, over the growing count.
    EXPECT_EQ(surface.ProgressHistory(), (std::vector<int> {0, 20, 33}));

    ScanSession stopped;
    stopped.ScanType = 1;
    AddNtfsFolder(stopped, "F", 100, 900, 0, 0, 0, 0);
    stopped.StopRequested = 1;
    // A stop set beforehand adds nothing and hands the number back unchanged. This form takes the
    // session's own flag and clears it, unlike the form with a StopToken.
    EXPECT_EQ(AddLostFolders(stopped, surface, 0), 0u);
    EXPECT_EQ(stopped.Ntfs.NtfsFolderList.size(), 1u);
    EXPECT_EQ(stopped.StopRequested.load(), 0);
}

// The engine alone: a mount session, a sink, no window.
TEST(AddLostFolders, ScopeDecidesWhoseParentsCountAndStopIsLeftToTheCaller)
{
    // One folder and one file, each with a missing parent of its own, so the result shows whose
    // parents were searched. The file count is set by hand to agree with the list.
    auto fill = [](MountSession& session) {
        AddNtfsFolder(session, "F", 100, 900, 0, 0, 0, 0);
        AddNtfsFile(session, 1, "f", 101, 901, 0, 0, 0, 0);
        session.Ntfs.NtfsFileCount = 1;
    };
    auto lostParents = [](const MountSession& session) {
        std::vector<std::string> out;
        // Starts at 1, because index 0 is the folder that fill added; what follows was made by
        // AddLostFolders.
        for (size_t i = 1; i < session.Ntfs.NtfsFolderList.size(); ++i)
            out.push_back(session.Ntfs.NtfsFolderList[i].Name + "@" +
                          std::to_string(session.Ntfs.NtfsFolderList[i].RecordNumber));
        return out;
    };

    MountSession folders;
    fill(folders);
    test::RecordingProgress progress;
    EXPECT_EQ(AddLostFolders(folders, progress, StopToken(), 3, LostFolderScope::FoldersOnly), 4u);
    EXPECT_EQ(lostParents(folders), (std::vector<std::string> {"Dir3@900"}));
    EXPECT_EQ(progress.statuses, (std::vector<std::string> {"Searching For Lost Data"}));

    MountSession both;
    fill(both);
    EXPECT_EQ(AddLostFolders(both, NoProgress(), StopToken(), 0, LostFolderScope::FoldersAndFiles), 2u);
    EXPECT_EQ(lostParents(both), (std::vector<std::string> {"Dir0@900", "Dir1@901"}));

    MountSession stopped;
    fill(stopped);
    // The token refers to this flag, so the flag has to outlive the call.
    std::atomic<int> flag {1};
    EXPECT_EQ(AddLostFolders(stopped, NoProgress(), StopToken(&flag), 0, LostFolderScope::FoldersAndFiles), 0u);
    EXPECT_TRUE(lostParents(stopped).empty());
    EXPECT_EQ(flag.load(), 1); // the request is the caller's to clear
}

TEST(ReadNtfsVolume, ReportsThroughTheSinkAndBuildsNoTree)
{
    HandMadeVolume v = SmallVolume();
    RecordBuilder folder(3);
    folder.FileName(5, 1, "Docs");
    v.PutRecord(30, folder);
    RecordBuilder file;
    file.FileName(30, 1, "note.txt").ResidentData(12);
    v.PutRecord(31, file);
    RecordBuilder orphan;
    orphan.FileName(700, 1, "orphan.txt");
    v.PutRecord(32, orphan);
    auto m = v.Prepare();
    // Taken after Prepare, which has already built the root item. Equal numbers after the read
    // prove that the reader touched neither the tree nor the controls.
    const size_t treeItems = m->surface.Tree(TreeRole::Folder).items.size();
    const size_t textCalls = m->surface.TextCalls();
    test::RecordingProgress progress;

    EXPECT_EQ(ReadNtfsVolume(m->session, progress, StopToken()), 1);
    EXPECT_NE(m->Folder("Docs"), nullptr);
    ASSERT_NE(m->File("note.txt"), nullptr);
    EXPECT_EQ(m->File("note.txt")->Size, 12u);
    EXPECT_EQ(m->session.Ntfs.NtfsFolderCount, 1u);
    // The orphan is counted and listed although its parent 700 does not exist; the reader does not
    // look at parents.
    EXPECT_EQ(m->session.Ntfs.NtfsFileCount, 3u); // $MFT, note.txt, orphan.txt
    // No lost folder yet: that pass is a step of its own.
    EXPECT_EQ(m->Folder("Dir0"), nullptr);
    EXPECT_EQ(progress.FieldText(ProgressField::Value1), "1");
    EXPECT_EQ(progress.FieldText(ProgressField::Value2), "3");
    // The sector field follows each slot, so it ends at record 63, sector 95 + 126 = 221. The
    // status line changes only at slots that give an entry, the last being record 32: (32 + 1) * 2
    // = 66.
    EXPECT_EQ(progress.FieldText(ProgressField::Value3), std::to_string(v.SectorOf(63)));
    EXPECT_EQ(progress.FieldText(ProgressField::Value4), "orphan.txt");
    EXPECT_EQ(progress.statuses.back(), "Reading Sector 66 Of 128");
    EXPECT_FALSE(progress.percents.empty());
    EXPECT_EQ(m->surface.Tree(TreeRole::Folder).items.size(), treeItems);
    EXPECT_EQ(m->surface.TextCalls(), textCalls);

    // A stop already requested reads no record; the request stays set for the caller.
    auto stopped = v.Prepare();
    stopped->session.StopRequested = 1;
    // A stopped read still returns 1, so the return value does not tell a full walk from a stopped
    // one. Not even $MFT is listed.
    EXPECT_EQ(ReadNtfsVolume(stopped->session, NoProgress(), StopToken(&stopped->session.StopRequested)), 1);
    EXPECT_TRUE(stopped->session.Ntfs.NtfsFileList.empty());
    EXPECT_EQ(stopped->session.StopRequested.load(), 1);
}

// ---- layout of the MFT ----

TEST(NtfsMount, OddRunEndsWithASlotReachingPastIt)
{
    // One sector per cluster: the first run has 5 sectors, so its third slot takes the run's last
    // sector and the one after it; the next run starts a new slot at its own first sector.
    HandMadeVolume v(4096, 100, 1, {{400, 5}, {900, 4}});
    // Cluster numbers plus the base of 100: 100 + 400 and 100 + 900. Records are placed by sector
    // here to show where each slot begins.
    const uint32_t first = 500, second = 1000;
    RecordBuilder straddling;
    // 600 bytes of data push the record into its second sector, which is sector 505, just past the
    // run.
    straddling.FileName(5, 1, "straddling").ResidentData(600);
    v.PutAt(first + 4, straddling);
    RecordBuilder third;
    third.FileName(5, 1, "third").ResidentData(1);
    v.PutAt(second, third);
    RecordBuilder fourth(3);
    fourth.FileName(5, 1, "fourth");
    v.PutAt(second + 2, fourth);
    auto m = v.Mount();
    // Five sectors make three slots, and the next run begins the fourth. Counting all nine sectors
    // as one stream would put a slot across 504 and 1000 and shift the numbers after it.
    EXPECT_EQ(m->surface.NonEmptyTexts(1061), (std::vector<std::string> {"500", "502", "504", "1000", "1002"}));
    ASSERT_NE(m->File("straddling"), nullptr);
    EXPECT_EQ(m->File("straddling")->RecordNumber, 2u);
    EXPECT_EQ(m->File("straddling")->Size, 600u);
    EXPECT_EQ(m->File("straddling")->DataRecordSector, first + 4);
    ASSERT_NE(m->File("third"), nullptr);
    EXPECT_EQ(m->File("third")->RecordNumber, 3u);
    EXPECT_EQ(m->File("third")->DataRecordSector, second); // the sector the record was read from
    ASSERT_NE(m->Folder("fourth"), nullptr);
    EXPECT_EQ(m->Folder("fourth")->RecordNumber, 4u);
    EXPECT_EQ(m->surface.NonEmptyTexts(1020)[0], "Reading Sector 2 Of 9");
}

TEST(NtfsMount, SlotsThatCannotBeReadStillCount)
{
    HandMadeVolume v = SmallVolume();
    for (uint32_t rec : {10u, 11u, 12u}) {
        RecordBuilder r;
        r.FileName(5, 1, "r" + std::to_string(rec));
        v.PutRecord(rec, r);
    }
    auto m = v.Prepare();
    // The second sector alone fails, so half of record 11 is still readable. The whole slot must
    // be dropped rather than parsed from that half.
    m->source->FailSector(v.SectorOf(11) + 1);
    HandMadeVolume::Run(*m);
    ASSERT_NE(m->File("r10"), nullptr);
    EXPECT_EQ(m->File("r11"), nullptr);
    ASSERT_NE(m->File("r12"), nullptr);
    // The failed slot uses up its number. If it did not, record 12 would be listed as 11, and
    // parent references by number would lead to the wrong folder.
    EXPECT_EQ(m->File("r12")->RecordNumber, 12u);
    EXPECT_TRUE(m->surface.Messages().empty());
}

// A damaged record 0 may give the MFT a run of billions of sectors: the slots past the drive's
// end cannot be read and are counted without reading, so the mount ends at once and the records
// of a later run keep their numbers.
TEST(NtfsMount, RunsPastTheDriveEndAreCountedWithoutReading)
{
    // The first run starts at sector 3100 of 4096, so 996 of its sectors, or 498 slots, are on the
    // drive. The second lies before it at sector 200 and needs a negative step in the run list.
    HandMadeVolume v(4096, 100, 1, {{3000, 0x7FFFFFF0u}, {100, 4}});
    RecordBuilder later;
    later.FileName(5, 1, "later").ResidentData(10);
    v.PutAt(200, later);
    auto m = v.Prepare();
    const auto started = std::chrono::steady_clock::now();
    HandMadeVolume::Run(*m);
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(20));
    // The run claims 1,073,741,816 slots, so a read for each would be far above this bound.
    // Counting reads catches that without depending on the speed of the machine.
    EXPECT_LT(m->source->Reads().size(), 20000u);
    ASSERT_NE(m->File("later"), nullptr);
    // The first run's 0x7FFFFFF0 sectors make half as many slots, numbered from 0, so the next run
    // begins with exactly that number.
    EXPECT_EQ(m->File("later")->RecordNumber, 0x7FFFFFF0u / 2);
    EXPECT_EQ(m->File("later")->DataRecordSector, 200u);
}

TEST(NtfsMount, NoMftGivesEmptyListsAndTree)
{
    HandMadeVolume v = SmallVolume();
    // Overwrites the signature of record 0. The root record stays intact, but without the runs
    // from record 0 there is no MFT to walk.
    v.Bytes().replace(v.MftStart() * 512ull, 4, "BAAD");
    auto m = v.Mount();
    EXPECT_EQ(m->result, 0);
    EXPECT_EQ(m->session.MftRunList.RunCount(), 0u);
    EXPECT_TRUE(m->session.Ntfs.NtfsFolderList.empty());
    EXPECT_TRUE(m->session.Ntfs.NtfsFileList.empty());
    EXPECT_EQ(m->surface.Tree(TreeRole::Folder).items.size(), 1u); // the root item only
    EXPECT_TRUE(m->surface.Messages().empty());
    // No "Reading Sector" line appears, yet the two later steps still run, on empty lists.
    EXPECT_EQ(m->surface.NonEmptyTexts(1020),
              (std::vector<std::string> {"Searching For Lost Data", "Creating Directory Tree"}));
}

TEST(NtfsMount, ListsOfAPreviousMountAreEmptiedFirst)
{
    HandMadeVolume v = SmallVolume();
    auto m = v.Prepare();
    // Seeded between Prepare and Run, as a session that has been mounted before would look.
    AddNtfsFolder(m->session, "stale", 99, 5, 0, 0, 0, 0);
    AddNtfsFile(m->session, 1, "stale", 98, 5, 0, 0, 0, 0);
    m->session.Ntfs.NtfsFileCount = 1;
    HandMadeVolume::Run(*m);
    EXPECT_EQ(m->Folder("stale"), nullptr);
    EXPECT_EQ(m->File("stale"), nullptr);
    // A count of 1 shows that the counter starts again from zero along with the lists; carried
    // over, it would be 2.
    EXPECT_EQ(m->session.Ntfs.NtfsFileCount, 1u); // $MFT
}

// ---- attribute lists ----

TEST(NtfsMount, AttributeListRecordsGiveNameAndData)
{
    HandMadeVolume v = SmallVolume();
    // Base record 40: no name, no $DATA of its own; the extents 41 and 42 hold them.
    RecordBuilder base;
    // Each entry pairs an attribute type with the record that holds it: 0x30 is the file name,
    // 0x80 the data. The name and the size must both be fetched through this list.
    base.AttributeList({{0x10, 40}, {0x30, 41}, {0x80, 42}});
    v.PutRecord(40, base);
    RecordBuilder nameExtent;
    nameExtent.FileName(5, 0, "posix alias").FileName(5, 1, "Listed name.bin");
    v.PutRecord(41, nameExtent);
    RecordBuilder dataExtent;
    // The named stream comes first and must not give the size. The run covers 16 clusters, or
    // 65536 bytes, so the expected 123456 can only come from the attribute's size field.
    dataExtent.ResidentData(3, "named").NonResidentData(123456, {0x11, 0x10, 0x20});
    v.PutRecord(42, dataExtent);
    // A file whose list names nothing with data, the last number beyond the MFT.
    RecordBuilder bare;
    // Record 44 has nothing but a named stream, and 60000 is outside the 64 records. Neither gives
    // a size, and the lookup must survive both.
    bare.FileName(5, 1, "bare.txt").AttributeList({{0x30, 43}, {0x80, 44}, {0x80, 60000}});
    v.PutRecord(43, bare);
    RecordBuilder empty44;
    empty44.ResidentData(5, "stream");
    v.PutRecord(44, empty44);
    auto m = v.Mount();

    const NtfsFileEntry* listed = m->File("Listed name.bin");
    ASSERT_NE(listed, nullptr);
    EXPECT_EQ(listed->RecordNumber, 40u);
    EXPECT_EQ(listed->Size, 123456u);
    // The entry keeps the base record's number but points to the record where the data attribute
    // was found. Later reads of the file's data start from there.
    EXPECT_EQ(listed->DataRecordSector, v.SectorOf(42));
    // The extent with a Win32 name is a slot of its own, too.
    int named = 0;
    for (const auto& f : m->session.Ntfs.NtfsFileList)
        named += f.Name == "Listed name.bin";
    // Once as record 40, whose name came through the list, and once for slot 41, which has that
    // Win32 name itself.
    EXPECT_EQ(named, 2);

    const NtfsFileEntry* bareFile = m->File("bare.txt");
    ASSERT_NE(bareFile, nullptr);
    EXPECT_EQ(bareFile->Size, 0u);
    EXPECT_EQ(bareFile->DataRecordSector, v.SectorOf(44)); // the last record tried
}

// ---- status, progress and stop ----

TEST(NtfsMount, StatusAndProgressOnlyForEntries)
{
    HandMadeVolume v = HandMadeVolume(2048, 63, 8, {{4, 2}}); // 16 sectors: 8 slots
    RecordBuilder three;
    three.FileName(5, 1, "three");
    v.PutRecord(3, three);
    RecordBuilder six(3);
    six.FileName(5, 1, "six");
    v.PutRecord(6, six);
    auto m = v.Mount();
    // The sector shown is the end of the slot: record 0 gives 2, record 3 gives (3 + 1) * 2 = 8
    // and record 6 gives 14. Empty slots write no status.
    EXPECT_EQ(m->surface.NonEmptyTexts(1020),
              (std::vector<std::string> {"Reading Sector 2 Of 16", "Reading Sector 8 Of 16", "Reading Sector 14 Of 16",
                                         "Searching For Lost Data", "Creating Directory Tree"}));
    EXPECT_EQ(m->surface.NonEmptyTexts(1063), (std::vector<std::string> {"$MFT", "three", "six"}));
    EXPECT_EQ(m->surface.NonEmptyTexts(1059), (std::vector<std::string> {"1", "2"}));
    EXPECT_EQ(m->surface.NonEmptyTexts(1019), (std::vector<std::string> {"1"}));
    // Unlike the status line, the sector field is written for each of the 8 slots, with or without
    // an entry.
    EXPECT_EQ(m->surface.NonEmptyTexts(1061).size(), 8u);
    const auto progress = m->surface.ProgressHistory();
    // The percentages are cut, not rounded: 2 of 16 sectors is 12, 8 of 16 is 50, 14 of 16 is 87.
    // They are searched for one by one because the later steps of the mount may add values of
    // their own.
    EXPECT_NE(std::find(progress.begin(), progress.end(), 12), progress.end());
    EXPECT_NE(std::find(progress.begin(), progress.end(), 50), progress.end());
    EXPECT_NE(std::find(progress.begin(), progress.end(), 87), progress.end());
    EXPECT_EQ(progress.back(), 0);
    EXPECT_FALSE(m->surface.Control(1008).visible);
}

TEST(NtfsMount, StopDuringTheWalkKeepsWhatWasFoundInATree)
{
    HandMadeVolume v = SmallVolume();
    for (uint32_t rec = 20; rec < 30; ++rec) {
        RecordBuilder r(3);
        // Record 20 is in the root; the others each name a missing parent of their own, 2021 to
        // 2029. The number of lost folders then tells how many records were read.
        r.FileName(rec == 20 ? 5 : 2000 + rec, 1, "d" + std::to_string(rec));
        v.PutRecord(rec, r);
    }
    auto m = v.Prepare();
    const std::string stopAt = std::to_string(v.SectorOf(24));
    // The hook runs inside the mount, when it shows a text. This makes the stop fall at an exact
    // record, with no second thread and no timing.
    m->surface.OnText([&](int id, const std::string& text) {
        if (id == 1061 && text == stopAt)
            m->session.StopRequested = 1;
    });
    HandMadeVolume::Run(*m);
    // Records 20 to 23 were read; the stop came while record 24's sector was shown, before its
    // read finished, so it counts too; nothing after it.
    std::vector<std::string> names;
    for (const auto& f : m->session.Ntfs.NtfsFolderList)
        names.push_back(f.Name);
    // Dir0 to Dir3 stand for the parents of d21 to d24. AddLostFolders adds nothing while a stop
    // is pending, so the request must end with the walk and not reach the later steps.
    EXPECT_EQ(names, (std::vector<std::string> {"d20", "d21", "d22", "d23", "d24", "Dir0", "Dir1", "Dir2", "Dir3"}));
    EXPECT_EQ(m->surface.NonEmptyTexts(1061).back(), stopAt);
    EXPECT_EQ(m->TopLevel(), (std::vector<std::string> {"d20", "Dir0", "Dir1", "Dir2", "Dir3"}));
    EXPECT_EQ(m->session.StopRequested.load(), 0);
}

// ---- damaged records ----

TEST(NtfsMount, DamagedRecordsGiveNoEntryAndNoFault)
{
    HandMadeVolume v = SmallVolume();
    // A fixed seed makes the damage the same on each run, so a failure can be repeated.
    std::mt19937 rng(77);
    for (uint32_t rec = 16; rec < 64; ++rec) {
        RecordBuilder r(rng() % 4);
        // Each list names the following record and 70000, which the MFT does not have. Lookups
        // therefore lead into other damaged records and past the end.
        r.FileName(5, 1, "n" + std::to_string(rec)).AttributeList({{0x80, rec + 1}, {0x80, 70000}}).ResidentData(9);
        r.End().Protect();
        auto& b = r.Bytes();
        // Offsets start at 4, so the signature survives and the record is still parsed. A broken
        // signature would end the test of that record at once.
        for (int d = 0; d < 12; ++d)
            b[4 + rng() % 1020] = static_cast<uint8_t>(rng());
        // Written straight into the volume, because PutRecord would finish and protect the record
        // again after the damage.
        v.Bytes().replace(v.SectorOf(rec) * 512ull, 1024, r.String());
    }
    auto m = v.Mount();
    EXPECT_EQ(m->result, 1);
    for (const auto& f : m->session.Ntfs.NtfsFileList)
        EXPECT_LE(f.Name.size(), 255u);
    EXPECT_EQ(m->session.Ntfs.NtfsFileCount, m->session.Ntfs.NtfsFileList.size());
}

// ---- scale ----

// An MFT of a million records generated on the fly: every tenth record a folder, the rest files;
// one file in twenty names a parent that does not exist, each a different one.
class GeneratedMft : public SectorSource {
public:
    static constexpr uint32_t kRecords = 1000000;
    // Has to agree with the run in record 0 and with the session's geometry: base 0 + 8 * 4.
    static constexpr uint32_t kMftStart = 32; // cluster 4 at 8 sectors per cluster

    GeneratedMft()
    {
        RecordBuilder zero;
        // A cluster of 4096 bytes holds four records, so a million records need 250000 clusters in
        // one run.
        zero.FileName(5, 3, "$MFT").NonResidentData(kRecords * 1024ull, EncodeRuns({{4, kRecords / 4}}));
        zero_ = zero.End().Protect().String();
        RecordBuilder root(3);
        root.FileName(5, 3, ".");
        root_ = root.End().Protect().String();
        RecordBuilder folder(3);
        // The eight digits hold the place for the record number. ReadAt overwrites them without
        // changing the name's length, so no other field needs adjusting.
        folder.FileName(0, 1, "00000000");
        folder_ = folder.End().Protect().String();
        RecordBuilder file(1);
        file.FileName(0, 1, "00000000").ResidentData(40);
        file_ = file.End().Protect().String();
    }

    static uint32_t ParentOf(uint32_t r)
    {
        if (r < 20)
            return 5;
        // Steps back one to seven folders: for 100, 100 % 7 is 2, so the parent is 100 - 30 = 70.
        // Parents come from earlier records, so no cycle can arise, and from 100 on the result
        // never falls below 30.
        if (r % 10 == 0)
            return r < 100 ? 5 : r - 10 * (1 + r % 7); // an earlier folder
        // The numbers lie beyond the million records and differ for each file, so each one needs
        // its own lost folder. This would expose a search that takes longer with each folder
        // found.
        if (r % 20 == 1)
            return 3000000 + r; // missing
        return r - r % 10;      // the folder just before it
    }

    bool ReadAt(uint64_t offset, void* buffer, size_t len) override
    {
        auto* out = static_cast<uint8_t*>(buffer);
        // Cleared first, as the branches below skip whatever is not a record and those bytes must
        // read as empty.
        std::memset(out, 0, len);
        for (size_t done = 0; done < len; done += 1024) {
            const uint64_t sector = (offset + done) / 512;
            // The first test must come before the subtraction, which is unsigned and would wrap. A
            // chunk that begins in the middle of a record stays zero, so reads have to start on a
            // record boundary.
            if (sector < kMftStart || (sector - kMftStart) % 2 != 0)
                continue;
            const uint64_t r = (sector - kMftStart) / 2;
            if (r >= kRecords)
                continue;
            const size_t n = len - done < 1024 ? len - done : 1024;
            // Record 0 is picked before the multiples of ten, since it would otherwise become a
            // folder. Records 1 to 15, apart from the root, have no template and stay empty.
            const std::string* t = r == 0 ? &zero_
                : r == 5                  ? &root_
                : r < 16                  ? nullptr
                : r % 10 == 0             ? &folder_
                                          : &file_;
            if (!t)
                continue;
            std::memcpy(out + done, t->data(), n);
            // Records 0 and 5 keep their own names. A partial copy is not patched, as the fields
            // might lie beyond the part that was asked for.
            if (r == 0 || r == 5 || n < 1024)
                continue;
            // The file name's value starts at 0x38 + 0x18: parent at 0, name at 0x42.
            const uint32_t parent = ParentOf(static_cast<uint32_t>(r));
            // Offset 0x50 is the value of the name attribute. This field and the digits end well
            // before byte 510, so they do not touch the sector tails that Protect prepared.
            std::memcpy(out + done + 0x50, &parent, 4);
            uint32_t digits = static_cast<uint32_t>(r);
            // Fills the digits from the right: record 42 becomes 00000042. Only the low byte of
            // each UTF-16 unit changes; the high bytes are zero already.
            for (int i = 7; i >= 0; --i, digits /= 10)
                out[done + 0x50 + 0x42 + 2 * i] = static_cast<uint8_t>('0' + digits % 10);
        }
        return true;
    }
    uint64_t SizeBytes() const override { return (kMftStart + 2ull * kRecords + 64) * 512; }

private:
    std::string zero_, root_, folder_, file_;
};

TEST(NtfsMountScale, MillionRecordsMountInLinearTime)
{
    ScanSession session;
    session.DriveHandle = std::make_unique<GeneratedMft>();
    session.ScanType = 1;
    session.Volume.ClusterBase = 0;
    session.Volume.SectorsPerCluster = 8;
    session.Volume.MftStart = GeneratedMft::kMftStart;
    test::MountSurface surface;
    // Without this the surface would keep each text of a million records, and the test would
    // measure that too.
    surface.KeepHistory(false);
    test::MakeFolderTree(session, surface);
    const auto started = std::chrono::steady_clock::now();
    ASSERT_EQ(MountNtfsStandard(session, surface), 1);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();

    // Gives 99998 folders and, below, 49999 missing parents. Records 16 to 999999 are 999984
    // entries; without the folders and with $MFT that makes 899987 files.
    const uint32_t folders = (GeneratedMft::kRecords - 20) / 10;                      // records 20, 30, ... 999990
    const uint32_t orphans = (GeneratedMft::kRecords - 21) / 20 + 1;                  // records 21, 41, ...
    EXPECT_EQ(session.Ntfs.NtfsFileCount, GeneratedMft::kRecords - 16 - folders + 1); // + $MFT
    EXPECT_EQ(session.Ntfs.NtfsFolderCount, folders + orphans);
    EXPECT_EQ(session.Ntfs.NtfsFolderList.back().Name, "Dir" + std::to_string(orphans - 1));
    // The root item plus 99998 real and 49999 lost folders: 149998 items, so none was dropped or
    // added twice.
    EXPECT_EQ(surface.Tree(TreeRole::Folder).items.size(), 1u + folders + orphans);
    EXPECT_LT(seconds, 60.0) << "a million records took " << seconds << " s";
    RecordProperty("seconds", std::to_string(seconds));
}

} // namespace
} // namespace vesker
