#include "gui/controls/tool_dialog.h"

#include <QFontMetrics>
#include <QFrame>
#include <QLinearGradient>
#include <QPainter>

namespace vesker::gui {

ToolDialog::ToolDialog(const QString& title, int widthUnits, int heightUnits, QWidget* parent)
    : QDialog(parent), widthUnits_(widthUnits), heightUnits_(heightUnits)
{
    setWindowTitle(title);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setModal(true);
}

QWidget* ToolDialog::Control(int id) const
{
    return findChild<QWidget*>(QString::number(id));
}

QFrame* ToolDialog::EtchedLine()
{
    auto* line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}

void ToolDialog::ApplyResourceSize(bool fitHeight)
{
    // Dialog units: a quarter of the average character width, an eighth of the line height.
    const QFontMetrics fm(font());
    const QString letters = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    const double unitX = fm.horizontalAdvance(letters) / 52.0 / 4.0;
    const double unitY = fm.height() / 8.0;
    const QSize hint = sizeHint();
    const QSize resource(qRound(widthUnits_ * unitX), fitHeight ? hint.height() : qRound(heightUnits_ * unitY));
    const QSize size = resource.expandedTo(hint);
    resize(size);
    setMinimumSize(size);
}

void ToolDialog::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    QLinearGradient g(0, 0, 0, height());
    g.setColorAt(0.0, QColor(0xfb, 0xfc, 0xfe));
    g.setColorAt(1.0, QColor(0xe4, 0xea, 0xf3));
    p.fillRect(rect(), g);
    p.fillRect(QRect(0, 0, width(), 3), QColor(0x2b, 0x5c, 0x8a));
}

} // namespace vesker::gui
