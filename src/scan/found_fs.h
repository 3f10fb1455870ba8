// Choosing one of the file systems that the advanced scan found.
#pragma once
#include <string>

#include "model/tree_item.h"
#include "volume/volume_params.h"

namespace vesker {

struct ScanSession;
class DialogSurface;

// At wizard step 2, when the FoundFsTree item key is clicked: copies that file system's
// parameters into Volume, sets FoundFsPosition, fills label set 4's values and offers Next.
// Returns 0 (and offers nothing) when no found file system has that item.
int SelectFoundFileSystem(ScanSession& session, DialogSurface& surface, TreeItem key);

// "N MB" from the difference of VolumeEnd and ClusterBase; "Unknown" for a FAT volume whose end
// is not known.
std::string FoundFsSizeText(const VolumeParams& params);

} // namespace vesker
