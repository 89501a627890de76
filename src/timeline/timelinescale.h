#pragma once

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// How far a timeline is zoomed: one day, one week or one month per unit of its scale header.
enum class TimelineZoom { Day, Week, Month };

// The day scale of a timeline, free of widgets: a number of pixels per day from the zoom and
// the first day shown at x = 0. Each day occupies [xOf(day), xOf(day) + pixelsPerDay()).
class TimelineScale {
public:
    // One unit of the scale header: the days [first, last] with their text ("Mo" and
    // "07.12.2026" for a day, "KW 50" and its Monday's date for a week, "Dezember 2026" for a
    // month) and where it stands.
    struct Label {
        QDate first;
        QDate last;
        QString text;
        QString subText; // second line; empty when there is none
        double x = 0;
        double width = 0;
    };
    // A run of days drawn alike (a weekend), in pixels from x to x + width.
    struct Span {
        QDate first;
        QDate last;
        double x = 0;
        double width = 0;
    };

    explicit TimelineScale(TimelineZoom zoom = TimelineZoom::Week, QDate firstDay = {});

    // "Tag", "Woche", "Monat": the names the zoom chooser shows, in the enum's order.
    static QString zoomName(TimelineZoom zoom);
    static QStringList zoomNames();
    static std::optional<TimelineZoom> zoomFromName(const QString& name);
    static double pixelsPerDay(TimelineZoom zoom);

    TimelineZoom zoom() const { return m_zoom; }
    void setZoom(TimelineZoom zoom) { m_zoom = zoom; }
    double pixelsPerDay() const { return pixelsPerDay(m_zoom); }

    QDate firstDay() const { return m_firstDay; }
    void setFirstDay(QDate day) { m_firstDay = day; }
    // The first day of the unit (day, Monday of its week, first of its month) holding the day:
    // where a scale covering it best starts.
    QDate unitStart(QDate day) const;

    // The left edge of the day.
    double xOf(QDate day) const;
    // The day holding the x position (also left of the first day).
    QDate dateAt(double x) const;

    // The header units overlapping the pixels [fromX, toX).
    QList<Label> labels(double fromX, double toX) const;
    // The Saturdays and Sundays overlapping [fromX, toX), each weekend one span.
    QList<Span> weekends(double fromX, double toX) const;

    // A date as the program writes it: dd.MM.yyyy.
    static QString dateText(QDate day);

private:
    TimelineZoom m_zoom;
    QDate m_firstDay;
};
