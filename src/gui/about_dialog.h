#pragma once
#include <QDialog>

namespace vesker::gui {

// The About box: product name and version (label 1012).
class CAboutDlg : public QDialog {
    Q_OBJECT
public:
    explicit CAboutDlg(QWidget* parent = nullptr);
};

} // namespace vesker::gui
