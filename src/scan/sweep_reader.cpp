#include "scan/sweep_reader.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <system_error>

#include "disk/drive_session.h"
#include "disk/sector_reader.h"

namespace vesker {
namespace {

constexpr size_t kSectorBytes = 512;
constexpr size_t kBufferAlign = 4096;

struct AlignedFree {
    void operator()(uint8_t* p) const { std::free(p); }
};

} // namespace

struct SweepReader::Slot {
    std::unique_ptr<uint8_t[], AlignedFree> data;
    uint64_t lba = 0;
    uint64_t chunks = 0;
    size_t bytes = 0;
};

SweepReader::SweepReader(DriveSession& session, uint64_t first, uint64_t chunks, uint32_t perRead,
                         uint64_t windowChunks)
    : session_(session), first_(first), chunks_(chunks), perRead_(std::max<uint32_t>(perRead, 1)),
      windowChunks_(std::max<uint64_t>(windowChunks, 1)), windows_((chunks + windowChunks_ - 1) / windowChunks_)
{}

size_t SweepReader::SlotsFor(size_t windowBytes)
{
    const size_t spanned = (kTailBytes + windowBytes - 1) / std::max<size_t>(windowBytes, 1);
    return std::max(kSlots, spanned + 2);
}

SweepReader::~SweepReader()
{
    Stop();
}

bool SweepReader::Start()
{
    if (windows_ == 0)
        return true;
    const size_t chunkBytes = static_cast<size_t>(perRead_) * kSectorBytes;
    // A range shorter than a window needs no more than itself.
    const size_t windowBytes = static_cast<size_t>(std::min(windowChunks_, chunks_)) * chunkBytes;
    const size_t capacity = (windowBytes + kTailBytes + kBufferAlign - 1) & ~(kBufferAlign - 1);
    const size_t slots = static_cast<size_t>(std::min<uint64_t>(SlotsFor(windowBytes), windows_));
    for (size_t i = 0; i < slots; ++i) {
        // Page-aligned: the kernel copies into a buffer that is not 64-byte aligned several
        // times slower.
        auto slot = std::make_unique<Slot>();
        slot->data.reset(static_cast<uint8_t*>(std::aligned_alloc(kBufferAlign, capacity)));
        if (!slot->data)
            return false;
        slots_.push_back(std::move(slot));
    }
    ready_.assign(slots_.size(), 0);
    const bool parallel = session_.DriveHandle && session_.DriveHandle->ReadsInParallel() && windows_ > 1;
    try {
        for (int t = parallel ? kReaders : 1; t > 0; --t)
            threads_.emplace_back(&SweepReader::Run, this);
    } catch (const std::system_error&) {
        if (threads_.empty())
            return false;
    }
    return true;
}

template <typename Ready>
void SweepReader::WaitFor(Ready&& ready)
{
    if (ready() || stop_.load())
        return;
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [&] { return ready() || stop_.load(); });
}

void SweepReader::Fill(Slot& slot, uint64_t index)
{
    const uint64_t firstChunk = index * windowChunks_;
    slot.chunks = std::min(windowChunks_, chunks_ - firstChunk);
    slot.lba = first_ + firstChunk * perRead_;
    slot.bytes = static_cast<size_t>(slot.chunks) * perRead_ * kSectorBytes;
    if (ReadSectorsOnce(session_, slot.lba, static_cast<uint32_t>(slot.chunks * perRead_), slot.data.get()))
        return;
    // The window failed somewhere: read it again chunk by chunk as the sweep always has, each
    // chunk as one transfer and then sector by sector, an unreadable sector as zeros.
    for (uint64_t c = 0; c < slot.chunks && !stop_.load(); ++c)
        ReadSectorsZeroFill(session_, slot.lba + c * perRead_, perRead_,
                            slot.data.get() + static_cast<size_t>(c) * perRead_ * kSectorBytes);
}

void SweepReader::Run()
{
    for (;;) {
        uint64_t i = 0;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            // A slot is free once the window it held before has been given back.
            changed_.wait(lock, [&] {
                return stop_.load() || claimed_ >= windows_ || claimed_ < released_.load() + slots_.size();
            });
            if (stop_.load() || claimed_ >= windows_)
                return;
            i = claimed_++;
        }
        const size_t s = static_cast<size_t>(i % slots_.size());
        Fill(*slots_[s], i);
        {
            // Handed over in order, whichever thread read them; under the lock, so that a sweep
            // about to sleep cannot miss it.
            std::lock_guard<std::mutex> lock(mutex_);
            ready_[s] = i + 1;
            uint64_t p = published_.load();
            while (p < windows_ && ready_[p % slots_.size()] == p + 1)
                ++p;
            published_.store(p);
        }
        changed_.notify_all();
    }
}

bool SweepReader::Next(Window& window)
{
    if (current_ > 0) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            released_.store(current_);
        }
        changed_.notify_all();
    }
    if (current_ >= windows_ || slots_.empty())
        return false;
    WaitFor([&] { return published_.load() > current_; });
    if (published_.load() <= current_)
        return false;
    const Slot& slot = *slots_[current_ % slots_.size()];
    window.Data = slot.data.get();
    window.Lba = slot.lba;
    window.Chunks = slot.chunks;
    window.Bytes = slot.bytes;
    ++current_;
    extended_ = 0;
    return true;
}

size_t SweepReader::Extend(size_t want)
{
    if (current_ == 0)
        return 0;
    want = std::min(want, kTailBytes);
    const uint64_t held = current_ - 1;
    Slot& slot = *slots_[held % slots_.size()];
    // The windows after the held one, each copied whole or up to what is wanted.
    uint64_t next = held + 1;
    size_t skip = 0; // bytes of window `next` already copied
    {
        size_t covered = 0;
        // Only windows already copied from are looked at: the others may still be being read.
        while (next < windows_ && covered < extended_ && covered + slots_[next % slots_.size()]->bytes <= extended_) {
            covered += slots_[next % slots_.size()]->bytes;
            ++next;
        }
        skip = extended_ - covered;
    }
    while (extended_ < want && next < windows_ && !stop_.load()) {
        WaitFor([&] { return published_.load() > next; });
        if (published_.load() <= next)
            break;
        const Slot& after = *slots_[next % slots_.size()];
        const size_t n = std::min(want - extended_, after.bytes - skip);
        std::memcpy(slot.data.get() + slot.bytes + extended_, after.data.get() + skip, n);
        extended_ += n;
        if (skip + n < after.bytes)
            break;
        skip = 0;
        ++next;
    }
    return extended_;
}

void SweepReader::Stop()
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stop_.store(true);
    }
    changed_.notify_all();
    for (std::thread& t : threads_)
        if (t.joinable())
            t.join();
}

} // namespace vesker
