// Names from the disk are data. MFT records and FAT entries written by hand give names with "..",
// "/", control bytes, 255 characters and none at all; recovery writes every file inside the
// chosen folder under a harmless name, never through a link planted in that folder, and Open
// puts its copy in the private temporary folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "app/explorer_rows.h"
#include "app/surface_questions.h"
#include "fat/fat_names.h"
#include "model/entry_lists.h"
#include "ntfs/ntfs_record.h"
#include "ntfs/ntfs_runs.h"
#include "ntfs/record_builder.h"
#include "recovery/open_file.h"
#include "recovery/recovery_run.h"
#include "recovery/safe_paths.h"
#include "recovery/temp_folder.h"
#include "support/desktop_sandbox.h"
#include "torture/edited_image.h"
#include "views/explorer_list.h"

namespace vesker::test::torture {
namespace {

namespace fs = std::filesystem;

struct HostileFile {
    std::string name;     // as the record gives it
    uint32_t size;        // resident data of this many 'a' bytes
    bool inHostileFolder; // in the folder named ".." instead of the root
};

const std::string kLong(255, 'L');
const std::string kHostileFolder = "../../dir";
const std::string kLongLatin1(200, '\xE9'); // 400 bytes once written as UTF-8

const std::vector<HostileFile>& HostileFiles()
{
    static const std::vector<HostileFile> files = {
        {"..", 11, false},
        {".", 12, false},
        {"../../escape.txt", 13, false},
        {"/etc/passwd", 14, false},
        {"ctl\x01\x1b[31m\x7f", 15, false},
        {kLong, 16, false},
        {"", 17, false},
        {"inner.txt", 18, true},
        {"..", 21, true},
        {"../up.txt", 19, true},
        {kLongLatin1, 20, false},
    };
    return files;
}

// ntfs_spc1 with the hostile records written into MFT slots 16 to 27, which the volume leaves
// unnamed: a folder "../../dir", and the files above.
struct HostileNtfs {
    EditedImage img {"ntfs_spc1.img"};
    static constexpr uint32_t kFolderRecord = 16;

