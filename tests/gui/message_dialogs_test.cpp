/*
 * Checks the two message dialogs, one with an Ok button and one with Yes and No: the picture shown
 * for a kind, the answer Run() returns, and the caption, text and button labels. Widgets are found
 * by object name, a number written as a string, so renaming them in the dialogs breaks these
 * tests. Only the answer test runs a dialog modally; the others read the widgets of a dialog that
 * was built but never run.
 */
#include "gui/message_dialogs.h"

#include <QAbstractButton>
#include <QLabel>
#include <QTest>

#include "gui/gui_harness.h"

namespace vesker {
namespace {

struct KindCase {
    int kind;
    bool icon;
};

class MessageKinds : public ::testing::TestWithParam<KindCase> {};

TEST_P(MessageKinds, IconByKind)
{
    for (bool confirm : {false, true}) {
        std::unique_ptr<gui::MessageDialogBase> d;
        if (confirm)
            d = std::make_unique<gui::CConfirmDlg>("Do you really want to exit ?", GetParam().kind);
        else
            d = std::make_unique<gui::CMessageDlg>("notice", GetParam().kind);
        // The label must exist for every kind; a kind without a picture, such as 0 or -1, leaves
        // its pixmap null.
        auto* icon = d->findChild<QLabel*>(QStringLiteral("1094"));
        ASSERT_TRUE(icon);
        EXPECT_EQ(!icon->pixmap().isNull(), GetParam().icon) << GetParam().kind;
    }
}

// Kinds 1 to 3 carry a picture; 0, 4 and -1 probe just outside that range.
INSTANTIATE_TEST_SUITE_P(Dialogs, MessageKinds,
                         ::testing::Values(KindCase {0, false}, KindCase {1, true}, KindCase {2, true},
                                           KindCase {3, true}, KindCase {4, false}, KindCase {-1, false}));

TEST(Dialogs, IconsDifferByKind)
{
    gui::CMessageDlg info("a", 1), error("a", 2), question("a", 3);
    // Converted to QImage because its comparison looks at the pixels, which QPixmap does not
    // offer.
    auto image = [](QDialog& d) { return d.findChild<QLabel*>(QStringLiteral("1094"))->pixmap().toImage(); };
    EXPECT_NE(image(info), image(error));
    EXPECT_NE(image(error), image(question));
}

struct AnswerCase {
    const char* name;
    bool confirm;
    const char* action; // button object name, or "esc" / "enter"
    // 1 for Ok, Yes or Enter, 2 for No or Escape; Escape gives 2 even where Ok is the only button.
    int result;
};

const AnswerCase kAnswers[] = {
    {"OkButton", false, "1", 1},       {"MessageEnter", false, "enter", 1}, {"MessageEscape", false, "esc", 2},
    {"YesButton", true, "1", 1},       {"NoButton", true, "2", 2},          {"ConfirmEnter", true, "enter", 1},
    {"ConfirmEscape", true, "esc", 2},
};

class Answers : public ::testing::TestWithParam<AnswerCase> {};

TEST_P(Answers, Result)
{
    const AnswerCase& c = GetParam();
    std::unique_ptr<gui::MessageDialogBase> d;
    if (c.confirm)
        d = std::make_unique<gui::CConfirmDlg>("Do you want to stop the current process ?", 3);
    else
        d = std::make_unique<gui::CMessageDlg>("      End sector should be bigger than start sector", 2);
    const std::string action = c.action;
    // Registered before Run(), which does not return until the dialog is answered.
    test::OnNextModal([action](QDialog* dlg) {
        if (action == "esc")
            QTest::keyClick(dlg, Qt::Key_Escape);
        else if (action == "enter")
            QTest::keyClick(dlg, Qt::Key_Return);
        else
            QTest::mouseClick(dlg->findChild<QAbstractButton*>(QString::fromLatin1(action.c_str())), Qt::LeftButton);
    });
    EXPECT_EQ(d->Run(), c.result);
}

// The name becomes part of the test's name, so it must be unique and free of spaces and
// punctuation.
INSTANTIATE_TEST_SUITE_P(Dialogs, Answers, ::testing::ValuesIn(kAnswers),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Dialogs, TextsCaptionAndButtons)
{
    gui::CMessageDlg m("      Start sector value is not valid, It should be a positive number", 2);
    EXPECT_EQ(m.windowTitle(), QStringLiteral("Ostrand Vesker for FAT and NTFS"));
    EXPECT_EQ(m.findChild<QLabel*>(QStringLiteral("1068"))->text(),
              QStringLiteral("      Start sector value is not valid, It should be a positive number"));
    EXPECT_EQ(m.findChild<QAbstractButton*>(QStringLiteral("1"))->text(), QStringLiteral("&Ok"));
    gui::CConfirmDlg c("Do you really want to exit ?", 3);
    EXPECT_EQ(c.findChild<QAbstractButton*>(QStringLiteral("1"))->text(), QStringLiteral("&Yes"));
    EXPECT_EQ(c.findChild<QAbstractButton*>(QStringLiteral("2"))->text(), QStringLiteral("&No"));
    // A long text makes the dialog taller instead of being cut off.
    std::string text = "Error creating file : ";
    // Twelve rounds of 27 characters add 324, far more than the text of m.
    for (int i = 0; i < 12; ++i)
        text += "/a/rather/long/folder name/";
    text += "report.doc.  Continue Recovery ? ";
    gui::CMessageDlg longer(text, 1);
    EXPECT_GT(longer.height(), m.height());
    auto* label = longer.findChild<QLabel*>(QStringLiteral("1068"));
    // A taller dialog alone would not prove the text fits: the label itself needs the height its
    // wrapped text takes at its actual width.
    EXPECT_GE(label->height(), label->heightForWidth(label->width()));
}

} // namespace
} // namespace vesker
