#include "gui/controls/dialog_page.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include "gui/theme_icons.h"

namespace vesker::gui {

DialogPage::DialogPage(QWidget* parent) : QWidget(parent)
{
    setFixedSize(kWidth, kHeight);
}

void DialogPage::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);

    QLinearGradient back(0, 0, 0, height());
    back.setColorAt(0.0, QColor(0xf1, 0xf4, 0xf8));
    back.setColorAt(1.0, QColor(0xe2, 0xe8, 0xf0));
    p.fillRect(rect(), back);

    const QRect banner = BannerRect();
    QLinearGradient band(banner.topLeft(), banner.topRight());
    band.setColorAt(0.0, QColor(0x1d, 0x46, 0x6f));
    band.setColorAt(1.0, QColor(0x2b, 0x7a, 0x98));
    p.fillRect(banner, band);
    ApplicationIcon().paint(&p, QRect(14, 8, 40, 40));
    QFont title = font();
    title.setPointSizeF(title.pointSizeF() * 1.6);
    title.setBold(true);
    p.setFont(title);
    p.setPen(Qt::white);
    p.drawText(QRect(64, 6, 500, 28), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Ostrand Vesker"));
    QFont sub = font();
    p.setFont(sub);
    p.setPen(QColor(0xd3, 0xe4, 0xf2));
    p.drawText(QRect(66, 32, 500, 18), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("for FAT and NTFS  \u00b7  read-only data recovery"));

    const QRect strip = CommandStripRect();
    p.fillRect(strip, QColor(0xf8, 0xf9, 0xfb));
    p.setPen(QColor(0xcc, 0xd4, 0xdf));
    p.drawLine(strip.bottomLeft(), strip.bottomRight());

    auto card = [&p](const QRect& r, const QColor& fill, const QColor& border) {
        QPainterPath path;
        path.addRoundedRect(QRectF(r).adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
        p.fillPath(path, fill);
        p.setPen(border);
        p.drawPath(path);
    };
    card(RightPaneRect(), Qt::white, QColor(0xc4, 0xcd, 0xd9));
    const QRect help = QuickHelpRect();
    card(help, QColor(0xfd, 0xfa, 0xeb), QColor(0xe2, 0xd6, 0xa6));
    ThemeIcon("dialog-information", QStyle::SP_MessageBoxInformation)
        .paint(&p, QRect(help.x() + 10, help.y() + 12, 24, 24));
}

} // namespace vesker::gui
