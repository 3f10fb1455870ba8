// Snapshot file layout: a 78-byte header (tag "qsv4.02", version "1.0", the range fields and
// the volume parameters without RootDirStart, little-endian, no gaps), then for FAT16/FAT32 or
// NTFS a folder count, the folder records, a file count and the file records. Each record
// starts with a 16-bit length L of the bytes that follow; the name takes L minus the record's
// fixed part.
//
// A snapshot is untrusted input. The whole file is decoded into lists of its own before the
// session is touched: every length is checked against its fixed part, the longest name and the
// bytes left, every count against the bytes left, the file system type against the three
// families. Any failure refuses the whole file, so a bad snapshot loads nothing.
#include "snapshot/snapshot_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "fat/fat_names.h"
#include "model/entry_lists.h"
#include "model/utf8_text.h"
#include "scan/identify.h"
#include "scan/sweep_session.h"

namespace vesker {

namespace {

bool IsFatType(FsTypeCode t)
{
    return t == 100 || t == 120 || t == 200;
}
bool IsNtfsType(FsTypeCode t)
{
    return t == 300;
}

char LowerAscii(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool EqualNoCase(const uint8_t* bytes, const char* text, size_t n)
{
    for (size_t i = 0; i < n; ++i)
        if (LowerAscii(static_cast<char>(bytes[i])) != LowerAscii(text[i]))
            return false;
    return true;
}

class ByteWriter {
public:
    explicit ByteWriter(std::vector<uint8_t>& out) : out_(out) {}
    void U8(uint8_t v) { out_.push_back(v); }
    void U16(uint16_t v)
    {
        U8(static_cast<uint8_t>(v));
        U8(static_cast<uint8_t>(v >> 8));
    }
    void U32(uint32_t v)
    {
        U16(static_cast<uint16_t>(v));
        U16(static_cast<uint16_t>(v >> 16));
    }
    void U64(uint64_t v)
    {
        U32(static_cast<uint32_t>(v));
        U32(static_cast<uint32_t>(v >> 32));
    }
    void Text(const std::string& s) { out_.insert(out_.end(), s.begin(), s.end()); }

private:
    std::vector<uint8_t>& out_;
};

constexpr uint16_t kWindows1252 = 1252;

bool IsUtf8(const std::string& s)
{
    for (size_t i = 0; i < s.size();) {
        const size_t n = static_cast<unsigned char>(s[i]) < 0x80 ? 1 : Utf8SequenceAt(s, i);
        if (n == 0)
            return false;
        i += n;
    }
    return true;
}

// Reads only after the caller has checked Left(); the accessors never look past the end.
class ByteReader {
public:
    ByteReader(const uint8_t* data, size_t size, size_t pos) : data_(data), size_(size), pos_(pos) {}
    size_t Left() const { return size_ - pos_; }
    size_t Pos() const { return pos_; }
    uint8_t U8() { return data_[pos_++]; }
    uint16_t U16()
    {
        uint16_t v = static_cast<uint16_t>(data_[pos_] | (data_[pos_ + 1] << 8));
        pos_ += 2;
        return v;
    }
    uint32_t U32()
    {
        uint32_t lo = U16();
        uint32_t hi = U16();
        return lo | (hi << 16);
    }
    uint64_t U64()
    {
        uint64_t lo = U32();
        uint64_t hi = U32();
        return lo | (hi << 32);
    }
    void Text(std::string& s, size_t n)
    {
        s.assign(reinterpret_cast<const char*>(data_ + pos_), n);
        pos_ += n;
    }
    // A name as stored: UTF-8, or, from a program that stored 8-bit names, Windows-1252.
    void Name(std::string& s, size_t n)
    {
        Text(s, n);
        if (!IsUtf8(s))
            OemToUtf8(data_ + pos_ - n, n, kWindows1252, s);
    }

private:
    const uint8_t* data_;
    size_t size_;
    size_t pos_;
};

SnapshotDecodeResult Damaged(std::string problem, size_t offset)
{
    SnapshotDecodeResult r;
    r.status = SnapshotStatus::Damaged;
    r.problem = std::move(problem);
    r.offset = offset;
    return r;
}

// Room reserved up front is bounded, so a count that passed its check still costs memory only
// as records are actually decoded.
size_t ReserveFor(uint32_t count)
{
    return count < 65536 ? count : 65536;
}

// Reads a count and checks that the records it announces can fit in what is left.
bool ReadCount(ByteReader& in, size_t fixed, const char* what, uint32_t& count, SnapshotDecodeResult& err)
{
    if (in.Left() < 4) {
        err = Damaged(std::string("the file ends before the ") + what + " count", in.Pos());
        return false;
    }
    const size_t at = in.Pos();
    count = in.U32();
    if (count > in.Left() / (2 + fixed)) {
        err = Damaged(
            std::string("the ") + what + " count " + std::to_string(count) + " is larger than the file can hold", at);
        return false;
    }
    return true;
}

// Reads a record's length and checks it; on success the whole record is in the buffer and
// nameLength is its name's length.
bool ReadRecordLength(ByteReader& in, size_t fixed, const char* what, size_t& nameLength, SnapshotDecodeResult& err)
{
    const size_t at = in.Pos();
    if (in.Left() < 2) {
        err = Damaged(std::string("the file ends before a ") + what + " record", at);
        return false;
    }
    const size_t length = in.U16();
    if (length < fixed) {
        err = Damaged(std::string("a ") + what + " record is shorter than its fixed part", at);
        return false;
    }
    if (length > in.Left()) {
        err = Damaged(std::string("the file ends inside a ") + what + " record", at);
        return false;
    }
    nameLength = length - fixed;
    if (nameLength > kSnapshotMaxNameBytes) {
        err = Damaged(
            std::string("a ") + what + " name is longer than " + std::to_string(kSnapshotMaxName) + " characters", at);
        return false;
    }
    return true;
}

// Characters of a UTF-8 name: its bytes that do not continue a character.
size_t NameCharacters(const std::string& name)
{
    size_t n = 0;
    for (const unsigned char c : name)
        n += (c & 0xC0) != 0x80;
    return n;
}

// A name read from a record, within the limit in characters (a name stored in Windows-1252 takes
// more bytes once in UTF-8, so the bytes alone cannot tell).
bool ReadName(ByteReader& in, EntryName& out, size_t length, const char* what, size_t at, SnapshotDecodeResult& err)
{
    std::string name;
    in.Name(name, length);
    if (NameCharacters(name) <= kSnapshotMaxName && name.size() <= kSnapshotMaxNameBytes) {
        out = name;
        return true;
    }
    err = Damaged(std::string("a ") + what + " name is longer than " + std::to_string(kSnapshotMaxName) + " characters",
                  at);
    return false;
}

bool DecodeFatSections(ByteReader& in, FatLists& fat, SnapshotDecodeResult& err)
{
    uint32_t count = 0;
    if (!ReadCount(in, kFatFolderFixed, "folder", count, err))
        return false;
    fat.FatFolderList.reserve(ReserveFor(count));
    fat.FolderByCluster.reserve(ReserveFor(count));
    for (uint32_t i = 0; i < count; ++i) {
        size_t nameLength = 0;
        const size_t at = in.Pos();
        if (!ReadRecordLength(in, kFatFolderFixed, "folder", nameLength, err))
            return false;
        FatFolderEntry e;
        if (!ReadName(in, e.Name, nameLength, "folder", at, err))
            return false;
        e.FirstCluster = in.U32();
        e.ParentCluster = in.U32();
        e.WriteDate = in.U16();
        e.AccessDate = in.U16();
        e.Deleted = in.U8();
        // Only the overwritten flag of Spare is taken; its other bits say nothing to the views.
        e.Spare = in.U16() & kFatFolderOverwritten;
        // A folder whose first cluster is already listed is dropped, as when a mount adds it;
        // an overwritten one shares its cluster with the live folder that holds it.
        if (IsOverwritten(e) || fat.FolderByCluster.emplace(e.FirstCluster, fat.FatFolderList.size()).second) {
            fat.FatFolderList.push_back(std::move(e));
            ++fat.FatFolderCount;
        }
    }

    if (!ReadCount(in, kFatFileFixed, "file", count, err))
        return false;
    fat.FatFileList.reserve(ReserveFor(count));
    for (uint32_t i = 0; i < count; ++i) {
        size_t nameLength = 0;
        const size_t at = in.Pos();
        if (!ReadRecordLength(in, kFatFileFixed, "file", nameLength, err))
            return false;
        FatFileEntry e;
        if (!ReadName(in, e.Name, nameLength, "file", at, err))
            return false;
        e.FirstCluster = in.U32();
        e.ParentCluster = in.U32();
        e.WriteDate = in.U16();
        e.AccessDate = in.U16();
        e.Size = in.U32();
        e.Deleted = in.U8();
        in.U32(); // the stored number is dropped: files are numbered again in record order
        e.FileNumber = fat.FatFileCount;
        fat.FatFileList.push_back(std::move(e));
        ++fat.FatFileCount;
    }
    return true;
}

bool DecodeNtfsSections(ByteReader& in, NtfsLists& ntfs, SnapshotDecodeResult& err)
{
    uint32_t count = 0;
    if (!ReadCount(in, kNtfsFolderFixed, "folder", count, err))
        return false;
    ntfs.NtfsFolderList.reserve(ReserveFor(count));
    for (uint32_t i = 0; i < count; ++i) {
        size_t nameLength = 0;
        const size_t at = in.Pos();
        if (!ReadRecordLength(in, kNtfsFolderFixed, "folder", nameLength, err))
            return false;
        NtfsFolderEntry e;
        if (!ReadName(in, e.Name, nameLength, "folder", at, err))
            return false;
        e.RecordNumber = in.U32();
        e.ParentNumber = in.U32();
        e.Created = in.U64();
        e.Modified = in.U64();
        e.Deleted = in.U8();
        in.U16(); // Spare is not kept
        ntfs.NtfsFolderList.push_back(std::move(e));
        ++ntfs.NtfsFolderCount;
    }

    if (!ReadCount(in, kNtfsFileFixed, "file", count, err))
        return false;
    ntfs.NtfsFileList.reserve(ReserveFor(count));
    for (uint32_t i = 0; i < count; ++i) {
        size_t nameLength = 0;
        const size_t at = in.Pos();
        if (!ReadRecordLength(in, kNtfsFileFixed, "file", nameLength, err))
            return false;
        NtfsFileEntry e;
        e.DataRecordSector = in.U32();
        if (!ReadName(in, e.Name, nameLength, "file", at, err))
            return false;
        e.RecordNumber = in.U32();
        e.ParentNumber = in.U32();
        e.Created = in.U64();
        e.Modified = in.U64();
        e.Deleted = in.U8();
        e.Size = in.U64();
        ntfs.NtfsFileList.push_back(std::move(e));
        ++ntfs.NtfsFileCount;
    }
    return true;
}

bool NameFits(const std::string& name)
{
    return NameCharacters(name) <= kSnapshotMaxName && name.size() <= kSnapshotMaxNameBytes;
}

bool Fits32(uint64_t value)
{
    return value <= 0xFFFFFFFFu;
}

// The MFT fields are signed in the file; a sector number past 2^31 is kept as its low 32 bits.
bool Fits32(int64_t value)
{
    return value >= INT32_MIN && value <= 0xFFFFFFFF;
}

} // namespace

bool SnapshotNumbersFit(const SweepSession& session)
{
    const VolumeParams& v = session.Volume;
    if (!Fits32(session.RangeStart) || !Fits32(session.RangeLength) || !Fits32(session.RangeEnd) ||
        !Fits32(v.ClusterBase) || !Fits32(v.FirstFatStart) || !Fits32(v.SecondFatStart) || !Fits32(v.MftStart) ||
        !Fits32(v.MftMirrorStart) || !Fits32(v.VolumeEnd))
        return false;
    if (IsNtfsType(v.FsType))
        for (const auto& e : session.Ntfs.NtfsFileList)
            if (!Fits32(e.DataRecordSector))
                return false;
    return true;
}

bool EncodeSnapshot(const SweepSession& session, std::vector<uint8_t>& out)
{
    const VolumeParams& v = session.Volume;
    const bool fat = IsFatType(v.FsType);
    const bool ntfs = IsNtfsType(v.FsType);
    if (!SnapshotNumbersFit(session))
        return false;
    if (fat) {
        for (const auto& e : session.Fat.FatFolderList)
            if (!NameFits(e.Name))
                return false;
        for (const auto& e : session.Fat.FatFileList)
            if (!NameFits(e.Name))
                return false;
    } else if (ntfs) {
        for (const auto& e : session.Ntfs.NtfsFolderList)
            if (!NameFits(e.Name))
                return false;
        for (const auto& e : session.Ntfs.NtfsFileList)
            if (!NameFits(e.Name))
                return false;
    }

    std::vector<uint8_t> bytes;
    ByteWriter w(bytes);
    w.Text(kSnapshotTag);
    w.Text(kSnapshotVersion);
    w.U16(session.SelectedFsType);
    // Every sector number below fits 32 bits (SnapshotNumbersFit).
    w.U32(static_cast<uint32_t>(session.RangeStart));
    w.U32(static_cast<uint32_t>(session.RangeLength));
    w.U32(static_cast<uint32_t>(session.RangeEnd));
    w.U16(static_cast<uint16_t>(session.SelectedPartition));
    w.U16(v.FsType);
    w.U32(v.SectorsPerFat);
    w.U32(v.SectorsPerCluster);
    w.U32(v.RootDirSectors);
    w.U32(v.ReservedSectors);
    w.U32(static_cast<uint32_t>(v.ClusterBase));
    w.U32(static_cast<uint32_t>(v.FirstFatStart));
    w.U32(static_cast<uint32_t>(v.SecondFatStart));
    w.U32(static_cast<uint32_t>(v.MftStart));
    w.U32(static_cast<uint32_t>(v.MftMirrorStart));
    w.U32(static_cast<uint32_t>(v.NtfsFlag));
    w.U32(static_cast<uint32_t>(v.IndexBufferSectors));
    w.U32(static_cast<uint32_t>(v.VolumeEnd));
    w.U16(static_cast<uint16_t>(session.FoundFsPosition));

    // The counts written are the numbers of records that follow, so the file is whole even if
    // a count field and its list ever disagreed.
    if (fat) {
        const FatLists& f = session.Fat;
        w.U32(static_cast<uint32_t>(f.FatFolderList.size()));
        for (const auto& e : f.FatFolderList) {
            w.U16(static_cast<uint16_t>(e.Name.size() + kFatFolderFixed));
            w.Text(e.Name);
            w.U32(e.FirstCluster);
            w.U32(e.ParentCluster);
            w.U16(e.WriteDate);
            w.U16(e.AccessDate);
            w.U8(static_cast<uint8_t>(e.Deleted));
            w.U16(e.Spare);
        }
        w.U32(static_cast<uint32_t>(f.FatFileList.size()));
        for (const auto& e : f.FatFileList) {
            w.U16(static_cast<uint16_t>(e.Name.size() + kFatFileFixed));
            w.Text(e.Name);
            w.U32(e.FirstCluster);
            w.U32(e.ParentCluster);
            w.U16(e.WriteDate);
            w.U16(e.AccessDate);
            w.U32(e.Size);
            w.U8(static_cast<uint8_t>(e.Deleted));
            w.U32(e.FileNumber);
        }
    } else if (ntfs) {
        const NtfsLists& n = session.Ntfs;
        w.U32(static_cast<uint32_t>(n.NtfsFolderList.size()));
        for (const auto& e : n.NtfsFolderList) {
            w.U16(static_cast<uint16_t>(e.Name.size() + kNtfsFolderFixed));
            w.Text(e.Name);
            w.U32(e.RecordNumber);
            w.U32(e.ParentNumber);
            w.U64(e.Created);
            w.U64(e.Modified);
            w.U8(static_cast<uint8_t>(e.Deleted));
            w.U16(e.Spare);
        }
        // Alternate data streams are not part of the format: an entry read back would stand for
        // its file's unnamed data, so they are left out rather than stored wrongly.
        uint32_t kept = 0;
        for (const auto& e : n.NtfsFileList)
            kept += e.StreamName.empty() ? 1 : 0;
        w.U32(kept);
        for (const auto& e : n.NtfsFileList) {
            if (!e.StreamName.empty())
                continue;
            w.U16(static_cast<uint16_t>(e.Name.size() + kNtfsFileFixed));
            w.U32(static_cast<uint32_t>(e.DataRecordSector));
            w.Text(e.Name);
            w.U32(e.RecordNumber);
            w.U32(e.ParentNumber);
            w.U64(e.Created);
            w.U64(e.Modified);
            w.U8(static_cast<uint8_t>(e.Deleted));
            w.U64(e.Size);
        }
    }
    const SnapshotOrigin origin = CurrentSnapshotOrigin(session);
    if (origin.Known) {
        w.Text(kSnapshotOriginTag);
        w.U64(origin.DriveBytes);
        w.U32(origin.BootSector);
        w.U8(origin.SerialKnown ? 1 : 0);
        w.U64(origin.Serial);
    }
    out.swap(bytes);
    return true;
}

SnapshotDecodeResult DecodeSnapshot(const uint8_t* data, size_t size, SnapshotContents& out)
{
    SnapshotDecodeResult result;
    const size_t tagLength = sizeof kSnapshotTag - 1;
    const size_t versionLength = sizeof kSnapshotVersion - 1;

    if (size < tagLength || !EqualNoCase(data, kSnapshotTag, tagLength)) {
        result.status = SnapshotStatus::BadTag;
        // The bytes found read as text: up to the first zero, never past the file.
        const size_t have = size < tagLength ? size : tagLength;
        size_t n = 0;
        while (n < have && data[n] != 0)
            ++n;
        result.tagRead.assign(reinterpret_cast<const char*>(data), n);
        return result;
    }
    if (size < tagLength + versionLength || !EqualNoCase(data + tagLength, kSnapshotVersion, versionLength)) {
        result.status = SnapshotStatus::BadVersion;
        return result;
    }
    if (size < kSnapshotHeaderSize)
        return Damaged("the file ends inside the header", size);

    ByteReader in(data, size, tagLength + versionLength);
    out = SnapshotContents {};
    out.SelectedFsType = in.U16();
    out.RangeStart = in.U32();
    out.RangeLength = in.U32();
    out.RangeEnd = in.U32();
    out.SelectedPartition = static_cast<int16_t>(in.U16());
    VolumeParams& v = out.Volume;
    v.FsType = in.U16();
    v.SectorsPerFat = in.U32();
    v.SectorsPerCluster = in.U32();
    v.RootDirSectors = in.U32();
    v.ReservedSectors = in.U32();
    v.ClusterBase = in.U32();
    v.FirstFatStart = in.U32();
    v.SecondFatStart = in.U32();
    v.MftStart = static_cast<int32_t>(in.U32());
    v.MftMirrorStart = static_cast<int32_t>(in.U32());
    v.NtfsFlag = static_cast<int32_t>(in.U32());
    v.IndexBufferSectors = static_cast<int32_t>(in.U32());
    v.VolumeEnd = in.U32();
    out.FoundFsPosition = static_cast<int16_t>(in.U16());

    // The cluster size is trusted no more than a boot sector's: any other value puts a file's
    // clusters gigabytes apart, and its copy would read far outside the volume.
    if (!UsableSectorsPerCluster(v.SectorsPerCluster))
        return Damaged("the sectors per cluster value " + std::to_string(v.SectorsPerCluster) +
                           " is not a power of two up to 128",
                       32);
    // A type outside the three families would leave the explorer without a tree or a list.
    if (IsFatType(v.FsType)) {
        if (!DecodeFatSections(in, out.Fat, result))
            return result;
    } else if (IsNtfsType(v.FsType)) {
        if (!DecodeNtfsSections(in, out.Ntfs, result))
            return result;
    } else {
        return Damaged("the file system type " + std::to_string(v.FsType) + " is not FAT16, FAT32 or NTFS", 26);
    }
    const size_t tagBytes = sizeof kSnapshotOriginTag - 1;
    if (in.Left() >= kSnapshotOriginSize && std::memcmp(data + in.Pos(), kSnapshotOriginTag, tagBytes) == 0) {
        std::string tag;
        in.Text(tag, tagBytes);
        out.Origin.Known = true;
        out.Origin.DriveBytes = in.U64();
        out.Origin.BootSector = in.U32();
        out.Origin.SerialKnown = in.U8() != 0;
        out.Origin.Serial = in.U64();
    }
    return result;
}

void ApplySnapshot(SweepSession& session, SnapshotContents&& c)
{
    EmptyFatLists(session);
    EmptyNtfsLists(session);

    session.SelectedFsType = c.SelectedFsType;
    session.RangeStart = c.RangeStart;
    session.RangeLength = c.RangeLength;
    session.RangeEnd = c.RangeEnd;
    session.SelectedPartition = c.SelectedPartition;
    const uint64_t rootDirStart = session.Volume.RootDirStart;
    session.Volume = c.Volume;
    session.Volume.RootDirStart = rootDirStart;
    session.FoundFsPosition = c.FoundFsPosition;

    FatLists& f = session.Fat;
    f.FatFolderList = std::move(c.Fat.FatFolderList);
    f.FatFileList = std::move(c.Fat.FatFileList);
    f.FolderByCluster = std::move(c.Fat.FolderByCluster);
    f.FolderIndexed = f.FatFolderList.size();
    f.FatFolderCount = c.Fat.FatFolderCount;
    f.FatFileCount = c.Fat.FatFileCount;

    NtfsLists& n = session.Ntfs;
    n.NtfsFolderList = std::move(c.Ntfs.NtfsFolderList);
    n.NtfsFileList = std::move(c.Ntfs.NtfsFileList);
    n.NtfsFolderCount = c.Ntfs.NtfsFolderCount;
    n.NtfsFileCount = c.Ntfs.NtfsFileCount;
    IndexNtfsFolders(session);
}

std::string SnapshotFilePath(const std::string& chosen)
{
    const size_t n = sizeof kSnapshotExtension - 1;
    if (chosen.size() >= n &&
        EqualNoCase(reinterpret_cast<const uint8_t*>(chosen.data() + chosen.size() - n), kSnapshotExtension, n))
        return chosen;
    return chosen + kSnapshotExtension;
}

EngineError SaveSnapshotFile(const SweepSession& session, const std::string& chosenPath)
{
    const std::string path = SnapshotFilePath(chosenPath);
    std::vector<uint8_t> bytes;
    if (!SnapshotNumbersFit(session))
        return {ErrorKind::Limit, kSnapshotBeyond2TiB};
    if (!EncodeSnapshot(session, bytes))
        return {ErrorKind::Limit, kSnapshotNameTooLong};

    // A user file at the user's chosen place; the source disk is never opened for writing. It
    // is written under a name of its own and renamed when whole, so that a process ended
    // meanwhile (a second Ctrl-C) leaves no cut snapshot, nor a cut old one, under the real name.
    // The rename would put a file in the place of a directory or a device chosen by mistake, or
    // of a symbolic link: those are refused, and a link is followed to the file it names.
    std::string target = path;
    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
        char* real = ::realpath(path.c_str(), nullptr);
        if (real) {
            target = real;
            std::free(real);
        }
    }
    if (::stat(target.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
        errno = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
        return {ErrorKind::CannotWrite, kSnapshotOpenFailed};
    }
    const std::string part = target + ".part";
    const int fd = ::open(part.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0)
        return {ErrorKind::CannotWrite, kSnapshotOpenFailed};
    size_t done = 0;
    bool ok = true;
    while (done < bytes.size()) {
        const ssize_t w = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (w < 0 && errno == EINTR)
            continue;
        if (w <= 0) {
            ok = false;
            break;
        }
        done += static_cast<size_t>(w);
    }
    if (::close(fd) != 0)
        ok = false;
    if (ok && ::rename(part.c_str(), target.c_str()) != 0)
        ok = false;
    if (!ok) {
        // A cut file is no snapshot; leave none rather than one that looks whole.
        const int err = errno;
        ::unlink(part.c_str());
        errno = err;
        return {ErrorKind::CannotWrite, kSnapshotWriteFailed};
    }
    return {};
}

namespace {

// The whole of a regular file; false when it cannot be opened or read.
bool ReadSnapshotFile(const std::string& path, std::vector<uint8_t>& bytes)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size < 0) {
        ::close(fd);
        return false;
    }
    bytes.resize(static_cast<size_t>(st.st_size));
    size_t done = 0;
    bool ok = true;
    while (done < bytes.size()) {
        const ssize_t r = ::read(fd, bytes.data() + done, bytes.size() - done);
        if (r < 0 && errno == EINTR)
            continue;
        if (r < 0) {
            ok = false;
            break;
        }
        if (r == 0)
            break; // shrank while being read: decode what is there
        done += static_cast<size_t>(r);
    }
    ::close(fd);
    bytes.resize(done);
    return ok;
}

} // namespace

