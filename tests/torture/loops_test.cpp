// Pointers on disk that lead back: EBR links, FAT chains, folders whose keys name an ancestor or
// themselves, NTFS folders that are each other's parents. Every walk ends, nothing is listed or
// placed in the tree twice, and every road over the disk ends (RunEverything) with recovered
// files inside the chosen folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <map>
#include <memory>
#include <set>

#include "app/job_runner.h"
#include "app/jobs.h"
#include "app/memory_surface.h"
#include "app/selection.h"
#include "app/surface_questions.h"
#include "cli/cli_common.h"
#include "disk/drive_enum.h"
#include "ntfs/ntfs_record.h"
#include "recovery/recovery_run.h"
#include "recovery/sha256.h"
#include "recovery/temp_folder.h"
#include "scan/found_fs.h"
#include "support/fixtures.h"
#include "torture/edited_image.h"
#include "torture/torture.h"

namespace vesker::test::torture {
namespace {

// ---- EBR chains ----

struct EbrCase {
    const char* name;
    int linkingEbr; // 1: the first EBR's link is rewritten, 2: the second's
    int64_t linkTo; // relative to the extended base; -1: sector 0, -2: the EBR itself
};

class LoopingEbrChain : public ::testing::TestWithParam<EbrCase> {};

TEST_P(LoopingEbrChain, EndsWithEachPartitionListedOnce)
{
    const EbrCase& c = GetParam();
    EditedImage img("pt_basic.img");
    uint32_t base = 0;
    const Sector& mbr = img.At(0);
    for (int k = 0; k < 4; ++k)
        if (mbr[446 + 16 * k + 4] == 0x05 || mbr[446 + 16 * k + 4] == 0x0F)
            base = Get32(&mbr[446 + 16 * k + 8]);
    ASSERT_NE(base, 0u) << "pt_basic has an extended partition";
    const uint32_t second = base + Get32(&img.At(base)[446 + 16 + 8]);
    Sector& ebr = img.At(c.linkingEbr == 1 ? base : second);
    uint8_t* link = &ebr[446 + 16];
    std::fill(link, link + 16, 0);
    link[4] = 0x05;
    const uint32_t self = (c.linkingEbr == 1 ? base : second) - base;
    Put32(link + 8, c.linkTo == -1 ? 0u - base : c.linkTo == -2 ? self : static_cast<uint32_t>(c.linkTo));
    Put32(link + 12, 2048);

    Scanned s(img.Plan(), 99);
    EXPECT_GE(s.rows, 3); // the primaries and the first logical partition
    std::set<std::pair<uint32_t, FsTypeCode>> seen;
    for (int i = 0; i < s.rows; ++i) {
        const PartitionEntry& p = s.session.Partitions[static_cast<size_t>(i)];
        EXPECT_TRUE(seen.insert({p.start, p.fsType}).second) << "row " << i + 1 << " listed twice";
    }
    RunEverything(img.Plan());
}

INSTANTIATE_TEST_SUITE_P(Links, LoopingEbrChain,
                         ::testing::Values(EbrCase {"FirstLinksToItself", 1, 0},
                                           EbrCase {"SecondLinksToTheFirst", 2, 0},
                                           EbrCase {"FirstLinksToTheMbr", 1, -1},
                                           EbrCase {"SecondLinksToItself", 2, -2}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- FAT ----

// A directory entry in the first free slot of the directory sector at lba.
void AddEntry(EditedImage& img, uint32_t lba, const char* shortName, uint8_t attr, uint32_t cluster, uint32_t size)
{
    Sector& s = img.At(lba);
    for (int slot = 0; slot < 15; ++slot) {
        uint8_t* e = &s[32 * slot];
        if (e[0] != 0)
            continue;
        std::memset(e, 0, 32);
        std::memcpy(e, shortName, 11);
        e[11] = attr;
        Put16(e + 20, static_cast<uint16_t>(cluster >> 16));
        Put16(e + 26, static_cast<uint16_t>(cluster));
        Put32(e + 28, size);
        return;
    }
    ADD_FAILURE() << "no free slot in sector " << lba;
}

TEST(LoopingFatChain, AFolderWhoseChainLoopsListsItsEntriesOnce)
{
    EditedImage img("fat16_s4.img");
    const FatLayout fat(img);
    Scanned clean(img.Plan(), 0);
    ASSERT_TRUE(clean.mounted);
    const FatFolderEntry* docs = clean.FatFolder("Docs");
    const FatFolderEntry* alpha = clean.FatFolder("Alpha");
    ASSERT_TRUE(docs && alpha);
    size_t inDocs = 0;
    for (const auto& f : clean.session.Fat.FatFileList)
        inDocs += f.ParentCluster == docs->FirstCluster;
    ASSERT_GT(inDocs, 0u);

    // Docs's chain loops on itself; Alpha's leads to Docs and back. Docs's cluster is filled
    // with deleted volume-label entries (listed as nothing) so that no end-of-directory entry
    // ends its reading early.
    for (uint32_t k = 0; k < fat.spc; ++k) {
        Sector& s = img.At(fat.FirstSector(docs->FirstCluster) + k);
        for (int slot = 0; slot < 16; ++slot)
            if (s[32 * slot] == 0) {
                std::memset(&s[32 * slot], ' ', 11);
                s[32 * slot] = 0xE5;
                s[32 * slot + 11] = 0x08;
            }
    }
    fat.SetEntry(img, docs->FirstCluster, docs->FirstCluster);
    fat.SetEntry(img, alpha->FirstCluster, docs->FirstCluster);
    Scanned looped(img.Plan(), 0);
    ASSERT_TRUE(looped.mounted);
    std::set<std::tuple<uint32_t, std::string, uint32_t>> seen;
    for (const auto& f : looped.session.Fat.FatFileList)
        EXPECT_TRUE(seen.insert({f.ParentCluster, f.Name, f.FirstCluster}).second)
            << f.Name << " listed twice in the folder of cluster " << f.ParentCluster;
    size_t nowInDocs = 0;
    for (const auto& f : looped.session.Fat.FatFileList)
        nowInDocs += f.ParentCluster == docs->FirstCluster;
    EXPECT_EQ(nowInDocs, inDocs);
    for (const auto& [text, count] : looped.TreeCounts())
        EXPECT_EQ(count, 1) << text;
    RunEverything(img.Plan());
}

TEST(LoopingFatChain, AFileWhoseChainLoopsIsReadContiguouslyAtItsSize)
{
    EditedImage img("fat16_s4.img");
    const FatLayout fat(img);
    Scanned clean(img.Plan(), 0);
    ASSERT_TRUE(clean.mounted);
    const FatFileEntry* three = clean.FatFile("THREE.BIN");
    ASSERT_NE(three, nullptr);
    ASSERT_GT(three->Size, fat.spc * 512) << "a file of more than one cluster";
    fat.SetEntry(img, three->FirstCluster, three->FirstCluster);
    Scanned looped(img.Plan(), 0);
    ASSERT_TRUE(looped.mounted);
    RecoveryPlan all = PlanRecoverAll(looped.session);
    RecoveryPlan plan = all;
    plan.Files.clear();
    for (const auto& f : all.Files)
        if (looped.session.Fat.FatFileList[f.Index].Name == "THREE.BIN")
            plan.Files.push_back(f);
    ASSERT_EQ(plan.Files.size(), 1u);
    TempFolder dest;
    SurfaceQuestions questions(looped.session, looped.surface);
    const RecoverySummary summary = RunRecovery(looped.session, questions, nullptr, dest.path(), plan);
    ASSERT_EQ(summary.Written, 1u);
    // The file was written in one piece, so its clusters taken in a row are its bytes.
    const std::string bytes = ReadWholeFile(summary.Files[0].Output);
    EXPECT_EQ(bytes.size(), three->Size);
    EXPECT_EQ(Sha256Hex(bytes), "5f86e4928a1a5421f4cf344604e6f46ef04f9c42aa011a91ed24318d51c7fafb");
}

TEST(FolderKeysLeadingBack, EntriesNamingAnAncestorOrThemselvesAddNoFolder)
{
    EditedImage img("fat16_s4.img");
    const FatLayout fat(img);
    Scanned clean(img.Plan(), 0);
    ASSERT_TRUE(clean.mounted);
    const FatFolderEntry* docs = clean.FatFolder("Docs");
    const FatFolderEntry* alpha = clean.FatFolder("Alpha");
    ASSERT_TRUE(docs && alpha);
    const size_t folders = clean.session.Fat.FatFolderList.size();
    const uint32_t alphaSector = fat.FirstSector(alpha->FirstCluster);
    AddEntry(img, alphaSector, "UP         ", 0x10, docs->FirstCluster, 0);
    AddEntry(img, alphaSector, "SELF       ", 0x10, alpha->FirstCluster, 0);
    AddEntry(img, alphaSector, "TOP        ", 0x10, 0, 0);
    Scanned edited(img.Plan(), 0);
    ASSERT_TRUE(edited.mounted);
    EXPECT_EQ(edited.session.Fat.FatFolderList.size(), folders);
    EXPECT_EQ(edited.FatFolder("UP"), nullptr);
    EXPECT_EQ(edited.FatFolder("SELF"), nullptr);
    for (const auto& [text, count] : edited.TreeCounts())
        EXPECT_EQ(count, 1) << text;
    RunEverything(img.Plan());
}

// Found directory starts (no boot sector) whose ".." entries make a cycle, or name the
// directory itself: the advanced mount ends and places every folder at most once.
TEST(FolderKeysLeadingBack, DirectoryStartsThatAreEachOthersParents)
{
    EditedImage img("sweep_fat16_noboot.img");
    std::vector<uint32_t> starts;
    for (uint32_t lba : MetadataOf(img.path()).dirs) {
        const Sector& s = img.At(lba);
        if (s[0] == '.' && s[1] == ' ' && s[32] == '.' && s[33] == '.')
            starts.push_back(lba);
    }
    ASSERT_GE(starts.size(), 3u);
    Sector& a = img.At(starts[0]);
    Sector& b = img.At(starts[1]);
    Sector& c = img.At(starts[2]);
    Put16(&a[32 + 26], Get16(&b[26]));
    Put16(&b[32 + 26], Get16(&a[26]));
    Put16(&c[32 + 26], Get16(&c[26]));
    const Outcome out = RunEverything(img.Plan());
    EXPECT_GE(out.mounted, 1);
}

// ---- NTFS ----

// Rewrites the parent reference of every file-name attribute in the MFT records named name.
void SetNtfsParent(EditedImage& img, const std::string& name, uint32_t parent)
{
    bool found = false;
    for (uint32_t lba : MetadataOf(img.path()).mft) {
        std::array<uint8_t, 1024> record {};
        std::memcpy(record.data(), img.At(lba).data(), 512);
        std::memcpy(record.data() + 512, img.At(lba + 1).data(), 512);
        ApplyFixups(record.data(), record.size());
        FileNameInfo info;
        bool named = false;
        for (uint8_t ns = 0; ns < 4 && !named; ++ns)
            named = FindFileName(RecordBytes(record.data(), record.size()), ns, info) && info.Name == name;
        if (!named)
            continue;
        WalkAttributes(RecordBytes(record.data(), record.size()), [&](size_t attr) {
            if (Le32(record.data() + attr) == kAttrFileName) {
                const size_t value = attr + Le16(record.data() + attr + 0x14);
                EXPECT_LT(value % 512, 508u) << "parent field on a sector tail";
                Put32(img.At(lba + static_cast<uint32_t>(value / 512)).data() + value % 512, parent);
                found = true;
            }
            return true;
        });
    }
    ASSERT_TRUE(found) << "no record named " << name;
}

TEST(NtfsParentCycles, FoldersThatAreEachOthersParentsOrTheirOwn)
{
    EditedImage img("ntfs_spc1.img");
    // From the manifest: Docs is record 67, Docs/Sub 70, Empty 72.
    SetNtfsParent(img, "Docs", 70);
    SetNtfsParent(img, "Empty", 72);
    Scanned s(img.Plan(), 0);
    ASSERT_TRUE(s.mounted);
    for (const auto& [text, count] : s.TreeCounts())
        EXPECT_EQ(count, 1) << text;
    // Neither the cycle nor the folder that is its own parent hangs from the root.
    for (const char* gone : {"Docs", "Sub", "Empty"})
        EXPECT_EQ(s.TreeCounts().count(gone), 0u) << gone;
    EXPECT_EQ(s.TreeCounts().count("links"), 1u);
    const Outcome out = RunEverything(img.Plan());
    EXPECT_EQ(out.scanned, 1);
    EXPECT_EQ(out.mounted, 1);
}

} // namespace
} // namespace vesker::test::torture
