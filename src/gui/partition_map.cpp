#include "gui/partition_map.h"

#include <QEvent>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>
#include <algorithm>

#include "gui/file_list_widget.h"

namespace vesker::gui {

namespace {

constexpr uint64_t kSectorBytes = 512;

// Light fills with dark text; the selected partition takes the palette's highlight instead.
QColor FillFor(const QString& name)
{
    if (name.endsWith(QLatin1String("NTFS")))
        return QColor(0xbf, 0xe3, 0xcf);
    if (name.contains(QLatin1String("FAT")))
        return QColor(0xc4, 0xd8, 0xf0);
    return QColor(0xdc, 0xde, 0xe2);
}

} // namespace

PartitionMap::PartitionMap(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("partitionMap"));
    setAccessibleName(QStringLiteral("Partition map of the drive"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setMouseTracking(true);
    // The tree beside it takes the keyboard; the map is for the eye and the mouse.
    setFocusPolicy(Qt::NoFocus);
}

QSize PartitionMap::sizeHint() const
{
    return {400, fontMetrics().height() * 2 + 14};
}

QSize PartitionMap::minimumSizeHint() const
{
    return {kMinSegmentWidth * 4, fontMetrics().height() * 2 + 14};
}

void PartitionMap::SetDisk(uint64_t driveSectors, const std::vector<Part>& parts)
{
    std::vector<std::pair<Part, int>> sorted;
    for (size_t i = 0; i < parts.size(); ++i)
        if (parts[i].sectors > 0)
            sorted.push_back({parts[i], static_cast<int>(i)});
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const auto& a, const auto& b) { return a.first.start < b.first.start; });
    segments_.clear();
    uint64_t at = 0;
    const auto gap = [this](uint64_t from, uint64_t to) {
        segments_.push_back({from, to - from, -1, QStringLiteral("Free or other")});
    };
    for (const auto& [p, row] : sorted) {
        // Partitions that overlap (a search can find such) are drawn one after the other.
        const uint64_t start = std::max(p.start, at);
        const uint64_t end = std::max(start, p.start + p.sectors);
        if (start > at)
            gap(at, start);
        segments_.push_back({start, end - start, row, p.name});
        at = end;
    }
    total_ = std::max(driveSectors, at);
    if (total_ > at)
        gap(at, total_);
    if (selected_ >= static_cast<int>(parts.size()))
        selected_ = -1;
    QStringList described;
    for (int i = 0; i < static_cast<int>(segments_.size()); ++i)
        described << SegmentText(i).replace(QLatin1Char('\n'), QLatin1String(", "));
    setAccessibleDescription(described.join(QLatin1String("; ")));
    Layout();
    update();
}

void PartitionMap::SetSelected(int row)
{
    if (row == selected_)
        return;
    selected_ = row;
    update();
}

QString PartitionMap::SegmentText(int index) const
{
    if (index < 0 || index >= static_cast<int>(segments_.size()))
        return {};
    const Segment& s = segments_[static_cast<size_t>(index)];
    return s.name + QLatin1Char('\n') + HumanSize(s.sectors * kSectorBytes);
}

QRect PartitionMap::Bar() const
{
    return rect().adjusted(1, 1, -2, -2);
}

void PartitionMap::Layout()
{
    edges_.clear();
    const int n = static_cast<int>(segments_.size());
    const QRect bar = Bar();
    if (n == 0 || total_ == 0 || bar.width() <= 0)
        return;
    // To scale, except that no segment is narrower than the minimum: those are set to it and
    // the others share what is left by their sizes, until no more fall below it.
    std::vector<double> width(static_cast<size_t>(n), 0.0);
    std::vector<bool> fixed(static_cast<size_t>(n), false);
    const double room = bar.width();
    const double least = std::min<double>(kMinSegmentWidth, room / n);
    for (int round = 0; round <= n; ++round) {
        double free = room;
        double share = 0;
        for (int i = 0; i < n; ++i) {
            if (fixed[static_cast<size_t>(i)])
                free -= least;
            else
                share += static_cast<double>(segments_[static_cast<size_t>(i)].sectors);
        }
        bool changed = false;
        for (int i = 0; i < n; ++i) {
            const size_t k = static_cast<size_t>(i);
            width[k] = fixed[k] || share <= 0 ? least : free * static_cast<double>(segments_[k].sectors) / share;
            if (!fixed[k] && width[k] < least) {
                fixed[k] = true;
                changed = true;
            }
        }
        if (!changed)
            break;
    }
    double x = bar.left();
    for (int i = 0; i < n; ++i) {
        edges_.push_back(static_cast<int>(x + 0.5));
        x += width[static_cast<size_t>(i)];
    }
    edges_.push_back(bar.right() + 1);
}