    HostileNtfs()
    {
        Scanned clean(img.Plan(), 0);
        EXPECT_TRUE(clean.mounted);
        const RunList runs = clean.session.MftRunList;
        auto put = [&](uint32_t number, RecordBuilder& r) {
            const auto sector = MftRecordSector(runs, number);
            ASSERT_TRUE(sector.has_value());
            const std::string bytes = r.End().Protect().String();
            std::memcpy(img.At(*sector).data(), bytes.data(), 512);
            std::memcpy(img.At(*sector + 1).data(), bytes.data() + 512, 512);
        };
        RecordBuilder folder(3);
        folder.FileName(5, kNamespaceWin32, kHostileFolder);
        put(kFolderRecord, folder);
        uint32_t number = kFolderRecord + 1;
        for (const HostileFile& f : HostileFiles()) {
            RecordBuilder r(1);
            r.FileName(f.inHostileFolder ? kFolderRecord : 5, kNamespaceWin32, f.name).ResidentData(f.size);
            put(number++, r);
        }
    }
};

// Everything below root, as paths relative to it; links are reported, never followed.
std::vector<std::string> Tree(const std::string& root, bool* sawLink)
{
    std::vector<std::string> out;
    *sawLink = false;
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
        if (it->is_symlink())
            *sawLink = true;
        out.push_back(fs::relative(it->path(), root).string());
    }
    std::sort(out.begin(), out.end());
    return out;
}

TEST(HostileNames, NtfsNamesBecomeHarmlessNamesInsideTheDestination)
{
    HostileNtfs disk;
    Scanned s(disk.img.Plan(), 0);
    ASSERT_TRUE(s.mounted);
    TempFolder outer;
    const std::string dest = outer / "dest";
    ASSERT_EQ(::mkdir(dest.c_str(), 0755), 0);
    SurfaceQuestions questions(s.session, s.surface);
    const RecoverySummary summary = RunRecovery(s.session, questions, nullptr, dest, PlanRecoverAll(s.session));
    ASSERT_TRUE(summary.Error.empty()) << summary.Error;

    for (const HostileFile& f : HostileFiles()) {
        SCOPED_TRACE(f.name);
        const std::string folder = f.inHostileFolder ? dest + "/" + SafeHostName(kHostileFolder) : dest;
        const std::string expected = folder + "/" + SafeHostName(f.name);
        if (f.name == kLongLatin1) {
            // Too long for the host once written as UTF-8: reported, not written, not cut.
            struct stat st {};
            EXPECT_NE(::lstat(expected.c_str(), &st), 0);
            EXPECT_EQ(errno, ENAMETOOLONG);
            continue;
        }
        std::ifstream in(expected, std::ios::binary);
        ASSERT_TRUE(in.good()) << "missing " << expected;
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(bytes, std::string(f.size, 'a'));
    }
    EXPECT_GE(summary.Failed, 1u);
    bool sawLink = false;
    const size_t inside = Tree(dest, &sawLink).size();
    EXPECT_FALSE(sawLink);
    // Nothing beside the destination.
    EXPECT_EQ(Tree(outer.path(), &sawLink).size(), inside + 1);
}

TEST(HostileNames, LinksPlantedInTheDestinationAreNeverFollowed)
{
    Scanned s(EditedImage("ntfs_spc1.img").Plan(), 0);
    ASSERT_TRUE(s.mounted);
    TempFolder outer;
    const std::string dest = outer / "dest";
    const std::string elsewhere = outer / "elsewhere";
    ASSERT_EQ(::mkdir(dest.c_str(), 0755), 0);
    ASSERT_EQ(::mkdir(elsewhere.c_str(), 0755), 0);
    std::ofstream(elsewhere + "/victim") << "keep me";
    // A folder of the volume and a file of its root, both already present as links.
    ASSERT_EQ(::symlink(elsewhere.c_str(), (dest + "/Docs").c_str()), 0);
    ASSERT_EQ(::symlink((elsewhere + "/victim").c_str(), (dest + "/$Boot").c_str()), 0);

    for (int16_t policy : {kDuplicateOverwrite, kDuplicateRename}) {
        SCOPED_TRACE(policy);
        s.session.Settings.DuplicatePolicy = policy;
        SurfaceQuestions questions(s.session, s.surface);
        const RecoverySummary summary = RunRecovery(s.session, questions, nullptr, dest, PlanRecoverAll(s.session));
        ASSERT_TRUE(summary.Error.empty()) << summary.Error;
        EXPECT_GT(summary.Written, 0u);
        for (const RecoveredFile& f : summary.Files)
            if (f.Outcome == ExtractOutcome::Written) {
                EXPECT_EQ(f.Output.rfind(dest + "/", 0), 0u) << f.Output;
            }
        EXPECT_EQ(ReadWholeFile(elsewhere + "/victim"), "keep me");
        EXPECT_EQ(fs::directory_iterator(elsewhere)->path().filename(), "victim");
        EXPECT_EQ(std::distance(fs::directory_iterator(elsewhere), fs::directory_iterator()), 1);
        EXPECT_TRUE(fs::is_symlink(dest + "/Docs"));
        EXPECT_TRUE(fs::is_symlink(dest + "/$Boot"));
    }
    // Docs went to a folder of its own beside the link.
    EXPECT_TRUE(fs::is_regular_file(dest + "/Copy (1 ) of Docs/readme.txt"));
}

TEST(HostileNames, ADestinationThatIsALinkReceivesTheFilesWhereItPoints)
{
    Scanned s(EditedImage("ntfs_spc1.img").Plan(), 0);
    ASSERT_TRUE(s.mounted);
    TempFolder outer;
    const std::string real = outer / "real";
    const std::string link = outer / "chosen";
    ASSERT_EQ(::mkdir(real.c_str(), 0755), 0);
    ASSERT_EQ(::symlink(real.c_str(), link.c_str()), 0);
    SurfaceQuestions questions(s.session, s.surface);
    const RecoverySummary summary = RunRecovery(s.session, questions, nullptr, link, PlanRecoverAll(s.session));
    ASSERT_TRUE(summary.Error.empty()) << summary.Error;
    EXPECT_TRUE(fs::is_regular_file(real + "/Docs/readme.txt"));
    EXPECT_TRUE(fs::is_symlink(link));
}

TEST(HostileNames, OpenCopiesGoToThePrivateTemporaryFolder)
{
    HostileNtfs disk;
    Scanned s(disk.img.Plan(), 0);
    ASSERT_TRUE(s.mounted);
    DesktopSandbox desk; // its own temporary folder and a program for text files
    desk.AddApp("editor.desktop", "Editor", "/bin/true --edit %f", "text/plain;");
    RecordingLauncher launcher;
    s.session.Launcher = &launcher;
    FillNtfsList(s.session, s.surface, kNtfsRootKey);
    int row = -1;
    for (int r = 0; r < s.surface.ListRowCount(); ++r)
        if (s.surface.ListRowText(r, 0) == "../../escape.txt")
            row = r;
    ASSERT_GE(row, 0);
    OpenFileRow(s.session, s.surface, row);

    const std::string folder = s.session.OpenFolder;
    ASSERT_FALSE(folder.empty());
    EXPECT_EQ(folder.rfind(desk.Tmp() + "/vesker-open-", 0), 0u) << folder;
    struct stat st {};
    ASSERT_EQ(::lstat(folder.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    const std::string copy = folder + SafeHostName("../../escape.txt");
    EXPECT_EQ(ReadWholeFile(copy), std::string(13, 'a'));
    bool sawLink = false;
    EXPECT_EQ(Tree(desk.Tmp(), &sawLink).size(), 2u) << "the private folder and the copy, nothing else";
    // The copy is handed over as one argument of its own (no shell).
    ASSERT_EQ(launcher.launches.size(), 1u);
    EXPECT_EQ(launcher.launches[0], (std::vector<std::string> {"/bin/true", "--edit", copy}));
}

// FAT: long names are checked like short ones, so "/" and control bytes keep an entry out of
// the lists, while ".." and a long name of 195 characters (the most one sector holds) are
// listed and recovered under harmless names.
class RootAppender {
public:
    RootAppender(EditedImage& img, uint32_t rootStart, uint32_t rootSectors) : img_(img), lba_(rootStart)
    {
        // The first free slot of the root directory.
        for (uint32_t i = 0; i < rootSectors; ++i, ++lba_) {
            const Sector& s = img_.At(lba_);
            for (slot_ = 0; slot_ < 16 && s[32 * slot_] != 0; ++slot_) {}
            if (slot_ < 16)
                return;
        }
        ADD_FAILURE() << "the root directory is full";
    }

    // A long name and its short entry; they share a sector, so what is left of a sector too
    // short for them is filled with deleted entries.
    void Add(const std::string& name, uint32_t cluster, uint32_t size)
    {
        const int parts = static_cast<int>((name.size() + 12) / 13);
        ASSERT_LE(parts + 1, 16);
        if (slot_ + parts + 1 > 16) {
            for (; slot_ < 16; ++slot_) {
                uint8_t* e = Slot();
                std::memset(e, 0, 32);
                std::memset(e, ' ', 11);
                e[0] = 0xE5;
            }
            ++lba_;
            slot_ = 0;
        }
        static constexpr int kOffsets[13] = {1, 3, 5, 7, 9, 14, 16, 18, 20, 22, 24, 28, 30};
        uint8_t name11[11];
        std::memcpy(name11, "HOSTILE TXT", 11);
        name11[7] = static_cast<uint8_t>('A' + count_);
        for (int p = 0; p < parts; ++p, ++slot_) {
            const int part = parts - 1 - p; // the last part first
            uint8_t* e = Slot();
            std::memset(e, 0xFF, 32);
            e[0] = static_cast<uint8_t>((part + 1) | (p == 0 ? 0x40 : 0));
            e[11] = 0x0F;
            e[12] = 0;
            e[13] = ShortNameChecksum(name11); // as a writer ties the slots to their entry
            e[26] = e[27] = 0;
            for (int i = 0; i < 13; ++i) {
                const size_t at = static_cast<size_t>(13 * part + i);
                if (at > name.size())
                    continue; // 0xFFFF padding after the end
                e[kOffsets[i]] = at < name.size() ? static_cast<uint8_t>(name[at]) : 0;
                e[kOffsets[i] + 1] = 0;
            }
        }
        uint8_t* e = Slot();
        std::memset(e, 0, 32);
        std::memcpy(e, name11, 11);
        ++count_;
        Put16(e + 26, static_cast<uint16_t>(cluster));
        Put32(e + 28, size);
        ++slot_;
    }

private:
    uint8_t* Slot() { return img_.At(lba_).data() + 32 * slot_; }
    EditedImage& img_;
    uint32_t lba_;
    int slot_ = 0;
    int count_ = 0;
};

TEST(HostileNames, FatLongNamesAreCheckedAndMadeHarmless)
{
    EditedImage img("fat16_s4.img");
    const FatLayout fat(img);
    Scanned clean(img.Plan(), 0);
    ASSERT_TRUE(clean.mounted);
    const FatFileEntry* keep = clean.FatFile("KEEP.TXT");
    ASSERT_NE(keep, nullptr);
    ASSERT_FALSE(fat.fat32);
    RootAppender root(img, fat.firstFat + fat.fats * fat.spf, 32);
    const std::string long195(195, 'F');
    for (const std::string& name : {std::string(".."), std::string("a/b"), std::string("bell\x07"), long195})
        root.Add(name, keep->FirstCluster, keep->Size);
    Scanned s(img.Plan(), 0);
    ASSERT_TRUE(s.mounted);
    EXPECT_NE(s.FatFile(".."), nullptr);
    EXPECT_NE(s.FatFile(long195), nullptr);
    EXPECT_EQ(s.FatFile("a/b"), nullptr);
    EXPECT_EQ(s.FatFile("bell\x07"), nullptr);

    TempFolder dest;
    SurfaceQuestions questions(s.session, s.surface);
    const RecoverySummary summary = RunRecovery(s.session, questions, nullptr, dest.path(), PlanRecoverAll(s.session));
    ASSERT_TRUE(summary.Error.empty()) << summary.Error;
    EXPECT_EQ(ReadWholeFile(dest / SafeHostName("..")), ReadWholeFile(dest / "Reuse/KEEP.TXT"));
    EXPECT_EQ(ReadWholeFile(dest / long195).size(), keep->Size);
    bool sawLink = false;
    for (const std::string& p : Tree(dest.path(), &sawLink))
        EXPECT_EQ(p.find('\x07'), std::string::npos) << p;
}

} // namespace
} // namespace vesker::test::torture