namespace {

// The serial number of a FAT or NTFS boot sector, by the family the snapshot names.
bool BootSerial(const uint8_t* sector, FsTypeCode fs, uint64_t& serial)
{
    if (sector[510] != 0x55 || sector[511] != 0xAA)
        return false;
    if (fs == kFsNtfs) {
        serial = 0;
        for (int i = 7; i >= 0; --i)
            serial = (serial << 8) | sector[72 + i];
    } else {
        const size_t at = fs == kFsFat32 ? 67 : 39;
        serial = uint32_t {sector[at]} | uint32_t {sector[at + 1]} << 8 | uint32_t {sector[at + 2]} << 16 |
            uint32_t {sector[at + 3]} << 24;
    }
    return true;
}

uint64_t VolumeBootSector(const VolumeParams& v, uint64_t rangeStart)
{
    if (v.FsType == kFsNtfs)
        return v.ClusterBase;
    if (v.FirstFatStart != 0 && v.FirstFatStart >= v.ReservedSectors)
        return v.FirstFatStart - v.ReservedSectors;
    return rangeStart;
}

bool SerialAt(const SweepSession& session, uint64_t lba, FsTypeCode fs, uint64_t& serial)
{
    if (!session.DriveHandle)
        return false;
    uint8_t sector[512];
    if (!session.DriveHandle->ReadAt(lba * 512, sector, sizeof sector))
        return false;
    return BootSerial(sector, fs, serial);
}

} // namespace

