// The sweep's read-ahead: a thread reads the range in large windows of whole chunks into a small
// ring of buffers while the sweep examines the window before, so that parsing costs no time
// beside the reads. Each window is followed in its buffer by the first bytes of the next one, so
// that a record or an index block starting near a window's end is taken whole from memory
// instead of being read again.
#pragma once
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
    // Buffers in the ring for windows of at least kTailBytes: one examined, one being read, one
    // read ahead to smooth out uneven reads. The reads run at most as many windows ahead of what
    // is examined as there are buffers.
    static constexpr size_t kSlots = 3;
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

    // Takes the buffers and starts the thread; false when either cannot be had.
    bool Start();
    // Gives the current window back and waits for the next one; false when none is left.
    bool Next(Window& window);
    // The bytes that follow the current window as read from the drive (waiting for the next
    // window's read); 0 after the last window.
    size_t TailBytes();
    // Ends the reads early; what is being read is finished first.
    void Stop();

private:
    struct Slot;
    void Run();
    void Fill(Slot& slot, uint64_t index);

    DriveSession& session_;
    const uint64_t first_;
    const uint64_t chunks_;
    const uint32_t perRead_;
    const uint64_t windowChunks_;
    const uint64_t windows_;
    std::vector<std::unique_ptr<Slot>> slots_;
    std::thread thread_;
    std::mutex mutex_;
    std::condition_variable changed_;
    uint64_t published_ = 0; // windows read and handed over
    uint64_t released_ = 0;  // windows the sweep has given back
    uint64_t current_ = 0;   // 1 + the index of the window the sweep holds; 0 before the first
    bool stop_ = false;
};

} // namespace vesker
