// The main dialog's client area: its background with the product banner, the strip kept for
// the command buttons, and the panels behind the right pane and the quick help.
#pragma once
#include <QWidget>

namespace vesker::gui {

class DialogPage : public QWidget {
    Q_OBJECT
public:
    explicit DialogPage(QWidget* parent = nullptr);

    static constexpr int kWidth = 760;
    static constexpr int kHeight = 540;
    static QRect BannerRect() { return {0, 0, kWidth, 56}; }
    static QRect CommandStripRect() { return {0, 56, kWidth, 36}; }
    static QRect RightPaneRect() { return {236, 98, 519, 320}; }
    static QRect QuickHelpRect() { return {5, 424, 540, 110}; }

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace vesker::gui