SnapshotOrigin CurrentSnapshotOrigin(const SweepSession& session)
{
    SnapshotOrigin o;
    if (!session.DriveHandle || session.DriveHandle->SizeBytes() == 0)
        return o;
    o.Known = true;
    o.DriveBytes = session.DriveHandle->SizeBytes();
    // Kept in 32 bits, as the snapshot's own fields: one past them is refused at saving.
    const uint64_t boot = VolumeBootSector(session.Volume, session.RangeStart);
    o.BootSector = static_cast<uint32_t>(boot);
    o.SerialKnown = SerialAt(session, boot, session.Volume.FsType, o.Serial);
    return o;
}

std::string SnapshotOriginMismatch(const SweepSession& session, const SnapshotContents& c)
{
    const SnapshotOrigin& o = c.Origin;
    if (!o.Known || !session.DriveHandle)
        return "";
    const uint64_t size = session.DriveHandle->SizeBytes();
    if (size != o.DriveBytes)
        return "it was " + std::to_string(o.DriveBytes) + " bytes, this drive is " + std::to_string(size) + " bytes";
    if (!o.SerialKnown)
        return "";
    uint64_t serial = 0;
    if (!SerialAt(session, o.BootSector, c.Volume.FsType, serial) || serial != o.Serial)
        return "the boot sector at sector " + std::to_string(o.BootSector) + " is not the volume's";
    return "";
}

