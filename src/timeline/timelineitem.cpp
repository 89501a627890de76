/*
 * Turns one task or project row into what a timeline draws: its tool-tip text, the pixel geometry
 * of its bar, marker and follow-up line, a period band, and the date range a scale should cover.
 * Every position comes from TimelineScale::xOf, where a day's left edge is its distance in days
 * from the scale's first day times the pixels per day. Nothing here touches a widget.
 */
#include "timeline/timelineitem.h"

#include <QStringList>
#include <algorithm>

QString TimelineItem::toolTip() const {
    QStringList lines{label};
    if (start.isValid())
        lines << QStringLiteral("Von: ") + TimelineScale::dateText(start);
    if (end.isValid())
        lines << QStringLiteral("Bis: ") + TimelineScale::dateText(end);
    if (followUp.isValid())
        lines << QStringLiteral("Wiedervorlage: ") + TimelineScale::dateText(followUp);
    // A done item reads as done whatever its percentage; otherwise the percentage is clamped, so
    // 130 shows as 100 %.
    lines << (done ? QStringLiteral("erledigt")
                   : QStringLiteral("%1 % erledigt").arg(std::clamp(donePercent, 0, 100)));
    return lines.join(QLatin1Char('\n'));
}

QRectF TimelineRowGeometry::hitRect() const {
    switch (shape) {
    case Shape::Bar:
        return bar;
    case Shape::Marker:
        // A square of side 2 × radius centred on the marker; a row with no shape hits nothing.
        return {marker.x() - markerRadius, marker.y() - markerRadius, 2 * markerRadius,
                2 * markerRadius};
    case Shape::None:
        break;
    }
    return {};
}

namespace TimelineLayout {

double dayMiddle(QDate day, const TimelineScale& scale) {
    // At 16 pixels per day, a day 3 days after the first day starts at 48 and has its middle at
    // 56.
    return scale.xOf(day) + scale.pixelsPerDay() / 2;
}

TimelineRowGeometry row(const TimelineItem& item, const TimelineScale& scale, double top,
                        double height) {
    TimelineRowGeometry g;
    const double middle = top + height / 2;
    if (item.start.isValid() && item.end.isValid()) {
        // Dates in the wrong order are swapped, so a start on the 9th with an end on the 5th still
        // gives the 5th to the 9th.
        const QDate first = std::min(item.start, item.end);
        const QDate last = std::max(item.start, item.end);
        g.shape = TimelineRowGeometry::Shape::Bar;
        // At least 4 pixels: a row 20 high gives 12, a row 5 high gives 4.
        const double barHeight = std::max(4.0, height * 0.6);
        const double x = scale.xOf(first);
        // The right edge is the start of the day after the last, so the end day is included: days
        // 3 to 5 at 16 pixels per day give x 48 and width 48.
        const double width = scale.xOf(last.addDays(1)) - x;
        g.bar = QRectF(x, middle - barHeight / 2, width, barHeight);
        // 50 % of that 48-wide bar fills 24 pixels from the left.
        const double share = std::clamp(item.donePercent, 0, 100) / 100.0;
        g.donePart = QRectF(x, g.bar.top(), width * share, barHeight);
    } else if (item.start.isValid() || item.end.isValid()) {
        g.shape = TimelineRowGeometry::Shape::Marker;
        const QDate day = item.start.isValid() ? item.start : item.end;
        g.marker = QPointF(dayMiddle(day, scale), middle);
        // At least 3 pixels; a row 20 high gives 7.
        g.markerRadius = std::max(3.0, height * 0.35);
    }
    if (item.followUp.isValid()) {
        g.hasFollowUp = true;
        g.followUpX = dayMiddle(item.followUp, scale);
    }
    return g;
}

std::optional<std::pair<double, double>> band(QDate from, QDate to, const TimelineScale& scale) {
    if (!from.isValid() || !to.isValid())
        return std::nullopt;
    const QDate first = std::min(from, to);
    const QDate last = std::max(from, to);
    const double x = scale.xOf(first);
    // As with the bar, the width runs to the end of the last day.
    return std::pair{x, scale.xOf(last.addDays(1)) - x};
}

std::pair<QDate, QDate> coveredRange(const QList<TimelineItem>& items, QDate periodFrom,
                                     QDate periodTo, QDate today, const TimelineScale& scale) {
    // Today always counts, so an empty list still gives a range around today.
    QDate first = today;
    QDate last = today;
    auto take = [&](QDate day) {
        if (!day.isValid())
            return;
        if (!first.isValid() || day < first)
            first = day;
        if (!last.isValid() || day > last)
            last = day;
    };
    for (const TimelineItem& item : items) {
        take(item.start);
        take(item.end);
        take(item.followUp);
    }
    take(periodFrom);
    take(periodTo);
    // Reached only when no date at all is valid, today included; a fixed day keeps the scale
    // usable.
    if (!first.isValid())
        first = last = QDate(2000, 1, 1);
    // A margin on either side, in whole units.
    QDate start;
    QDate afterLast;
    switch (scale.zoom()) {
    case TimelineZoom::Day:
        start = first.addDays(-7);
        // Dates from the 10th to the 20th give the 3rd to the 27th, seven days of margin on each
        // side.
        afterLast = last.addDays(8);
        break;
    case TimelineZoom::Week:
        start = scale.unitStart(first).addDays(-7);
        // From the Monday of the week before the first date's week to the Sunday of the week after
        // the last date's week.
        afterLast = scale.unitStart(last).addDays(14);
        break;
    case TimelineZoom::Month:
        start = scale.unitStart(first).addMonths(-1);
        // From the first day of the month before to the last day of the month after.
        afterLast = scale.unitStart(last).addMonths(2);
        break;
    }
    return {start, afterLast.addDays(-1)};
}

} // namespace TimelineLayout
