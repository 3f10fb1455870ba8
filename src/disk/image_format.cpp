// Each format's library behind one SectorSource: reads are serialised (the handles keep a
// current offset and caches of their own) and checked against the media size, so a read past
// the end fails as it does on a raw image. Images whose data lies partly elsewhere (a parent,
// a backing file, a key) are refused by name rather than read with holes.
#include "disk/image_format.h"

#include <cstring>
#include <functional>
#include <mutex>
#include <sys/stat.h>
#include <utility>

#if VESKER_HAVE_LIBEWF
#include <libewf.h>
#endif
#if VESKER_HAVE_LIBVMDK
#include <libvmdk.h>
#endif
#if VESKER_HAVE_LIBVHDI
#include <libvhdi.h>
#endif
#if VESKER_HAVE_LIBQCOW
#include <libqcow.h>
#endif

namespace vesker {
namespace {

// The caller passes magicLen because some magics contain zero bytes, which strlen would cut short.
// The length test comes first, so memcmp never reads past a short head.
bool StartsWith(const uint8_t* bytes, size_t len, const char* magic, size_t magicLen)
{
    return len >= magicLen && std::memcmp(bytes, magic, magicLen) == 0;
}

// Puts the first byte highest: 00 00 00 03 gives 3. The bytes are widened before the shift so that
// a top byte of 0x80 or more does not shift into the sign bit of an int.
uint32_t BigEndian32(const uint8_t* p)
{
    return (static_cast<uint32_t>(p[0]) << 24) | (static_cast<uint32_t>(p[1]) << 16) |
        (static_cast<uint32_t>(p[2]) << 8) | p[3];
}

// Reads under one lock through the library's read call; closing is the library's free.
class LibraryImageSource : public SectorSource {
public:
    using ReadFn = std::function<bool(uint64_t, void*, size_t)>;
    // Takes over an already opened library handle through the two callables: read must fill the
    // whole length or return false, and close must release the handle.
    LibraryImageSource(uint64_t size, ReadFn read, std::function<void()> close)
        : size_(size), read_(std::move(read)), close_(std::move(close))
    {}
    // The mutex member makes the class non-copyable, so close_ runs once for each source. No read
    // may still be running in another thread at this point, since the lock is not taken here.
    ~LibraryImageSource() override { close_(); }
    bool ReadAt(uint64_t offset, void* buffer, size_t len) override
    {
        // Written as a subtraction so that a huge offset plus len cannot wrap around. With size_
        // 1000, offset 900 and len 200, 200 > 100 fails the read; the first test keeps size_ -
        // offset from going below zero.
        if (offset > size_ || len > size_ - offset)
            return false;
        // An empty read succeeds without reaching the library, even at offset == size_.
        if (len == 0)
            return true;
        // Held across the whole library call, because position and caches belong to the handle and
        // not to the caller.
        std::lock_guard<std::mutex> lock(mutex_);
        return read_(offset, buffer, len);
    }
    uint64_t SizeBytes() const override { return size_; }

private:
    uint64_t size_;
    ReadFn read_;
    std::function<void()> close_;
    std::mutex mutex_;
};

// The library's own account of a failure: its backtrace starts with the innermost message,
// the one that says what was wrong with the file; the function name before it is dropped.
template <class Error, class Backtrace, class Free>
std::string LibraryError(Error* error, Backtrace backtrace, Free freeError)
{
    // Also the answer when the trimming below leaves nothing, so a message never ends in a bare
    // colon.
    const std::string none = "the library gave no reason";
    if (!error)
        return none;
    char text[4096] = {};
    backtrace(error, text, sizeof text);
    // Frees through a copy of the caller's pointer, which is left dangling. Call this once per
    // failure and return without using that error again; the open functions below do so.
    freeError(&error);
    std::string first(text);
    // With no newline find gives npos and substr keeps the whole text.
    first = first.substr(0, first.find('\n'));
    // Only text starting with "lib" loses its prefix: "libvhdi_file_open: unsupported signature."
    // becomes "unsupported signature" once the loop below has dropped the full stop. Other
    // messages keep their colons.
    if (const auto colon = first.find(": "); first.rfind("lib", 0) == 0 && colon != std::string::npos)
        first = first.substr(colon + 2);
    while (!first.empty() && (first.back() == '.' || first.back() == ' ' || first.back() == '\r'))
        first.pop_back();
    return first.empty() ? none : first;
}

// "/a/b.vmdk" gives "/a", "b.vmdk" gives ".", and "/b.vmdk" gives "/", where cutting at the slash
// would have left an empty string.
std::string Folder(const std::string& path)
{
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// An extent named by a descriptor is taken only as a plain file beside it: the name comes from
// the image, and must not lead the program to a device, a pipe or another folder.
std::string ExtentProblem(const std::string& folder, const std::string& name)
{
    // Refusing every slash covers absolute paths as well as "../x". An empty name, which OpenVmdk
    // passes when it could not read one, is refused here too.
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos)
        return "its extent file \"" + name + "\" is not a plain file name beside the descriptor";
    struct stat st {};
    if (::stat((folder + "/" + name).c_str(), &st) != 0)
        return "its extent file \"" + name + "\" is missing from " + folder;
    // stat, unlike opening the file, does not block on a pipe, so the type is known before the
    // library opens anything.
    if (!S_ISREG(st.st_mode))
        return "its extent file \"" + name + "\" is not a regular file";
    // An empty string means that the extent may be used.
    return {};
}

#if VESKER_HAVE_LIBEWF
// Gathers the segment names, opens them as one set, then refuses an incomplete set before handing
// the handle to a LibraryImageSource. Until that hand-over each failure path has to release the
// handle itself, since why only writes the message.
std::unique_ptr<SectorSource> OpenEwf(const std::string& name, const std::string& path, std::string* reason)
{
    libewf_error_t* error = nullptr;
    auto why = [&](const std::string& what) {
        *reason = "the " + name + " could not be opened: " + what;
        // The lambda returns a null pointer constant, which converts to an empty unique_ptr, so
        // "return why(...)" sets the reason and fails in one step.
        return nullptr;
    };
    auto libError = [&] { return LibraryError(error, libewf_error_backtrace_sprint, libewf_error_free); };
    // The other segments (.E02, ...) are found from the first by their names.
    char** names = nullptr;
    int count = 0;
    const bool globbed = libewf_glob(path.c_str(), path.size(), LIBEWF_FORMAT_UNKNOWN, &names, &count, &error) == 1;
    // A failed search for segments is not fatal: the path is then opened alone. Its error is freed
    // and cleared so that a later failure reports its own cause and not this one.
    if (!globbed) {
        libewf_error_free(&error);
        error = nullptr;
    }
    // The one-element list used when the search failed; the cast below only fits it to the
    // library's parameter type, whose strings are not const.
    const char* single[] = {path.c_str()};
    libewf_handle_t* handle = nullptr;
    if (libewf_handle_initialize(&handle, &error) != 1) {
        // The names come from the library and need its own free function, on this early exit as
        // well as after the open.
        if (globbed)
            libewf_glob_free(names, count, nullptr);
        return why(libError());
    }
    const int opened = globbed
        ? libewf_handle_open(handle, names, count, LIBEWF_OPEN_READ, &error)
        : libewf_handle_open(handle, const_cast<char* const*>(single), 1, LIBEWF_OPEN_READ, &error);
    if (globbed)
        libewf_glob_free(names, count, nullptr);
    size64_t size = 0;
    // The size is asked for only when the open succeeded, so error holds the first failure.
    if (opened != 1 || libewf_handle_get_media_size(handle, &size, &error) != 1) {
        std::string text = libError();
        libewf_handle_free(&handle, nullptr);
        return why(text);
    }
    // A segment missing from the set would read as holes past the ones found.
    if (libewf_handle_segment_files_corrupted(handle, nullptr) != 0) {
        // Any answer but 0 leads here, so a check that itself failed also refuses the image.
        libewf_handle_close(handle, nullptr);
        libewf_handle_free(&handle, nullptr);
        // Without a search result only the given path was tried, hence 1; a set of three reads "(3
        // files found)".
        const int found = globbed ? count : 1;
        return why("its set of segment files is incomplete or damaged (" + std::to_string(found) +
                   (found == 1 ? " file" : " files") + " found)");
    }
    return std::make_unique<LibraryImageSource>(
        size,
        [handle](uint64_t offset, void* buffer, size_t len) {
            const ssize_t n = libewf_handle_read_random(handle, buffer, len, static_cast<off64_t>(offset), nullptr);
            // A short read is a failure: 512 bytes for a len of 4096 gives false. The sign is
            // tested before the cast, which would turn -1 into a huge size.
            return n >= 0 && static_cast<size_t>(n) == len;
        },
        [handle]() mutable {
            // The lambda is mutable because the free call takes the address of its captured
            // pointer. The read lambda keeps its own copy, which is dead from here on; only the
            // destructor may run this.
            libewf_handle_close(handle, nullptr);
            libewf_handle_free(&handle, nullptr);
        });
}
#endif

#if VESKER_HAVE_LIBVMDK
// Opens the descriptor first, checks the parent and each extent name, and only then lets the
// library open the extent files. That order must stay: the names come from the image, and
// ExtentProblem has to see them before anything they name is opened.
std::unique_ptr<SectorSource> OpenVmdk(const std::string& name, const std::string& path, std::string* reason)
{
    libvmdk_error_t* error = nullptr;
    libvmdk_handle_t* handle = nullptr;
    auto libError = [&] { return LibraryError(error, libvmdk_error_backtrace_sprint, libvmdk_error_free); };
    auto refuse = [&](const std::string& what) {
        // Cleans up according to the handle: null means there is nothing left to release, non-null
        // is taken to mean opened.
        if (handle) {
            libvmdk_handle_close(handle, nullptr);
            libvmdk_handle_free(&handle, nullptr);
        }
        *reason = "the " + name + " could not be opened: " + what;
        return nullptr;
    };
    if (libvmdk_handle_initialize(&handle, &error) != 1)
        return refuse(libError());
    if (libvmdk_handle_open(handle, path.c_str(), LIBVMDK_OPEN_READ, &error) != 1) {
        std::string text = libError();
        // The handle exists but never opened, so it is freed here without a close. The free sets
        // it to null, and refuse then only writes the message.
        libvmdk_handle_free(&handle, nullptr);
        return refuse(text);
    }
    uint32_t parent = 0;
    // 0xFFFFFFFF is the identifier of an image without a parent. When the call yields no
    // identifier, the image is likewise treated as having none.
    if (libvmdk_handle_get_parent_content_identifier(handle, &parent, nullptr) == 1 && parent != 0xFFFFFFFFu)
        return refuse("it holds only the changes to a parent image, which is not supported");
    int extents = 0;
    if (libvmdk_handle_get_number_of_extents(handle, &extents, &error) != 1)
        return refuse(libError());
    const std::string folder = Folder(path);
    for (int i = 0; i < extents; ++i) {
        libvmdk_extent_descriptor_t* extent = nullptr;
        if (libvmdk_handle_get_extent_descriptor(handle, i, &extent, &error) != 1)
            return refuse(libError());
        int type = 0;
        size_t nameSize = 0;
        std::string file;
        libvmdk_extent_descriptor_get_type(extent, &type, nullptr);
        // The size counts the terminating zero, so a size of 1 is an empty name. Zero extents have
        // no file behind them and skip the lookup.
        if (type != LIBVMDK_EXTENT_TYPE_ZERO &&
            libvmdk_extent_descriptor_get_utf8_filename_size(extent, &nameSize, nullptr) == 1 && nameSize > 1) {
            file.resize(nameSize);
            if (libvmdk_extent_descriptor_get_utf8_filename(extent, reinterpret_cast<uint8_t*>(file.data()), nameSize,
                                                            nullptr) != 1)
                file.clear();
            // Drops the terminator that the library wrote into the string: a 14-character name
            // comes with size 15 and is cut back to 14. Left in, it would be part of the name in
            // messages.
            file.resize(std::strlen(file.c_str()));
        }
        // Freed before the checks below, so that neither continue nor a refusal leaks the
        // descriptor.
        libvmdk_extent_descriptor_free(&extent, nullptr);
        if (type == LIBVMDK_EXTENT_TYPE_ZERO)
            continue;
        if (std::string problem = ExtentProblem(folder, file); !problem.empty())
            return refuse(problem);
    }
    size64_t size = 0;
    // The library is pointed at the same folder the names were checked in. The chain stops at the
    // first failing call, so error describes that one.
    if (libvmdk_handle_set_extent_data_files_path(handle, folder.c_str(), folder.size(), &error) != 1 ||
        libvmdk_handle_open_extent_data_files(handle, &error) != 1 ||
        libvmdk_handle_get_media_size(handle, &size, &error) != 1)
        return refuse(libError());
    return std::make_unique<LibraryImageSource>(
        size,
        [handle](uint64_t offset, void* buffer, size_t len) {
            const ssize_t n =
                libvmdk_handle_read_buffer_at_offset(handle, buffer, len, static_cast<off64_t>(offset), nullptr);
            return n >= 0 && static_cast<size_t>(n) == len;
        },
        [handle]() mutable {
            libvmdk_handle_close(handle, nullptr);
            libvmdk_handle_free(&handle, nullptr);
        });
}
#endif

#if VESKER_HAVE_LIBVHDI
// Initialises, opens, refuses differencing disks, then reads the size. Every failure after the
// first call goes through refuse, which releases as much as was set up.
std::unique_ptr<SectorSource> OpenVhdi(const std::string& name, const std::string& path, std::string* reason)
{
    libvhdi_error_t* error = nullptr;
    libvhdi_file_t* file = nullptr;
    bool opened = false;
    auto libError = [&] { return LibraryError(error, libvhdi_error_backtrace_sprint, libvhdi_error_free); };
    auto refuse = [&](const std::string& what) {
        // A file object can exist without being open, so the close depends on opened and the free
        // on the pointer.
        if (opened)
            libvhdi_file_close(file, nullptr);
        if (file)
            libvhdi_file_free(&file, nullptr);
        *reason = "the " + name + " could not be opened: " + what;
        return nullptr;
    };
    if (libvhdi_file_initialize(&file, &error) != 1)
        return refuse(libError());
    if (libvhdi_file_open(file, path.c_str(), LIBVHDI_OPEN_READ, &error) != 1)
        return refuse(libError());
    // Set only after the open succeeded; from here on refuse also closes.
    opened = true;
    uint32_t diskType = 0;
    if (libvhdi_file_get_disk_type(file, &diskType, &error) != 1)
        return refuse(libError());
    if (diskType == LIBVHDI_DISK_TYPE_DIFFERENTIAL)
        return refuse("it holds only the changes to a parent image (a differencing disk), which is not supported");
    size64_t size = 0;
    if (libvhdi_file_get_media_size(file, &size, &error) != 1)
        return refuse(libError());
    return std::make_unique<LibraryImageSource>(
        size,
        [file](uint64_t offset, void* buffer, size_t len) {
            const ssize_t n =
                libvhdi_file_read_buffer_at_offset(file, buffer, len, static_cast<off64_t>(offset), nullptr);
            return n >= 0 && static_cast<size_t>(n) == len;
        },
        [file]() mutable {
            libvhdi_file_close(file, nullptr);
            libvhdi_file_free(&file, nullptr);
        });
}
#endif

#if VESKER_HAVE_LIBQCOW
// The same sequence as OpenVhdi, with encryption and a backing file as the grounds for refusal.
std::unique_ptr<SectorSource> OpenQcow(const std::string& name, const std::string& path, std::string* reason)
{
    libqcow_error_t* error = nullptr;
    libqcow_file_t* file = nullptr;
    bool opened = false;
    auto libError = [&] { return LibraryError(error, libqcow_error_backtrace_sprint, libqcow_error_free); };
    auto refuse = [&](const std::string& what) {
        if (opened)
            libqcow_file_close(file, nullptr);
        if (file)
            libqcow_file_free(&file, nullptr);
        *reason = "the " + name + " could not be opened: " + what;
        return nullptr;
    };
    if (libqcow_file_initialize(&file, &error) != 1)
        return refuse(libError());
    if (libqcow_file_open(file, path.c_str(), LIBQCOW_OPEN_READ, &error) != 1)
        return refuse(libError());
    opened = true;
    uint32_t encryption = 0;
    // A failure to learn the encryption method refuses the image, whereas a missing backing file
    // name below is simply taken as no backing file.
    if (libqcow_file_get_encryption_method(file, &encryption, &error) != 1)
        return refuse(libError());
    if (encryption != LIBQCOW_ENCRYPTION_METHOD_NONE)
        return refuse("it is encrypted, which is not supported");
    size_t backing = 0;
    // The size includes the terminating zero, so only a value above 1 means a real name.
    if (libqcow_file_get_utf8_backing_filename_size(file, &backing, nullptr) == 1 && backing > 1)
        return refuse("it holds only the changes to a backing image, which is not supported");
    size64_t size = 0;
    if (libqcow_file_get_media_size(file, &size, &error) != 1)
        return refuse(libError());
    return std::make_unique<LibraryImageSource>(
        size,
        [file](uint64_t offset, void* buffer, size_t len) {
            const ssize_t n =
                libqcow_file_read_buffer_at_offset(file, buffer, len, static_cast<off64_t>(offset), nullptr);
            return n >= 0 && static_cast<size_t>(n) == len;
        },
        [file]() mutable {
            libqcow_file_close(file, nullptr);
            libqcow_file_free(&file, nullptr);
        });
}
#endif

// Used only for the text of MissingLibraryReason. Raw needs no library and gives an empty name.
const char* LibraryOf(ImageFormat format)
{
    switch (format) {
    case ImageFormat::Ewf:
    case ImageFormat::Ewf2: return "libewf";
    case ImageFormat::Vmdk:
    case ImageFormat::VmdkDescriptor: return "libvmdk";
    case ImageFormat::Vhd:
    case ImageFormat::Vhdx: return "libvhdi";
    case ImageFormat::Qcow:
    case ImageFormat::Qcow2: return "libqcow";
    case ImageFormat::Raw: break;
    }
    return "";
}

} // namespace

ImageFormat DetectImageFormat(const uint8_t* head, size_t headLen, const uint8_t* tail, size_t tailLen)
{
    // The magics end in a zero byte of their own, so the length 8 is given explicitly.
    static const char kEwf[] = "EVF\x09\x0D\x0A\xFF\x00";
    static const char kEwf2[] = "EVF2\x0D\x0A\x81\x00";
    if (StartsWith(head, headLen, kEwf, 8))
        return ImageFormat::Ewf;
    if (StartsWith(head, headLen, kEwf2, 8))
        return ImageFormat::Ewf2;
    if (StartsWith(head, headLen, "KDMV", 4) || StartsWith(head, headLen, "COWD", 4))
        return ImageFormat::Vmdk;
    if (StartsWith(head, headLen, "# Disk DescriptorFile", 21))
        return ImageFormat::VmdkDescriptor;
    if (StartsWith(head, headLen, "vhdxfile", 8))
        return ImageFormat::Vhdx;
    // The version follows the magic as a big-endian number: 00 00 00 01 is Qcow, while 2, 3 and
    // anything else count as Qcow2. A head shorter than 8 bytes has no full version and falls
    // through.
    if (StartsWith(head, headLen, "QFI\xFB", 4) && headLen >= 8)
        return BigEndian32(head + 4) == 1 ? ImageFormat::Qcow : ImageFormat::Qcow2;
    // A dynamic VHD starts with a copy of its footer; a fixed one has only the footer, in its
    // last 512 bytes (511 in images of early tools).
    if (StartsWith(head, headLen, "conectix", 8))
        return ImageFormat::Vhd;
    // Offsets count back from the end of the tail: with 512 bytes the footer is looked for at
    // tail[0] and then at tail[1]. A tail of 511 bytes allows only the second try, and a shorter
    // one neither.
    for (size_t footer : {size_t {512}, size_t {511}})
        if (tailLen >= footer && std::memcmp(tail + tailLen - footer, "conectix", 8) == 0)
            return ImageFormat::Vhd;
    return ImageFormat::Raw;
}

std::string ImageFormatName(ImageFormat format)
{
    switch (format) {
    case ImageFormat::Ewf: return "E01 image";
    case ImageFormat::Ewf2: return "Ex01 image";
    case ImageFormat::Vmdk:
    case ImageFormat::VmdkDescriptor: return "VMDK image";
    case ImageFormat::Vhd: return "VHD image";
    case ImageFormat::Vhdx: return "VHDX image";
    case ImageFormat::Qcow: return "qcow image";
    case ImageFormat::Qcow2: return "qcow2 image";
    case ImageFormat::Raw: break;
    }
    return "raw image";
}

// The macros are used here as values and not just in #if, so the build must define each of them as
// a number. An undefined one would pass every #if as 0 but not compile here.
bool ImageFormatAvailable(ImageFormat format)
{
    switch (format) {
    case ImageFormat::Ewf:
    case ImageFormat::Ewf2: return VESKER_HAVE_LIBEWF != 0;
    case ImageFormat::Vmdk:
    case ImageFormat::VmdkDescriptor: return VESKER_HAVE_LIBVMDK != 0;
    case ImageFormat::Vhd:
    case ImageFormat::Vhdx: return VESKER_HAVE_LIBVHDI != 0;
    case ImageFormat::Qcow:
    case ImageFormat::Qcow2: return VESKER_HAVE_LIBQCOW != 0;
    case ImageFormat::Raw: break;
    }
    return true;
}

std::string MissingLibraryReason(ImageFormat format)
{
    const std::string name = ImageFormatName(format);
    // Only the E01 and Ex01 names start with E, giving "it is an E01 image, and this build cannot
    // read E01 images (it was built without libewf)"; the others take "a".
    const char* article = name[0] == 'E' ? "an " : "a ";
    return std::string("it is ") + article + name + ", and this build cannot read " + name +
        "s (it was built without " + LibraryOf(format) + ")";
}

std::unique_ptr<SectorSource> OpenImageFormat(ImageFormat format, const std::string& path, std::string* reason)
{
    std::string local;
    // Lets the caller pass null; the helpers below write through reason without testing it.
    if (!reason)
        reason = &local;
    const std::string name = ImageFormatName(format);
    // Must come before the switch: the cases of an absent library are compiled out, and would end
    // in the vaguer message below it.
    if (!ImageFormatAvailable(format)) {
        *reason = MissingLibraryReason(format);
        return nullptr;
    }
    switch (format) {
#if VESKER_HAVE_LIBEWF
    case ImageFormat::Ewf:
    case ImageFormat::Ewf2: return OpenEwf(name, path, reason);
#endif
#if VESKER_HAVE_LIBVMDK
    case ImageFormat::Vmdk:
    case ImageFormat::VmdkDescriptor: return OpenVmdk(name, path, reason);
#endif
#if VESKER_HAVE_LIBVHDI
    case ImageFormat::Vhd:
    case ImageFormat::Vhdx: return OpenVhdi(name, path, reason);
#endif
#if VESKER_HAVE_LIBQCOW
    case ImageFormat::Qcow:
    case ImageFormat::Qcow2: return OpenQcow(name, path, reason);
#endif
    // Raw ends up here, since it counts as available but has no library to open it with.
    default: break;
    }
    *reason = "it is not an image format this build reads";
    return nullptr;
}

} // namespace vesker
