#pragma once

#include <QDate>
#include <QList>
#include <QString>
#include <QVector>

class Connection;

// How the period is cut: weeks from Monday to Sunday, or calendar months.
enum class EffortInterval { Week, Month };
// What the effort is told apart by: the project, the project's client, the person who did the
// work (Bearbeiter) or the task.
enum class EffortGrouping { Project, Client, Person, Task };

// One week or month of the period, cut to the period at its ends.
struct EffortSpan {
    QDate from;
    QDate to;
    QString label; // "KW 49/2026", "Dez 2026"
};

// The effort of one project, client, person or task: days per span and in all.
struct EffortGroup {
    QString label;
    QVector<double> days; // one per span
    double total = 0;
};

// The effort of the time entries whose VonDatum lies in the period, per span and group, in days
// (as Aufwand holds them). Every span of the period is there, with or without entries; the
// groups are those with entries, the largest total first.
struct EffortFigures {
    QDate from;
    QDate to;
    EffortInterval interval = EffortInterval::Month;
    EffortGrouping grouping = EffortGrouping::Client;
    QList<EffortSpan> spans;
    QList<EffortGroup> groups;
    QVector<double> spanTotals;
    double total = 0;

    bool isEmpty() const { return groups.isEmpty(); }
};

// "Auswertung": where the recorded time went. Free of widgets; the dialog only shows it.
class EffortAnalysis {
public:
    explicit EffortAnalysis(const Connection& connection) : m_connection(connection) {}

    // The figures of the period (both days inclusive); an empty period when from > to.
    // Throws DataError.
    EffortFigures compute(const QDate& from, const QDate& to, EffortInterval interval,
                          EffortGrouping grouping) const;

    // The most spans a period may have: beyond that the bars are too thin to read, and the
    // figures (spans x groups) grow large.
    static constexpr int MaxSpans = 600;

    // The spans from the one holding `from` to the one holding `to`.
    static QList<EffortSpan> spans(const QDate& from, const QDate& to, EffortInterval interval);
    // The statement that sums the efforts, with the period's first day and the day after its
    // last as ?1 and ?2 and the months of its first and last day (yyyymm) as ?3 and ?4, in the
    // dialect of the database file or of a server. Each row: the span's key, the group's key
    // and texts, the sum of Aufwand.
    static QString statement(EffortInterval interval, EffortGrouping grouping, bool onServer);

    // A number of days as hours and minutes, rounded to the minute: "12:05", "0:30", "-1:15".
    static QString hoursText(double days);
    // What a group without a text is shown as.
    static QString withoutText() { return QStringLiteral("(ohne Angabe)"); }
    static QString withoutTask() { return QStringLiteral("ohne Aufgabe"); }

private:
    const Connection& m_connection;
};
