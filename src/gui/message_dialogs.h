// The program's own message and Yes/No dialogs: a text, the icon of a message kind, and one
// "&Ok" button or "&Yes" and "&No". Laid out in dialog units of the window font, as the
// program's dialog resources are.
#pragma once
#include <QDialog>
#include <string>

class QLabel;
class QPushButton;

namespace vesker::gui {

class MessageDialogBase : public QDialog {
    Q_OBJECT
public:
    // 1 for Ok/Yes (or Enter), 2 for No, Escape or the close box.
    int Run();

protected:
    MessageDialogBase(const std::string& text, int kind, QWidget* parent);
    // Places a control at a rectangle given in dialog units.
    QRect Units(int x, int y, int w, int h) const;
    void Finish(QRect label, int lineX, int lineY);
    void paintEvent(QPaintEvent* event) override;

    QLabel* icon_ = nullptr;
    QLabel* text_ = nullptr;
    int growth_ = 0; // pixels added below the text for a long message

private:
    double unitX_ = 1.5;
    double unitY_ = 1.625;
};

class CMessageDlg : public MessageDialogBase {
    Q_OBJECT
public:
    CMessageDlg(const std::string& text, int kind, QWidget* parent = nullptr);
};

class CConfirmDlg : public MessageDialogBase {
    Q_OBJECT
public:
    CConfirmDlg(const std::string& text, int kind, QWidget* parent = nullptr);
};

} // namespace vesker::gui
