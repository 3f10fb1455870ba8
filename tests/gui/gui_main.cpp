// Qt Test needs an application object before any widget; the GUI tests run on the offscreen
// platform unless a display is asked for.
#include <QApplication>
#include <gtest/gtest.h>

#include "gui/theme_icons.h"

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    vesker::gui::EnsureIconTheme();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
