// A disk image served through the gated FUSE file system (support/gated_fs.c): reads stop at a
// chosen offset until the test releases them, so a real reader can be held mid-copy.
#pragma once
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/mount.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace vesker::test {

class GatedImage {
public:
    // Serves image under folder (which must exist and stay while this lives); reads touching
    // [gateOffset, gateOffset + gateLength) wait for Release.
    GatedImage(const std::string& image, uint64_t gateOffset, uint64_t gateLength, const std::string& folder)
        : mnt_(folder + "/mnt"), ctl_(folder + "/ctl")
    {
        std::filesystem::create_directories(mnt_);
        std::filesystem::create_directories(ctl_);
        const std::string gate = std::to_string(gateOffset), length = std::to_string(gateLength);
        pid_ = ::fork();
        if (pid_ == 0) {
            const char* args[] = {GATED_FS_PATH,  image.c_str(), mnt_.c_str(), gate.c_str(),
                                  length.c_str(), ctl_.c_str(),  nullptr};
            ::execv(args[0], const_cast<char* const*>(args));
            ::_exit(127);
        }
        const uintmax_t size = std::filesystem::file_size(image);
        mounted_ = WaitFor([&] {
            std::error_code ec;
            return std::filesystem::file_size(path(), ec) == size;
        });
    }
    ~GatedImage()
    {
        Release();
        ::umount2(mnt_.c_str(), MNT_DETACH);
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    GatedImage(const GatedImage&) = delete;
    GatedImage& operator=(const GatedImage&) = delete;

    bool Mounted() const { return mounted_; }
    std::string path() const { return mnt_ + "/image.img"; }
    // Whether a read reached the gate (and now waits there), within a generous bound.
    bool WaitReached() const
    {
        return WaitFor([&] { return std::filesystem::exists(ctl_ + "/reached"); });
    }
    void Release() const { std::ofstream(ctl_ + "/release") << "go"; }

    // Polls a condition another process or thread brings about; false after two minutes.
    template <class F>
    static bool WaitFor(F done)
    {
        const auto limit = std::chrono::steady_clock::now() + std::chrono::minutes(2);
        while (!done()) {
            if (std::chrono::steady_clock::now() > limit)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return true;
    }

private:
    std::string mnt_, ctl_;
    pid_t pid_ = -1;
    bool mounted_ = false;
};

} // namespace vesker::test
