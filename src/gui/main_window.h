/*
 * Declares a plain QMainWindow whose constructor sets title and size.
 */
#pragma once
#include <QMainWindow>

namespace vesker::gui {

class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit MainWindow(QWidget* parent = nullptr);
};

} // namespace vesker::gui
