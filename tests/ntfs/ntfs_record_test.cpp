#include "ntfs/ntfs_record.h"

#include <sys/mman.h>
#include <unistd.h>

#include <random>

#include <gtest/gtest.h>
#include <tuple>

#include "ntfs/record_builder.h"

namespace vesker {
namespace {

using test::RecordBuilder;

// ---- fixups ----

struct FixupCase {
    const char* name;
    size_t size;
    // Goes into header bytes 4 and 5, the place from which ApplyFixups learns where the array
    // starts.
    uint16_t arrayAt;
    // Counts the sequence number as well as the saved tails, so a record of two sectors has 3.
    uint16_t count;
    int restored; // sector tails expected restored, from the first
    FixupResult result;
};

class Fixups : public ::testing::TestWithParam<FixupCase> {};

// Fills the tails with the sequence number and the array with distinct values, so that each
// restored tail shows which entry it came from. The tails beyond c.restored must still hold the
// sequence number.
TEST_P(Fixups, RestoresTheTailsTheArrayCovers)
{
    const FixupCase& c = GetParam();
    std::vector<uint8_t> buf(c.size, 0);
    buf[4] = static_cast<uint8_t>(c.arrayAt);
    buf[5] = static_cast<uint8_t>(c.arrayAt >> 8);
    buf[6] = static_cast<uint8_t>(c.count);
    buf[7] = 0;
    buf[c.arrayAt] = 0xAB; // sequence number
    buf[c.arrayAt + 1] = 0xCD;
    const size_t sectors = c.size / 512;
    for (size_t s = 0; s < sectors; ++s) {
        buf[512 * s + 510] = 0xAB;
        buf[512 * s + 511] = 0xCD;
    }
    // Entry 0 is the sequence number, so saved tails start at 1. The size test keeps the setup
    // inside the buffer when the offset and count would lead past it.
    for (size_t k = 1; k < c.count && c.arrayAt + 2 * k + 1 < c.size; ++k) {
        buf[c.arrayAt + 2 * k] = static_cast<uint8_t>(0x10 + k);
        buf[c.arrayAt + 2 * k + 1] = static_cast<uint8_t>(0x20 + k);
    }
    EXPECT_EQ(ApplyFixups(buf.data(), buf.size()), c.result);
    for (size_t s = 0; s < sectors; ++s) {
        SCOPED_TRACE(s);
        if (static_cast<int>(s) < c.restored) {
            // Sector s is restored from entry s + 1: the first sector gets 0x11 0x21, the second
            // 0x12 0x22.
            EXPECT_EQ(buf[512 * s + 510], 0x10 + s + 1);
            EXPECT_EQ(buf[512 * s + 511], 0x20 + s + 1);
        } else {
            EXPECT_EQ(buf[512 * s + 510], 0xAB);
            EXPECT_EQ(buf[512 * s + 511], 0xCD);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Records, Fixups,
    ::testing::Values(FixupCase {"record_at_0x30", 1024, 0x30, 3, 2, FixupResult::Applied},
                      FixupCase {"array_at_0x52_reaches_byte_84", 1024, 0x52, 3, 0, FixupResult::Invalid},
                      FixupCase {"array_at_0x50_only_first_entry_fits", 1024, 0x50, 3, 1, FixupResult::Invalid},
                      FixupCase {"index_block_4096", 4096, 0x28, 9, 8, FixupResult::Applied},
                      // What mkntfs writes on 4096-byte sectors: strides of 512 bytes all the same.
                      FixupCase {"record_4096_at_0x30", 4096, 0x30, 9, 8, FixupResult::Applied},
                      FixupCase {"count_beyond_buffer_stops_at_its_end", 1024, 0x28, 9, 2, FixupResult::Invalid},
                      FixupCase {"count_one_restores_nothing", 1024, 0x30, 1, 0, FixupResult::Applied},
                      FixupCase {"count_zero_restores_nothing", 1024, 0x30, 0, 0, FixupResult::Invalid}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Fixups, TornRecordIsTakenUnchanged)
{
    RecordBuilder b;
    b.FileName(5, 1, "torn.txt").End().Protect(0x0007);
    auto& r = b.Bytes();
    r[1022] = 0x99; // the second sector's tail no longer matches the sequence number
    // The array is at 0x30, so the saved tails begin at 0x32 and 0x34. They are noted before the
    // call for comparison with the restored bytes.
    const uint8_t savedFirst = r[0x32];
    const uint8_t savedSecond = r[0x34];
    EXPECT_EQ(ApplyFixups(r.data(), r.size()), FixupResult::Torn);
    EXPECT_EQ(r[510], savedFirst);
    EXPECT_EQ(r[1022], savedSecond); // the torn tail is replaced like any other
    FileNameInfo info;
    // Torn is a report, not a refusal: the record is still parsed and gives its name.
    EXPECT_EQ(FindFileName(r, 1, info), 1);
    EXPECT_EQ(info.Name, "torn.txt");
}

TEST(Fixups, NoBufferOrNoHeaderIsInvalid)
{
    // Eight bytes just hold the array's offset and count in bytes 4 to 7. With a size of 7 the
    // count would be cut, so that call is refused too.
    std::array<uint8_t, 8> header {};
    EXPECT_EQ(ApplyFixups(nullptr, 1024), FixupResult::Invalid);
    EXPECT_EQ(ApplyFixups(header.data(), 7), FixupResult::Invalid);
    // An array offset at or past the end of the buffer holds no sequence number.
    header[4] = 8;
    // A count of 1 is acceptable in itself, so the offset of 8 in an 8-byte buffer is what makes
    // this Invalid.
    header[6] = 1;
    EXPECT_EQ(ApplyFixups(header.data(), header.size()), FixupResult::Invalid);
}

TEST(Fixups, WholeRecordIsApplied)
{
    RecordBuilder b;
    b.FileName(5, 1, "whole.txt").End().Protect(0x0007);
    EXPECT_EQ(ApplyFixups(b.Bytes().data(), b.Bytes().size()), FixupResult::Applied);
}

// ---- file names ----

TEST(FindFileName, ReturnsNameParentAndTimes)
{
    RecordBuilder b;
    // The two times differ in their last digit, so an exchange of created and modified would be
    // noticed.
    b.FileName(0x1234, 1, "Report.doc", 0x01D0000000000001ull, 0x01D0000000000002ull).End();
    FileNameInfo info;
    ASSERT_EQ(FindFileName(b.Bytes(), 1, info), 1);
    EXPECT_EQ(info.Name, "Report.doc");
    EXPECT_EQ(info.ParentNumber, 0x1234u);
    EXPECT_EQ(info.Created, 0x01D0000000000001ull);
    EXPECT_EQ(info.Modified, 0x01D0000000000002ull);
}

struct NamespaceCase {
    const char* name;
    // The namespace is 0 for POSIX, 1 for Win32, 2 for DOS and 3 for Win32 and DOS together. The
    // order matters, as the first name of the best rank wins.
    std::vector<std::pair<uint8_t, std::string>> names; // in record order
    std::string expected; // FindBestFileName's choice; "" when none is found
};

class FileNameNamespaces : public ::testing::TestWithParam<NamespaceCase> {};

TEST_P(FileNameNamespaces, Win32OrBothThenPosixThenDos)
{
    RecordBuilder b;
    for (auto& [ns, n] : GetParam().names)
        b.FileName(5, ns, n);
    b.End();
    FileNameInfo info;
    std::string got;
    // The string stays empty when no name is found, which is how a case expects "none".
    if (FindBestFileName(b.Bytes(), info))
        got = info.Name;
    EXPECT_EQ(got, GetParam().expected);
}

// A POSIX-only name used to be passed over (the file was not listed); it is a name like another.
INSTANTIATE_TEST_SUITE_P(
    Records, FileNameNamespaces,
    ::testing::Values(
        NamespaceCase {"win32_and_dos_pair_gives_win32", {{2, "LONGFI~1.TXT"}, {1, "Long file name.txt"}},
                       "Long file name.txt"},
        NamespaceCase {"short_name_in_both", {{3, "A.TXT"}}, "A.TXT"},
        NamespaceCase {"dos_only", {{2, "DOSONLY.TXT"}}, "DOSONLY.TXT"},
        NamespaceCase {"posix_only_is_taken", {{0, "posix:name"}}, "posix:name"},
        NamespaceCase {"posix_before_dos", {{2, "POSIX~1"}, {0, "posix name"}}, "posix name"},
        NamespaceCase {"win32_before_posix", {{0, "posix link"}, {1, "Win32 name"}}, "Win32 name"},
        NamespaceCase {"both_before_posix", {{0, "posix link"}, {3, "BOTH"}}, "BOTH"},
        NamespaceCase {"first_of_the_best_rank", {{0, "first"}, {0, "second"}}, "first"},
        NamespaceCase {"unknown_namespace_is_no_name", {{4, "four"}, {0xFF, "ff"}}, ""},
        NamespaceCase {"both_before_dos", {{2, "X~1"}, {3, "XY"}}, "XY"}),
    [](const auto& info) { return std::string(info.param.name); });

struct Utf16Case {
    const char* name;
    // Raw UTF-16 units, which need not form valid text; some cases hold half a surrogate pair.
    std::u16string units;
    std::string utf8;
};

class FileNameUtf16 : public ::testing::TestWithParam<Utf16Case> {};

TEST_P(FileNameUtf16, DecodedToUtf8AtItsWholeLength)
{
    RecordBuilder b;
    b.FileName(5, 0, GetParam().units).End();
    FileNameInfo info;
    ASSERT_EQ(FindFileName(b.Bytes(), 0, info), 1);
    EXPECT_EQ(info.Name, GetParam().utf8);
    EXPECT_EQ(info.NameSpace, 0);
}

// The pair D83C DF89 joins to U+1F389, four bytes in UTF-8. A half without its partner becomes
// U+FFFD, EF BF BD, and the unit after it is still decoded. Some literals are split because a hex
// escape would otherwise take the following "e" or "b" as another digit. Strings with a zero
// inside need an explicit length.
INSTANTIATE_TEST_SUITE_P(
    Names, FileNameUtf16,
    ::testing::Values(
        Utf16Case {"latin", u"caf\u00e9 Stra\u00dfe.txt", "caf\xc3\xa9 Stra\xc3\x9f" "e.txt"},
        Utf16Case {"cyrillic", u"\u0424\u043e\u0442\u043e", "\xd0\xa4\xd0\xbe\xd1\x82\xd0\xbe"},
        Utf16Case {"cjk", u"\u65e5\u672c\u8a9e.txt", "\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e.txt"},
        // Characters whose low byte is zero used to cut the name there.
        Utf16Case {"zero_low_bytes", u"a\u0100\u4e00b", "a\xc4\x80\xe4\xb8\x80" "b"},
        Utf16Case {"surrogate_pair", u"\xd83c\xdf89.txt", "\xf0\x9f\x8e\x89.txt"},
        Utf16Case {"lone_high_at_the_end", u"x\xd83c", "x\xef\xbf\xbd"},
        Utf16Case {"high_before_a_letter", u"\xd83cx", "\xef\xbf\xbdx"},
        Utf16Case {"lone_low", u"\xdf89x", "\xef\xbf\xbdx"},
        Utf16Case {"pair_reversed", u"\xdf89\xd83c", "\xef\xbf\xbd\xef\xbf\xbd"},
        Utf16Case {"zero_unit_is_kept", std::u16string(u"a\0b", 3), std::string("a\0b", 3)}),
    [](const auto& info) { return std::string(info.param.name); });

struct LinkCase {
    const char* name;
    std::vector<std::tuple<uint32_t, uint8_t, std::string>> names; // parent, namespace, name
    std::vector<std::string> expected;                              // "name@parent", in order
};

class FileNameLinks : public ::testing::TestWithParam<LinkCase> {};

// Every long (Win32, Win32+DOS) or POSIX name is a hard link; a DOS name folds into the long
// name of its folder; links of one folder stay together.
TEST_P(FileNameLinks, EachHardLinkOnceWithShortTwinsFolded)
{
    RecordBuilder b;
    for (auto& [parent, ns, n] : GetParam().names)
        b.FileName(parent, ns, n);
    b.End();
    // Three blank entries are there beforehand; if the function appended, they would show up in
    // the result.
    std::vector<FileNameInfo> links(3); // refilled, not appended to
    EXPECT_EQ(FindLinkNames(b.Bytes(), links), GetParam().expected.size());
    std::vector<std::string> got;
    for (const auto& l : links)
        got.push_back(l.Name + "@" + std::to_string(l.ParentNumber));
    EXPECT_EQ(got, GetParam().expected);
}

// Links are grouped by folder in the order the folders first appear, so BOTH@5 moves ahead of the
// names in folder 9. A DOS name folds into a long or POSIX name of the same folder even when it
// comes first, as X~1 does. ONLY~1 has no such partner in folder 5 and stays a link.
INSTANTIATE_TEST_SUITE_P(
    Records, FileNameLinks,
    ::testing::Values(LinkCase {"no_name", {}, {}},
                      LinkCase {"win32_with_its_dos_twin", {{5, 2, "LONG~1"}, {5, 1, "Long"}}, {"Long@5"}},
                      LinkCase {"posix_links_in_two_folders", {{5, 0, "a"}, {40, 0, "b"}}, {"a@5", "b@40"}},
                      LinkCase {"windows_link_and_posix_link",
                                {{40, 1, "Win"}, {40, 2, "WIN~1"}, {5, 0, "posix"}},
                                {"Win@40", "posix@5"}},
                      LinkCase {"two_links_in_one_folder",
                                {{5, 0, "posix"}, {9, 2, "D~1"}, {5, 3, "BOTH"}, {9, 0, "p9"}},
                                {"posix@5", "BOTH@5", "p9@9"}},
                      LinkCase {"same_name_twice_is_one_link", {{5, 0, "a"}, {5, 0, "a"}}, {"a@5"}},
                      LinkCase {"dos_name_alone_is_a_link", {{5, 2, "ONLY~1"}, {6, 2, "X~1"}, {6, 1, "x"}},
                                {"ONLY~1@5", "x@6"}},
                      LinkCase {"unknown_namespace_ignored", {{5, 7, "seven"}, {6, 0, "six"}}, {"six@6"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FindFileName, NamedFileNameAttributeIsPassedOver)
{
    RecordBuilder b;
    // The last argument names the attribute itself, not the file. The first attribute would match
    // in type and namespace, so the attribute name alone rules it out.
    b.FileName(7, 1, "named", 0, 0, "x").FileName(9, 1, "plain").End();
    FileNameInfo info;
    ASSERT_EQ(FindFileName(b.Bytes(), 1, info), 1);
    EXPECT_EQ(info.Name, "plain");
    EXPECT_EQ(info.ParentNumber, 9u);
}

// A zero low byte used to end the name; the name is now read to its length (the case table
// above gives the decoded characters).
TEST(FindFileName, NameIsNotCutAtAZeroLowByte)
{
    // The explicit length keeps the zero inside; a plain literal would end at "ab".
    RecordBuilder b;
    b.FileName(5, 1, std::string("ab\0cd", 5)).End();
    FileNameInfo info;
    ASSERT_EQ(FindFileName(b.Bytes(), 1, info), 1);
    EXPECT_EQ(info.Name, std::string("ab\0cd", 5));
}

TEST(FindFileName, NameRunningPastTheRecordIsNotTaken)
{
    RecordBuilder b;
    b.FileName(5, 1, "short").End();
    // Point the value at the record's last 0x42 bytes, with a Win32 name of 255 characters.
    const size_t attr = b.LastAttribute();
    // The fixed part of a file name value is 0x42 bytes, so a value at 1024 - 66 = 958 ends
    // exactly at the record's end and leaves no byte for a name.
    const size_t value = 1024 - 0x42;
    // The value offset at 0x14 counts from the attribute's start, so the attribute's own position
    // is taken off.
    b.Put16(attr + 0x14, static_cast<uint16_t>(value - attr));
    // Byte 0x40 of the value is the length in UTF-16 units: 255 would reach 510 bytes past the
    // record. The byte after it is the namespace.
    b.Bytes()[value + 0x40] = 255;
    b.Bytes()[value + 0x41] = 1;
    FileNameInfo info;
    EXPECT_EQ(FindFileName(b.Bytes(), 1, info), 0);
    b.Bytes()[value + 0x40] = 0; // an empty name there still fits
    EXPECT_EQ(FindFileName(b.Bytes(), 1, info), 1);
    EXPECT_EQ(info.Name, "");
}

// ---- data size ----

TEST(FindDataSize, ResidentNonResidentNamedAndMissing)
{
    uint64_t size = 0;
    RecordBuilder resident;
    resident.ResidentData(300).End();
    ASSERT_EQ(FindDataSize(resident.Bytes(), size), 1);
    EXPECT_EQ(size, 300u);

    RecordBuilder big;
    // The size needs more than 32 bits, so a lookup that reads just the low half fails here.
    big.NonResidentData(0x123456789ull, {0x21, 0x10, 0x00, 0x20, 0x00}).End();
    ASSERT_EQ(FindDataSize(big.Bytes(), size), 1);
    EXPECT_EQ(size, 0x123456789ull);

    RecordBuilder named; // the first $DATA is a named stream, the second the file's data
    named.ResidentData(11, "Zone.Identifier").NonResidentData(4242, {0x11, 0x02, 0x30}).End();
    ASSERT_EQ(FindDataSize(named.Bytes(), size), 1);
    EXPECT_EQ(size, 4242u);

    RecordBuilder none;
    // A named stream is not the file's data, so this record counts as having none.
    none.FileName(5, 1, "dir").ResidentData(5, "stream").End();
    EXPECT_EQ(FindDataSize(none.Bytes(), size), 0);
}

// ---- record sizes ----

// The size a header declares counts only with an array of one entry per 512-byte stride.
TEST(RecordBytesFromHeader, AllocatedSizeWithAMatchingArray)
{
    struct {
        const char* name;
        uint32_t allocated;
        uint16_t count;
        bool file;
        uint32_t expected;
    } cases[] = {
        {"1024", 1024, 3, true, 1024},          {"2048", 2048, 5, true, 2048},
        {"4096", 4096, 9, true, 4096},          {"4096 with the array of 1024", 4096, 3, true, 0},
        {"8192 is not taken", 8192, 17, true, 0}, {"512 is not taken", 512, 2, true, 0},
        {"not a record", 4096, 9, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RecordBuilder b;
        b.Put32(0x1C, c.allocated);
        b.Put16(0x06, c.count);
        if (!c.file)
            b.Bytes()[0] = 'B';
        EXPECT_EQ(RecordBytesFromHeader(b.Bytes().data()), c.expected);
    }
}

// A 4096-byte record keeps attributes past its first 1,024 bytes (a resident file of a few KB):
// the lookups reach them within the record's span, fixed up over all eight strides.
TEST(LargeRecord, AttributesPastTheFirst1024BytesAreFound)
{
    RecordBuilder b(1, 0x48, 4096);
    b.ResidentData(2000).FileName(5, 1, "late.txt").End().Protect(0x0003);
    auto& r = b.Bytes();
    ASSERT_GT(b.LastAttribute(), 2000u);
    EXPECT_EQ(ApplyFixups(r.data(), r.size()), FixupResult::Applied);
    EXPECT_EQ(r[1534], 0x61); // a tail inside the data, restored
    FileNameInfo info;
    ASSERT_EQ(FindBestFileName(r, info), 1);
    EXPECT_EQ(info.Name, "late.txt");
    uint64_t size = 0;
    ASSERT_EQ(FindDataSize(r, size), 1);
    EXPECT_EQ(size, 2000u);
    // Seen as a record of 1,024 bytes, the name lies outside it.
    EXPECT_EQ(FindBestFileName(RecordBytes(r.data(), 1024), info), 0);
}

// ---- attribute walk ----

TEST(AttributeWalk, StopsAtBadLengthsAndAtTheRecordEnd)
{
    {
        RecordBuilder b; // a length above 1,024 ends the walk before the name behind it
        b.ResidentData(8).FileName(5, 1, "behind").End();
        // The first attribute begins at 0x38 and has its length at offset 4. The walk must stop
        // here, because a length of 2000 would lead out of the record.
        b.Put32(0x38 + 4, 2000);
        FileNameInfo info;
        EXPECT_EQ(FindFileName(b.Bytes(), 1, info), 0);
    }
    {
        RecordBuilder b; // an attribute that reaches byte 1,023 is not looked at
        b.FileName(5, 1, "edge").End();
        b.Put32(0x38 + 4, 1023 - 0x38);
        FileNameInfo info;
        EXPECT_EQ(FindFileName(b.Bytes(), 1, info), 0);
        // With this length the attribute ends at 1022 and is accepted; one byte more, as above,
        // ends the walk. The pair pins the limit from both sides.
        b.Put32(0x38 + 4, 1022 - 0x38);
        EXPECT_EQ(FindFileName(b.Bytes(), 1, info), 1);
    }
    {
        RecordBuilder b; // a type of 0 ends the walk
        b.ResidentData(8).FileName(5, 1, "behind").End();
        b.Put32(0x38, 0);
        FileNameInfo info;
        EXPECT_EQ(FindFileName(b.Bytes(), 1, info), 0);
    }
    {
        RecordBuilder b(1, 1020); // first attribute offset too close to the end
        FileNameInfo info;
        uint64_t size;
        EXPECT_EQ(FindFileName(b.Bytes(), 1, info), 0);
        EXPECT_EQ(FindDataSize(b.Bytes(), size), 0);
    }
}

// Every lookup over records of random bytes, placed right before an unreadable page: a read past
// the record's end would crash the test.
TEST(AttributeWalk, RandomRecordsNeverReadOutsideTheBuffer)
{
    const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    void* area = mmap(nullptr, 2 * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    // Two pages are needed, one for the record and one behind it to trap reads. Both come from a
    // single mapping, so they are sure to be adjacent.
    ASSERT_NE(area, MAP_FAILED);
    ASSERT_EQ(mprotect(static_cast<uint8_t*>(area) + page, page, PROT_NONE), 0);
    // The record ends on the last byte before the barred page. Placed anywhere earlier, a short
    // overrun would go unnoticed.
    uint8_t* rec = static_cast<uint8_t*>(area) + page - 1024;
    std::mt19937 rng(1234);
    int named = 0;
    for (int round = 0; round < 20000; ++round) {
        // Start from a valid record and damage it, so that the walk reaches deep.
        RecordBuilder b(static_cast<uint8_t>(rng() & 3));
        b.FileName(5, 1, "f")
            .AttributeList({{0x80, 40}, {0x30, 41}})
            .ResidentData(5)
            .IndexRoot(77)
            .IndexAllocation({0x11, 0x02, 0x40})
            .End();
        std::memcpy(rec, b.Bytes().data(), 1024);
        const int damage = 1 + static_cast<int>(rng() % 8);
        for (int d = 0; d < damage; ++d) {
            const size_t at = rng() % 1024;
            rec[at] = static_cast<uint8_t>(rng());
            // A quarter of the hits become 0xFF, which makes large lengths and offsets more
            // frequent than random values would.
            if (rng() % 4 == 0)
                rec[at] = 0xFF;
        }
        // The lookups have to work on the guarded memory itself; the builder's own buffer has no
        // barred page behind it.
        RecordBytes bytes(rec, 1024);
        FileNameInfo info;
        uint64_t size = 0;
        for (uint8_t ns = 0; ns < 4; ++ns)
            named += FindFileName(bytes, ns, info);
        FindDataSize(bytes, size);
        FindIndexAttribute(bytes, kAttrIndexRoot);
        FindIndexAttribute(bytes, kAttrIndexAllocation);
        DirectoryNumberFromIndexRoot(bytes);
        FirstIndexCluster(bytes);
        FileRecordSet set;
        CollectListedRecords(bytes, set);
        EXPECT_LE(set.Count, FileRecordSet::kMaxNumbers);
        // Comes last because it writes to the record, while the lookups before it should all see
        // the same damage.
        ApplyFixups(rec, 1024);
    }
    // Guards the test itself: if the damage made each record unreadable, the lookups would stop
    // early and prove little.
    EXPECT_GT(named, 0); // the damage left many records readable
    munmap(area, 2 * page);
}

// ---- directory lookups ----

TEST(DirectoryLookups, IndexRootAndAllocation)
{
    RecordBuilder dir(3);
    dir.FileName(5, 1, "Docs").IndexRoot(64).IndexAllocation({0x11, 0x01, 0x2C}).End();
    // The result is the attribute's offset in the record. The name attribute before it takes 0x18
    // + 0x42 + 8 bytes for "Docs", 0x62, rounded up to 0x68.
    EXPECT_EQ(FindIndexAttribute(dir.Bytes(), kAttrIndexRoot), 0x38u + 0x68u);
    // The number is taken from the first entry of the index root, so the entry must carry a name.
    EXPECT_EQ(DirectoryNumberFromIndexRoot(dir.Bytes()), 64u);
    EXPECT_EQ(FirstIndexCluster(dir.Bytes()), 0x2C);
}

struct FirstClusterCase {
    const char* name;
    std::vector<uint8_t> runs;
    int32_t expected;
};

class FirstIndexClusters : public ::testing::TestWithParam<FirstClusterCase> {};

TEST_P(FirstIndexClusters, SignedOffsetOfOneToFourBytes)
{
    RecordBuilder dir(3);
    dir.FileName(5, 1, "D").IndexAllocation(GetParam().runs).End();
    EXPECT_EQ(FirstIndexCluster(dir.Bytes()), GetParam().expected);
}

// The high half of the header byte gives the offset's width, and the bytes are little-endian and
// signed: 80 7F is 0x7F80 = 32640, and 00 00 80 is -8388608. Five bytes exceed the 32-bit result
// and a sparse run has no offset, so both give 0, the same as an empty list.
INSTANTIATE_TEST_SUITE_P(
    Records, FirstIndexClusters,
    ::testing::Values(FirstClusterCase {"one_byte", {0x11, 0x01, 0x20}, 0x20},
                      FirstClusterCase {"two_bytes", {0x21, 0x01, 0x80, 0x7F}, 32640},
                      FirstClusterCase {"three_bytes_negative", {0x31, 0x01, 0x00, 0x00, 0x80}, -8388608},
                      FirstClusterCase {"four_bytes", {0x41, 0x01, 0x56, 0x34, 0x12, 0x00}, 1193046},
                      FirstClusterCase {"five_bytes_give_zero", {0x51, 0x01, 1, 2, 3, 4, 5}, 0},
                      FirstClusterCase {"sparse_gives_zero", {0x01, 0x01}, 0},
                      FirstClusterCase {"empty_gives_zero", {0x00}, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DirectoryLookups, OtherNamesAndEmptyEntriesGiveZero)
{
    RecordBuilder sdh(3); // an index named $SDH is not a directory index
    sdh.FileName(5, 1, "$Secure").IndexRoot(9, 4, "$SDH").IndexAllocation({0x11, 0x01, 0x20}, "$SDH").End();
    EXPECT_EQ(FindIndexAttribute(sdh.Bytes(), kAttrIndexRoot), 0u);
    EXPECT_EQ(DirectoryNumberFromIndexRoot(sdh.Bytes()), 0u);
    EXPECT_EQ(FirstIndexCluster(sdh.Bytes()), 0);

    RecordBuilder empty(3); // first entry without a name (the end entry of an empty folder)
    empty.FileName(5, 1, "Empty").IndexRoot(12, 0).End();
    EXPECT_EQ(DirectoryNumberFromIndexRoot(empty.Bytes()), 0u);

    RecordBuilder all(3);
    // A record number with all bits set is not a usable reference, so it is reported as 0, like no
    // entry at all.
    all.FileName(5, 1, "X").IndexRoot(0xFFFFFFFF).End();
    EXPECT_EQ(DirectoryNumberFromIndexRoot(all.Bytes()), 0u);

    // An index root whose header claims a short length, placed where its first entry's name
    // length byte (attribute offset 144) would lie past the record.
    RecordBuilder late(3);
    // The size is chosen for position: the name attribute ends at 160, and 24 + 704 more bytes put
    // the next attribute at 888. Its byte 144 would then be at 1032, past the 1,024 bytes.
    late.FileName(5, 1, "Late").ResidentData(704);
    const size_t attr = late.NextAttribute();
    ASSERT_EQ(attr, 888u);
    late.Put32(attr, kAttrIndexRoot);
    // The claimed length of 0x20 ends inside the record, so the attribute walk accepts the header.
    // The check for the entry's own bytes must therefore be made separately.
    late.Put32(attr + 4, 0x20);
    late.Bytes()[attr + 9] = 4;
    const char* name = "$I30";
    for (int i = 0; i < 4; ++i)
        late.Bytes()[attr + 0x18 + 2 * i] = static_cast<uint8_t>(name[i]);
    late.Put32(attr + 0x20, kAttrEnd);
    // The attribute is found, yet the lookup below gives 0: finding the header does not mean that
    // its first entry can be read.
    EXPECT_EQ(FindIndexAttribute(late.Bytes(), kAttrIndexRoot), attr);
    EXPECT_EQ(DirectoryNumberFromIndexRoot(late.Bytes()), 0u);
}

// ---- listed records ----

TEST(CollectListedRecords, EntriesInOrderWithDuplicates)
{
    RecordBuilder b;
    b.AttributeList({{0x10, 70}, {0x30, 70}, {0x80, 71}, {0x80, 72}, {0x80, 71}}).FileName(5, 1, "f").End();
    FileRecordSet set;
    // Stands for a base record already in the set. Collecting appends behind it and does not
    // remove repeats, so 70 appears three times.
    set.Add(70);
    CollectListedRecords(b.Bytes(), set);
    ASSERT_EQ(set.Count, 6u);
    EXPECT_EQ(std::vector<uint32_t>(set.Numbers.begin(), set.Numbers.begin() + 6),
              (std::vector<uint32_t> {70, 70, 70, 71, 72, 71}));
}

TEST(CollectListedRecords, AtMostFiftyNumbers)
{
    std::vector<RecordBuilder::ListEntry> entries;
    for (uint32_t i = 0; i < 28; ++i)
        entries.push_back({0x80, 100 + i});
    RecordBuilder b;
    b.AttributeList(entries).End();
    FileRecordSet set;
    // The first pass leaves 29 numbers and the extra one makes 30, so the second pass has room for
    // 20. The last number stored is its twentieth entry, 119; the other eight are dropped without
    // an error.
    set.Add(1);
    CollectListedRecords(b.Bytes(), set);
    set.Add(2);
    CollectListedRecords(b.Bytes(), set); // 1 + 28 + 1 + 20 of the second pass
    EXPECT_EQ(set.Count, 50u);
    EXPECT_EQ(set.Numbers[49], 100u + 19);
}

TEST(CollectListedRecords, NonResidentListIsPassedOverAndValueBoundsTheEntries)
{
    RecordBuilder nonResident;
    // The entries of a non-resident list lie in clusters outside the record, so there is nothing
    // to collect from the record itself.
    nonResident.NonResidentAttributeList(0x40, {0x11, 0x01, 0x30}).End();
    FileRecordSet set;
    CollectListedRecords(nonResident.Bytes(), set);
    EXPECT_EQ(set.Count, 0u);

    // A resident list followed by another attribute: that attribute's header is no entry.
    RecordBuilder b;
    // The value's length has to bound the entries: the next attribute starts with a type and a
    // length just as a list entry does, and could be taken for one.
    b.AttributeList({{0x80, 33}}).FileName(5, 1, "after").ResidentData(9).End();
    CollectListedRecords(b.Bytes(), set);
    ASSERT_EQ(set.Count, 1u);
    EXPECT_EQ(set.Numbers[0], 33u);
}

} // namespace
} // namespace vesker
