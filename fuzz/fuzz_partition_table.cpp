// The input is the start of a disk: MBR, EBRs and first sectors, read through the table reader.
#include <cstddef>
#include <cstdint>
#include <string>

#include "app/memory_surface.h"
#include "app/scan_session.h"
#include "volume/partition_table.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 20))
        return 0;
    vesker::ScanSession session;
    session.DriveHandle =
        std::make_unique<vesker::MemorySectorSource>(std::string(reinterpret_cast<const char*>(data), size));
    session.Settings.BadSectorRetries = 1;
    vesker::MemorySurface surface;
    session.WizardStep = 1;
    surface.CreateTree(vesker::TreeRole::Partition);
    vesker::TreeItem root = surface.InsertTreeItem(vesker::TreeRole::Partition, 0, "Storage Device 0", 0, 0);
    vesker::ReadPartitionTables(session, surface, root);
    if (session.PartitionCount > vesker::kMaxPartitions)
        __builtin_trap();
    return 0;
}
