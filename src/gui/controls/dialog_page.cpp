/*
 * Paints the main page's backdrop and keeps the children of its panes in place as the window
 * changes size. DialogPage draws from its static rectangles and emits resized so that others can
 * lay out what stands on it. PaneHost remembers each child's rectangle at the pane's default size
 * and works out its geometry from that on each resize, so rounding or repeated resizing never adds
 * up.
 */
#include "gui/controls/dialog_page.h"

#include <QChildEvent>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include "gui/theme_icons.h"

namespace vesker::gui {

DialogPage::DialogPage(QWidget* parent) : QWidget(parent)
{
    setMinimumSize(kWidth, kHeight);
}

void DialogPage::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    emit resized();
}

void DialogPage::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);

    QLinearGradient back(0, 0, 0, height());
    back.setColorAt(0.0, QColor(0xf1, 0xf4, 0xf8));
    back.setColorAt(1.0, QColor(0xe2, 0xe8, 0xf0));
    p.fillRect(rect(), back);

    // Only the height comes from BannerRect; the width is the window's, so the band reaches the
    // right edge when the page is wider than its default. The command strip below does the same.
    const QRect banner(0, 0, width(), BannerRect().height());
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

    const QRect strip(0, CommandStripRect().top(), width(), CommandStripRect().height());
    p.fillRect(strip, QColor(0xf8, 0xf9, 0xfb));
    p.setPen(QColor(0xcc, 0xd4, 0xdf));
    p.drawLine(strip.bottomLeft(), strip.bottomRight());
}

PaneHost::PaneHost(QSize defaultSize, Card card, QWidget* parent) : QWidget(parent), default_(defaultSize), card_(card)
{
    resize(defaultSize);
}

void PaneHost::Place(QWidget* child, const QRect& atDefault, Grow grow)
{
    // Placing a child again replaces its entry; a second one would make the two fight over its
    // geometry on each resize.
    for (Placed& p : placed_)
        if (p.child == child) {
            p.atDefault = atDefault;
            p.grow = grow;
            Arrange(child, atDefault, grow);
            return;
        }
    placed_.push_back({child, atDefault, grow});
    Arrange(child, atDefault, grow);
}

void PaneHost::Arrange(QWidget* child, const QRect& r, Grow grow) const
{
    // Negative when the pane is narrower than its default. In a pane of default width 519 now 600
    // wide, dx is 81: a Width child gains 81 pixels and a FollowRight child moves 81 to the right.
    // Only Fill follows the height.
    const int dx = width() - default_.width();
    switch (grow) {
    case Grow::None: child->setGeometry(r); break;
    case Grow::Fill: child->setGeometry(rect()); break;
    case Grow::Width: child->setGeometry(r.adjusted(0, 0, dx, 0)); break;
    case Grow::FollowRight: child->setGeometry(r.translated(dx, 0)); break;
    }
}

void PaneHost::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    for (const Placed& p : placed_)
        Arrange(p.child, p.atDefault, p.grow);
}

void PaneHost::childEvent(QChildEvent* event)
{
    QWidget::childEvent(event);
    // A child that is deleted or given another parent leaves the list here, before Arrange could
    // use a stale pointer. Only the pointer is compared, as the child may be half destroyed.
    if (event->removed())
        std::erase_if(placed_, [c = event->child()](const Placed& p) { return p.child == c; });
}

void PaneHost::paintEvent(QPaintEvent*)
{
    if (card_ == Card::None)
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    // The half pixel centres the one-pixel outline on whole pixels and keeps it inside the pane.
    path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
    const bool note = card_ == Card::Note;
    p.fillPath(path, note ? QColor(0xfd, 0xfa, 0xeb) : QColor(Qt::white));
    p.setPen(note ? QColor(0xe2, 0xd6, 0xa6) : QColor(0xc4, 0xcd, 0xd9));
    p.drawPath(path);
    if (note)
        ThemeIcon("dialog-information", QStyle::SP_MessageBoxInformation).paint(&p, QRect(10, 12, 24, 24));
}

} // namespace vesker::gui
