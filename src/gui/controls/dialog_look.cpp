/*
 * Measures dialog units from a font and paints the shared backdrop.
 */
#include "gui/controls/dialog_look.h"

#include <QFontMetrics>
#include <QLinearGradient>
#include <QPainter>
#include <QWidget>

namespace vesker::gui {

QSizeF DialogUnitSize(const QFont& font)
{
    const QFontMetrics fm(font);
    const QString letters = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    return {fm.horizontalAdvance(letters) / 52.0 / 4.0, fm.height() / 8.0};
}

void PaintDialogBackground(QWidget& dialog)
{
    QPainter p(&dialog);
    QLinearGradient g(0, 0, 0, dialog.height());
    g.setColorAt(0.0, QColor(0xfb, 0xfc, 0xfe));
    g.setColorAt(1.0, QColor(0xe4, 0xea, 0xf3));
    p.fillRect(dialog.rect(), g);
    p.fillRect(QRect(0, 0, dialog.width(), 3), QColor(0x2b, 0x5c, 0x8a));
}

} // namespace vesker::gui
