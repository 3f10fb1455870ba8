// The snapshot engine on a session below the wizard: what it refuses comes back as an error
// value with the text the wizard shows, and a refused load leaves the session as it was.
#include "snapshot/snapshot_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "scan/sweep_session.h"
#include "snapshot_test_data.h"

namespace vesker {
namespace {

// The round trip runs on two bare SweepSession objects with no wizard surface, so the returned
// EngineError is what reports the outcome. It converts to true when it holds an error, hence
// EXPECT_FALSE for success.
TEST(SnapshotFileEngine, SaveThenLoadOnSweepSessions)
{
    test::TempDir dir;
    SweepSession a;
    test::FillFatSession(a);
    const EngineError saved = SaveSnapshotFile(a, dir.File("plain"));
    EXPECT_FALSE(saved);
    EXPECT_EQ(saved.Kind, ErrorKind::None);
    // The save was given "plain" and the file is looked for as "plain.QSVX". The ASSERT ends the
    // test here if it is absent, since the load below needs it.
    ASSERT_TRUE(std::filesystem::exists(dir.File("plain.QSVX")));

    SweepSession b;
    const EngineError loaded = LoadSnapshotFile(b, dir.File("plain.QSVX"));
    EXPECT_FALSE(loaded);
    EXPECT_EQ(b.Fat.FatFileList.size(), a.Fat.FatFileList.size());
    EXPECT_EQ(b.Volume.ClusterBase, a.Volume.ClusterBase);
    EXPECT_EQ(b.RangeEnd, a.RangeEnd);
}

struct SaveErrorCase {
    const char* label;
    // Edits the filled session before the save; null saves it as filled.
    std::function<void(SweepSession&)> change;
    const char* chosen; // under the test folder
    ErrorKind kind;
    std::string message;
};

class SnapshotSaveErrors : public ::testing::TestWithParam<SaveErrorCase> {};

TEST_P(SnapshotSaveErrors, ComeBackAsValues)
{
    const SaveErrorCase& c = GetParam();
    test::TempDir dir;
    SweepSession s;
    test::FillFatSession(s);
    if (c.change)
        c.change(s);
    const EngineError e = SaveSnapshotFile(s, dir.File(c.chosen));
    EXPECT_TRUE(e);
    EXPECT_EQ(e.Kind, c.kind);
    EXPECT_EQ(e.Message, c.message);
    // A refused save must leave nothing under the final name, so the check adds the extension
    // itself.
    EXPECT_FALSE(std::filesystem::exists(dir.File(std::string(c.chosen) + ".QSVX")));
}

// The first case fails on the path with a sound session; the second has a usable path but a name
// of 256 characters, one over the limit of 255.
INSTANTIATE_TEST_SUITE_P(
    Cases, SnapshotSaveErrors,
    ::testing::Values(SaveErrorCase {"NoSuchFolder", nullptr, "no such folder/snap", ErrorKind::CannotWrite,
                                     "Unable to open the file"},
                      SaveErrorCase {"NameTooLong", [](SweepSession& s) { s.Fat.FatFileList[4].Name.assign(256, 'n'); },
                                     "long", ErrorKind::Limit, kSnapshotNameTooLong}),
    [](const auto& info) { return std::string(info.param.label); });

struct LoadErrorCase {
    const char* label;
    std::function<void(std::vector<uint8_t>&)> damage; // null: no file at all
    ErrorKind kind;
    std::string message;
};

class SnapshotLoadErrors : public ::testing::TestWithParam<LoadErrorCase> {};

TEST_P(SnapshotLoadErrors, ComeBackAsValuesAndLoadNothing)
{
    const LoadErrorCase& c = GetParam();
    test::TempDir dir;
    const std::string path = dir.File("s.QSVX");
    // With a null damage nothing is written, so the load meets a path that does not exist.
    if (c.damage) {
        SweepSession source;
        test::FillFatSession(source);
        std::vector<uint8_t> bytes;
        // The damage functions index into the bytes, so an empty result has to stop the test
        // first.
        ASSERT_TRUE(EncodeSnapshot(source, bytes));
        c.damage(bytes);
        test::WriteBytes(path, bytes);
    }
    SweepSession s;
    // These two values differ from the 204863 and 3231 that the filled session stores, so a load
    // that copied fields before finding the damage would show.
    s.RangeEnd = 77;
    s.Volume.ClusterBase = 5;
    const EngineError e = LoadSnapshotFile(s, path);
    EXPECT_TRUE(e);
    EXPECT_EQ(e.Kind, c.kind);
    EXPECT_EQ(e.Message, c.message);
    EXPECT_EQ(s.RangeEnd, 77u);
    EXPECT_EQ(s.Volume.ClusterBase, 5u);
    EXPECT_TRUE(s.Fat.FatFileList.empty());
}

// The file begins "qsv4.021.0". Changing byte 0 spoils the tag, which the message quotes as
// "xsv4.02"; changing byte 7 leaves the tag whole and turns "1.0" into "2.0". A length of 40 falls
// inside the header, as the folder count starts at byte 78.
INSTANTIATE_TEST_SUITE_P(
    Cases, SnapshotLoadErrors,
    ::testing::Values(LoadErrorCase {"Missing", nullptr, ErrorKind::CannotRead, "Unable to open the file"},
                      LoadErrorCase {"BadTag", [](std::vector<uint8_t>& b) { b[0] = 'x'; }, ErrorKind::BadInput,
                                     "    Invalid version of the file found : xsv4.02"},
                      LoadErrorCase {"BadVersion", [](std::vector<uint8_t>& b) { b[7] = '2'; }, ErrorKind::BadInput,
                                     kSnapshotBadVersion},
                      LoadErrorCase {"CutInTheHeader", [](std::vector<uint8_t>& b) { b.resize(40); },
                                     ErrorKind::BadInput,
                                     std::string(kSnapshotDamaged) + "the file ends inside the header (at byte 40)"}),
    [](const auto& info) { return std::string(info.param.label); });

} // namespace
} // namespace vesker
