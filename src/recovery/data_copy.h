// The copy loop both writers use: clusters from the disk into an output file, a chunk rule for
// bad spots, Skip and Stop polled before every read, progress for the Saving dialog.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "model/volume_window.h"
#include "recovery/file_extract.h"

namespace vesker {

struct EngineSession;
class RecoveryQuestions;

// A host file being written, with a buffer in front so that small chunk writes stay cheap.
// A request's output is written under a temporary name beside the final one and takes its
// final name only once whole (see FinishRequestOutput), so a file cut short never looks whole.
class OutputFile {
public:
    OutputFile() = default;
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;
    ~OutputFile();
    void Attach(int fd) { fd_ = fd; }
    // The bytes go to sink in memory instead of a host file (a preview).
    void Capture(std::vector<uint8_t>* sink) { sink_ = sink; }
    bool Capturing() const { return sink_ != nullptr; }
    bool IsOpen() const { return fd_ >= 0 || sink_ != nullptr; }
    // False once any write failed (the file is then incomplete).
    bool Write(const void* data, size_t len);
    // Times given to the file when it is closed, after its last byte (absent: left alone).
    void SetTimes(std::optional<timespec> modified, std::optional<timespec> accessed);
    bool Close();
    bool Failed() const { return failed_; }
    // The errno of the first failure (0 when none).
    int Error() const { return error_; }
    // Bytes the file holds on disk (its size when last written or closed).
    uint64_t OnDisk() const { return onDisk_; }

    // The temporary file of a request: folder (an open folder, owned) and the names.
    void Stage(int folderFd, std::string tempName, std::string finalName, bool replace);
    int FolderFd() const { return folderFd_; }
    const std::string& TempName() const { return tempName_; }
    const std::string& FinalName() const { return finalName_; }
    bool Replace() const { return replace_; }

private:
    bool Flush();
    void Fail(int error);
    int fd_ = -1;
    std::vector<uint8_t>* sink_ = nullptr;
    bool failed_ = false;
    int error_ = 0;
    uint64_t onDisk_ = 0;
    std::vector<char> buffer_;
    std::optional<timespec> modified_;
    std::optional<timespec> accessed_;
    int folderFd_ = -1;
    std::string tempName_;
    std::string finalName_;
    bool replace_ = false;
};

// The suffixes of a file being written and of a file kept after Stop or Skip cut it short.
extern const char* const kPartSuffix;       // ".part"
extern const char* const kIncompleteSuffix; // ".incomplete"

// name + suffix as one host name of at most 255 bytes: name is cut (at a character boundary)
// when the whole would be longer; n > 0 puts "." n before the suffix.
std::string SuffixedHostName(const std::string& name, const char* suffix, int n = 0);

// The host name and path of a request's output: the disk's name made safe, then, in Recover
// mode, the recovery policies (which may rename it). False when a policy refuses the file; the
// report then says Refused. Otherwise the report carries the path and name.
bool ResolveRequestOutput(EngineSession& session, const FileExtractRequest& request, ExtractReport& report,
                          std::string& name, std::string& path);

// Creates the temporary output of a request (in Preview mode: its sink in memory; NAME.part, made exclusively inside DestinationFd,
// or inside DestinationFolder when there is no fd) and, on failure, asks "Error creating file : "
// path ".  Continue Recovery ? "; No sets Stop. A failure is reported as Failed with its reason.
bool CreateRequestOutput(EngineSession& session, RecoveryQuestions& questions, const FileExtractRequest& request,
                         const std::string& name, const std::string& path, ExtractReport& report, OutputFile& out);

// Closes a request's output and settles its name. whole and no write failure: renamed to the
// final name (replacing only under the Overwrite policy) and reported Written. Cut short (not
// whole): kept as NAME.incomplete when it holds bytes, removed when empty, reported Incomplete.
// A write failure removes the file (its bytes are in doubt and a full destination needs the
// room), reports Failed with the reason and asks "Error writing file : " … whether to go on.
void FinishRequestOutput(EngineSession& session, RecoveryQuestions& questions, OutputFile& out, bool whole,
                         ExtractReport& report);

class DataCopier {
public:
    // view is the Saving dialog in Recover mode, null in OpenTemp mode. A size larger than the
    // volume is cut to the volume's size; clusters outside the volume are never read.
    DataCopier(EngineSession& session, SavingView* view, uint64_t size, OutputFile& out);

    // Copies the clusters cluster, cluster + 1, … (count of them, numbers wrapping at 2^32)
    // until the size is reached. False once the copy is over: size reached, Skip or Stop seen,
    // or a write failed.
    bool CopyClusters(uint32_t cluster, uint64_t count);
    // A run with no clusters on disk: its bytes are zeros.
    bool CopyZeros(uint64_t clusters);
    // Reads clusters into buffer (count × cluster bytes), unreadable sectors as zeros (counted).
    // False when Skip or Stop was seen first.
    bool ReadClusters(uint32_t cluster, uint32_t count, std::vector<uint8_t>& buffer);
    // Bytes already in memory, up to the size. False once the copy is over.
    bool CopyBytes(const uint8_t* data, uint64_t len);

    uint64_t Written() const { return written_; }
    uint32_t Unreadable() const { return unreadable_; }
    bool CutShort() const { return cutShort_; }
    bool WriteFailed() const { return writeFailed_; }
    // The size was more than the volume holds, or a cluster lay outside the volume.
    bool PastVolume() const { return pastVolume_; }
    // Fewer bytes than the size asked for, for want of data rather than by Skip, Stop or a
    // failed write: the file is short.
    bool Short() const { return written_ < requested_ && !cutShort_ && !writeFailed_; }

private:
    bool FlagSet();
    // True (and PastVolume set) when the sectors are not all inside the volume.
    bool Outside(uint64_t sector, uint64_t sectors);
    void ShowProgress();
    bool Emit(const char* data, uint64_t len);
    bool CopyByChunks(uint32_t cluster, uint64_t clusters);

    EngineSession& session_;
    SavingView* view_;
    uint64_t requested_;
    uint64_t size_;
    OutputFile& out_;
    SectorWindow window_;
    uint32_t spc_;
    uint32_t chunk_;
    uint64_t clusterBytes_;
    uint64_t written_ = 0;
    uint32_t unreadable_ = 0;
    bool cutShort_ = false;
    bool writeFailed_ = false;
    bool pastVolume_ = false;
    int lastProgress_ = -1;
    std::vector<char> buffer_;
};

} // namespace vesker
