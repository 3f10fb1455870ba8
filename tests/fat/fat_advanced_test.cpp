#include "fat/fat_advanced.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "app/control_ids.h"
#include "app/scan_session.h"
#include "cli/entry_listing.h"
#include "fat/fat_directory.h"
#include "model/mount_session.h"
#include "scan/found_fs.h"
#include "support/advanced_fixture.h"

namespace vesker {
namespace {

using test::AdvancedSession;
using test::AdvManifest;
using test::ReadAdvManifest;

// What the explorer would show of a mounted volume: (path, size, deleted) per entry.
using Shown = std::tuple<std::string, uint64_t, bool>;

std::vector<Shown> Folders(const ScanSession& s)
{
    std::vector<Shown> out;
    for (const auto& e : cli::ListVolumeEntries(s))
        if (e.folder)
            out.emplace_back(e.path, 0, e.deleted);
    return out;
}

std::set<Shown> Files(const ScanSession& s)
{
    std::set<Shown> out;
    for (const auto& e : cli::ListVolumeEntries(s))
        if (!e.folder)
            out.emplace(e.path, e.size, e.deleted);
    return out;
}

const FatFolderEntry* FolderByCluster(const ScanSession& s, uint32_t cluster)
{
    for (const auto& f : s.Fat.FatFolderList)
        if (f.FirstCluster == cluster)
            return &f;
    return nullptr;
}

std::string Label(const char* fs, uint32_t clusterBase)
{
    return std::string(fs) + " @" + std::to_string(clusterBase);
}

// ---- The worked example: SUB (1200) and DOCS (1350), LOST (900) whose start was zeroed -------

struct Example {
    test::ImageGuard guard {test::FixturePath("adv_fat16_example.img")};
    AdvManifest m = ReadAdvManifest("adv_fat16_example.manifest");
    AdvancedSession d {guard.path()};

