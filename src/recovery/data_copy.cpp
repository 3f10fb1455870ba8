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

OutputFile::~OutputFile()
{
    Close();
}

bool OutputFile::Flush()
{
    size_t done = 0;
    while (done < buffer_.size()) {
        ssize_t n = ::write(fd_, buffer_.data() + done, buffer_.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            failed_ = true;
            break;
        }
        done += static_cast<size_t>(n);
    }
    buffer_.clear();
    return !failed_;
}

bool OutputFile::Write(const void* data, size_t len)
{
    if (fd_ < 0 || failed_)
        return false;
    const char* p = static_cast<const char*>(data);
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
            failed_ = true;
            return false;
        }
        done += static_cast<size_t>(n);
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
    if (::close(fd_) != 0)
        failed_ = true;
    fd_ = -1;
    return !failed_;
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

bool CreateRequestOutput(EngineSession& session, RecoveryQuestions& questions, const FileExtractRequest& request,
                         const std::string& name, const std::string& path, OutputFile& out)
{
    const int fd = request.DestinationFd >= 0 ? CreateOutputFile(request.DestinationFd, name, false)
                                              : CreateOutputFile(-1, path, false);
    if (fd >= 0) {
        out.Attach(fd);
        out.SetTimes(request.Modified, request.Accessed);
        return true;
    }
    if (!questions.Continue("Error creating file : " + path + ".  Continue Recovery ? "))
        session.Recovery.stopRequested = 1;
    return false;
}

void AskAfterWriteFailure(EngineSession& session, RecoveryQuestions& questions, const std::string& path)
{
    if (!questions.Continue("Error writing file : " + path + ".  Continue Recovery ? "))
        session.Recovery.stopRequested = 1;
}

DataCopier::DataCopier(EngineSession& session, SavingView* view, uint64_t size, OutputFile& out)
    : session_(session), view_(view), size_(size), out_(out), spc_(session.Volume.SectorsPerCluster),
      chunk_(ChunkSectors(session.Volume.SectorsPerCluster)), clusterBytes_(uint64_t {spc_} * kSector)
{}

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
        const uint64_t bytes = std::min(piece * clusterBytes_, size_ - written_);
        const uint32_t sectors = static_cast<uint32_t>((bytes + kSector - 1) / kSector);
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
