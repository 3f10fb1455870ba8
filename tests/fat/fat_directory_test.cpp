#include "fat/fat_directory.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "app/control_ids.h"
#include "app/job_frame.h"
#include "app/scan_session.h"
#include "app/surface_progress.h"
#include "model/mount_session.h"
#include "support/recording_surface.h"

namespace vesker {
namespace {

// A directory sector built slot by slot.
struct DirSector {
    std::array<uint8_t, 512> bytes {};

    uint8_t* Slot(int slot) { return bytes.data() + 32 * slot; }

    // A short entry: name11 is the 8 + 3 bytes, padded with spaces.
    void Short(int slot, const char* name11, uint32_t cluster, uint8_t attr = 0x20, uint32_t size = 100,
               uint16_t writeDate = 0x3021, uint16_t accessDate = 0x3022)
    {
        uint8_t* e = Slot(slot);
        std::memcpy(e, name11, 11);
        e[11] = attr;
        std::memcpy(e + 18, &accessDate, 2);
        const uint16_t hi = static_cast<uint16_t>(cluster >> 16), lo = static_cast<uint16_t>(cluster);
        std::memcpy(e + 20, &hi, 2);
        std::memcpy(e + 24, &writeDate, 2);
        std::memcpy(e + 26, &lo, 2);
        std::memcpy(e + 28, &size, 4);
        // The long-name slots right before carry this entry's checksum, as a writer gives them.
        for (int s = slot - 1; s >= 0 && Slot(s)[11] == 0x0F; --s)
            Slot(s)[13] = ShortNameChecksum(e);
    }

    // One long-name slot holding up to 13 characters of part (padded with 0 then 0xFFFF).
    void Long(int slot, uint8_t sequence, const std::string& part, bool terminate = true)
    {
        std::u16string units(part.begin(), part.end());
        LongUnits(slot, sequence, units, terminate);
    }
    void LongUnits(int slot, uint8_t sequence, const std::u16string& part, bool terminate = true)
    {
        static const int offs[13] = {1, 3, 5, 7, 9, 14, 16, 18, 20, 22, 24, 28, 30};
        uint8_t* e = Slot(slot);
        std::memset(e, 0, 32);
        e[0] = sequence;
        e[11] = 0x0F;
        for (int i = 0; i < 13; ++i) {
            uint16_t u = 0xFFFF;
            if (i < static_cast<int>(part.size()))
                u = static_cast<uint16_t>(part[static_cast<size_t>(i)]);
            else if (i == static_cast<int>(part.size()) && terminate)
                u = 0;
            std::memcpy(e + offs[i], &u, 2);
        }
    }