    uint64_t Size(const std::string& path) const { return m.Entry(path).size; }
};

TEST(FatAdvancedMount, Fat16WithoutBootSectorIsFoundFromItsDirectoriesAndRebuilt)
{
    Example x;
    x.d.Sweep(kFsFat16);
    ASSERT_EQ(x.d.FoundLabels(), std::vector<std::string> {Label("FAT16", x.m.layout.clusterBase)});
    EXPECT_EQ(FoundFsSizeText(x.d.session.Sweep.FoundFsList[0].Params), "Unknown");
    ASSERT_TRUE(x.d.Mount(Label("FAT16", x.m.layout.clusterBase)));
    const ScanSession& s = x.d.session;

    // Step 3 found both FAT copies and put the root directory right after the second.
    EXPECT_EQ(s.Volume.FirstFatStart, x.m.layout.firstFat);
    EXPECT_EQ(s.Volume.SecondFatStart, x.m.layout.secondFat);
    EXPECT_EQ(s.Volume.SectorsPerFat, x.m.layout.secondFat - x.m.layout.firstFat);
    EXPECT_EQ(s.Volume.RootDirStart, x.m.layout.rootDirStart);

    EXPECT_EQ(x.d.ui.TreeTexts(TreeRole::Folder),
              (std::vector<std::string> {"Root", "TOP", "LOST", "Dir901", "Dir902", "SUB", "DOCS", "xONE"}));
    EXPECT_EQ(Folders(s),
              (std::vector<Shown> {{"TOP", 0, false},
                                   {"TOP/LOST", 0, false},
                                   {"TOP/LOST/Dir901", 0, false},
                                   {"TOP/LOST/Dir902", 0, false},
                                   {"SUB", 0, false},
                                   {"SUB/DOCS", 0, false},
                                   {"SUB/DOCS/xONE", 0, true}}));
    // TOP took cluster 2, an ordinary folder on FAT16: it is read, and LOST's entry in it moves
    // the made-up parent of cluster 900 there under its own name. LOST's directory start is
    // gone, so A and B keep their made-up names, and LOST has no dates; found folders keep the
    // dates of their "." entry.
    const FatFolderEntry* dir900 = FolderByCluster(s, 900);
    ASSERT_NE(dir900, nullptr);
    EXPECT_EQ(dir900->WriteDate, 0);
    EXPECT_EQ(dir900->AccessDate, 0);
    const FatFolderEntry* sub = FolderByCluster(s, 1200);
    ASSERT_NE(sub, nullptr);
    EXPECT_NE(sub->WriteDate, 0);

    EXPECT_EQ(Files(s),
              (std::set<Shown> {
                  {"FILLA.BIN", x.Size("FILLA.BIN"), false},
                  {"FILLB.BIN", x.Size("FILLB.BIN"), false},
                  {"SUB/Filler in sub.bin", x.Size("SUB/Filler in sub.bin"), false},
                  {"SUB/DOCS/NOTE.TXT", x.Size("SUB/DOCS/NOTE.TXT"), false},
                  // deleted without a long name: only itself, the next entry keeps its flag
                  {"SUB/DOCS/xLD.TXT", x.Size("SUB/DOCS/OLD.TXT"), true},
                  {"SUB/DOCS/Keep this one.txt", x.Size("SUB/DOCS/Keep this one.txt"), false},
                  {"SUB/DOCS/xONE/xOST.DAT", x.Size("SUB/DOCS/GONE/LOST.DAT"), true},
                  {"TOP/LOST/Dir901/INA.TXT", x.Size("TOP/LOST/A/INA.TXT"), false},
              }));
    EXPECT_EQ(s.Fat.FatFileCount, 8u);
    EXPECT_EQ(s.WizardStep, 3);
}

TEST(FatAdvancedMount, WithoutTheRootDirectoryTheTopLevelFolderKeepsItsMadeUpName)
{
    Example x;
    for (uint32_t i = 0; i < 32; ++i)
        x.d.source->ZeroSector(x.m.layout.rootDirStart + i);
    x.d.Sweep(kFsFat16);
    ASSERT_TRUE(x.d.Mount(Label("FAT16", x.m.layout.clusterBase)));
    EXPECT_EQ(x.d.ui.TreeTexts(TreeRole::Folder),
              (std::vector<std::string> {"Root", "Dir2", "LOST", "Dir901", "Dir902", "Dir1200", "DOCS", "xONE"}));
    for (const auto& f : Files(x.d.session))
        EXPECT_NE(std::get<0>(f).find('/'), std::string::npos) << "root file listed: " << std::get<0>(f);
}

TEST(FatAdvancedMount, StopDuringTheFolderPassKeepsWhatTheRootNamedAndStillBuildsTheTree)
{
    Example x;
    x.d.Sweep(kFsFat16);
    x.d.session.StopRequested = 1; // looked at only in the folder part of step 4
    ASSERT_TRUE(x.d.Mount(Label("FAT16", x.m.layout.clusterBase)));
    // TOP's directory was not read, so the made-up parent of cluster 900 is not placed: it
    // goes under the lost-files folder.
    EXPECT_EQ(x.d.ui.TreeTexts(TreeRole::Folder),
              (std::vector<std::string> {"Root", "TOP", "SUB", "Dir1350", "Dir1362", "Lost files", "Dir900", "Dir901",
                                         "Dir902"}));
    EXPECT_EQ(Files(x.d.session),
              (std::set<Shown> {{"FILLA.BIN", x.Size("FILLA.BIN"), false}, {"FILLB.BIN", x.Size("FILLB.BIN"), false}}));
    EXPECT_EQ(x.d.session.WizardStep, 3);
    EXPECT_TRUE(x.d.ui.Control(kIdBack).visible);
    EXPECT_TRUE(x.d.ui.Tree(TreeRole::Folder).enabled);
}

TEST(FatAdvancedMount, AnUnreadableSectorInTheFatSearchIsNotTakenForAFatCopy)
{
    Example x;
    // Right after the first FAT copy's first sector: a read that fails must not leave that
    // sector's bytes (F8 FF FF) to be taken for the second copy.
    x.d.source->FailSector(x.m.layout.firstFat + 1);
    x.d.Sweep(kFsFat16);
    ASSERT_TRUE(x.d.Mount(Label("FAT16", x.m.layout.clusterBase)));
    EXPECT_EQ(x.d.session.Volume.FirstFatStart, x.m.layout.firstFat);
    EXPECT_EQ(x.d.session.Volume.SecondFatStart, x.m.layout.secondFat);
    EXPECT_EQ(x.d.session.Volume.RootDirStart, x.m.layout.rootDirStart);
}

// ---- FAT32 without boot sector or backup -----------------------------------------------------

// The name the explorer shows for a manifest path: a deleted short name starts with 'x'; the
// file whose long-name slots all sit in the sector before its short entry shows its short name.
std::string ShownPath(const AdvManifest& m, const test::AdvEntry& e)
{
    // A long name whose slots straddle a sector keeps its name: the manifest's short name of such
    // an entry is not what the listing shows.
    (void)m;
    const size_t slash = e.path.rfind('/');
    const std::string folder = slash == std::string::npos ? "" : e.path.substr(0, slash + 1);
    std::string name = slash == std::string::npos ? e.path : e.path.substr(slash + 1);
    const bool shortForm = name.size() <= 12 && name.find_first_of("abcdefghijklmnopqrstuvwxyz ") == std::string::npos;
    if (e.deleted && shortForm)
        name[0] = 'x';
    return folder + name;
}

TEST(FatAdvancedMount, Fat32WithoutBootSectorReadsItsRootFromCluster2)
{
    test::ImageGuard guard(test::FixturePath("adv_fat32_noboot.img"));
    const AdvManifest m = ReadAdvManifest("adv_fat32_noboot.manifest");
    AdvancedSession d(guard.path());
    d.Sweep(kFsFat32);
    ASSERT_EQ(d.FoundLabels(), std::vector<std::string> {Label("FAT32", m.layout.clusterBase)});
    EXPECT_EQ(FoundFsSizeText(d.session.Sweep.FoundFsList[0].Params), "Unknown");
    ASSERT_TRUE(d.Mount(Label("FAT32", m.layout.clusterBase)));

    EXPECT_EQ(d.session.Volume.RootDirStart, 2u);
    EXPECT_EQ(d.session.Volume.FirstFatStart, m.layout.firstFat);
    EXPECT_EQ(d.session.Volume.SecondFatStart, m.layout.secondFat);

    std::vector<Shown> folders;
    std::set<Shown> files;
    for (const auto& e : m.entries) {
        if (e.folder)
            folders.emplace_back(e.path, 0, e.deleted);
        else
            files.emplace(ShownPath(m, e), e.size, e.deleted);
    }
    EXPECT_EQ(Folders(d.session), folders);
    EXPECT_EQ(Files(d.session), files);
    const std::string chapter = "LONGDIR/Chapter one of a very long story that keeps going on and on and on, so that "
                                "its name needs all of fourteen long name slots in the first sector of LONGDIR, ending "
                                "here.txt";
    EXPECT_TRUE(files.count({chapter, 5000, false})) << "the name whose short entry begins the next sector";
}

// ---- A volume formatted over with another cluster size ---------------------------------------

TEST(FatAdvancedMount, ReformattedVolumeGivesTheNewAndTheOldFileSystem)
{
    test::ImageGuard guard(test::FixturePath("adv_fat_reformat.img"));
    const AdvManifest m = ReadAdvManifest("adv_fat_reformat.manifest");
    AdvancedSession d(guard.path());
    d.Sweep(kFsFat16);
    const std::string newer = Label("FAT16", m.newLayout.clusterBase);
    const std::string older = Label("FAT16", m.layout.clusterBase);
    ASSERT_EQ(d.FoundLabels(), (std::vector<std::string> {newer, older}));
    EXPECT_NE(FoundFsSizeText(d.session.Sweep.FoundFsList[0].Params), "Unknown");
    EXPECT_EQ(FoundFsSizeText(d.session.Sweep.FoundFsList[1].Params), "Unknown");

    ASSERT_TRUE(d.Mount(newer));
    EXPECT_EQ(d.session.Volume.SectorsPerCluster, 16u);
    EXPECT_EQ(Folders(d.session),
              (std::vector<Shown> {{"NEW1", 0, false}, {"NEW1/INNER", 0, false}, {"NEW2", 0, false}}));
    EXPECT_TRUE(Files(d.session).empty());

    // Chosen after Back: the lists are built afresh from the old folders' directory starts.
    ASSERT_TRUE(d.Mount(older));
    EXPECT_EQ(d.session.Volume.SectorsPerCluster, 4u);
    const std::string olda = "Dir" + std::to_string(m.Entry("OLDA").cluster);
    const std::string oldb = "Dir" + std::to_string(m.Entry("OLDB").cluster);
    EXPECT_EQ(Folders(d.session),
              (std::vector<Shown> {{olda, 0, false}, {oldb, 0, false}, {oldb + "/DEEP", 0, false}}));
    EXPECT_EQ(Files(d.session),
              (std::set<Shown> {{olda + "/ALPHA.TXT", m.Entry("OLDA/ALPHA.TXT").size, false},
                                {oldb + "/DEEP/BETA.TXT", m.Entry("OLDB/DEEP/BETA.TXT").size, false}}));
}

// ---- Steps on the status line, progress --------------------------------------------------------

struct StepCase {
    const char* name;
    const char* image;
    int found; // which found file system, from 0
    std::vector<std::string> status;
};

class MountSteps : public ::testing::TestWithParam<StepCase> {};

TEST_P(MountSteps, ShowsItsStepsAndEndsWithTheBarHidden)
{
    const StepCase& c = GetParam();
    test::ImageGuard guard(test::FixturePath(c.image));
    AdvancedSession d(guard.path());
    d.Sweep(kFsFat16);
    ASSERT_GT(d.FoundLabels().size(), static_cast<size_t>(c.found));
    d.ui.ClearStatusTexts();
    const size_t progressBefore = d.ui.ProgressHistory().size();
    ASSERT_TRUE(d.Mount(d.FoundLabels()[static_cast<size_t>(c.found)]));

    EXPECT_EQ(d.ui.StatusTexts(), c.status);
    const std::vector<int> progress = d.ui.ProgressHistory();
    for (size_t i = progressBefore; i < progress.size(); ++i)
        EXPECT_LE(progress[i], 99);
    EXPECT_EQ(progress.back(), 0);
    EXPECT_FALSE(d.ui.Control(kIdProgress).visible);
    EXPECT_FALSE(d.ui.Control(kIdStop).visible);
    EXPECT_FALSE(d.ui.Control(kIdNext).visible);
    EXPECT_TRUE(d.ui.Control(kIdBack).visible);
    EXPECT_TRUE(d.ui.Control(kIdBack).enabled);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, MountSteps,
                         ::testing::Values(StepCase {"without_boot_sector",
                                                     "adv_fat_reformat.img",
                                                     1,
                                                     {"Step 1 / 5 ....", "Step 2 / 5 ....", "Step 3 / 5 ....",
                                                      "Step 4 / 5 ....", "Step 5 / 5 ....", ""}},
                                           StepCase {"with_boot_sector",
                                                     "adv_fat_reformat.img",
                                                     0,
                                                     {"Step 1 / 5 ....", "Step 2 / 5 ....", "Step 4 / 5 ....",
                                                      "Step 5 / 5 ....", ""}}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- The engine alone -------------------------------------------------------------------------

// The lists in their order, to compare two rebuilds of one found file system.
std::vector<std::string> Entries(const MountSession& s)
{
    std::vector<std::string> out;
    for (const auto& f : s.Fat.FatFolderList)
        out.push_back("D " + f.Name + " " + std::to_string(f.FirstCluster) + " " + std::to_string(f.ParentCluster) +
                      " " + std::to_string(f.Deleted));
    for (const auto& f : s.Fat.FatFileList)
        out.push_back("F " + f.Name + " " + std::to_string(f.FirstCluster) + " " + std::to_string(f.ParentCluster) +
                      " " + std::to_string(f.Size) + " " + std::to_string(f.Deleted));
    return out;
}

class StatusLog : public ProgressSink {
public:
    void Status(const std::string& text) override { texts.push_back(text); }
    std::vector<std::string> texts;
};

// RebuildFatVolume over the chosen file system's directory starts lists what the wizard's mount
// lists and finds the same FAT copies; its steps end at step 4, the tree being the wizard's.
TEST(RebuildFatVolume, ListsWhatTheWizardsMountLists)
{
    const std::vector<std::string> withBoot {"Step 1 / 5 ....", "Step 2 / 5 ....", "Step 4 / 5 ...."};
    const std::vector<std::string> withoutBoot {"Step 1 / 5 ....", "Step 2 / 5 ....", "Step 3 / 5 ....",
                                                "Step 4 / 5 ...."};
    for (size_t found = 0; found < 2; ++found) {
        test::ImageGuard guard(test::FixturePath("adv_fat_reformat.img"));
        AdvancedSession d(guard.path());
        d.Sweep(kFsFat16);
        ASSERT_EQ(d.FoundLabels().size(), 2u);
        ASSERT_TRUE(d.Mount(d.FoundLabels()[found]));
        const std::vector<std::string> wizard = Entries(d.session);
        const VolumeParams wizardVolume = d.session.Volume;
        ASSERT_FALSE(wizard.empty());

        ASSERT_TRUE(SelectFoundFileSystem(d.session, d.ui, d.session.Sweep.FoundFsList[found].TreeItem));
        std::vector<FoundFatDirectory> starts;
        for (const FatDirRecord& r : d.session.Sweep.FatDirRecords)
            if (r.FsNumber == d.session.FoundFsPosition)
                starts.push_back({r.Cluster, r.ParentCluster, r.DotWriteDate, r.DotAccessDate});
        StatusLog log;
        MountSession& mount = d.session;
        RebuildFatVolume(mount, starts, d.session.Sweep.FolderFoundCount, log, StopToken());

        EXPECT_EQ(Entries(d.session), wizard) << found;
        EXPECT_EQ(d.session.Volume.FirstFatStart, wizardVolume.FirstFatStart) << found;
        EXPECT_EQ(d.session.Volume.SecondFatStart, wizardVolume.SecondFatStart) << found;
        EXPECT_EQ(log.texts, found == 0 ? withBoot : withoutBoot) << found;
    }
}

// ---- ParseDirectoryBlock on sectors built entry by entry ---------------------------------------

struct Block {
    std::array<uint8_t, 1024> bytes {}; // two sectors

    void Short(int sector, int slot, const char* name11, uint32_t cluster, uint8_t attr, uint32_t size)
    {
        uint8_t* e = bytes.data() + 512 * sector + 32 * slot;
        std::memcpy(e, name11, 11);
        e[11] = attr;
        const uint16_t lo = static_cast<uint16_t>(cluster);
        const uint16_t write = 0x3021;
        std::memcpy(e + 24, &write, 2);
        std::memcpy(e + 26, &lo, 2);
        std::memcpy(e + 28, &size, 4);
    }
    void Dots(int sector) { Short(sector, 0, ".          ", 7, 0x10, 0), Short(sector, 1, "..         ", 0, 0x10, 0); }
};

struct Listed {
    std::vector<std::tuple<std::string, uint32_t, uint32_t>> folders; // name, cluster, deleted
    std::vector<std::tuple<std::string, uint32_t, uint32_t>> files;   // name, parent, deleted
};

Listed ParseInto(const Block& b, uint32_t count, int startSlot, int* endFlag)
{
    ScanSession s;
    s.Volume.FsType = kFsFat16;
    AddFatFolder(s, "Dir7", 7, 0, 1, 2, 0, 0);
    AddFatFolder(s, "Dir9", 9, 7, 1, 2, 0, 0);
    AddFatFolder(s, "Dir11", 11, 5, 1, 2, 0, 0); // its parent is not the folder parsed
    ParseDirectoryBlock(s, b.bytes.data(), 7, *endFlag, 100, count, 0, startSlot);
    Listed l;
    for (const auto& f : s.Fat.FatFolderList) {
        l.folders.emplace_back(f.Name, f.FirstCluster, f.Deleted);
        EXPECT_EQ(f.WriteDate, 1) << "dates stay those of the directory start";
    }
    for (const auto& f : s.Fat.FatFileList)
        l.files.emplace_back(f.Name, f.ParentCluster, f.Deleted);
    EXPECT_EQ(s.Fat.FatFileCount, s.Fat.FatFileList.size());
    return l;
}

using Folders3 = std::vector<std::tuple<std::string, uint32_t, uint32_t>>;

TEST(ParseDirectoryBlock, FolderEntriesNameTheFoldersFoundAndAddNone)
{
    Block b;
    b.Dots(0);
    b.Short(0, 2, "PHOTOS     ", 9, 0x10, 0);   // names Dir9 (parent 7)
    b.Short(0, 3, "OTHER      ", 11, 0x10, 0);  // Dir11's parent is 5: not renamed
    b.Short(0, 4, "NOSTART    ", 13, 0x10, 0);  // no directory start: passed over
    b.Short(0, 5, "SIZED      ", 15, 0x10, 64); // a directory entry with a size is listed as a file
    int end = 0;
    const Listed l = ParseInto(b, 1, 2, &end);
    EXPECT_EQ(l.folders, (Folders3 {{"Dir7", 7, 0}, {"PHOTOS", 9, 0}, {"Dir11", 11, 0}}));
    EXPECT_EQ(l.files, (Folders3 {{"SIZED", 7, 0}}));
    EXPECT_EQ(end, 1) << "slot 6 is empty: the end of the directory";
}

TEST(ParseDirectoryBlock, DeletedEntriesMarkOnlyThemselves)
{
    Block b;
    b.Short(0, 0, "\xE5OTOS     ", 9, 0x10, 0);
    b.Short(0, 1,
            "\xE5"
            "EAD    TXT",
            20, 0x20, 10);
    b.Short(0, 2, "ALIVE   TXT", 22, 0x20, 10);
    int end = 0;
    const Listed l = ParseInto(b, 1, 0, &end);
    EXPECT_EQ(l.folders, (Folders3 {{"Dir7", 7, 0}, {"xOTOS", 9, 1}, {"Dir11", 11, 0}}));
    EXPECT_EQ(l.files, (Folders3 {{"xEAD.TXT", 7, 1}, {"ALIVE.TXT", 7, 0}}));
}

TEST(ParseDirectoryBlock, TheStartSlotAppliesToTheFirstSectorOnly)
{
    Block b;
    b.Dots(0);
    for (int slot = 2; slot < 16; ++slot) { // long-name slots fill the rest of the first sector
        uint8_t* e = b.bytes.data() + 32 * slot;
        e[0] = static_cast<uint8_t>(16 - slot);
        e[1] = 'q';
        e[11] = 0x0F;
    }
    b.Short(1, 0, "FIRST   TXT", 30, 0x20, 5);
    b.Short(1, 1, "SECOND  TXT", 31, 0x20, 5);
    int end = 0;
    const Listed l = ParseInto(b, 2, 2, &end);
    // The short entry in slot 0 shows its short name: long-name slots of the sector before are
    // not looked at.
    EXPECT_EQ(l.files, (Folders3 {{"FIRST.TXT", 7, 0}, {"SECOND.TXT", 7, 0}}));
    EXPECT_EQ(end, 1);
}

TEST(ParseDirectoryBlock, TheEndOfTheDirectoryEndsTheWholeBlock)
{
    Block b;
    b.Short(0, 0, "ONE     TXT", 30, 0x20, 5);
    // slot 1 of the first sector is empty
    b.Short(1, 0, "TWO     TXT", 31, 0x20, 5);
    int end = 0;
    const Listed l = ParseInto(b, 2, 0, &end);
    EXPECT_EQ(l.files, (Folders3 {{"ONE.TXT", 7, 0}}));
    EXPECT_EQ(end, 1);
}

} // namespace
} // namespace vesker
