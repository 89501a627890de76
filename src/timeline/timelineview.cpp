/*
 * Paints a timeline of items in a scroll area and turns mouse, key and tooltip events into row
 * selection and open requests. A TimelineScale maps days to pixels from the covered range's first
 * day. The horizontal scroll bar's value is a pixel offset on that scale and the vertical one a
 * pixel offset into the rows, so the chart's left edge and each row's top are derived from them on
 * each paint and hit test rather than stored. After items, period or zoom change, updateRange
 * recomputes the covered days and updateScrollBars sizes both bars, keeping the day at the chart's
 * left edge in place. TimelineLayout supplies each row's bar, marker and follow-up geometry, and
 * paintEvent draws the rows and scale units in sight in layers, from the background up to the
 * header.
 */
#include "timeline/timelineview.h"

#include "platform/clock.h"

#include <QComboBox>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPolygonF>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QToolTip>
#include <algorithm>
#include <cmath>

namespace {

// A done row takes the three greys in place of its bar fill, its border and its done part, and the
// darker border grey also serves as its label and follow-up colour.
const QColor BarColour(0x6f, 0xa8, 0xdc);
const QColor BarBorder(0x3d, 0x6f, 0x9e);
const QColor DoneColour(0x32, 0xcd, 0x32); // lime green, as the grid's done bars
const QColor DoneRowColour(0xb4, 0xb4, 0xb4);
const QColor DoneRowBorder(0x8c, 0x8c, 0x8c);
const QColor DoneRowFill(0x96, 0x96, 0x96);
const QColor FollowUpColour(0xe6, 0x7e, 0x22);
const QColor TodayColour(0xd0, 0x21, 0x21);
const QColor WeekendColour(0xee, 0xee, 0xee);
const QColor PeriodColour(0xfd, 0xf5, 0xd6);
const QColor GridLineColour(0xe2, 0xe2, 0xe2);

} // namespace

TimelineView::TimelineView(QWidget* parent) : QAbstractScrollArea(parent) {
    setFocusPolicy(Qt::StrongFocus);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // The chooser is a child of the viewport placed over the label column's part of the header;
    // updateScrollBars gives it its geometry.
    m_zoomChooser = new QComboBox(viewport());
    m_zoomChooser->setObjectName(QStringLiteral("TimelineZoom"));
    m_zoomChooser->addItems(TimelineScale::zoomNames());
    m_zoomChooser->setCurrentIndex(int(m_scale.zoom()));
    m_zoomChooser->setToolTip(QStringLiteral("Maßstab"));
    // Only a choice made in the chooser emits zoomChanged, because setZoom blocks the chooser's
    // signals when it syncs the index; an index of -1 (an emptied chooser) is ignored.
    connect(m_zoomChooser, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (index < 0)
            return;
        setZoom(TimelineZoom(index));
        Q_EMIT zoomChanged(zoom());
    });
    // The scale has no first day yet, so updateRange skips restoring a scroll position here.
    updateRange();
}

TimelineView::~TimelineView() = default;

int TimelineView::headerHeight() const {
    // Room for a label's two text lines or for the chooser with a margin, whichever is taller.
    return std::max(2 * fontMetrics().height() + 6, m_zoomChooser->sizeHint().height() + 4);
}

// The viewport x of the scale's x = 0; with a label width of 200 and a scroll value of 350 it is
// -150.
double TimelineView::chartLeft() const {
    return m_labelWidth - horizontalScrollBar()->value();
}

void TimelineView::setItems(QList<TimelineItem> items) {
    m_items = std::move(items);
    // With no items left this gives -1, no selection; nothing is emitted.
    if (m_currentRow >= rowCount())
        m_currentRow = rowCount() - 1;
    updateRange();
}

void TimelineView::setPeriod(QDate from, QDate to) {
    m_periodFrom = from;
    m_periodTo = to;
    updateRange();
}

void TimelineView::setZoom(TimelineZoom zoom) {
    if (zoom != m_scale.zoom()) {
        // The day at the chart's left edge stays there.
        const QDate left = m_scale.dateAt(horizontalScrollBar()->value());
        m_scale.setZoom(zoom);
        updateRange();
        scrollToDate(left);
    }
    // Keeps the chooser in step even when the zoom is unchanged, without firing its index signal
    // back into this method and emitting zoomChanged.
    const QSignalBlocker quiet(m_zoomChooser);
    m_zoomChooser->setCurrentIndex(int(zoom));
}