QRect PartitionMap::SegmentRect(int index) const
{
    if (index < 0 || index + 1 >= static_cast<int>(edges_.size()))
        return {};
    const QRect bar = Bar();
    const int left = edges_[static_cast<size_t>(index)];
    const int right = edges_[static_cast<size_t>(index) + 1];
    return QRect(left, bar.top(), std::max(1, right - left), bar.height());
}

int PartitionMap::SegmentAt(const QPoint& at) const
{
    for (int i = 0; i < static_cast<int>(segments_.size()); ++i)
        if (SegmentRect(i).contains(at))
            return i;
    return -1;
}

void PartitionMap::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    Layout();
}

bool PartitionMap::event(QEvent* event)
{
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const int i = SegmentAt(help->pos());
        if (i >= 0)
            QToolTip::showText(help->globalPos(), SegmentText(i), this, SegmentRect(i));
        else
            QToolTip::hideText();
        return true;
    }
    return QWidget::event(event);
}

void PartitionMap::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    const int i = SegmentAt(event->position().toPoint());
    if (i >= 0 && segments_[static_cast<size_t>(i)].row >= 0)
        emit partitionClicked(segments_[static_cast<size_t>(i)].row);
}

void PartitionMap::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QPalette& pal = palette();
    const QRect bar = Bar();
    p.fillRect(bar, pal.color(QPalette::Base));
    const QFontMetrics fm = fontMetrics();
    const QColor highlight = pal.color(QPalette::Highlight);
    for (int i = 0; i < static_cast<int>(segments_.size()); ++i) {
        const Segment& s = segments_[static_cast<size_t>(i)];
        const QRect r = SegmentRect(i);
        const bool chosen = (s.row >= 0 && s.row == selected_) || (selected_ == kWholeDisk);
        QColor text;
        if (s.row < 0) {
            p.fillRect(r, pal.color(QPalette::Window));
            p.fillRect(r, QBrush(pal.color(QPalette::Mid), Qt::BDiagPattern));
            text = pal.color(QPalette::WindowText);
        } else {
            const QColor fill = chosen ? highlight : FillFor(s.name);
            p.fillRect(r, fill);
            text = chosen ? pal.color(QPalette::HighlightedText) : QColor(0x16, 0x32, 0x4f);
        }
        p.setPen(pal.color(QPalette::Dark));
        p.drawRect(r.adjusted(0, 0, -1, -1));
        if (chosen && s.row >= 0) {
            QPen pen(pal.color(QPalette::Text));
            pen.setWidth(2);
            p.setPen(pen);
            p.drawRect(r.adjusted(1, 1, -2, -2));
        }
        // Too narrow for a few letters: the tooltip names it.
        const QRect inside = r.adjusted(4, 3, -4, -3);
        if (inside.width() < fm.horizontalAdvance(QStringLiteral("Free…")))
            continue;
        p.setPen(text);
        const QStringList lines = SegmentText(i).split(QLatin1Char('\n'));
        const int lineHeight = fm.height();
        const int top = inside.top() + (inside.height() - lineHeight * 2) / 2;
        for (int l = 0; l < lines.size() && l < 2; ++l) {
            // A name that does not fit gives its shorter form ("FAT16", "Free") first.
            QString line = lines[l];
            if (l == 0 && fm.horizontalAdvance(line) > inside.width())
                line = s.row >= 0 ? line.section(QStringLiteral(" - "), -1) : QStringLiteral("Free");
            const QString shown = fm.elidedText(line, Qt::ElideRight, inside.width());
            p.drawText(QRect(inside.left(), top + l * lineHeight, inside.width(), lineHeight),
                       Qt::AlignHCenter | Qt::AlignVCenter, shown);
        }
    }
    if (selected_ == kWholeDisk) {
        QPen pen(pal.color(QPalette::Text));
        pen.setWidth(2);
        p.setPen(pen);
        p.drawRect(bar.adjusted(1, 1, -1, -1));
    }
}

} // namespace vesker::gui
