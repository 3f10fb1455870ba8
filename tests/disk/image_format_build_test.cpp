// A build without the image libraries: the disk layer's opening code compiled with every format
// switched off still recognises each image and refuses it naming the format and the library,
// while raw images open as before.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "support/fixtures.h"

namespace vesker {
namespace {

namespace fs = std::filesystem;

// Prints one line per argument, in argument order: "opened" with the size in bytes, or the reason
// for the refusal. The test relies on that order when it joins the expected lines.
constexpr char kProbe[] = R"(#include <cstdio>
#include <string>
#include "disk/sector_source.h"
int main(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        int err = 0;
        std::string reason;
        auto src = vesker::OpenDriveSource(argv[i], &err, &reason);
        std::printf("%s\n", src ? ("opened " + std::to_string(src->SizeBytes())).c_str() : reason.c_str());
    }
}
)";

// Runs cmd through the shell and returns its standard output. If popen fails, status is not
// written, so the caller starts it at -1 to keep a failed start from passing as success.
std::string Output(const std::string& cmd, int* status)
{
    std::string out;
    FILE* p = ::popen(cmd.c_str(), "r");
    if (!p)
        return out;
    std::array<char, 4096> buf {};
    size_t n;
    // Reading to the end of the output before pclose lets the child finish writing; closing early
    // could end it with a broken pipe.
    while ((n = std::fread(buf.data(), 1, buf.size(), p)) > 0)
        out.append(buf.data(), n);
    *status = ::pclose(p);
    return out;
}

TEST(ImageFormatBuild, WithoutTheLibrariesEachFormatIsRefusedByName)
{
    const std::string dir = ::testing::TempDir() + "vesker-nolibs-" + std::to_string(::getpid());
    fs::create_directories(dir);
    std::ofstream(dir + "/probe.cpp") << kProbe;
    const std::string src = std::string(VESKER_SOURCE_DIR) + "/src";
    int status = -1;
    // Only the two disk sources and the probe are linked, so the build also fails if either source
    // comes to need another part of the program. 2>&1 puts the compiler's messages into the text
    // shown by the assertion below.
    const std::string build =
        Output(std::string(VESKER_CXX_COMPILER) +
                   " -std=c++20 -O0 -DVESKER_HAVE_LIBEWF=0 -DVESKER_HAVE_LIBVMDK=0"
                   " -DVESKER_HAVE_LIBVHDI=0 -DVESKER_HAVE_LIBQCOW=0 -I" +
                   src + " " + src + "/disk/sector_source.cpp " + src + "/disk/image_format.cpp " + dir +
                   "/probe.cpp -o " + dir + "/probe -pthread 2>&1",
               &status);
    ASSERT_EQ(status, 0) << build;
    struct Case {
        const char* file;
        const char* says;
    };
    // The raw image comes last and must still open: 209715200 bytes are 409600 sectors of 512.
    const Case cases[] = {
        {"fmt_demo.qcow2",
         "it is a qcow2 image, and this build cannot read qcow2 images (it was built without libqcow)"},
        {"fmt_demo.E01", "it is an E01 image, and this build cannot read E01 images (it was built without libewf)"},
        {"fmt_demo.vmdk", "it is a VMDK image, and this build cannot read VMDK images (it was built without libvmdk)"},
        {"fmt_demo_flat.vmdk",
         "it is a VMDK image, and this build cannot read VMDK images (it was built without libvmdk)"},
        {"fmt_demo.vhd", "it is a VHD image, and this build cannot read VHD images (it was built without libvhdi)"},
        {"fmt_demo_fixed.vhd",
         "it is a VHD image, and this build cannot read VHD images (it was built without libvhdi)"},
        {"fmt_demo.vhdx", "it is a VHDX image, and this build cannot read VHDX images (it was built without libvhdi)"},
        {"demo-disk.img", "opened 209715200"},
    };
    std::string args;
    for (const Case& c : cases)
        args += " '" + test::FixturePath(c.file) + "'";
    const std::string out = Output(dir + "/probe" + args, &status);
    // The probe ends with 0 even when it refuses an image, so another status means that it did not
    // start or crashed.
    ASSERT_EQ(status, 0) << out;
    std::string want;
    for (const Case& c : cases)
        want += std::string(c.says) + "\n";
    EXPECT_EQ(out, want);
    fs::remove_all(dir);
}

} // namespace
} // namespace vesker
