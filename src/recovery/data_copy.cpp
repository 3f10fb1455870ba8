// Cluster data is read a whole span at a time (up to kSpanSectors, never across a point where
// the 32-bit sector arithmetic wraps), so that a contiguous file copies at the speed of the
// source. Only a span whose single read fails is read again by the chunk rule (1, 8 or 16
// sectors per read, each failed chunk retried sector by sector); sectors that stay unreadable
// are written as zeros, so the file keeps its length and layout. Skip and Stop are polled
// before every span and every chunk.
#include "recovery/data_copy.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include "disk/sector_reader.h"
#include "recovery/recovery_policies.h"
#include "recovery/recovery_questions.h"
#include "recovery/safe_paths.h"
#include "tools/engine_session.h"

namespace vesker {

namespace {
constexpr uint64_t kSector = 512;
constexpr uint64_t kSpanSectors = 2048; // 1 MiB per read on the fast path
constexpr size_t kOutputBuffer = 256 * 1024;
constexpr uint64_t k2To32 = uint64_t {1} << 32;
} // namespace

uint32_t ChunkSectors(uint32_t sectorsPerCluster)
{
    if (sectorsPerCluster < 8)
        return 1;
    if (sectorsPerCluster == 8)
        return 8;
    return 16;
}

const char* const kPartSuffix = ".part";
const char* const kIncompleteSuffix = ".incomplete";

OutputFile::~OutputFile()
{
    Close();
    // Still under its temporary name here means the writer gave up on it.
    if (!tempName_.empty() && folderFd_ >= 0)
        ::unlinkat(folderFd_, tempName_.c_str(), 0);
    if (folderFd_ >= 0)
        ::close(folderFd_);
}

void OutputFile::Stage(int folderFd, std::string tempName, std::string finalName, bool replace)
{
    folderFd_ = folderFd;
    tempName_ = std::move(tempName);
    finalName_ = std::move(finalName);
    replace_ = replace;
}

void OutputFile::Fail(int error)
{
    if (!failed_)
        error_ = error != 0 ? error : EIO;
    failed_ = true;
}

bool OutputFile::Flush()
{
    size_t done = 0;
    while (done < buffer_.size()) {
        ssize_t n = ::write(fd_, buffer_.data() + done, buffer_.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            Fail(n < 0 ? errno : ENOSPC);
            break;
        }
        done += static_cast<size_t>(n);
        onDisk_ += static_cast<uint64_t>(n);
    }
    buffer_.clear();
    return !failed_;
}

bool OutputFile::Write(const void* data, size_t len)
{
    const char* p = static_cast<const char*>(data);
    if (sink_ && !failed_) {
        sink_->insert(sink_->end(), p, p + len);
        onDisk_ += len;
        return true;
    }
    if (fd_ < 0 || failed_)
        return false;
    if (buffer_.size() + len <= kOutputBuffer) {
        if (buffer_.capacity() < kOutputBuffer)
            buffer_.reserve(kOutputBuffer);
        buffer_.insert(buffer_.end(), p, p + len);
        return true;
    }
    if (!Flush())
        return false;
    if (len < kOutputBuffer) {
        buffer_.insert(buffer_.end(), p, p + len);
        return true;
    }
    size_t done = 0;
    while (done < len) {
        ssize_t n = ::write(fd_, p + done, len - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            Fail(n < 0 ? errno : ENOSPC);
            return false;
        }
        done += static_cast<size_t>(n);
        onDisk_ += static_cast<uint64_t>(n);
    }
    return true;
}

void OutputFile::SetTimes(std::optional<timespec> modified, std::optional<timespec> accessed)
{
    modified_ = modified;
    accessed_ = accessed ? accessed : modified;
}

bool OutputFile::Close()
{
    if (fd_ < 0)
        return !failed_;
    if (!buffer_.empty())
        Flush();
    if (modified_) {
        // A host that cannot take the times keeps the file as written: its bytes are what count.
        const timespec times[2] = {*accessed_, *modified_};
        ::futimens(fd_, times);
    }
    struct stat st {};
    if (::fstat(fd_, &st) == 0)
        onDisk_ = static_cast<uint64_t>(st.st_size);
    if (::close(fd_) != 0)
        Fail(errno);
    fd_ = -1;
    return !failed_;
}

std::string SuffixedHostName(const std::string& name, const char* suffix, int n)
{
    constexpr size_t kNameMax = 255;
    std::string tail = (n > 0 ? "." + std::to_string(n) : std::string()) + suffix;
    std::string head = name;
    if (head.size() + tail.size() > kNameMax) {
        size_t cut = kNameMax - tail.size();
        // Never between the bytes of one UTF-8 character.
        while (cut > 0 && (static_cast<unsigned char>(head[cut]) & 0xC0) == 0x80)
            --cut;
        head.resize(cut);
    }
    return head + tail;
}

bool ResolveRequestOutput(EngineSession& session, const FileExtractRequest& request, ExtractReport& report,
                          std::string& name, std::string& path)
{
    name = SafeHostName(request.FileName);
    if (request.Mode == ExtractMode::Recover &&
        ApplyRecoveryPolicies(session, name, request.DestinationFolder, request.Deleted, request.DestinationFd,
                              &request.FileName) == 0) {
        report.Outcome = ExtractOutcome::Refused;
        return false;
    }
    path = JoinHostPath(request.DestinationFolder, name);
    report.OutputPath = path;
    report.OutputName = name;
    return true;
}

namespace {

std::string ErrorText(int error)
{
    return std::strerror(error != 0 ? error : EIO);
}

// renameat without replacing what is at the new name; hosts without the flag get an existence
// test first.
int RenameNoReplace(int dirFd, const std::string& from, const std::string& to)
{
    if (::renameat2(dirFd, from.c_str(), dirFd, to.c_str(), RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS)
        return -1;
    if (HostEntryExists(dirFd, to)) {
        errno = EEXIST;
        return -1;
    }
    return ::renameat(dirFd, from.c_str(), dirFd, to.c_str());
}

} // namespace

bool CreateRequestOutput(EngineSession& session, RecoveryQuestions& questions, const FileExtractRequest& request,
                         const std::string& name, const std::string& path, ExtractReport& report, OutputFile& out)
{
    if (request.Mode == ExtractMode::Preview) {
        if (!request.PreviewSink) {
            report.Outcome = ExtractOutcome::Failed;
            return false;
        }
        request.PreviewSink->clear();
        out.Capture(request.PreviewSink);
        return true;
    }
    const char* folder = request.DestinationFolder.empty() ? "." : request.DestinationFolder.c_str();
    int dirFd = request.DestinationFd >= 0 ? ::fcntl(request.DestinationFd, F_DUPFD_CLOEXEC, 0)
                                           : ::open(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    int fd = -1;
    std::string temp;
    const bool replace =
        request.Mode != ExtractMode::Recover || session.Settings.DuplicatePolicy == kDuplicateOverwrite;
    struct stat held {};
    if (dirFd >= 0 && replace && ::fstatat(dirFd, name.c_str(), &held, AT_SYMLINK_NOFOLLOW) == 0 &&
        !S_ISREG(held.st_mode)) {
        // Overwrite replaces files only: a link, a folder or a device holding the name stays.
        errno = S_ISLNK(held.st_mode) ? ELOOP : S_ISDIR(held.st_mode) ? EISDIR : EINVAL;
    } else if (dirFd >= 0) {
        // A leftover or a recovered file may hold NAME.part already: the next free NAME.n.part.
        for (int n = 0; n < 1000 && fd < 0; ++n) {
            temp = SuffixedHostName(name, kPartSuffix, n);
            fd = CreateOutputFile(dirFd, temp, true);
            if (fd < 0 && errno != EEXIST)
                break;
        }
    }
    if (fd >= 0) {
        // The Overwrite policy (and the temporary folder of Open) replaces what holds the name.
        const bool replace =
            request.Mode != ExtractMode::Recover || session.Settings.DuplicatePolicy == kDuplicateOverwrite;
        out.Stage(dirFd, temp, name, replace);
        out.Attach(fd);
        out.SetTimes(request.Modified, request.Accessed);
        return true;
    }
    report.Outcome = ExtractOutcome::Failed;
    report.Error = ErrorText(errno);
    if (dirFd >= 0)
        ::close(dirFd);
    if (!questions.Continue("Error creating file : " + path + ".  Continue Recovery ? "))
        session.Recovery.stopRequested = 1;
    return false;
}

void FinishRequestOutput(EngineSession& session, RecoveryQuestions& questions, OutputFile& out, bool whole,
                         ExtractReport& report)
{
    if (out.Capturing()) {
        out.Close();
        report.Outcome = whole ? ExtractOutcome::Written : ExtractOutcome::Incomplete;
        report.CutShort = !whole;
        report.BytesWritten = out.OnDisk();
        return;
    }
    const bool closed = out.Close();
    const int dirFd = out.FolderFd();
    const std::string temp = out.TempName();
    const std::string folder = report.OutputPath.substr(0, report.OutputPath.size() - out.FinalName().size());
    std::string error = closed ? std::string() : ErrorText(out.Error());
    if (closed && whole) {
        const int r = out.Replace() ? ::renameat(dirFd, temp.c_str(), dirFd, out.FinalName().c_str())
                                    : RenameNoReplace(dirFd, temp, out.FinalName());
        if (r == 0) {
            out.Stage(dirFd, {}, out.FinalName(), out.Replace());
            report.Outcome = ExtractOutcome::Written;
            report.Kept = true;
            report.BytesWritten = out.OnDisk();
            return;
        }
        error = "cannot rename " + temp + ": " + ErrorText(errno);
    }
    if (error.empty()) {
        // Cut short by Skip or Stop: the bytes so far, under a name that says so.
        report.Outcome = ExtractOutcome::Incomplete;
        report.CutShort = true;
        if (out.OnDisk() == 0)
            return; // the destructor removes the empty temporary file
        for (int n = 0; n < 1000; ++n) {
            const std::string kept = SuffixedHostName(out.FinalName(), kIncompleteSuffix, n);
            if (RenameNoReplace(dirFd, temp, kept) == 0) {
                out.Stage(dirFd, {}, kept, false);
                report.OutputPath = folder + kept;
                report.OutputName = kept;
                report.Kept = true;
                report.BytesWritten = out.OnDisk();
                return;
            }
            if (errno != EEXIST)
                break;
        }
        error = "cannot rename " + temp + ": " + ErrorText(errno);
    }
    report.Outcome = ExtractOutcome::Failed;
    report.Error = error;
    report.Kept = false;
    report.BytesWritten = 0;
    // The destructor removes the temporary file.
    if (!questions.Continue("Error writing file : " + report.OutputPath + ".  Continue Recovery ? "))
        session.Recovery.stopRequested = 1;
}

DataCopier::DataCopier(EngineSession& session, SavingView* view, uint64_t size, OutputFile& out)
    : session_(session), view_(view), requested_(size), size_(size), out_(out), window_(MountedVolumeWindow(session)),
      spc_(session.Volume.SectorsPerCluster), chunk_(ChunkSectors(session.Volume.SectorsPerCluster)),
      clusterBytes_(uint64_t {spc_} * kSector)
{
    if (SizeBeyondVolume(window_, size_)) {
        size_ = window_.Bytes();
        pastVolume_ = true;
    }
}

bool DataCopier::Outside(uint64_t sector, uint64_t sectors)
{
    if (window_.Holds(sector, sectors))
        return false;
    pastVolume_ = true;
    return true;
}

bool DataCopier::FlagSet()
{
    if (session_.Recovery.stopRequested.load() != 0 || session_.Recovery.skipRequested.load() != 0) {
        if (written_ < size_)
            cutShort_ = true;
        return true;
    }
    return false;
}

void DataCopier::ShowProgress()
{
    if (!view_)
        return;
    int pos = 0;
    if (size_ != 0)
        pos = static_cast<int>(std::min<uint64_t>(written_ * 100 / size_, 99));
    if (pos != lastProgress_) {
        lastProgress_ = pos;
        view_->SetSavingProgress(pos);
        view_->SetSavingFileBytes(written_, size_);
    }
}

bool DataCopier::Emit(const char* data, uint64_t len)
{
    if (!out_.Write(data, static_cast<size_t>(len))) {
        writeFailed_ = true;
        return false;
    }
    written_ += len;
    return true;
}

bool DataCopier::CopyZeros(uint64_t clusters)
{
    if (spc_ == 0)
        return written_ < size_;
    while (clusters > 0 && written_ < size_) {
        if (FlagSet())
            return false;
        ShowProgress();
        const uint64_t piece = std::min<uint64_t>(clusters, std::max<uint64_t>(1, kSpanSectors / spc_));
        const uint64_t bytes = std::min(piece * clusterBytes_, size_ - written_);
        buffer_.assign(static_cast<size_t>(bytes), 0);
        if (!Emit(buffer_.data(), bytes))
            return false;
        clusters -= piece;
    }
    return written_ < size_;
}

bool DataCopier::ReadClusters(uint32_t cluster, uint32_t count, std::vector<uint8_t>& buffer)
{
    buffer.assign(static_cast<size_t>(count * clusterBytes_), 0);
    for (uint32_t k = 0; k < count; ++k) {
        if (FlagSet())
            return false;
        const uint32_t s = session_.Volume.ClusterBase + static_cast<uint32_t>(cluster + k) * spc_;
        unreadable_ += ReadSectorsZeroFill(session_, s, spc_, buffer.data() + k * clusterBytes_);
    }
    return true;
}

bool DataCopier::CopyBytes(const uint8_t* data, uint64_t len)
{
    if (FlagSet())
        return false;
    ShowProgress();
    const uint64_t bytes = std::min(len, size_ - written_);
    if (bytes > 0 && !Emit(reinterpret_cast<const char*>(data), bytes))
        return false;
    return written_ < size_;
}

bool DataCopier::CopyByChunks(uint32_t cluster, uint64_t clusters)
{
    for (uint64_t k = 0; k < clusters; ++k) {
        const uint32_t c = static_cast<uint32_t>(cluster + k);
        const uint64_t s = session_.Volume.ClusterBase + uint64_t {c} * spc_;
        for (uint32_t t = 0; t < spc_; t += chunk_) {
            if (FlagSet())
                return false;
            // A whole chunk is read, as the chunk rule has it; it never reaches into the next
            // cluster, whatever the cluster size. Only sectors the file uses are counted.
            const uint32_t chunkSectors = std::min(chunk_, spc_ - t);
            const uint64_t bytes = std::min(uint64_t {chunkSectors} * kSector, size_ - written_);
            const uint32_t used = static_cast<uint32_t>((bytes + kSector - 1) / kSector);
            if (Outside(uint64_t {s} + t, used))
                return false;
            buffer_.resize(std::max<size_t>(buffer_.size(), size_t {chunkSectors} * kSector));
            unreadable_ += ReadSectorsZeroFill(session_, s + t, chunkSectors, buffer_.data(), used);
            if (!Emit(buffer_.data(), bytes))
                return false;
            if (written_ >= size_)
                return false;
        }
    }
    return true;
}

bool DataCopier::CopyClusters(uint32_t cluster, uint64_t count)
{
    if (spc_ == 0)
        return written_ < size_; // no cluster geometry: nothing can be addressed
    while (count > 0 && written_ < size_) {
        if (FlagSet())
            return false;
        ShowProgress();
        const uint64_t sector = session_.Volume.ClusterBase + uint64_t {cluster} * spc_;
        // Clusters in this piece: as many as one read takes, as the file still needs, and as
        // fit before the cluster number wraps.
        const uint64_t needed = (size_ - written_ + clusterBytes_ - 1) / clusterBytes_;
        uint64_t piece = std::min<uint64_t>({count, needed, std::max<uint64_t>(1, kSpanSectors / spc_)});
        piece = std::min<uint64_t>(piece, k2To32 - cluster);
        // Only the clusters of the piece that lie inside the volume are read.
        if (sector >= window_.First && sector < window_.End)
            piece = std::max<uint64_t>(1, std::min(piece, (window_.End - sector) / spc_));
        const uint64_t bytes = std::min(piece * clusterBytes_, size_ - written_);
        const uint32_t sectors = static_cast<uint32_t>((bytes + kSector - 1) / kSector);
        if (Outside(sector, sectors))
            return false;
        if (buffer_.size() < sectors * kSector)
            buffer_.resize(sectors * kSector);
        if (ReadSectorsOnce(session_, sector, sectors, buffer_.data()) == 1) {
            if (!Emit(buffer_.data(), bytes))
                return false;
        } else if (!CopyByChunks(cluster, piece)) {
            return false;
        }
        cluster = static_cast<uint32_t>(cluster + piece);
        count -= piece;
    }
    return written_ < size_;
}

} // namespace vesker