void TimelineView::setRowHeight(int height) {
    // Rows under 8 pixels are raised to 8; only the vertical range depends on the height, so the
    // covered days stay as they are.
    m_rowHeight = std::max(8, height);
    updateScrollBars();
}

void TimelineView::updateRange() {
    // Changing the first day shifts every x, so the day now at the left edge is remembered to be
    // scrolled back to; the first call has no first day and skips this.
    const QDate left =
        m_scale.firstDay().isValid() ? m_scale.dateAt(horizontalScrollBar()->value()) : QDate();
    const auto [first, last] =
        TimelineLayout::coveredRange(m_items, m_periodFrom, m_periodTo, Clock::today(), m_scale);
    m_scale.setFirstDay(first);
    m_lastDay = last;
    // The ranges are updated before scrolling because QScrollBar::setValue clamps to the current
    // range.
    updateScrollBars();
    if (left.isValid())
        scrollToDate(left);
    viewport()->update();
}

void TimelineView::updateScrollBars() {
    const QSize area = viewport()->size();
    // The right edge of the last covered day, rounded up: at 4 pixels per day and 100 days, 400.
    const int chartWidth = int(std::ceil(m_scale.xOf(m_lastDay.addDays(1))));
    // With a viewport 500 wide and the 200 label pixels, 300 are visible, so the range runs 0 to
    // 100.
    const int visibleWidth = std::max(0, area.width() - m_labelWidth);
    horizontalScrollBar()->setRange(0, std::max(0, chartWidth - visibleWidth));
    horizontalScrollBar()->setPageStep(std::max(1, visibleWidth));
    // One arrow step moves by one day's width, at least one pixel.
    horizontalScrollBar()->setSingleStep(std::max(1, int(m_scale.pixelsPerDay())));
    const int rowsHeight = std::max(0, area.height() - headerHeight());
    verticalScrollBar()->setRange(0, std::max(0, rowCount() * m_rowHeight - rowsHeight));
    verticalScrollBar()->setPageStep(std::max(1, rowsHeight));
    verticalScrollBar()->setSingleStep(m_rowHeight);
    m_zoomChooser->setGeometry(2, 2, m_labelWidth - 4,
                               std::min(headerHeight() - 4, m_zoomChooser->sizeHint().height()));
    viewport()->update();
}

void TimelineView::setCurrentRow(int row) {
    // With no rows both bounds are -1, so any row becomes -1.
    row = std::clamp(row, -1, rowCount() - 1);
    if (row == m_currentRow)
        return;
    m_currentRow = row;
    scrollRowIntoView(row);
    viewport()->update();
}

void TimelineView::scrollRowIntoView(int row) {
    if (row < 0)
        return;
    // Scrolls only as far as needed: with rows 20 high, row 10 (top 200), 150 visible pixels and
    // scroll 0, the bottom at 220 lies below 150, so the scroll becomes 70 and the row touches the
    // bottom.
    const int top = row * m_rowHeight;
    const int rowsHeight = viewport()->height() - headerHeight();
    QScrollBar* bar = verticalScrollBar();
    if (top < bar->value())
        bar->setValue(top);
    else if (top + m_rowHeight > bar->value() + rowsHeight)
        bar->setValue(top + m_rowHeight - rowsHeight);
}

double TimelineView::xOfDay(QDate day) const {
    return chartLeft() + m_scale.xOf(day);
}

int TimelineView::rowAt(const QPoint& pos) const {
    if (pos.y() < headerHeight() || pos.y() >= viewport()->height())
        return -1;
    // With header 40, y 95, scroll 30 and rows 20 high: (95 - 40 + 30) / 20 = 4. The x position is
    // not checked, so the label column hits rows too.
    const int row = (pos.y() - headerHeight() + verticalScrollBar()->value()) / m_rowHeight;
    return row < rowCount() ? row : -1;
}

