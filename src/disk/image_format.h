// Disk image formats other than raw bytes, told apart by their content and read through the
// library made for each. A format whose library was not there at build time is still named, so
// the user learns what the file is and why it cannot be read.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "disk/sector_source.h"

namespace vesker {

enum class ImageFormat { Raw, Ewf, Ewf2, Vmdk, VmdkDescriptor, Vhd, Vhdx, Qcow, Qcow2 };

// How many bytes of the start and of the end of a file DetectImageFormat looks at.
constexpr size_t kImageProbeBytes = 512;

// The format of an image from its first bytes (head) and its last ones (tail, where a fixed VHD
// keeps its only footer); Raw for anything else. Shorter files give shorter spans.
ImageFormat DetectImageFormat(const uint8_t* head, size_t headLen, const uint8_t* tail, size_t tailLen);

// "qcow2 image", "E01 image", ... as messages name the format.
std::string ImageFormatName(ImageFormat format);

// Whether this build can read the format (its library was found at build time).
bool ImageFormatAvailable(ImageFormat format);

// Why an image of this format cannot be read by a build without its library.
std::string MissingLibraryReason(ImageFormat format);

// Opens an image of a detected format read-only; nullptr with the reason (to follow "cannot
// open PATH: ") when the build cannot read it or the library refuses the file.
std::unique_ptr<SectorSource> OpenImageFormat(ImageFormat format, const std::string& path, std::string* reason);

} // namespace vesker
