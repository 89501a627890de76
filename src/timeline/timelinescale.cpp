/*
 * Maps dates to pixels and back for a timeline at one of three zooms, each with its own pixels per
 * day, counted from a first day fixed at construction. labels and weekends walk the dates behind a
 * pixel range to give the header's units and the weekend bands. The zoom names serve both as shown
 * text and as the saved setting that zoomFromName reads back.
 */
#include "timeline/timelinescale.h"

#include <array>
#include <cmath>

namespace {

// The names are fixed German texts, whatever the machine's locale says.
const std::array<const char*, 7> WeekdayShort = {"Mo", "Di", "Mi", "Do", "Fr", "Sa", "So"};
const std::array<const char*, 12> MonthNames = {"Januar",    "Februar", "März",     "April",
                                                "Mai",       "Juni",    "Juli",     "August",
                                                "September", "Oktober", "November", "Dezember"};

// The start of the following unit; months use addMonths, so their width varies with their length.
QDate nextUnit(TimelineZoom zoom, QDate unitStart) {
    switch (zoom) {
    case TimelineZoom::Day:
        return unitStart.addDays(1);
    case TimelineZoom::Week:
        return unitStart.addDays(7);
    case TimelineZoom::Month:
        return unitStart.addMonths(1);
    }
    // A value outside the three zooms steps by one day.
    return unitStart.addDays(1);
}

} // namespace

TimelineScale::TimelineScale(TimelineZoom zoom, QDate firstDay)
    : m_zoom(zoom), m_firstDay(firstDay) {}

QString TimelineScale::zoomName(TimelineZoom zoom) {
    switch (zoom) {
    case TimelineZoom::Day:
        return QStringLiteral("Tag");
    case TimelineZoom::Week:
        return QStringLiteral("Woche");
    case TimelineZoom::Month:
        return QStringLiteral("Monat");
    }
    return {};
}

QStringList TimelineScale::zoomNames() {
    return {zoomName(TimelineZoom::Day), zoomName(TimelineZoom::Week),
            zoomName(TimelineZoom::Month)};
}

// Compares exactly with zoomName's text; any other name, an empty one included, gives nullopt.
std::optional<TimelineZoom> TimelineScale::zoomFromName(const QString& name) {
    for (TimelineZoom zoom : {TimelineZoom::Day, TimelineZoom::Week, TimelineZoom::Month})
        if (zoomName(zoom) == name)
            return zoom;
    return std::nullopt;
}

double TimelineScale::pixelsPerDay(TimelineZoom zoom) {
    // Wide enough for the header's texts: a date under each day, a week's number and its
    // Monday's date, a month's name with its year.
    switch (zoom) {
    case TimelineZoom::Day:
        return 72;
    case TimelineZoom::Week:
        return 16;
    case TimelineZoom::Month:
        return 4;
    }
    return 16;
}

QDate TimelineScale::unitStart(QDate day) const {
    switch (m_zoom) {
    case TimelineZoom::Day:
        return day;
    case TimelineZoom::Week:
        // dayOfWeek runs from 1 for Monday to 7 for Sunday, so a Sunday moves back six days to its
        // Monday.
        return day.addDays(1 - day.dayOfWeek());
    case TimelineZoom::Month:
        return QDate(day.year(), day.month(), 1);
    }
    return day;
}

double TimelineScale::xOf(QDate day) const {
    // Days before the first day give a negative x.
    return double(m_firstDay.daysTo(day)) * pixelsPerDay();
}

QDate TimelineScale::dateAt(double x) const {
    // floor keeps a negative x on the day before: at 16 pixels per day, x = 40 is the first day
    // plus 2, and x = -1 is the day before the first day.
    return m_firstDay.addDays(qint64(std::floor(x / pixelsPerDay())));
}

QList<TimelineScale::Label> TimelineScale::labels(double fromX, double toX) const {
    QList<Label> result;
    if (!m_firstDay.isValid() || toX <= fromX)
        return result;
    // Starts at the unit holding fromX, so a unit cut off on the left still gets its label; stops
    // at the first unit that starts at or after toX.
    for (QDate first = unitStart(dateAt(fromX)); xOf(first) < toX;
         first = nextUnit(m_zoom, first)) {
        Label label;
        label.first = first;
        label.last = nextUnit(m_zoom, first).addDays(-1);
        label.x = xOf(first);
        // The width runs from the unit's start to the day after its last: a week at 16 pixels per
        // day is 112 wide, a 31-day month at 4 is 124.
        label.width = xOf(label.last.addDays(1)) - label.x;
        switch (m_zoom) {
        case TimelineZoom::Day:
            // Index 0 is Monday, which is dayOfWeek minus one.
            label.text = QString::fromUtf8(WeekdayShort[size_t(first.dayOfWeek() - 1)]);
            label.subText = dateText(first);
            break;
        case TimelineZoom::Week:
            label.text = QStringLiteral("KW %1").arg(first.weekNumber());
            label.subText = dateText(first);
            break;
        case TimelineZoom::Month:
            // Month labels carry no subText.
            label.text = QStringLiteral("%1 %2")
                             .arg(QString::fromUtf8(MonthNames[size_t(first.month() - 1)]))
                             .arg(first.year());
            break;
        }
        result.append(label);
    }
    return result;
}

QList<TimelineScale::Span> TimelineScale::weekends(double fromX, double toX) const {
    QList<Span> result;
    if (!m_firstDay.isValid() || toX <= fromX)
        return result;
    QDate day = dateAt(fromX);
    // The Saturday of the weekend holding the day, or the next one.
    QDate saturday = day.dayOfWeek() == Qt::Sunday ? day.addDays(-1)
                                                   : day.addDays(Qt::Saturday - day.dayOfWeek());
    for (; xOf(saturday) < toX; saturday = saturday.addDays(7))
        result.append({saturday, saturday.addDays(1), xOf(saturday), 2 * pixelsPerDay()});
    return result;
}

QString TimelineScale::dateText(QDate day) {
    // An invalid date gives an empty text.
    return day.isValid() ? day.toString(QStringLiteral("dd.MM.yyyy")) : QString();
}