QRect TimelineView::itemRect(int row) const {
    if (row < 0 || row >= rowCount())
        return {};
    // The row's top on the viewport; TimelineLayout places the bar in scale x, which is then moved
    // by chartLeft.
    const double top = headerHeight() + row * m_rowHeight - verticalScrollBar()->value();
    const TimelineRowGeometry g = TimelineLayout::row(m_items[row], m_scale, top, m_rowHeight);
    return g.hitRect().translated(chartLeft(), 0).toAlignedRect();
}

void TimelineView::ensureVisible(int row) {
    if (row < 0 || row >= rowCount())
        return;
    // Scrolls vertically first so that itemRect reads the row's new top.
    scrollRowIntoView(row);
    const QRect rect = itemRect(row);
    if (rect.isEmpty())
        return;
    const QRect chart(m_labelWidth, 0, viewport()->width() - m_labelWidth, viewport()->height());
    // Only an item wholly out of sight scrolls sideways: its start day comes to the left edge with
    // one day before it as a margin.
    if (!rect.intersects(chart))
        scrollToDate(m_scale.dateAt(rect.left() - chartLeft()).addDays(-1));
    viewport()->update();
}

void TimelineView::scrollToDate(QDate day) {
    // A scroll value of 0 shows the first day at the chart's left edge, so a day's scale x is the
    // value that shows it there; near the end the clamp to the range leaves it further right.
    horizontalScrollBar()->setValue(int(std::lround(m_scale.xOf(day))));
}

void TimelineView::selectByUser(int row) {
    // A click or key landing on no row leaves the selection as it is.
    if (row < 0)
        return;
    const bool changed = row != m_currentRow;
    setCurrentRow(row);
    if (changed)
        Q_EMIT rowSelected(row);
}

void TimelineView::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    updateScrollBars();
}

// Nothing is moved by pixels: paintEvent derives every position from the scroll values, so a full
// repaint suffices.
void TimelineView::scrollContentsBy(int, int) {
    viewport()->update();
}

void TimelineView::mousePressEvent(QMouseEvent* event) {
    // Takes focus so that the keys work after a click on the timeline.
    setFocus(Qt::MouseFocusReason);
    if (event->button() == Qt::LeftButton)
        selectByUser(rowAt(event->position().toPoint()));
    event->accept();
}

void TimelineView::mouseReleaseEvent(QMouseEvent* event) {
    event->accept();
}

void TimelineView::mouseDoubleClickEvent(QMouseEvent* event) {
    const int row = rowAt(event->position().toPoint());
    event->accept();
    if (event->button() != Qt::LeftButton || row < 0)
        return;
    selectByUser(row);
    Q_EMIT openRequested(row);
}

void TimelineView::keyPressEvent(QKeyEvent* event) {
    // The number of whole rows that fit below the header, at least 1, as the page step.
    const int pageRows = std::max(1, (viewport()->height() - headerHeight()) / m_rowHeight);
    switch (event->key()) {
    case Qt::Key_Up:
        // With no selection both Up and Down land on the first row.
        selectByUser(std::max(0, m_currentRow - 1));
        break;
    case Qt::Key_Down:
        selectByUser(std::min(rowCount() - 1, m_currentRow + 1));
        break;
    case Qt::Key_PageUp:
        selectByUser(std::max(0, m_currentRow - pageRows));
        break;
    case Qt::Key_PageDown:
        selectByUser(std::min(rowCount() - 1, m_currentRow + pageRows));
        break;
    case Qt::Key_Home:
        selectByUser(rowCount() > 0 ? 0 : -1);
        break;
    case Qt::Key_End:
        selectByUser(rowCount() - 1);
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (m_currentRow >= 0)
            Q_EMIT openRequested(m_currentRow);
        break;
    default:
        // Other keys, such as Left and Right, go to the scroll area.
        return QAbstractScrollArea::keyPressEvent(event);
    }
    // The selection is also brought into sight sideways, not only vertically as setCurrentRow
    // does.
    if (m_currentRow >= 0)
        ensureVisible(m_currentRow);
    event->accept();
}

bool TimelineView::viewportEvent(QEvent* event) {
    // Tooltips follow the row under the pointer and are hidden over the header or empty space; the
    // event is consumed either way.
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const int row = rowAt(help->pos());
        if (row >= 0)
            QToolTip::showText(help->globalPos(), m_items[row].toolTip(), viewport());
        else
            QToolTip::hideText();
        return true;
    }
    return QAbstractScrollArea::viewportEvent(event);
}