EngineError LoadSnapshotFile(SweepSession& session, const std::string& path,
                             const std::function<bool(const std::string&)>& acceptOtherDrive)
{
    std::vector<uint8_t> bytes;
    if (!ReadSnapshotFile(path, bytes))
        return {ErrorKind::CannotRead, kSnapshotOpenFailed};

    SnapshotContents contents;
    const SnapshotDecodeResult r = DecodeSnapshot(bytes.data(), bytes.size(), contents);
    switch (r.status) {
    case SnapshotStatus::Ok: break;
    case SnapshotStatus::BadTag: return {ErrorKind::BadInput, kSnapshotBadTag + r.tagRead};
    case SnapshotStatus::BadVersion: return {ErrorKind::BadInput, kSnapshotBadVersion};
    case SnapshotStatus::Damaged:
        return {ErrorKind::BadInput, kSnapshotDamaged + r.problem + " (at byte " + std::to_string(r.offset) + ")"};
    }
    bytes.clear();
    bytes.shrink_to_fit();

    // Entries read from another drive at the stored sectors are other files' bytes, or zeros.
    const std::string mismatch = SnapshotOriginMismatch(session, contents);
    if (!mismatch.empty()) {
        const std::string message = kSnapshotOtherDrive + mismatch;
        if (!acceptOtherDrive || !acceptOtherDrive(message))
            return {ErrorKind::BadInput, message};
    }

    ApplySnapshot(session, std::move(contents));
    return {};
}

} // namespace vesker
