// Whole-pipeline torture: a fixture disk shown through seeded damage and failing reads, and every
// road the wizard offers taken over it — the partition list and the lost-partition search, the
// standard scan of every partition, the advanced sweep of the whole disk for FAT and for NTFS
// with the identification, the mount of every file system found — each followed by a Recover
// All into a fresh folder. Every step must end within its limit (a watchdog ends the process
// with the step's name otherwise), memory stays bounded, every recovered file lies inside the
// folder with the size the run reports, and the fixture file is never changed.
#pragma once
#include <array>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <mutex>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "app/scan_session.h"
#include "disk/sector_source.h"

namespace vesker::test::torture {

// Ends the process when a step outlives its limit, so that a hang shows as a failed test that
// names the step instead of a suite that stalls until the test runner's timeout.
class Watchdog {
public:
    Watchdog(std::string what, std::chrono::seconds limit) : what_(std::move(what))
    {
        thread_ = std::thread([this, limit] {
            std::unique_lock<std::mutex> lock(mu_);
            if (!cv_.wait_for(lock, limit, [this] { return done_; })) {
                std::fprintf(stderr, "torture: \"%s\" did not end within %lld s\n", what_.c_str(),
                             static_cast<long long>(limit.count()));
                std::fflush(stderr);
                std::abort();
            }
        });
    }
    ~Watchdog()
    {
        {
            std::lock_guard<std::mutex> lock(mu_);
            done_ = true;
        }
        cv_.notify_all();
        thread_.join();
    }

private:
    std::string what_;
    std::mutex mu_;
    std::condition_variable cv_;
    bool done_ = false;
    std::thread thread_;
};

// The structures of a disk image that the engines parse, found by their signatures.
struct MetadataSectors {
    std::vector<uint32_t> tables; // sector 0, EBRs, GPT headers
    std::vector<uint32_t> boots;  // boot sectors (FAT or NTFS)
    std::vector<uint32_t> fats;   // FAT sectors that begin a FAT copy, and those following it
    std::vector<uint32_t> dirs;   // FAT directory sectors
    std::vector<uint32_t> mft;    // first sectors of MFT records
    std::vector<uint32_t> index;  // first sectors of index blocks
    std::vector<uint32_t> All() const;
};
// Looks only at the data the image holds (holes of a sparse file are skipped).
const MetadataSectors& MetadataOf(const std::string& imagePath);

struct SectorPatch {
    uint32_t lba = 0;
    std::array<uint8_t, 512> bytes {};
};

// What the stages see instead of the plain fixture file.
struct DiskPlan {
    std::string image;               // the fixture file, opened read-only
    std::vector<SectorPatch> damage; // sectors shown with other bytes
    std::set<uint64_t> failing;      // sectors whose reads fail
    double failProbability = 0;      // each read fails with this probability ...
    uint32_t failSeed = 0;           // ... drawn from a generator seeded so,
    std::set<uint64_t> spared;       // except reads that touch one of these
    std::unique_ptr<SectorSource> Open() const;
};

// Seeded damage of count metadata sectors of the image: zeroed, random bytes, flipped bits,
// extreme values in 1-, 2- or 4-byte fields, or a torn MFT record (its second sector lost).
std::vector<SectorPatch> RandomDamage(const std::string& imagePath, uint32_t seed, size_t count);

struct Limits {
    std::chrono::seconds perStep {180};
    uint64_t maxRssMb = 3072;
    // Recovery writes what the entries say; garbage sizes are left out so a case stays quick.
    uint64_t maxRecoveredFileBytes = 1u << 20;
    size_t maxRecoveredFiles = 200;
};

struct Outcome {
    int partitions = 0;      // rows listed by the tables
    int searched = 0;        // rows the lost-partition search lists
    int scanned = 0;         // standard scans that reached the explorer
    int found = 0;           // file systems the sweeps found
    int mounted = 0;         // of them mounted
    uint32_t written = 0;    // files written by all the recoveries
    uint32_t unreadable = 0; // of them with unreadable sectors written as zeros
    uint64_t entries = 0;    // folders and files listed by all the mounts
};

// Every road over the disk; failures are reported through gtest.
Outcome RunEverything(const DiskPlan& disk, const Limits& limits = {});

} // namespace vesker::test::torture
