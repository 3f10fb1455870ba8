// Two FAT volumes read at once, each by its own mount session on its own thread, through the
// engine alone: nothing is shared between two mounts, so each lists what a mount on its own
// lists. Run under ThreadSanitizer this also shows that the two share no unguarded state.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "disk/progress.h"
#include "fat/fat_fixture.h"
#include "fat/fat_mount.h"
#include "model/mount_session.h"

namespace vesker {
namespace {

using test::FatImage;

// The listing holds every manifest entry with its kind, size and deleted flag, and nothing else.
void ExpectManifest(const MountSession& s, const FatImage& img)
{
    const auto listing = test::Listing(s);
    const auto manifest = test::ReadManifest(img);
    ASSERT_FALSE(manifest.empty()) << img.file;
    for (const auto& m : manifest) {
        auto it = listing.find(m.path);
        ASSERT_NE(it, listing.end()) << img.file << ": " << m.path;
        EXPECT_EQ(it->second.kind, m.kind) << img.file << ": " << m.path;
        EXPECT_EQ(it->second.size, m.size) << img.file << ": " << m.path;
        EXPECT_EQ(it->second.deleted, m.deleted) << img.file << ": " << m.path;
    }
    for (const auto& [path, e] : listing)
        EXPECT_TRUE(std::any_of(manifest.begin(), manifest.end(), [&](const auto& m) { return m.path == path; }))
            << img.file << ": unexpected " << path;
    EXPECT_EQ(s.Fat.FatFolderCount, s.Fat.FatFolderList.size()) << img.file;
    EXPECT_EQ(s.Fat.FatFileCount, s.Fat.FatFileList.size()) << img.file;
}

// Names and clusters of the lists in their order, to compare two mounts of one image.
std::vector<std::string> Entries(const MountSession& s)
{
    std::vector<std::string> out;
    for (const auto& f : s.Fat.FatFolderList)
        out.push_back("D " + f.Name + " " + std::to_string(f.FirstCluster) + " " + std::to_string(f.ParentCluster));
    for (const auto& f : s.Fat.FatFileList)
        out.push_back("F " + f.Name + " " + std::to_string(f.FirstCluster) + " " + std::to_string(f.ParentCluster) +
                      " " + std::to_string(f.Size) + " " + std::to_string(f.FileNumber));
    return out;
}

TEST(ConcurrentScan, TwoFatImagesOnTwoThreads)
{
    const FatImage images[2] = {test::kFat16S4, test::kFat32S2};
    test::ImageGuard guard0(test::FixturePath(images[0].file));
    test::ImageGuard guard1(test::FixturePath(images[1].file));

    // Each image mounted alone first: what the concurrent mounts must list, in the same order.
    std::vector<std::string> alone[2];
    for (int i = 0; i < 2; ++i) {
        auto s = test::OpenForMount(images[i]);
        ReadFatVolume(*s, NoProgress(), StopToken(&s->StopRequested));
        alone[i] = Entries(*s);
        ASSERT_FALSE(alone[i].empty()) << images[i].file;
    }
    ASSERT_NE(alone[0], alone[1]) << "two different images";

    std::unique_ptr<MountSession> sessions[2] = {test::OpenForMount(images[0]), test::OpenForMount(images[1])};
    std::vector<std::thread> threads;
    for (int i = 0; i < 2; ++i) {
        MountSession& s = *sessions[i];
        threads.emplace_back([&s]() { ReadFatVolume(s, NoProgress(), StopToken(&s.StopRequested)); });
    }
    for (auto& t : threads)
        t.join();

    for (int i = 0; i < 2; ++i) {
        ExpectManifest(*sessions[i], images[i]);
        EXPECT_EQ(Entries(*sessions[i]), alone[i]) << images[i].file;
    }
}

} // namespace
} // namespace vesker
