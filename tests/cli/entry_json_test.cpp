// The streamed scan document is the library's document byte for byte, for hand-made lists whose
// names need every kind of escaping and whose NTFS files carry every mix of data flags, with and
// without entries, for both families.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/scan_session.h"
#include "cli/entry_listing.h"

namespace vesker {
namespace {

std::string Streamed(const ScanSession& s)
{
    char* buf = nullptr;
    size_t len = 0;
    FILE* f = ::open_memstream(&buf, &len);
    cli::WriteVolumeJson(f, s);
    std::fclose(f);
    std::string out(buf, len);
    std::free(buf);
    return out;
}

std::string Library(const ScanSession& s)
{
    return cli::VolumeJson(s, cli::ListVolumeEntries(s)).dump(2) + "\n";
}

// Names that need escaping: quote, backslash, the short escapes, other control bytes, DEL and
// Latin-1 bytes that become two UTF-8 bytes.
const char* const kNames[] = {"plain.txt",   "quo\"te", "back\\slash",      "tab\there", "nl\nx\r\b\f",
                              "ctl\x01\x1f", "del\x7f", "caf\xe9 \xff.doc", ""};

struct Case {
    const char* label;
    FsTypeCode fs;
    int scanType;
    bool withEntries;
};

class StreamedJson : public ::testing::TestWithParam<Case> {};

TEST_P(StreamedJson, MatchesTheLibraryDocument)
{
    const Case& c = GetParam();
    ScanSession s;
    s.Volume.FsType = c.fs;
    s.ScanType = c.scanType;
    s.Volume.ClusterBase = 100;
    s.Volume.VolumeEnd = 100000;
    if (c.withEntries) {
        uint32_t n = 0;
        for (const char* name : kNames) {
            ++n;
            if (c.fs == kFsNtfs) {
                // Folder n sits in folder n-1 (the first in the root, 5); one file in each.
                s.Ntfs.NtfsFolderList.push_back({name, 100 + n, n == 1 ? 5u : 99 + n, 1000 * n, 2000 * n, n, n % 2});
                // Data flags and streams in every mix: compressed, encrypted (never also called
                // compressed), a named stream, a compressed stream, none.
                const auto flags = static_cast<uint16_t>(n % 4 == 1       ? 0x0001
                                                             : n % 4 == 2 ? kNtfsDataEncrypted | 0x0001
                                                                          : 0);
                const std::string stream = n % 3 == 1 ? "s" : "";
                if (c.scanType == 2) {
                    s.Sweep.SweepFiles.push_back({name, 200 + n, 100 + n, 300 + n, 11, 22, 33 * n, 1, n % 3 == 0});
                    s.Sweep.SweepFiles.back().DataFlags = flags;
                    s.Sweep.SweepFiles.back().StreamName = stream;
                } else {
                    s.Ntfs.NtfsFileList.push_back({name, 300 + n, 100 + n, 11, 22, 33 * n, n % 3 == 0, 400 + n});
                    s.Ntfs.NtfsFileList.back().DataFlags = flags;
                    s.Ntfs.NtfsFileList.back().StreamName = stream;
                }
            } else {
                s.Fat.FatFolderList.push_back({name, 10 + n, n == 1 ? 0u : 9 + n, 0x2821, 0x2822, n, n % 2});
                s.Fat.FatFileList.push_back({name, 50 + n, 10 + n, 0x2821, 0x2822, 7 * n, n % 3 == 0, n});
            }
        }
        // A file in no folder is left out by both.
        s.Fat.FatFileList.push_back({"lost", 99, 7777, 0, 0, 1, 0, 99});
        s.Ntfs.NtfsFileList.push_back({"lost", 99, 7777, 0, 0, 1, 0, 99});
        s.Fat.FatFolderCount = s.Ntfs.NtfsFolderCount = 9;
        s.Fat.FatFileCount = s.Ntfs.NtfsFileCount = 10;
    }
    const std::string lib = Library(s);
    if (c.withEntries) {
        ASSERT_NE(lib.find("caf\xc3\xa9"), std::string::npos); // the lists did produce entries
        ASSERT_NE(lib.find("\\u0001"), std::string::npos);
        if (c.fs == kFsNtfs) {
            ASSERT_NE(lib.find("\"compressed\": true"), std::string::npos);
            ASSERT_NE(lib.find("\"encrypted\": true"), std::string::npos);
            ASSERT_NE(lib.find("\"stream\": true"), std::string::npos);
        }
    }
    EXPECT_EQ(Streamed(s), lib);
}

const Case kCases[] = {
    {"Fat32", kFsFat32, 1, true},    {"Fat16Empty", kFsFat16, 1, false}, {"Ntfs", kFsNtfs, 1, true},
    {"NtfsSweep", kFsNtfs, 2, true}, {"NtfsEmpty", kFsNtfs, 1, false},
};

INSTANTIATE_TEST_SUITE_P(Lists, StreamedJson, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.label); });

} // namespace
} // namespace vesker
