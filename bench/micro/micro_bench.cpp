// Micro-benchmarks of the per-entry work of the scans: FAT directory-sector parsing, MFT record
// fixups, run-list decoding and the Find Files pattern rule. Inputs are built here, shaped like
// the bench disk's: long names of about 25 characters, 4 KiB clusters, fragmented runs.
#include <benchmark/benchmark.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "app/memory_surface.h"
#include "app/scan_session.h"
#include "app/surface_progress.h"
#include "fat/fat_directory.h"
#include "ntfs/ntfs_record.h"
#include "ntfs/ntfs_runs.h"
#include "tools/match_pattern.h"

namespace vesker {
namespace {

// The surface the command line sees, minus the terminal: texts are kept, nothing is drawn.
class QuietSurface : public MemorySurface {};

uint8_t LfnChecksum(const uint8_t* shortName)
{
    uint8_t sum = 0;
    for (int i = 0; i < 11; ++i)
        sum = static_cast<uint8_t>(((sum & 1) << 7) + (sum >> 1) + shortName[i]);
    return sum;
}

// One directory sector: 5 files, each two long-name slots and its short entry, then one free slot.
std::array<uint8_t, 512> DirectorySector()
{
    std::array<uint8_t, 512> s {};
    for (int f = 0; f < 5; ++f) {
        uint8_t* shortEntry = s.data() + (f * 3 + 2) * 32;
        char shortName[12];
        std::snprintf(shortName, sizeof shortName, "DOC%05dTXT", f);
        std::memcpy(shortEntry, shortName, 11);
        shortEntry[11] = 0x20;
        shortEntry[26] = static_cast<uint8_t>(10 + f); // first cluster
        shortEntry[28] = 0x10;                         // size 4 KiB
        shortEntry[24] = 0x21;
        shortEntry[25] = 0x28; // a date
        const std::string longName = "Document 0000" + std::to_string(f) + " copy.txt";
        const uint8_t sum = LfnChecksum(shortEntry);
        for (int k = 0; k < 2; ++k) {
            uint8_t* slot = s.data() + (f * 3 + (1 - k)) * 32;
            slot[0] = static_cast<uint8_t>((k + 1) | (k == 1 ? 0x40 : 0));
            slot[11] = 0x0F;
            slot[13] = sum;
            static const int kPos[13] = {1, 3, 5, 7, 9, 14, 16, 18, 20, 22, 24, 28, 30};
            for (int c = 0; c < 13; ++c) {
                const size_t i = static_cast<size_t>(k * 13 + c);
                const uint16_t ch = i < longName.size() ? static_cast<uint8_t>(longName[i])
                    : i == longName.size()              ? 0
                                                        : 0xFFFF;
                slot[kPos[c]] = static_cast<uint8_t>(ch & 0xFF);
                slot[kPos[c] + 1] = static_cast<uint8_t>(ch >> 8);
            }
        }
    }
    return s;
}

void BM_ParseDirectorySector(benchmark::State& state)
{
    const auto sector = DirectorySector();
    ScanSession session;
    QuietSurface surface;
    SurfaceProgress progress {surface};
    uint32_t parent = 2;
    for (auto _ : state) {
        int endFlag = 0;
        ParseDirectorySector(session, progress, sector.data(), parent, endFlag, 1000, 0, 0);
        if (session.Fat.FatFileList.size() > 100000) {
            state.PauseTiming();
            session.Fat = FatLists {};
            state.ResumeTiming();
        }
    }
    state.SetItemsProcessed(state.iterations() * 5);
}
BENCHMARK(BM_ParseDirectorySector);

void BM_ApplyFixups(benchmark::State& state)
{
    std::array<uint8_t, 1024> record {};
    std::memcpy(record.data(), "FILE", 4);
    record[4] = 0x30; // update sequence at 0x30
    record[6] = 3;    // 3 entries: the number and one per sector
    record[0x30] = 0x11;
    record[0x32] = 0xAA;
    record[0x34] = 0xBB;
    for (auto _ : state) {
        record[510] = record[511] = record[1022] = record[1023] = 0x11;
        ApplyFixups(record.data(), record.size());
        benchmark::DoNotOptimize(record.data());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ApplyFixups);

void BM_ReadRunList(benchmark::State& state)
{
    // 64 runs of 3 clusters, each 5 clusters past the one before (a file written in turns).
    std::vector<uint8_t> bytes;
    bytes.insert(bytes.end(), {0x21, 0x03, 0x00, 0x10});
    for (int i = 1; i < state.range(0); ++i)
        bytes.insert(bytes.end(), {0x11, 0x03, 0x05});
    bytes.push_back(0);
    RunList runs;
    for (auto _ : state) {
        runs.Clear();
        benchmark::DoNotOptimize(ReadRunList(bytes, 0, bytes.size(), 2048, 8, runs));
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ReadRunList)->Arg(1)->Arg(64);

void BM_MatchPattern(benchmark::State& state)
{
    std::vector<std::string> names;
    for (int i = 0; i < 1000; ++i)
        names.push_back(UpperCaseName("Document " + std::to_string(100000 + i) + " copy." + (i % 2 ? "txt" : "jpg")));
    const std::string pattern = UpperCaseName(state.range(0) == 0 ? "*.TXT" : "DOC*1?? COPY.*");
    for (auto _ : state) {
        int hits = 0;
        for (const auto& n : names)
            hits += MatchPattern(n, pattern);
        benchmark::DoNotOptimize(hits);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(names.size()));
}
BENCHMARK(BM_MatchPattern)->Arg(0)->Arg(1);

} // namespace
} // namespace vesker
