// The partition step's map of the disk: one bar for the whole drive, each listed partition and
// each stretch between them drawn to scale (a tiny one at a width that can still be seen and
// clicked), named with its type and size; the selected partition stands out. A click on a
// partition is reported so that the window can select it as a click in the tree does.
#pragma once
#include <QString>
#include <QWidget>
#include <cstdint>
#include <vector>

namespace vesker::gui {

class PartitionMap : public QWidget {
    Q_OBJECT
public:
    struct Part {
        uint64_t start = 0;
        uint64_t sectors = 0;
        QString name; // "Partition 1 - FAT16"
    };
    struct Segment {
        uint64_t start = 0;
        uint64_t sectors = 0;
        int row = -1; // the partition's row, -1 for a stretch no listed partition holds (free, or
                      // a file system that is not listed)
        QString name;
    };

    // A segment is never drawn narrower than this.
    static constexpr int kMinSegmentWidth = 12;

    explicit PartitionMap(QWidget* parent = nullptr);

    // The drive's size in sectors and its partitions (any order; one running past the drive's
    // end makes the bar that long).
    void SetDisk(uint64_t driveSectors, const std::vector<Part>& parts);
    // The partition row shown selected; -1 for none, kWholeDisk for the whole drive.
    static constexpr int kWholeDisk = -2;
    void SetSelected(int row);
    int Selected() const { return selected_; }

    const std::vector<Segment>& Segments() const { return segments_; }
    // Where a segment is drawn, in the widget's coordinates.
    QRect SegmentRect(int index) const;
    int SegmentAt(const QPoint& at) const;
    // The label of a segment ("Partition 1 - FAT16", its size) as its tooltip shows it.
    QString SegmentText(int index) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void partitionClicked(int row);

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void Layout();
    QRect Bar() const;
    std::vector<Segment> segments_;
    std::vector<int> edges_; // x of each segment's left edge, then the bar's right edge
    uint64_t total_ = 0;
    int selected_ = -1;
};

} // namespace vesker::gui
