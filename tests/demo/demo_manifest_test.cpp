// The bundled demo disk and its manifest must agree: later tests scan and recover from the
// image and check what they find against the manifest. The tables are read here with plain
// file reads, independent of the product's own partition reader.
#include <algorithm>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "support/cli_run.h"
#include "support/fixtures.h"

namespace vesker {
namespace {

using nlohmann::json;

// Partition starts and lengths in the tables are counted in units of this size, so byte offsets
// and sizes here are sector numbers multiplied by it.
constexpr uint64_t kSector = 512;

std::string ManifestPath()
{
    return std::string(VESKER_SOURCE_DIR) + "/demo/demo-disk.manifest.json";
}

// Parsing runs with exceptions off, so bad JSON comes back as a discarded value and is reported
// with the file's path. The checks are not fatal because the function returns a value; a caller's
// later at() on a discarded document throws and ends that test.
json LoadManifest()
{
    std::ifstream in(ManifestPath());
    EXPECT_TRUE(in.good()) << "cannot open " << ManifestPath();
    json m = json::parse(in, nullptr, false);
    EXPECT_FALSE(m.is_discarded()) << ManifestPath() << " is not valid JSON";
    return m;
}

// The result is 512 bytes long even when the read fails or falls short, with zeros in the unread
// part, so callers may index fixed offsets such as 510 without checking the length.
std::string ReadSector(const std::string& path, uint64_t lba)
{
    std::ifstream in(path, std::ios::binary);
    in.seekg(static_cast<std::streamoff>(lba * kSector));
    std::string s(kSector, '\0');
    in.read(s.data(), kSector);
    EXPECT_EQ(static_cast<uint64_t>(in.gcount()), kSector) << "short read at sector " << lba;
    return s;
}

// Each byte goes through unsigned char first, since a plain char of 0x80 or more could sign-extend
// and set all the higher bits. Bytes 00 08 00 00 give 2048. The caller must leave four bytes from
// the given offset.
uint32_t Le32(const std::string& s, size_t at)
{
    return static_cast<uint32_t>(static_cast<unsigned char>(s[at])) |
        static_cast<uint32_t>(static_cast<unsigned char>(s[at + 1])) << 8 |
        static_cast<uint32_t>(static_cast<unsigned char>(s[at + 2])) << 16 |
        static_cast<uint32_t>(static_cast<unsigned char>(s[at + 3])) << 24;
}

bool HasSignature(const std::string& s)
{
    return static_cast<unsigned char>(s[510]) == 0x55 && static_cast<unsigned char>(s[511]) == 0xAA;
}

// 0x05 is the extended type with CHS addressing and 0x0F the one with LBA; both hold a chain of
// logical partitions and no file system of their own.
bool IsExtendedType(uint8_t t)
{
    return t == 0x05 || t == 0x0F;
}

struct TableRow {
    uint8_t type = 0;
    uint32_t start = 0;
    uint32_t sectors = 0;
    uint32_t tableSector = 0; // 0 for the MBR, else the EBR that holds the row
};

// An extended row whose type is still 0 means that the disk has no extended partition.
struct DiskTables {
    std::vector<TableRow> data; // in table order: primaries, then the logical chain
    TableRow extended;
};

// Reads the four MBR rows, then follows the EBR chain, turning the logical starts into absolute
// sectors. With an extended partition at 10000, the first EBR is sector 10000 and a row start of
// 63 in it becomes 10063. A link of 5000 leads to sector 15000, because links count from the
// extended partition, while row starts count from the EBR that holds them.
DiskTables ReadTables(const std::string& image)
{
    DiskTables t;
    std::string mbr = ReadSector(image, 0);
    EXPECT_TRUE(HasSignature(mbr)) << "MBR signature";
    for (int k = 0; k < 4; ++k) {
        // The table begins at byte 446 with 16 bytes a row, so row 1 is at 462. Within a row the
        // type is at 4, the start at 8 and the sector count at 12.
        size_t e = 446 + 16 * k;
        TableRow row {static_cast<uint8_t>(mbr[e + 4]), Le32(mbr, e + 8), Le32(mbr, e + 12), 0};
        if (row.type == 0)
            continue;
        if (IsExtendedType(row.type))
            t.extended = row;
        else
            t.data.push_back(row);
    }
    if (t.extended.type == 0)
        return t;
    // Remembers the EBR sectors already visited. A repeated one fails the test and ends the walk,
    // and the limit of 64 bounds a chain that never repeats, so a damaged image cannot hang the
    // test.
    std::set<uint32_t> seen;
    uint32_t offset = 0;
    while (seen.size() < 64) {
        uint32_t lba = t.extended.start + offset;
        if (!seen.insert(lba).second) {
            ADD_FAILURE() << "EBR chain loops at sector " << lba;
            break;
        }
        std::string ebr = ReadSector(image, lba);
        EXPECT_TRUE(HasSignature(ebr)) << "EBR signature at sector " << lba;
        TableRow row {static_cast<uint8_t>(ebr[446 + 4]), lba + Le32(ebr, 446 + 8), Le32(ebr, 446 + 12), lba};
        // An EBR with an empty first row adds no volume, but its link is still followed.
        if (row.type != 0)
            t.data.push_back(row);
        // The second row of an EBR, at 446 + 16 = 462, links to the next one. Any type that is not
        // extended, 0 included, ends the chain.
        uint8_t linkType = static_cast<uint8_t>(ebr[462 + 4]);
        if (!IsExtendedType(linkType))
            break;
        offset = Le32(ebr, 462 + 8);
    }
    return t;
}

struct ExpectedVolume {
    int row;
    const char* fs;
    uint8_t type;
    const char* table;
    size_t fsStringAt; // where the boot sector names its file system
    const char* fsString;
};

// The order must match the manifest's partitions and the rows of ReadTables, since the tests pair
// them by index. The strings keep their trailing spaces because exactly eight bytes of the boot
// sector are compared.
const ExpectedVolume kVolumes[] = {
    {1, "FAT16", 0x06, "MBR", 54, "FAT16   "},
    {2, "FAT32", 0x0C, "MBR", 82, "FAT32   "},
    {3, "NTFS", 0x07, "EBR", 3, "NTFS    "},
    {4, "FAT16", 0x06, "EBR", 54, "FAT16   "},
};

TEST(DemoDisk, ManifestListsFourVolumesInTableOrder)
{
    json m = LoadManifest();
    ASSERT_TRUE(m.contains("partitions"));
    const json& parts = m.at("partitions");
    // Fatal, because the loop indexes kVolumes by the manifest's position.
    ASSERT_EQ(parts.size(), std::size(kVolumes));
    for (size_t i = 0; i < parts.size(); ++i) {
        SCOPED_TRACE("row " + std::to_string(kVolumes[i].row));
        EXPECT_EQ(parts[i].at("row").get<int>(), kVolumes[i].row);
        EXPECT_EQ(parts[i].at("fs").get<std::string>(), kVolumes[i].fs);
        EXPECT_EQ(parts[i].at("type").get<int>(), kVolumes[i].type);
        EXPECT_EQ(parts[i].at("table").get<std::string>(), kVolumes[i].table);
    }
}

TEST(DemoDisk, UnpackedImageIsTheOneTheManifestDescribes)
{
    json m = LoadManifest();
    std::string digest = test::ReadWholeFile(test::FixturePath("demo-disk.img.sha256"));
    // The digest file may end in a newline or spaces, which the manifest's value does not have.
    while (!digest.empty() && (digest.back() == '\n' || digest.back() == ' '))
        digest.pop_back();
    EXPECT_EQ(digest, m.at("sha256").get<std::string>())
        << "demo/demo-disk.img.xz and demo/demo-disk.manifest.json do not belong together, "
           "or the unpacked fixture is stale";
}

TEST(DemoDisk, TablesAndBootSectorsAgreeWithManifest)
{
    json m = LoadManifest();
    test::ImageGuard guard(test::FixturePath("demo-disk.img"));
    const std::string& image = guard.path();

    // Opened at the end, so tellg gives the file size. A failed open gives -1, which turns into a
    // huge unsigned number and fails the comparison.
    std::ifstream probe(image, std::ios::binary | std::ios::ate);
    EXPECT_EQ(static_cast<uint64_t>(probe.tellg()), m.at("sectors").get<uint64_t>() * kSector);

    DiskTables t = ReadTables(image);
    EXPECT_EQ(t.extended.type, m.at("extended").at("type").get<int>());
    EXPECT_EQ(t.extended.start, m.at("extended").at("start").get<uint32_t>());
    EXPECT_EQ(t.extended.sectors, m.at("extended").at("sectors").get<uint32_t>());

    const json& parts = m.at("partitions");
    // Must stop the test on a mismatch, as the loop uses one index for both lists.
    ASSERT_EQ(t.data.size(), parts.size());
    for (size_t i = 0; i < parts.size(); ++i) {
        const json& p = parts[i];
        const TableRow& row = t.data[i];
        SCOPED_TRACE("row " + std::to_string(p.at("row").get<int>()));
        EXPECT_EQ(row.type, p.at("type").get<int>());
        EXPECT_EQ(row.start, p.at("start").get<uint32_t>());
        EXPECT_EQ(row.sectors, p.at("sectors").get<uint32_t>());
        if (p.at("table") == "EBR")
            EXPECT_EQ(row.tableSector, p.at("ebr").get<uint32_t>());
        else
            EXPECT_EQ(row.tableSector, 0u);

        std::string boot = ReadSector(image, row.start);
        EXPECT_TRUE(HasSignature(boot));
        EXPECT_EQ(boot.substr(kVolumes[i].fsStringAt, 8), kVolumes[i].fsString);
        // The hidden sector count at byte 28 equals the absolute start for logical volumes too,
        // not the distance from their EBR.
        EXPECT_EQ(Le32(boot, 28), row.start) << "hidden sectors";
        EXPECT_EQ(static_cast<unsigned char>(boot[13]), p.at("sectors_per_cluster").get<unsigned>());
        if (p.at("fs") == "NTFS") {
            // The backup boot sector is the partition's last sector.
            EXPECT_EQ(ReadSector(image, uint64_t(row.start) + row.sectors - 1), boot);
        }
    }
}

TEST(DemoDisk, EveryVolumeHoldsWhatScansAndRecoveryNeed)
{
    json m = LoadManifest();
    // Entries are checked in one pass, so a folder must be listed before whatever lies in it. The
    // flags and sums gathered on the way are tested per volume, so each volume has to hold every
    // kind of file by itself.
    for (const json& p : m.at("partitions")) {
        SCOPED_TRACE("row " + std::to_string(p.at("row").get<int>()));
        std::map<std::string, bool> folders; // path -> deleted
        bool nestedLiveFile = false, deletedFileInLiveFolder = false, bigFile = false;
        std::set<std::string> deletedFoldersWithFiles;
        uint64_t liveBytes = 0;
        for (const json& e : p.at("entries")) {
            const std::string path = e.at("path").get<std::string>();
            const bool deleted = e.at("deleted").get<bool>();
            const bool isFolder = e.at("kind").get<std::string>() == "folder";
            EXPECT_FALSE(path.empty() || path.front() == '/' || path.back() == '/') << path;
            EXPECT_TRUE(e.contains("short_name")) << path;

            // For "docs/old/a.txt" the parent is "docs/old". A path without a slash lies in the
            // root, which has no entry and counts as live.
            const size_t slash = path.rfind('/');
            const std::string parent = slash == std::string::npos ? "" : path.substr(0, slash);
            bool parentDeleted = false;
            if (!parent.empty()) {
                auto it = folders.find(parent);
                ASSERT_NE(it, folders.end()) << path << " comes before its folder";
                parentDeleted = it->second;
                if (parentDeleted) {
                    EXPECT_TRUE(deleted) << path << " lies in a deleted folder";
                }
            }
            if (isFolder) {
                // emplace refuses a path that is already there, which exposes a folder listed
                // twice.
                EXPECT_TRUE(folders.emplace(path, deleted).second) << "duplicate " << path;
                continue;
            }
            const std::string sha = e.at("sha256").get<std::string>();
            EXPECT_EQ(sha.size(), 64u) << path;
            EXPECT_EQ(sha.find_first_not_of("0123456789abcdef"), std::string::npos) << path;
            const uint64_t size = e.at("size").get<uint64_t>();
            if (!deleted) {
                liveBytes += size;
                // Two slashes mean at least two folders deep: "a/b/c.txt" counts, "a/c.txt" does
                // not.
                nestedLiveFile |= std::count(path.begin(), path.end(), '/') >= 2;
                bigFile |= size >= 2u * 1024 * 1024;
            } else if (!parentDeleted) {
                // Deleted files in the root land here too, as the root counts as live.
                deletedFileInLiveFolder = true;
            } else {
                // Keyed by the direct parent only, so several files in one deleted folder count
                // once.
                deletedFoldersWithFiles.insert(parent);
            }
        }
        EXPECT_TRUE(nestedLiveFile);
        EXPECT_TRUE(deletedFileInLiveFolder);
        EXPECT_FALSE(deletedFoldersWithFiles.empty());
        EXPECT_TRUE(bigFile);
        // Volumes are kept mostly empty so that deleted clusters are never reused.
        EXPECT_LT(liveBytes, p.at("sectors").get<uint64_t>() * kSector / 4);
    }
}

// What the run command shows first: the partition list of the demo disk.
TEST(DemoDisk, CommandLineListsTheManifestsPartitions)
{
    json m = LoadManifest();
    test::ImageGuard guard(test::FixturePath("demo-disk.img"));
    auto r = test::RunCli("partitions --json " + guard.path());
    // Checked before parsing, so a failed run is reported as such and not as bad JSON.
    ASSERT_EQ(r.status, 0);
    json doc = json::parse(r.out, nullptr, false);
    ASSERT_FALSE(doc.is_discarded()) << r.out;
    const json& listed = doc.at("partitions");
    const json& parts = m.at("partitions");
    ASSERT_EQ(listed.size(), parts.size());
    for (size_t i = 0; i < parts.size(); ++i) {
        SCOPED_TRACE("row " + std::to_string(i + 1));
        EXPECT_EQ(listed[i].at("row"), parts[i].at("row"));
        EXPECT_EQ(listed[i].at("fs"), parts[i].at("fs"));
        EXPECT_EQ(listed[i].at("start"), parts[i].at("start"));
        EXPECT_EQ(listed[i].at("sectors"), parts[i].at("sectors"));
        // The number in the label runs on from the primaries into the logical volumes, starting at
        // 1, so the third volume reads "Partition 3 - NTFS".
        EXPECT_EQ(listed[i].at("label").get<std::string>(),
                  "Partition " + std::to_string(i + 1) + " - " + parts[i].at("fs").get<std::string>());
    }
}

} // namespace
} // namespace vesker
