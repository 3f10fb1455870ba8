// A read-only view of a drive: a block device or a disk image. Nothing here can write.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace vesker {

class SectorSource {
public:
    virtual ~SectorSource() = default;
    // Reads exactly len bytes at offset; a short transfer is a failure.
    virtual bool ReadAt(uint64_t offset, void* buffer, size_t len) = 0;
    // Size in bytes, 0 when unknown.
    virtual uint64_t SizeBytes() const = 0;
    // ReadAt for the per-sector retry pass: a block device reads here past the page cache, so a
    // bad sector fails only the sectors it covers rather than the whole page around it.
    virtual bool ReadAtUncached(uint64_t offset, void* buffer, size_t len) { return ReadAt(offset, buffer, len); }
    // The logical sector size a block device reports; 0 for an image, whose size its contents tell.
    virtual uint32_t DeviceSectorBytes() const { return 0; }
    // Whether ReadAt and ReadAtUncached may run on two threads at once (the sweep's read-ahead
    // then reads with two).
    virtual bool ReadsInParallel() const { return false; }
};

// Opens a path O_RDONLY as raw bytes. Returns nullptr and sets errorOut (errno) on failure; a
// path that is no disk or image (see OpenDriveSource) is refused without blocking.
std::unique_ptr<SectorSource> OpenFileSource(const std::string& path, int* errorOut = nullptr);

// Opens a drive for the engines: a block device or raw image as OpenFileSource does, a disk image
// format recognised by its content through the library made for it. Refused without blocking
// and with a reason: FIFOs, sockets, directories, character devices that are not disks, drives
// of less than one sector, and image formats this build cannot read. On failure returns nullptr
// with errorOut set to the errno (EINVAL or ENOTSUP for a refusal) and reasonOut to the reason,
// a text to follow "cannot open PATH: ".
std::unique_ptr<SectorSource> OpenDriveSource(const std::string& path, int* errorOut, std::string* reasonOut);

// Keeps a whole image in memory; used by tests and fuzzers.
class MemorySectorSource : public SectorSource {
public:
    explicit MemorySectorSource(std::string bytes) : bytes_(std::move(bytes)) {}
    bool ReadAt(uint64_t offset, void* buffer, size_t len) override;
    uint64_t SizeBytes() const override { return bytes_.size(); }
    bool ReadsInParallel() const override { return true; }
    std::string& Bytes() { return bytes_; }

private:
    std::string bytes_;
};

} // namespace vesker
