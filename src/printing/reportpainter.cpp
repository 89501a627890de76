/*
 * Draws a rendered report, whose positions and sizes are in millimetres, onto a paged paint device
 * such as a printer or a PDF writer. pageLayout gives that device a page of the report's size and
 * orientation with zero margins, so millimetre positions count from the paper's edge. paint walks
 * the chosen page range, opens a new device page before every page but the first, reports each
 * page number to the progress callback, and turns each text, line and box item into QPainter
 * calls. Font and pen are set again only when they differ from what was last set.
 */
#include "printing/reportrenderer.h"

#include <QFontMetricsF>
#include <QPagedPaintDevice>
#include <QPainter>
#include <algorithm>

QPageLayout RenderedReport::pageLayout() const {
    return QPageLayout(QPageSize(pageSize), orientation, QMarginsF(0, 0, 0, 0),
                       QPageLayout::Millimeter);
}

void ReportRenderer::paint(const RenderedReport& report, QPainter& painter,
                           QPagedPaintDevice& device, int from, int to,
                           const std::function<void(int)>& progress) {
    const int count = report.pageCount();
    // Out-of-range bounds fall back to the whole report: with 5 pages, from 0 and to 9 become 1
    // and 5. When from ends up greater than to, no page is drawn.
    from = from <= 0 ? 1 : from;
    to = to <= 0 || to > count ? count : to;
    // Logical dots per inch divided by 25.4 gives device units per millimetre, for example 1200
    // dpi gives about 47.24 units per mm.
    const double sx = painter.device()->logicalDpiX() / 25.4;
    const double sy = painter.device()->logicalDpiY() / 25.4;
    const auto at = [&](const QPointF& p) { return QPointF(p.x() * sx, p.y() * sy); };
    const auto box = [&](const QRectF& r) { return QRectF(at(r.topLeft()), at(r.bottomRight())); };

    painter.setRenderHint(QPainter::Antialiasing, true);
    QFont currentFont;
    QColor currentColour;
    bool fontSet = false;
    bool first = true;
    for (int number = from; number <= to; ++number) {
        // A failing newPage ends the run early instead of painting over the last page.
        if (!first && !device.newPage())
            break;
        first = false;
        if (progress)
            progress(number);
        // Cleared for each page, so the first text item on a page sets both font and pen again.
        fontSet = false;
        for (const RenderedItem& item : report.pages.at(number - 1).items) {
            switch (item.kind) {
            case RenderedItem::Kind::Text: {
                if (!fontSet || item.font != currentFont) {
                    painter.setFont(item.font);
                    currentFont = item.font;
                }
                if (!fontSet || item.color != currentColour) {
                    painter.setPen(item.color);
                    currentColour = item.color;
                }
                fontSet = true;
                // Items marked pageNumbers are fitted into their box: cut off with an ellipsis to
                // the box width, centred vertically and kept on one line. Every other text item is
                // drawn at its baseline origin.
                if (item.pageNumbers) {
                    const QFontMetricsF metrics(item.font, painter.device());
                    const QRectF space = box(item.rect);
                    const QString text =
                        metrics.elidedText(item.text, Qt::ElideRight, space.width());
                    painter.drawText(space, int(item.align | Qt::AlignVCenter) | Qt::TextSingleLine,
                                     text);
                } else {
                    painter.drawText(at(item.origin), item.text);
                }
                break;
            }
            case RenderedItem::Kind::Line: {
                // Widths below 0.05 mm are raised to 0.05 mm, so a line given width 0 still shows.
                QPen pen(item.color, std::max(item.penWidth, 0.05) * sx);
                pen.setCapStyle(Qt::FlatCap);
                painter.setPen(pen);
                painter.drawLine(QLineF(at(item.segment.p1()), at(item.segment.p2())));
                // The line's pen replaced the text pen, so the cached colour and font are dropped
                // and the next text item sets them again.
                currentColour = QColor();
                fontSet = false;
                break;
            }
            case RenderedItem::Kind::Box: {
                const QRectF area = box(item.rect);
                if (item.fill.isValid())
                    painter.fillRect(area, item.fill);
                // The fill and the outline are separate: a box with width 0 is only filled, and
                // NoBrush stops drawRect from filling it a second time.
                if (item.penWidth > 0) {
                    QPen pen(item.color, item.penWidth * sx);
                    pen.setJoinStyle(Qt::MiterJoin);
                    painter.setPen(pen);
                    painter.setBrush(Qt::NoBrush);
                    painter.drawRect(area);
                    currentColour = QColor();
                    fontSet = false;
                }
                break;
            }
            }
        }
    }
}
