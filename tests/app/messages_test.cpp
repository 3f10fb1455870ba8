/*
 * Sends messages and questions through one session to a recording surface, which stores each with
 * its text, kind and question flag and hands back queued answers. The session carries the kind
 * between calls, so the order of the four calls decides what is expected.
 */
#include "app/messages.h"

#include <gtest/gtest.h>

#include "app/scan_session.h"
#include "support/recording_surface.h"

namespace vesker {
namespace {

TEST(Messages, KindIsKeptWhenACallerSetsNone)
{
    ScanSession s;
    test::RecordingSurface ui;
    EXPECT_EQ(ShowMessage(s, ui, "first"), 1);
    EXPECT_EQ(AskYesNo(s, ui, 3, "Do you really want to exit ?"), 1);
    ui.QueueAnswer(2);
    // No kind is passed, so the 3 from the previous question is expected again.
    EXPECT_EQ(AskYesNo(s, ui, "Do you want to stop the current process ?"), 2);
    ui.QueueAnswer(2);
    EXPECT_EQ(ShowMessage(s, ui, 1, "notice"), 2); // Escape
    const auto m = ui.Messages();
    ASSERT_EQ(m.size(), 4u);
    EXPECT_EQ(m[0].kind, 0); // before the first kind: no icon
    EXPECT_FALSE(m[0].question);
    EXPECT_EQ(m[1].kind, 3);
    EXPECT_TRUE(m[1].question);
    EXPECT_EQ(m[2].kind, 3);
    EXPECT_EQ(m[2].text, "Do you want to stop the current process ?");
    EXPECT_EQ(m[3].kind, 1);
    EXPECT_EQ(s.MessageText, "notice");
    EXPECT_EQ(s.MessageKind, 1);
}

} // namespace
} // namespace vesker
