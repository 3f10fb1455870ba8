// The sweep's read-ahead: threads read the range in windows of whole chunks into a ring of
// buffers while the sweep examines the windows before, so that parsing costs no time beside the
// reads. Three threads read when the drive's source allows reads in parallel (a copy out of the
// page cache runs at one thread's speed, and two copying threads measured still short of a
// single dd on the bench disk's NTFS volume); otherwise one, which is then the only one reading
// while it runs. A record or an index block
// starting near a window's end is completed in memory from the head of the windows after it
// (copied behind the window when asked for), instead of being read again.
#pragma once
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace vesker {

struct DriveSession;

class SweepReader {
public:
    // What follows a window in its buffer: enough for the largest index block (64 KiB) that
    // starts in the window's last sector.
    static constexpr size_t kTailBytes = 65536;
    // Buffers in the ring for windows of at least kTailBytes: one examined while the others are
    // read: enough that the reading threads seldom wait for a buffer while the sweep catches up.
    // The reads run at most as many windows ahead of what is examined as there are buffers.
    static constexpr size_t kSlots = 6;
    // Threads that read where the source allows reads in parallel.
    static constexpr int kReaders = 3;
    // The buffers for windows of windowBytes: a window smaller than the tail takes its tail from
    // several windows after it, all of which must be read while it is examined.
    static size_t SlotsFor(size_t windowBytes);

    struct Window {
        const uint8_t* Data = nullptr;
        uint64_t Lba = 0;     // the window's first sector
        uint64_t Chunks = 0;  // whole chunks it holds
        size_t Bytes = 0;     // Chunks x chunk bytes
    };

    // Reads chunks x perRead sectors from first on, windowChunks chunks per window. Nothing is
    // read before Start.
    SweepReader(DriveSession& session, uint64_t first, uint64_t chunks, uint32_t perRead, uint64_t windowChunks);
    ~SweepReader();
    SweepReader(const SweepReader&) = delete;
    SweepReader& operator=(const SweepReader&) = delete;

    // Takes the buffers and starts the threads; false when either cannot be had.
    bool Start();
    // Gives the current window back and waits for the next one; false when none is left.
    bool Next(Window& window);
    // Makes up to want bytes (at most kTailBytes) that follow the current window on the drive
    // readable right after it, waiting for the windows that hold them; returns how many there
    // are (fewer only at the range's end).
    size_t Extend(size_t want);
    // Ends the reads early; what is being read is finished first.
    void Stop();

private:
    struct Slot;
    void Run();
    void Fill(Slot& slot, uint64_t index);
    // Waits until ready() holds or the reads are stopped.
    template <typename Ready>
    void WaitFor(Ready&& ready);

    DriveSession& session_;
    const uint64_t first_;
    const uint64_t chunks_;
    const uint32_t perRead_;
    const uint64_t windowChunks_;
    const uint64_t windows_;
    std::vector<std::unique_ptr<Slot>> slots_;
    std::vector<std::thread> threads_;
    std::vector<uint64_t> ready_; // per slot: 1 + the window it holds once read
    std::mutex mutex_;
    std::condition_variable changed_;
    uint64_t claimed_ = 0;                // windows a thread has taken to read
    std::atomic<uint64_t> published_ {0}; // windows read and handed over
    std::atomic<uint64_t> released_ {0};  // windows the sweep has given back
    std::atomic<bool> stop_ {false};
    uint64_t current_ = 0; // 1 + the index of the window the sweep holds; 0 before the first
    size_t extended_ = 0;  // bytes copied behind the current window
};

} // namespace vesker