void TimelineView::paintEvent(QPaintEvent*) {
    QPainter p(viewport());
    const QPalette& pal = palette();
    const int width = viewport()->width();
    const int height = viewport()->height();
    const int header = headerHeight();
    const double left = chartLeft();
    const double scrollX = horizontalScrollBar()->value();
    const int scrollY = verticalScrollBar()->value();
    const QRect chart(m_labelWidth, header, std::max(0, width - m_labelWidth),
                      std::max(0, height - header));
    // The scale's pixels in sight, for choosing the weekends and header units to draw.
    const double fromX = scrollX;
    const double toX = scrollX + chart.width();

    p.fillRect(viewport()->rect(), pal.base());

    // Behind the rows: the period, the weekends, the selected row.
    p.save();
    p.setClipRect(chart);
    if (const auto band = TimelineLayout::band(m_periodFrom, m_periodTo, m_scale))
        p.fillRect(QRectF(left + band->first, header, band->second, chart.height()), PeriodColour);
    for (const TimelineScale::Span& weekend : m_scale.weekends(fromX, toX))
        p.fillRect(QRectF(left + weekend.x, header, weekend.width, chart.height()), WeekendColour);
    p.restore();

    // Partly visible rows are included: with scroll 45, rows 20 high and a chart 100 high these
    // are rows 2 to 7; with no items lastRow is -1 and no row loop runs.
    const int firstRow = scrollY / m_rowHeight;
    const int lastRow = std::min(rowCount() - 1, (scrollY + chart.height()) / m_rowHeight);
    if (m_currentRow >= firstRow && m_currentRow <= lastRow) {
        const int top = header + m_currentRow * m_rowHeight - scrollY;
        QColor selected = pal.highlight().color();
        // A translucent highlight across the whole width, so the period and weekends still show
        // through it.
        selected.setAlpha(60);
        p.fillRect(QRect(0, top, width, m_rowHeight), selected);
    }

    // The rows in sight: bars, markers, follow-ups.
    p.save();
    p.setClipRect(chart);
    // Antialiasing off keeps the one-pixel lines and the bar edges sharp; it is turned on only for
    // the diagonal shapes and off again at once.
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(GridLineColour);
    for (int row = firstRow; row <= lastRow; ++row) {
        // Each grid line lies on the last pixel row of its row.
        const int bottom = header + (row + 1) * m_rowHeight - scrollY - 1;
        p.drawLine(chart.left(), bottom, chart.right(), bottom);
    }
    for (int row = firstRow; row <= lastRow; ++row) {
        const TimelineItem& item = m_items[row];
        const double top = header + row * m_rowHeight - scrollY;
        const TimelineRowGeometry g = TimelineLayout::row(item, m_scale, top, m_rowHeight);
        // Done rows are grey whatever colour the item has.
        const QColor fill = item.done               ? DoneRowColour
                            : item.colour.isValid() ? item.colour
                                                    : BarColour;
        const QColor border = item.done ? DoneRowBorder : BarBorder;
        if (g.shape == TimelineRowGeometry::Shape::Bar) {
            const QRectF bar = g.bar.translated(left, 0);
            // Bars wholly left or right of the chart are skipped.
            if (bar.right() >= chart.left() && bar.left() <= chart.right()) {
                p.fillRect(bar, fill);
                if (!g.donePart.isEmpty())
                    p.fillRect(g.donePart.translated(left, 0),
                               item.done ? DoneRowFill : DoneColour);
                p.setPen(border);
                p.setBrush(Qt::NoBrush);
                // Shrinks the outline by a pixel so that the one-pixel pen stays within the bar's
                // filled area.
                p.drawRect(bar.adjusted(0, 0, -1, -1));
            }
        } else if (g.shape == TimelineRowGeometry::Shape::Marker) {
            const QPointF c = g.marker + QPointF(left, 0);
            const double r = g.markerRadius;
            if (c.x() + r >= chart.left() && c.x() - r <= chart.right()) {
                p.setRenderHint(QPainter::Antialiasing, true);
                const QPointF diamond[4] = {
                    {c.x(), c.y() - r}, {c.x() + r, c.y()}, {c.x(), c.y() + r}, {c.x() - r, c.y()}};
                p.setPen(border);
                p.setBrush(fill);
                p.drawConvexPolygon(diamond, 4);
                p.setRenderHint(QPainter::Antialiasing, false);
            }
        }
        if (g.hasFollowUp) {
            // A small flag pointing down at the follow-up day.
            const double x = left + g.followUpX;
            // The flag's half-width is at least 3 pixels, so a flag just outside the chart may
            // still reach into it.
            if (x >= chart.left() - 6 && x <= chart.right() + 6) {
                p.setRenderHint(QPainter::Antialiasing, true);
                // Grows with the row: at 20 pixels the flag is 10 wide and 7 high.
                const double size = std::max(3.0, m_rowHeight * 0.25);
                const QPointF flag[3] = {
                    {x - size, top + 1}, {x + size, top + 1}, {x, top + 1 + size * 1.4}};
                p.setPen(Qt::NoPen);
                p.setBrush(item.done ? DoneRowBorder : FollowUpColour);
                p.drawConvexPolygon(flag, 3);
                p.setPen(QPen(item.done ? DoneRowBorder : FollowUpColour, 1, Qt::DotLine));
                p.drawLine(QPointF(x, top + 1), QPointF(x, top + m_rowHeight - 2));
                p.setRenderHint(QPainter::Antialiasing, false);
            }
        }
    }
    // Today across all rows.
    const double todayX = left + TimelineLayout::dayMiddle(Clock::today(), m_scale);
    // The today line spans from the header to the viewport's bottom, also below the last row.
    if (todayX >= chart.left() && todayX <= chart.right()) {
        p.setPen(QPen(TodayColour, 2));
        p.drawLine(QPointF(todayX, header), QPointF(todayX, height));
    }
    p.restore();

    // The labels at the left.
    const QRect labels(0, header, m_labelWidth, chart.height());
    // Painted after the rows so that the label column covers anything drawn left of the chart.
    p.fillRect(labels, pal.window());
    p.save();
    p.setClipRect(labels);
    const QFontMetrics metrics = fontMetrics();
    const QColor text = pal.text().color();
    for (int row = firstRow; row <= lastRow; ++row) {
        const int top = header + row * m_rowHeight - scrollY;
        const QRect cell(4, top, m_labelWidth - 8, m_rowHeight);
        // The selected label gets the opaque highlight over the translucent one drawn earlier.
        if (row == m_currentRow)
            p.fillRect(QRect(0, top, m_labelWidth, m_rowHeight), pal.highlight());
        p.setPen(row == m_currentRow ? pal.highlightedText().color()
                 : m_items[row].done ? DoneRowBorder
                                     : text);
        p.drawText(cell, Qt::AlignVCenter | Qt::AlignLeft,
                   metrics.elidedText(m_items[row].label, Qt::ElideRight, cell.width()));
    }
    p.restore();
    p.setPen(pal.mid().color());
    p.drawLine(m_labelWidth - 1, 0, m_labelWidth - 1, height);

    // The scale header.
    p.fillRect(QRect(0, 0, width, header), pal.button());
    p.save();
    // Painted last so that the header covers rows scrolled under it; the clip keeps unit lines and
    // text out of the chooser's corner.
    p.setClipRect(QRect(m_labelWidth, 0, chart.width(), header));
    p.setPen(pal.buttonText().color());
    const int lineHeight = metrics.height();
    for (const TimelineScale::Label& label : m_scale.labels(fromX, toX)) {
        const QRectF unit(left + label.x, 0, label.width, header);
        p.setPen(pal.mid().color());
        p.drawLine(QPointF(unit.left(), 0), QPointF(unit.left(), header));
        p.setPen(pal.buttonText().color());
        // The first text line of the unit starts 3 pixels in from its left edge and below the top;
        // the second line follows one line height lower.
        const QRectF first(unit.left() + 3, 3, std::max(0.0, unit.width() - 6), lineHeight);
        p.drawText(first, Qt::AlignLeft | Qt::AlignVCenter, label.text);
        if (!label.subText.isEmpty())
            p.drawText(first.translated(0, lineHeight), Qt::AlignLeft | Qt::AlignVCenter,
                       label.subText);
    }
    p.restore();
    p.setPen(pal.mid().color());
    p.drawLine(0, header - 1, width, header - 1);
}
