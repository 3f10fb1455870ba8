// The main dialog's client area: its background with the product banner and the strip kept for
// the command buttons; the panes that hold the trees, the right pane's controls and the quick
// help, laid out so that they grow with the window.
#pragma once
#include <QWidget>
#include <vector>

namespace vesker::gui {

class DialogPage : public QWidget {
    Q_OBJECT
public:
    explicit DialogPage(QWidget* parent = nullptr);

    // The default size, at which every control stands where the dialog resource put it.
    static constexpr int kWidth = 760;
    static constexpr int kHeight = 540;
    static QRect BannerRect() { return {0, 0, kWidth, 56}; }
    static QRect CommandStripRect() { return {0, 56, kWidth, 36}; }
    static QRect TreeRect() { return {5, 98, 223, 320}; }
    static QRect RightPaneRect() { return {236, 98, 519, 320}; }
    static QRect QuickHelpRect() { return {5, 424, 540, 110}; }
    // The block of the Stop, Back and Next buttons at the bottom right.
    static QRect ButtonsRect() { return {556, 424, 198, 110}; }

signals:
    void resized();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
};

// A pane whose children stand at places given for the pane's default size: some fill it, some
// keep their place and grow in width with it, some keep their distance from its right edge,
// the rest stay as placed.
class PaneHost : public QWidget {
    Q_OBJECT
public:
    enum class Grow { None, Fill, Width, FollowRight };
    enum class Card { None, White, Note };
    PaneHost(QSize defaultSize, Card card, QWidget* parent);

    // Places a child by its rectangle at the pane's default size.
    void Place(QWidget* child, const QRect& atDefault, Grow grow);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void childEvent(QChildEvent* event) override;

private:
    struct Placed {
        QWidget* child;
        QRect atDefault;
        Grow grow;
    };
    void Arrange(QWidget* child, const QRect& atDefault, Grow grow) const;
    QSize default_;
    Card card_;
    std::vector<Placed> placed_;
};

} // namespace vesker::gui
