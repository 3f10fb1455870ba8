// FAT names as the volume holds them, over images made with mkfs.fat and mtools: every file of
// the manifest listed by the engine under its exact UTF-8 path, and by vesker-cli scan and
// recover (byte for byte); a slot whose checksum no longer matches gives the short name.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "fat/fat_advanced.h"
#include "fat/fat_fixture.h"
#include "fat/fat_mount.h"
#include "recovery/sha256.h"
#include "recovery/temp_folder.h"
#include "support/cli_run.h"
#include "support/fixtures.h"
#include "support/recording_progress.h"

namespace vesker {
namespace {

// One manifest line: the path within the volume in UTF-8, the file's size in bytes and the digest
// its recovered content must have.
struct NamedFile {
    std::string path;
    uint32_t size = 0;
    std::string sha256;
};

// Swaps the last four characters of the image name for ".manifest", so fat_names16.img is paired
// with fat_names16.manifest. Each line is split at its first two tabs, and the rest of the line is
// the digest.
std::vector<NamedFile> ReadNamesManifest(const std::string& image)
{
    const std::string file = test::FixturePath(image.substr(0, image.size() - 4) + ".manifest");
    std::istringstream in(test::ReadWholeFile(file));
    std::vector<NamedFile> out;
    std::string line;
    while (std::getline(in, line)) {
        NamedFile f;
        const size_t a = line.find('\t'), b = line.find('\t', a + 1);
        f.path = line.substr(0, a);
        // The length leaves out both tabs: with a = 5 and b = 8 the size is the two characters at
        // 6 and 7. std::stoul throws if no number stands there.
        f.size = static_cast<uint32_t>(std::stoul(line.substr(a + 1, b - a - 1)));
        f.sha256 = line.substr(b + 1);
        out.push_back(f);
    }
    // The tests loop over this list, so an empty or cut-off manifest would let them pass with
    // little or nothing checked.
    EXPECT_GT(out.size(), 40u) << file;
    return out;
}

const test::FatImage kNames16 {"fat_names16.img", 2048, 16384, kFsFat16, 2048};
const test::FatImage kNames32 {"fat_names32.img", 2048, 36864, kFsFat32, 512};
const test::FatImage kNameImages[] = {kNames16, kNames32};

class FatNames : public ::testing::TestWithParam<test::FatImage> {};

TEST_P(FatNames, EngineListsEveryFileUnderItsName)
{
    test::ImageGuard guard(test::FixturePath(GetParam().file));
    auto session = test::OpenForMount(GetParam());
    test::RecordingProgress progress;
    ReadFatVolume(*session, progress, StopToken());
    const auto listing = test::Listing(*session);
    for (const auto& m : ReadNamesManifest(GetParam().file)) {
        auto it = listing.find(m.path);
        // The assertion must come before the iterator is used. Only names missing from the listing
        // fail here; an entry the manifest lacks goes unnoticed.
        ASSERT_NE(it, listing.end()) << m.path;
        EXPECT_EQ(it->second.kind, "file") << m.path;
        EXPECT_EQ(it->second.size, m.size) << m.path;
    }
    // The lower-case 8.3 names mtools writes with the case bits.
    EXPECT_EQ(listing.count("plain.txt"), 1u);
    // Name and extension are lowered separately: here only the part before the dot is in lower
    // case.
    EXPECT_EQ(listing.count("lower.TXT"), 1u);
    EXPECT_EQ(listing.count("UPPER.TXT"), 1u);
}

TEST_P(FatNames, CliScanAndRecoverAllUnderTheSameNames)
{
    test::ImageGuard guard(test::FixturePath(GetParam().file));
    const auto manifest = ReadNamesManifest(GetParam().file);
    const auto scan = test::RunCli("--json scan " + guard.path() + " --partition 1");
    ASSERT_EQ(scan.status, 0);
    const auto listed = nlohmann::json::parse(scan.out);
    std::map<std::string, nlohmann::json> byPath;
    for (const auto& e : listed["entries"])
        byPath[e["path"].get<std::string>()] = e;
    for (const auto& m : manifest) {
        auto it = byPath.find(m.path);
        ASSERT_NE(it, byPath.end()) << m.path;
        // For a file in the root, rfind gives npos and adding 1 wraps to 0, so the whole path is
        // taken as the name.
        EXPECT_EQ(it->second["name"], m.path.substr(m.path.rfind('/') + 1)) << m.path;
        EXPECT_EQ(it->second["size"], m.size) << m.path;
    }

    test::TempFolder dir;
    const std::string to = dir / "out";
    // The option --json follows the subcommand here but precedes it in the scan above, so both
    // positions are exercised.
    const auto r = test::RunCli("recover --json " + guard.path() + " --partition 1 --to '" + to + "' --all");
    ASSERT_EQ(r.status, 0) << r.out;
    const auto doc = nlohmann::json::parse(r.out);
    EXPECT_EQ(doc["failed"], 0);
    // Equality also catches surplus files, which the loop below would not see because it visits
    // manifest paths only.
    EXPECT_EQ(doc["written"], manifest.size());
    for (const auto& m : manifest) {
        const std::string out = to + "/" + m.path;
        ASSERT_TRUE(std::filesystem::exists(out)) << out;
        EXPECT_EQ(test::Sha256Hex(test::ReadWholeFile(out)), m.sha256) << m.path;
    }
}

INSTANTIATE_TEST_SUITE_P(Images, FatNames, ::testing::ValuesIn(kNameImages),
                         [](const auto& info) { return test::ImageName(info.param); });

// The first long-name slot of "Straße.txt" (its units "Straß" from byte 1 on).
size_t FindSlot(const std::string& bytes)
{
    // The units are UTF-16 with the low byte first, ß being 0xDF. The array holds zero bytes, so
    // the search string needs its explicit length. These five units fill bytes 1 to 10 of a slot;
    // a sixth would not follow directly, as byte 11 holds the attributes.
    const char units[] = {'S', 0, 't', 0, 'r', 0, 'a', 0, '\xdf', 0};
    const size_t at = bytes.find(std::string(units, sizeof units));
    // Steps back from the first unit to the slot's sequence byte; npos is passed on unchanged for
    // the caller to test.
    return at == std::string::npos ? at : at - 1;
}

TEST(FatNamesEdited, SlotWithAnotherChecksumGivesTheShortName)
{
    test::ImageGuard guard(test::FixturePath(kNames16.file));
    std::string bytes = test::ReadWholeFile(guard.path());
    const size_t slot = FindSlot(bytes);
    ASSERT_NE(slot, std::string::npos);
    // Attribute 0x0F marks a long-name slot, which shows that the match is a directory entry and
    // not text in some file's data.
    ASSERT_EQ(static_cast<uint8_t>(bytes[slot + 11]), 0x0F);
    // XOR with a nonzero value changes the checksum whatever it was, so it can no longer match the
    // short entry.
    bytes[slot + 13] = static_cast<char>(bytes[slot + 13] ^ 0x33); // a slot left by another name
    test::TempFolder dir;
    const std::string copy = dir / "edited.img";
    // The temporary stream is closed at the end of this statement, so the copy is complete before
    // the CLI opens it.
    std::ofstream(copy, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    const auto scan = test::RunCli("--json scan " + copy + " --partition 1");
    ASSERT_EQ(scan.status, 0);
    const auto listed = nlohmann::json::parse(scan.out);
    std::map<std::string, nlohmann::json> byPath;
    for (const auto& e : listed["entries"])
        byPath[e["path"].get<std::string>()] = e;
    EXPECT_EQ(byPath.count("Straße.txt"), 0u);
    // Must stop the test on a miss, because operator[] on the next line would insert an empty
    // entry instead of failing.
    ASSERT_EQ(byPath.count("STRAßE.TXT"), 1u); // 0xE1 is sharp s in code page 437
    EXPECT_EQ(byPath["STRAßE.TXT"]["size"], 4100);
    EXPECT_EQ(byPath.count("café.txt"), 1u); // the others keep their names
}

// The code page of short names is the user's choice: byte 0x90 of "CAF\x90" is E acute in 437
// and Cyrillic ER in 866 (lowered by the case bits).
TEST(FatNamesCodePage, CliOptionChoosesTheCodePage)
{
    test::ImageGuard guard(test::FixturePath(kNames16.file));
    // The empty option must give the same name as 437, which pins the default code page. The other
    // options end in a space because they are joined directly to the subcommand.
    for (const auto& [option, name] : {std::pair<std::string, std::string> {"", "caf\u00e9.txt"},
                                       {"--codepage 437 ", "caf\u00e9.txt"},
                                       {"--codepage 866 ", "caf\u0440.txt"}}) {
        const auto scan = test::RunCli("--json " + option + "scan " + guard.path() + " --partition 1");
        ASSERT_EQ(scan.status, 0) << option;
        const auto listed = nlohmann::json::parse(scan.out);
        size_t found = 0;
        for (const auto& e : listed["entries"])
            found += e["path"] == name ? 1 : 0;
        EXPECT_EQ(found, 1u) << option << name;
    }
}

// The advanced road reads a directory in blocks: a name whose slots end one block and whose
// short entry begins the next is carried over.
TEST(FatNamesAdvanced, NameStraddlingTwoBlocks)
{
    // Block 0 holds 14 filler entries and two long-name slots, 16 * 32 = 512 bytes, so the short
    // entry has to open block 1. The zeroed entry after it marks the end of the directory.
    uint8_t blocks[2][512] = {};
    const char16_t part1[13] = {u'L', u'o', u'n', u'g', u' ', u'n', u'a', u'm', u'e', u' ', u'o', u'f', u' '};
    const char16_t part2[5] = {u'b', u'l', u'o', u'c', u'k'};
    const char name11[12] = "LONGNA~1   ";
    uint8_t sum = ShortNameChecksum(reinterpret_cast<const uint8_t*>(name11));
    // Byte offsets of a slot's 13 units, in runs of five, six and two that step round the
    // attribute, checksum and cluster fields.
    const int offs[13] = {1, 3, 5, 7, 9, 14, 16, 18, 20, 22, 24, 28, 30};
    auto slot = [&](uint8_t* e, uint8_t seq, const char16_t* units, int n) {
        e[0] = seq;
        e[11] = 0x0F;
        e[13] = sum;
        for (int i = 0; i < 13; ++i) {
            // A name shorter than the slot ends with one 0 unit and is padded with 0xFFFF. For
            // part2, n = 5: units 0 to 4 are text, 5 is 0 and 6 to 12 are padding; part1 fills its
            // slot and gets no terminator.
            const uint16_t u = i < n ? static_cast<uint16_t>(units[i]) : (i == n ? 0 : 0xFFFF);
            std::memcpy(e + offs[i], &u, 2);
        }
    };
    for (int s = 0; s < 14; ++s) {
        uint8_t* e = blocks[0] + 32 * s;
        std::memcpy(e, "FILL    TXT", 11);
        e[26] = static_cast<uint8_t>(10 + s);
    }
    // Slots are stored last part first: 0x42 is part 2 with the 0x40 bit that marks the final
    // part, and 0x01 directly precedes the short entry.
    slot(blocks[0] + 32 * 14, 0x42, part2, 5);
    slot(blocks[0] + 32 * 15, 0x01, part1, 13);
    std::memcpy(blocks[1], name11, 11);
    blocks[1][26] = 40;
    MountSession session;
    session.Volume.FsType = kFsFat16;
    LongNameCarry carry;
    int endFlag = 0;
    ParseDirectoryBlock(session, blocks[0], 0, endFlag, 100, 1, 0, 0, carry);
    // The same carry goes to both calls, since it alone brings the two slots from block 0 to the
    // short entry here.
    ParseDirectoryBlock(session, blocks[1], 0, endFlag, 101, 1, 0, 0, carry);
    // 14 fillers plus the long-named file. The fillers share one name but have different clusters,
    // and the slots are not listed themselves.
    ASSERT_EQ(session.Fat.FatFileList.size(), 15u);
    EXPECT_EQ(session.Fat.FatFileList.back().Name, "Long name of block");
    EXPECT_EQ(session.Fat.FatFileList.back().FirstCluster, 40u);
}

} // namespace
} // namespace vesker
