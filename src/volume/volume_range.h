// The sector range of the volume chosen on a drive.
#pragma once
#include "volume/volume_session.h"

namespace vesker {

// Takes the partition row's type and range as the volume to scan. False for a row that is not
// listed.
bool SelectPartitionRange(VolumeSession& session, int row);

} // namespace vesker
