// The drive's own sector size, as images tell it.
#include <gtest/gtest.h>

#include "disk/drive_session.h"
#include "disk/sector_reader.h"
#include "support/fixtures.h"
#include "support/sparse_guard.h"

namespace vesker {
namespace {

struct SectorSizeCase {
    // Also gives the test its name, so two cases can't share an image.
    const char* image;
    uint32_t bytes;
};

class SectorSize : public ::testing::TestWithParam<SectorSizeCase> {};

TEST_P(SectorSize, ComesFromTheGptOrTheBootSector)
{
    // Declared before the session, so it is destroyed after it and the image outlasts the session.
    test::SparseImageGuard guard(test::FixturePath(GetParam().image));
    DriveSession session;
    session.Drives[0].path = guard.path();
    // A failed open ends the test here, since neither size below would mean anything.
    ASSERT_EQ(OpenCurrentDrive(session), 0);
    EXPECT_EQ(session.SectorBytes, GetParam().bytes);
    // A direct call must agree with the size the open left in the session.
    EXPECT_EQ(DetectSectorBytes(session), GetParam().bytes);
}

// Both sizes occur, so a constant answer can't pass.
INSTANTIATE_TEST_SUITE_P(Images, SectorSize,
                         ::testing::Values(SectorSizeCase {"gpt_4k.img", 4096},   // GPT header at byte 4096
                                           SectorSizeCase {"fat32_4k.img", 4096}, // a whole volume's BPB
                                           SectorSizeCase {"gpt_basic.img", 512}, // GPT header at byte 512
                                           SectorSizeCase {"pt_basic.img", 512},  // an MBR
                                           SectorSizeCase {"gpt_primary_gone.img", 512}),
                         [](const auto& info) {
                             std::string n = info.param.image;
                             // Test names can't hold a dot: "gpt_4k.img" becomes "gpt_4k".
                             return n.substr(0, n.find('.'));
                         });

} // namespace
} // namespace vesker
