// The input is what the NTFS sweep meets at one sector: an index block ("INDX"), an MFT record
// ("FILE") or a boot sector, as bytes of a chunk (the first 512 at least) and as a disk from
// which the handlers read the rest again.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "tools/engine_session.h"
#include "disk/sector_source.h"
#include "scan/sweep.h"
#include "scan/sweep_internal.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 70000)
        return 0;
    constexpr uint32_t kAt = 8;
    std::vector<uint8_t> chunk(std::max<size_t>(size, 512), 0);
    std::memcpy(chunk.data(), data, size);
    std::string disk(kAt * 512, '\0');
    disk.append(reinterpret_cast<const char*>(chunk.data()), chunk.size());
    disk.resize((disk.size() + 511) / 512 * 512, '\0');

    for (size_t available : {chunk.size(), size_t {512}}) {
        vesker::EngineSession session;
        session.DriveHandle = std::make_unique<vesker::MemorySectorSource>(disk);
        session.Settings.BadSectorRetries = 1;
        vesker::ExamineNtfsSector(session, chunk.data(), available, kAt);
        for (const auto& b : session.Sweep.IndexBlocks)
            if (b.DirectoryNumber < 5 || b.RecordSector != kAt)
                __builtin_trap();
        // The handlers on their own, whatever the signature says.
        vesker::OnIndexBlockFound(session, kAt, chunk.data(), available);
        if (chunk.size() >= 1024)
            vesker::OnMftRecordFound(session, kAt, available >= 1024 ? chunk.data() : nullptr);
        vesker::OnMftRecordFound(session, kAt, nullptr);
    }
    return 0;
}
