// The input is one MFT file record (1,024 bytes; shorter inputs are padded with zeros): the
// fix-ups, then every lookup the mounts, the sweep and the file writer make in a record.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "ntfs/ntfs_record.h"
#include "recovery/data_runs.h"

// A name holds at most 255 UTF-16 units, each at most three bytes of UTF-8.
constexpr size_t kMaxNameBytes = 255 * 3;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > vesker::kMftRecordSize)
        return 0;
    // Exactly the record's bytes on the heap, so that AddressSanitizer sees any read past them.
    std::vector<uint8_t> record(vesker::kMftRecordSize, 0);
    std::memcpy(record.data(), data, size);
    vesker::ApplyFixups(record.data(), record.size());
    const vesker::RecordBytes bytes(record.data(), record.size());

    size_t attributes = 0;
    vesker::WalkAttributes(bytes, [&](size_t offset) {
        if (offset + 8 > record.size())
            __builtin_trap();
        return ++attributes < 2048;
    });
    vesker::FileNameInfo name;
    for (uint8_t ns = 0; ns < 4; ++ns)
        if (vesker::FindFileName(bytes, ns, name) && name.Name.size() > kMaxNameBytes)
            __builtin_trap();
    uint64_t dataSize = 0;
    vesker::FindDataSize(bytes, dataSize);
    const uint32_t root = vesker::FindIndexAttribute(bytes, vesker::kAttrIndexRoot);
    const uint32_t alloc = vesker::FindIndexAttribute(bytes, vesker::kAttrIndexAllocation);
    if (root >= record.size() || alloc >= record.size())
        __builtin_trap();
    vesker::DirectoryNumberFromIndexRoot(bytes);
    vesker::FirstIndexCluster(bytes);
    vesker::FileRecordSet set;
    vesker::CollectListedRecords(bytes, set);
    if (set.Count > vesker::FileRecordSet::kMaxNumbers)
        __builtin_trap();

    uint32_t dataAttribute = 0;
    if (vesker::FindUnnamedData(record.data(), &dataAttribute) == vesker::kDataNonResident) {
        std::vector<vesker::ClusterRun> runs;
        vesker::DecodeRunList(vesker::kFileRecordBytes, record.data(), dataAttribute, runs);
        if (runs.size() > record.size())
            __builtin_trap();
    }
    // A shorter view of the same record: every lookup must stay inside the view.
    if (size >= 0x18) {
        std::vector<uint8_t> shortCopy(record.begin(), record.begin() + static_cast<std::ptrdiff_t>(size));
        const vesker::RecordBytes view(shortCopy.data(), shortCopy.size());
        vesker::FindFileName(view, vesker::kNamespaceWin32, name);
        vesker::FindDataSize(view, dataSize);
        vesker::DirectoryNumberFromIndexRoot(view);
        vesker::FirstIndexCluster(view);
        vesker::CollectListedRecords(view, set);
    }
    return 0;
}
