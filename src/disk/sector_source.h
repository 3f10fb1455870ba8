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
    // The logical sector size a block device reports; 0 for an image, whose size its contents tell.
    virtual uint32_t DeviceSectorBytes() const { return 0; }
};

// Opens a path O_RDONLY. Returns nullptr and sets errorOut (errno) on failure.
std::unique_ptr<SectorSource> OpenFileSource(const std::string& path, int* errorOut = nullptr);

// Keeps a whole image in memory; used by tests and fuzzers.
class MemorySectorSource : public SectorSource {
public:
    explicit MemorySectorSource(std::string bytes) : bytes_(std::move(bytes)) {}
    bool ReadAt(uint64_t offset, void* buffer, size_t len) override;
    uint64_t SizeBytes() const override { return bytes_.size(); }
    std::string& Bytes() { return bytes_; }

private:
    std::string bytes_;
};

} // namespace vesker