    // The slots of a long name before the short entry at slot, last part first.
    void LongName(int slot, const std::string& name, bool deleted = false)
    {
        const int parts = static_cast<int>((name.size() + 12) / 13);
        for (int p = 0; p < parts; ++p) {
            uint8_t seq = static_cast<uint8_t>(p + 1);
            if (p == parts - 1)
                seq |= 0x40;
            if (deleted)
                seq = 0xE5;
            Long(slot - 1 - p, seq, name.substr(13 * p, 13));
        }
    }
};

TEST(LongName, TwentySixCharactersEndAtSequence42)
{
    DirSector d;
    // The entry before: an orphan long-name slot that must not be taken in.
    d.Long(0, 0x41, "orphan");
    d.LongName(3, "abcdefghijklmnopqrstuvwxyz");
    d.Short(3, "ABCDEF~1   ", 5);
    std::string name;
    ASSERT_TRUE(AssembleLongName(d.bytes.data(), 3, name));
    EXPECT_EQ(name, "abcdefghijklmnopqrstuvwxyz");
}

TEST(LongName, Cases)
{
    {
        DirSector d; // slot 0: nothing before it in this sector
        d.Short(0, "A       TXT", 5);
        std::string name = "stale";
        EXPECT_FALSE(AssembleLongName(d.bytes.data(), 0, name));
    }
    {
        DirSector d; // no long-name slot before
        d.Short(1, "B       TXT", 5);
        d.Short(2, "C       TXT", 6);
        std::string name;
        EXPECT_FALSE(AssembleLongName(d.bytes.data(), 2, name));
    }
    {
        DirSector d; // deleted slots (sequence 0xE5) end at the terminating 0
        d.LongName(2, "Long deleted name.txt", true);
        d.Short(2, "\xe5ONGDE~1TXT", 5);
        std::string name;
        ASSERT_TRUE(AssembleLongName(d.bytes.data(), 2, name));
        EXPECT_EQ(name, "Long deleted name.txt");
    }
    {
        DirSector d; // deleted 13-character name: no 0, ends at the slot that is no long-name slot
        d.Short(0, "X       TXT", 4);
        d.Long(1, 0xE5, "thirteen char", false);
        d.Short(2, "\xe5HIRTE~1   ", 5);
        std::string name;
        ASSERT_TRUE(AssembleLongName(d.bytes.data(), 2, name));
        EXPECT_EQ(name, "thirteen char");
    }
    {
        DirSector d; // 15 deleted parts without end: the walk ends at the start of the sector
        for (int s = 0; s < 15; ++s)
            d.Long(s, 0xE5, std::string(13, static_cast<char>('a' + s)), false);
        d.Short(15, "\xe5ONG       ", 5);
        std::string name;
        ASSERT_TRUE(AssembleLongName(d.bytes.data(), 15, name));
        EXPECT_EQ(name.size(), 195u);
        EXPECT_EQ(name.substr(0, 13), std::string(13, 'o')); // slot 14 first
        EXPECT_EQ(name.substr(182), std::string(13, 'a'));
    }
}

struct NameCase {
    const char* name;
    bool accepted;
};

TEST(AcceptableName, Table)
{
    const NameCase cases[] = {
        {"README.TXT", true},
        {"Report 2004.doc", true},
        {"a:b", true},
        {"del\x7f", true},
        {"", false},
        {"tab\there", false},
        {"x\x1fy", false},
        {"quote\"", false},
        {"back\\slash", false},
        {"sl/ash", false},
        {"what?", false},
        {"star*", false},
        {"<less", false},
        {"more>", false},
        {"pi|pe", false},
        {"caf\u00e9.txt", true},
        {"\u0424\u043e\u0442\u043e.txt", true},
        {"\u65e5\u672c\u8a9e.txt", true},
        {"\U0001F389 party.txt", true},
        {"\ufffd.txt", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsAcceptableName(c.name), c.accepted) << c.name;
}

// The engine over a mount alone, its reports shown as the wizard shows them.
struct ParseFixture {
    MountSession session;
    test::RecordingSurface surface;
    SurfaceProgress progress {surface};
    ParseFixture(FsTypeCode fs = kFsFat16)
    {
        session.Volume.FsType = fs;
        session.Volume.SectorsPerCluster = 4;
        session.RangeLength = 4000; // 1000 clusters
    }
    int Parse(const DirSector& d, uint32_t parent = 0, uint32_t inherited = 0, int startSlot = 0,
              uint32_t sectorNumber = 1234)
    {
        int endFlag = 0;
        ParseDirectorySector(session, progress, d.bytes.data(), parent, endFlag, sectorNumber, inherited, startSlot);
        return endFlag;
    }
};

TEST(ParseDirectorySector, DecodesNamesFlagsAndClusters)
{
    ParseFixture f;
    DirSector d;
    d.Short(0, "VESKER16   ", 0, 0x08);    // volume label: no cluster
    d.Short(1, "EMPTY   TXT", 0, 0x20, 0); // empty file: no cluster, listed
    d.Short(2,
            "\xe5"
            "BC     TXT",
            7);                   // deleted, no long name
    d.Short(3, "NEXT    TXT", 8); // the flag does not carry over
    d.LongName(6, "Report 2004.doc");
    d.Short(6, "REPORT~1DOC", 9);
    d.Short(7, "DOCS       ", 10, 0x10);     // a folder
    d.Short(8, "CAF\x90    TXT", 11);        // accented: CP437 0x90 is E acute
    d.Short(9, "NOEXT      ", 12);           // no extension, no dot
    d.Short(10, "A B     T X", 13);          // spaces dropped wherever they are
    d.Short(11, "DATA    BIN", 0, 0x20, 50); // data without a cluster: not listed
    d.Short(12, "NOCLUS     ", 0, 0x10);     // a folder without a cluster: not listed
    EXPECT_EQ(f.Parse(d), 1);                // slot 13 is empty: the directory ends
    const auto& files = f.session.Fat.FatFileList;
    ASSERT_EQ(files.size(), 7u);
    EXPECT_EQ(files[0].Name, "EMPTY.TXT");
    EXPECT_EQ(files[0].Size, 0u);
    EXPECT_EQ(files[0].FirstCluster, 0u);
    EXPECT_EQ(files[1].Name, "xBC.TXT");
    EXPECT_EQ(files[1].Deleted, 1u);
    EXPECT_EQ(files[2].Name, "NEXT.TXT");
    EXPECT_EQ(files[2].Deleted, 0u);
    EXPECT_EQ(files[3].Name, "Report 2004.doc");
    EXPECT_EQ(files[3].FirstCluster, 9u);
    EXPECT_EQ(files[3].WriteDate, 0x3021);
    EXPECT_EQ(files[3].AccessDate, 0x3022);
    EXPECT_EQ(files[3].Size, 100u);
    EXPECT_EQ(files[4].Name, "CAF\u00c9.TXT");
    EXPECT_EQ(files[5].Name, "NOEXT");
    EXPECT_EQ(files[6].Name, "AB.TX");
    for (uint32_t i = 0; i < files.size(); ++i)
        EXPECT_EQ(files[i].FileNumber, i);
    ASSERT_EQ(f.session.Fat.FatFolderList.size(), 1u);
    EXPECT_EQ(f.session.Fat.FatFolderList[0].Name, "DOCS");
    EXPECT_EQ(f.session.Fat.FatFolderCount, 1u);
    EXPECT_EQ(f.session.Fat.FatFileCount, 7u);
    EXPECT_EQ(f.session.Fat.EntryProgress, 8u);
    // Label set 2's values.
    EXPECT_EQ(f.surface.ControlText(kIdInfoValue3), "1234");
    EXPECT_EQ(f.surface.ControlText(kIdInfoValue1), "1");
    EXPECT_EQ(f.surface.ControlText(kIdInfoValue2), "7");
    EXPECT_EQ(f.surface.ControlText(kIdInfoValue4), "AB.TX");
}

TEST(ParseDirectorySector, EndEntryStopsTheSector)
{
    ParseFixture f;
    DirSector d;
    d.Short(0, "A       TXT", 5);
    d.Slot(1)[0] = 0;
    d.Short(2, "B       TXT", 6);
    EXPECT_EQ(f.Parse(d), 1);
    EXPECT_EQ(f.session.Fat.FatFileList.size(), 1u);
    ParseFixture g;
    DirSector full;
    for (int s = 0; s < 16; ++s)
        full.Short(s, "F       TXT", 5 + s);
    EXPECT_EQ(g.Parse(full), 0);
    EXPECT_EQ(g.session.Fat.FatFileList.size(), 16u);
}

TEST(ParseDirectorySector, InheritedDeletedMarksEveryEntry)
{
    ParseFixture f;
    DirSector d;
    d.Short(0, ".          ", 10, 0x10);
    d.Short(1, "..         ", 0, 0x10);
    d.Short(2, "LIVE    TXT", 11);
    d.Short(3, "SUB        ", 12, 0x10);
    f.Parse(d, 10, 1, 2);
    ASSERT_EQ(f.session.Fat.FatFileList.size(), 1u);
    EXPECT_EQ(f.session.Fat.FatFileList[0].Deleted, 1u);
    EXPECT_EQ(f.session.Fat.FatFileList[0].ParentCluster, 10u);
    ASSERT_EQ(f.session.Fat.FatFolderList.size(), 1u); // the dot entries were skipped
    EXPECT_EQ(f.session.Fat.FatFolderList[0].Deleted, 1u);
}

TEST(ParseDirectorySector, Fat32TakesTheHighClusterHalf)
{
    ParseFixture f32(kFsFat32), f16(kFsFat16);
    DirSector d;
    d.Short(0, "BIG     BIN", 0x00030005);
    f32.Parse(d);
    f16.Parse(d);
    EXPECT_EQ(f32.session.Fat.FatFileList.at(0).FirstCluster, 0x00030005u);
    EXPECT_EQ(f16.session.Fat.FatFileList.at(0).FirstCluster, 5u);
    DirSector low0; // FAT16 reads only the low half: a cluster of 0x00030000 counts as 0
    low0.Short(0, "HIGH    BIN", 0x00030000);
    ParseFixture g16(kFsFat16);
    g16.Parse(low0);
    EXPECT_TRUE(g16.session.Fat.FatFileList.empty());
}

struct ProgressCase {
    const char* name;
    uint32_t rangeLength;
    uint32_t spc;
    int expected; // after 3 entries
};

TEST(ParseDirectorySector, ProgressIsEntriesPerClusterOfTheRange)
{
    const ProgressCase cases[] = {
        {"hundredClusters", 400, 4, 3},  {"twoClusters", 8, 4, 150}, // not limited to 99
        {"rangeOfZeroSectors", 0, 4, 0}, {"clusterSizeZero", 4000, 0, 0}, {"rangeBelowOneCluster", 3, 4, 0},
    };
    for (const auto& c : cases) {
        ParseFixture f;
        f.session.RangeLength = c.rangeLength;
        f.session.Volume.SectorsPerCluster = c.spc;
        DirSector d;
        d.Short(0, "A       TXT", 5);
        d.Short(1, "B       TXT", 6);
        d.Short(2, "C       TXT", 7);
        f.Parse(d);
        ASSERT_FALSE(f.surface.ProgressHistory().empty()) << c.name;
        EXPECT_EQ(f.surface.ProgressHistory().back(), c.expected) << c.name;
    }
}

// Two deleted folders on one first cluster: the second is dropped (a live and a deleted one
// are both kept, see the mount's tests).
TEST(AddFatFolder, SameFirstClusterIsDropped)
{
    ScanSession s;
    EXPECT_EQ(AddFatFolder(s, "OLD", 7, 0, 1, 2, 0, 1), 1);
    EXPECT_EQ(AddFatFolder(s, "NEW", 7, 0, 3, 4, 0, 1), 0);
    EXPECT_EQ(AddFatFolder(s, "OTHER", 8, 7, 3, 4, 0, 0), 1);
    ASSERT_EQ(s.Fat.FatFolderList.size(), 2u);
    EXPECT_EQ(s.Fat.FatFolderCount, 2u);
    EXPECT_EQ(s.Fat.FatFolderList[0].Name, "OLD");
    EXPECT_EQ(s.Fat.FatFolderList[0].WriteDate, 1);
    EXPECT_EQ(s.Fat.FatFolderList[0].Deleted, 1u);
    // A list filled without the add operation is indexed before the test.
    s.Fat.FatFolderList.push_back({"DIRECT", 9, 0, 0, 0, 0, 0, 0});
    EXPECT_EQ(AddFatFolder(s, "AGAIN", 9, 0, 0, 0, 0, 0), 0);
}

TEST(AddFatFile, NumberIsTheCountBeforeTheCallerIncrementsIt)
{
    ScanSession s;
    AddFatFile(s, "A", 5, 0, 0, 0, 10, 0);
    AddFatFile(s, "B", 6, 0, 0, 0, 10, 0); // the count was not incremented: same number
    s.Fat.FatFileCount = 7;
    AddFatFile(s, "C", 7, 0, 0, 0, 10, 0);
    EXPECT_EQ(s.Fat.FatFileList[0].FileNumber, 0u);
    EXPECT_EQ(s.Fat.FatFileList[1].FileNumber, 0u);
    EXPECT_EQ(s.Fat.FatFileList[2].FileNumber, 7u);
}

struct Utf16Case {
    const char* name;
    std::u16string units;
    const char* utf8;
};

TEST(Utf16ToUtf8, PairsJoinedAndLoneHalvesReplaced)
{
    const Utf16Case cases[] = {
        {"ascii", u"a.txt", "a.txt"},
        {"latin", u"caf\u00e9", "caf\u00e9"},
        {"cjk", u"\u65e5\u672c\u8a9e", "\u65e5\u672c\u8a9e"},
        {"pair", {0xD83C, 0xDF89, u'!'}, "\U0001F389!"},
        {"loneHigh", {u'a', 0xD83C, u'b'}, "a\ufffdb"},
        {"loneLow", {0xDF89, u'b'}, "\ufffdb"},
        {"highAtEnd", {u'a', 0xD800}, "a\ufffd"},
        {"lowThenHigh", {0xDC00, 0xD800}, "\ufffd\ufffd"},
    };
    for (const auto& c : cases) {
        std::string out = "stale";
        Utf16ToUtf8(reinterpret_cast<const uint16_t*>(c.units.data()), c.units.size(), out);
        EXPECT_EQ(out, c.utf8) << c.name;
    }
}

struct OemCase {
    uint16_t codePage;
    std::string bytes;
    const char* utf8;
};

TEST(OemToUtf8, BytesThroughTheCodePage)
{
    const OemCase cases[] = {
        {437, "CAF\x90", "CAF\u00c9"},
        {437, "\x81\xe1", "\u00fc\u00df"},
        {866, "\x80\x81", "\u0410\u0411"},
        {850, "\xe1", "\u00df"},
        {857,
         "A\xd5"
         "B",
         "A\ufffdB"},               // a byte the code page leaves undefined
        {9999, "A\x90", "A\ufffd"}, // no such code page
        {437, "PLAIN", "PLAIN"},
    };
    for (const auto& c : cases) {
        std::string out;
        OemToUtf8(reinterpret_cast<const uint8_t*>(c.bytes.data()), c.bytes.size(), c.codePage, out);
        EXPECT_EQ(out, c.utf8) << c.codePage << " " << c.bytes;
    }
}

// A directory of two sectors read in turn, as the mounts walk it.
struct TwoSectors {
    DirSector a, b;
    std::vector<FatFileEntry> Parse(bool carryOver, uint16_t codePage = 437)
    {
        ParseFixture f;
        f.session.Settings.OemCodePage = codePage;
        LongNameCarry carry;
        int endFlag = 0;
        ParseDirectorySector(f.session, f.progress, a.bytes.data(), 0, endFlag, 1, 0, 0, carry);
        if (carryOver)
            ParseDirectorySector(f.session, f.progress, b.bytes.data(), 0, endFlag, 2, 0, 0, carry);
        else
            ParseDirectorySector(f.session, f.progress, b.bytes.data(), 0, endFlag, 2, 0, 0);
        return std::vector<FatFileEntry>(f.session.Fat.FatFileList);
    }
};

// Fills a: slots 0..13 short entries, then the first slots of the name; b: the rest and the short
// entry. longAtEnd: slots of the name standing in a.
void Straddle(TwoSectors& t, const std::string& name, const char* name11, int longAtEnd)
{
    DirSector whole; // the name laid in one sector first, then cut in two
    const int parts = static_cast<int>((name.size() + 12) / 13);
    whole.LongName(parts, name);
    whole.Short(parts, name11, 40);
    for (int s = 0; s < 16 - longAtEnd; ++s)
        t.a.Short(s, "FILL    TXT", static_cast<uint32_t>(10 + s));
    for (int p = 0; p <= parts; ++p) {
        uint8_t* to = p < longAtEnd ? t.a.Slot(16 - longAtEnd + p) : t.b.Slot(p - longAtEnd);
        std::memcpy(to, whole.Slot(p), 32);
    }
}

TEST(LongNameCarry, NameStraddlingTwoSectors)
{
    const std::string name = "Invoice 2022-05 xxxxxxxxxxxxxxx.txt"; // 3 slots
    for (int inA = 1; inA <= 3; ++inA) {
        TwoSectors t;
        Straddle(t, name, "INVOIC~5TXT", inA);
        const auto carried = t.Parse(true);
        ASSERT_EQ(carried.size(), static_cast<size_t>(16 - inA + 1)) << inA;
        EXPECT_EQ(carried.back().Name, name) << inA;
        EXPECT_EQ(carried.back().FirstCluster, 40u);
        // A sector read on its own knows nothing of the slots before it: the short name.
        EXPECT_EQ(t.Parse(false).back().Name, "INVOIC~5.TXT") << inA;
    }
}

TEST(LongNameCarry, MismatchGivesTheShortName)
{
    struct Damage {
        const char* name;
        int slot;   // of the three slots before the short entry at 3
        int offset; // byte changed
        uint8_t value;
        const char* expected;
    };
    const Damage cases[] = {
        {"intact", 0, 0, 0x43, "abcdefghijklmnopqrstuvwxyz0123.txt"},
        {"checksumOfTheLastPart", 0, 13, 0x00, "ABCDEF~1.TXT"},
        {"checksumOfTheFirstPart", 2, 13, 0x11, "ABCDEF~1.TXT"},
        {"sequenceGap", 1, 0, 0x03, "ABCDEF~1.TXT"},
        {"noLastFlag", 0, 0, 0x03, "ABCDEF~1.TXT"},
        {"firstIsNotOne", 2, 0, 0x02, "ABCDEF~1.TXT"},
        {"liveNameWithADeletedSlot", 1, 0, 0xE5, "ABCDEF~1.TXT"},
    };
    for (const auto& c : cases) {
        DirSector d;
        d.LongName(3, "abcdefghijklmnopqrstuvwxyz0123.txt");
        d.Short(3, "ABCDEF~1TXT", 5);
        d.Slot(c.slot)[c.offset] = c.value;
        ParseFixture f;
        f.Parse(d);
        ASSERT_EQ(f.session.Fat.FatFileList.size(), 1u) << c.name;
        EXPECT_EQ(f.session.Fat.FatFileList[0].Name, c.expected) << c.name;
    }
}

TEST(LongNameCarry, DeletedSlotsMustShareOneChecksum)
{
    DirSector d;
    d.Short(0, "OTHER   TXT", 4);
    d.LongName(3, "Long deleted name here.txt", true);
    d.Short(3, "\xe5ONGDE~1TXT", 5);
    ParseFixture kept;
    kept.Parse(d);
    ASSERT_EQ(kept.session.Fat.FatFileList.size(), 2u);
    EXPECT_EQ(kept.session.Fat.FatFileList[1].Name, "Long deleted name here.txt");
    EXPECT_EQ(kept.session.Fat.FatFileList[1].Deleted, 1u);
    // A slot reused from another deleted name carries that name's checksum.
    d.Slot(1)[13] ^= 0x5A;
    ParseFixture reused;
    reused.Parse(d);
    ASSERT_EQ(reused.session.Fat.FatFileList.size(), 2u);
    EXPECT_EQ(reused.session.Fat.FatFileList[1].Name, "xONGDE~1.TXT");
}

TEST(LongNameCarry, LoneSurrogateIsReplacedAndTheFileListed)
{
    DirSector d;
    d.LongUnits(0, 0x41, {u'a', 0xD83D, u'.', u't', u'x', u't'});
    d.Short(1, "A_~1    TXT", 5);
    d.LongUnits(2, 0x41, {0xD83D, 0xDE00, u'.', u'b'});
    d.Short(3, "_~1     B  ", 6);
    ParseFixture f;
    f.Parse(d);
    ASSERT_EQ(f.session.Fat.FatFileList.size(), 2u);
    EXPECT_EQ(f.session.Fat.FatFileList[0].Name, "a\ufffd.txt");
    EXPECT_EQ(f.session.Fat.FatFileList[1].Name, "\U0001F600.b");
}

struct ShortCase {
    const char* name11;
    uint8_t caseBits;
    uint16_t codePage;
    const char* expected;
};

TEST(ShortName, CaseBitsAndCodePage)
{
    const ShortCase cases[] = {
        {"PLAIN   TXT", 0x00, 437, "PLAIN.TXT"},
        {"PLAIN   TXT", 0x08, 437, "plain.TXT"},
        {"PLAIN   TXT", 0x10, 437, "PLAIN.txt"},
        {"PLAIN   TXT", 0x18, 437, "plain.txt"},
        {"CAF\x90    TXT", 0x18, 437, "caf\u00e9.txt"},
        {"\x80\x81      TXT", 0x00, 866, "\u0410\u0411.TXT"},
        {"\x80\x81      TXT", 0x08, 866, "\u0430\u0431.TXT"},
        {"\x05"
         "BC     TXT",
         0x00, 437, "\u03c3BC.TXT"}, // 0x05 stands for a first byte 0xE5
        {"\xe5"
         "BC     TXT",
         0x08, 437, "xbc.TXT"},
    };
    for (const auto& c : cases) {
        DirSector d;
        d.Short(0, c.name11, 5);
        d.Slot(0)[12] = c.caseBits;
        ParseFixture f;
        f.session.Settings.OemCodePage = c.codePage;
        f.Parse(d);
        ASSERT_EQ(f.session.Fat.FatFileList.size(), 1u) << c.expected;
        EXPECT_EQ(f.session.Fat.FatFileList[0].Name, c.expected);
    }
}

} // namespace
} // namespace vesker
