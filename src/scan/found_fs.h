// Choosing one of the file systems that the advanced scan found.
#pragma once
#include <cstddef>
#include <string>

#include "volume/volume_params.h"

namespace vesker {

struct SweepSession;

// Makes found file system `index` (0-based in FoundFsList) the volume to mount: copies its
// parameters into Volume and sets FoundFsPosition to index + 1. False (nothing changed) when
// there is no such file system.
bool UseFoundFileSystem(SweepSession& session, size_t index);

// "N MB" from the difference of VolumeEnd and ClusterBase; "Unknown" for a FAT volume whose end
// is not known.
std::string FoundFsSizeText(const VolumeParams& params);

} // namespace vesker
