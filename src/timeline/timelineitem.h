#pragma once

#include "timeline/timelinescale.h"

#include <QColor>
#include <QDate>
#include <QRectF>
#include <QString>

// One row of a timeline: a task or a project with its period. With both dates it is a bar from
// the start to the end day (both included); with one of them a marker on that day; with none
// the row shows its label only.
struct TimelineItem {
    QString label;
    QDate start;
    QDate end;
    int donePercent = 0; // 0..100, filled inside the bar
    bool done = false;   // drawn grey
    QDate followUp;      // a marker when set
    QColor colour;       // the bar's colour (a project's state); invalid: the default colour

    // The text of the row's tool tip: the label and the dates written dd.MM.yyyy.
    QString toolTip() const;
};

// Where the parts of one row stand, in the scale's pixels (x = 0 at the scale's first day) and
// within the row's top and height. Free of widgets, so it is checked without a window.
struct TimelineRowGeometry {
    enum class Shape { None, Bar, Marker };
    Shape shape = Shape::None;
    QRectF bar;      // the whole bar (Shape::Bar)
    QRectF donePart; // its done part from the left, empty at 0 %
    QPointF marker;  // the centre of the diamond (Shape::Marker)
    double markerRadius = 0;
    bool hasFollowUp = false;
    double followUpX = 0; // the middle of the follow-up day

    // The rectangle a click hits: the bar, or the marker's square.
    QRectF hitRect() const;
};

namespace TimelineLayout {

// The row's parts for an item on a scale; top and height are the row's band in pixels.
// An end before the start is read the other way round.
TimelineRowGeometry row(const TimelineItem& item, const TimelineScale& scale, double top,
                        double height);
// The band of a period [from, to] behind the rows, as x and width; nullopt when either date is
// missing. Also used for today: the middle of the day.
std::optional<std::pair<double, double>> band(QDate from, QDate to, const TimelineScale& scale);
double dayMiddle(QDate day, const TimelineScale& scale);

// The earliest and latest dates among the items, the period and today: what a scale should
// cover, widened to whole units and a unit of margin on either side.
std::pair<QDate, QDate> coveredRange(const QList<TimelineItem>& items, QDate periodFrom,
                                     QDate periodTo, QDate today, const TimelineScale& scale);

} // namespace TimelineLayout
