/*
 * Gives an otherwise empty main window its title and starting size.
 */
#include "gui/main_window.h"

namespace vesker::gui {

MainWindow::MainWindow(QWidget* parent) : QMainWindow(parent)
{
    setWindowTitle(QStringLiteral("Ostrand Vesker for FAT and NTFS"));
    resize(640, 460);
}

} // namespace vesker::gui
