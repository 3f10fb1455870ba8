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
    size_t tail = 0;     // bytes of the following windows copied after this one
    size_t tailWant = 0; // as many as there are, up to kTailBytes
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
    try {
        thread_ = std::thread(&SweepReader::Run, this);
    } catch (const std::system_error&) {
        return false;
    }
    return true;
}

void SweepReader::Fill(Slot& slot, uint64_t index)
{
    const uint64_t firstChunk = index * windowChunks_;
    slot.chunks = std::min(windowChunks_, chunks_ - firstChunk);
    slot.lba = first_ + firstChunk * perRead_;
    slot.bytes = static_cast<size_t>(slot.chunks) * perRead_ * kSectorBytes;
    slot.tail = 0;
    const uint64_t after = (chunks_ - firstChunk - slot.chunks) * perRead_ * kSectorBytes;
    slot.tailWant = static_cast<size_t>(std::min<uint64_t>(kTailBytes, after));
    if (ReadSectorsOnce(session_, slot.lba, static_cast<uint32_t>(slot.chunks * perRead_), slot.data.get()))
        return;
    // The window failed somewhere: read it again chunk by chunk as the sweep always has, each
    // chunk as one transfer and then sector by sector, an unreadable sector as zeros.
    for (uint64_t c = 0; c < slot.chunks; ++c) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (stop_)
                return;
        }
        ReadSectorsZeroFill(session_, slot.lba + c * perRead_, perRead_,
                            slot.data.get() + static_cast<size_t>(c) * perRead_ * kSectorBytes);
    }
}

void SweepReader::Run()
{
    for (uint64_t i = 0; i < windows_; ++i) {
        Slot& slot = *slots_[i % slots_.size()];
        {
            std::unique_lock<std::mutex> lock(mutex_);
            // The slot is free once the window it held before has been given back.
            changed_.wait(lock, [&] { return stop_ || i < released_ + slots_.size(); });
            if (stop_)
                return;
        }
        Fill(slot, i);
        // The windows before whose tails are not complete yet take this one's head. They may
        // still be examined, but only up to their ends until their tails are complete.
        std::vector<std::pair<Slot*, size_t>> grown;
        for (uint64_t j = i; j-- > 0;) {
            Slot& before = *slots_[j % slots_.size()];
            if (before.tail >= before.tailWant)
                break;
            const size_t n = std::min(before.tailWant - before.tail, slot.bytes);
            std::memcpy(before.data.get() + before.bytes + before.tail, slot.data.get(), n);
            grown.emplace_back(&before, n);
        }
        std::lock_guard<std::mutex> lock(mutex_);
        if (stop_)
            return;
        for (auto& [before, n] : grown)
            before->tail += n;
        published_ = i + 1;
        changed_.notify_all();
    }
}

bool SweepReader::Next(Window& window)
{
    std::unique_lock<std::mutex> lock(mutex_);
    if (current_ > 0) {
        released_ = current_;
        changed_.notify_all();
    }
    if (current_ >= windows_ || slots_.empty())
        return false;
    changed_.wait(lock, [&] { return stop_ || published_ > current_; });
    if (published_ <= current_)
        return false;
    const Slot& slot = *slots_[current_ % slots_.size()];
    window.Data = slot.data.get();
    window.Lba = slot.lba;
    window.Chunks = slot.chunks;
    window.Bytes = slot.bytes;
    ++current_;
    return true;
}

size_t SweepReader::TailBytes()
{
    std::unique_lock<std::mutex> lock(mutex_);
    if (current_ == 0 || current_ > windows_)
        return 0;
    const Slot& slot = *slots_[(current_ - 1) % slots_.size()];
    changed_.wait(lock, [&] { return stop_ || slot.tail >= slot.tailWant; });
    return slot.tail;
}

void SweepReader::Stop()
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stop_ = true;
        changed_.notify_all();
    }
    if (thread_.joinable())
        thread_.join();
}

} // namespace vesker
