// The look shared by the program's tool dialogs: the light background with the accent band of
// the message dialogs, controls named by their resource numbers, and a size taken from the
// dialog resource's dialog units in the window font.
#pragma once
#include <QDialog>
#include <QString>

class QFrame;

namespace vesker::gui {

class ToolDialog : public QDialog {
    Q_OBJECT
public:
    // The control with this resource number (objectName), or null.
    QWidget* Control(int id) const;

protected:
    ToolDialog(const QString& title, int widthUnits, int heightUnits, QWidget* parent);
    // Gives the widget its resource number.
    template <class W>
    W* Named(int id, W* widget)
    {
        widget->setObjectName(QString::number(id));
        return widget;
    }
    // A sunken horizontal line (an etched frame).
    QFrame* EtchedLine();
    // The width of the dialog resource (and its height too unless fitHeight: then the height
    // its contents need), as the dialog's least size.
    void ApplyResourceSize(bool fitHeight = false);
    void paintEvent(QPaintEvent* event) override;

private:
    int widthUnits_;
    int heightUnits_;
};

} // namespace vesker::gui
