#include <QApplication>

#include "gui/main_window.h"

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    vesker::gui::MainWindow window;
    window.show();
    return app.exec();
}
