// The input is a snapshot file. Whatever the decoder accepts must apply to a session and save
// again; saving what was loaded is a fixed point (stored file numbers and spares are dropped,
// repeated FAT folders merged on the first load).
#include <cstddef>
#include <cstdint>
#include <vector>

#include "tools/engine_session.h"
#include "snapshot/snapshot_file.h"

namespace {

bool LoadAndSave(const uint8_t* data, size_t size, std::vector<uint8_t>& saved)
{
    vesker::SnapshotContents contents;
    if (vesker::DecodeSnapshot(data, size, contents).status != vesker::SnapshotStatus::Ok)
        return false;
    vesker::EngineSession session;
    vesker::ApplySnapshot(session, std::move(contents));
    if (!vesker::EncodeSnapshot(session, saved))
        __builtin_trap();
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 20))
        return 0;
    std::vector<uint8_t> once;
    if (!LoadAndSave(data, size, once))
        return 0;
    std::vector<uint8_t> twice;
    if (!LoadAndSave(once.data(), once.size(), twice) || twice != once)
        __builtin_trap();
    return 0;
}
