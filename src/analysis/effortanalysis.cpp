#include "analysis/effortanalysis.h"

#include "data/connection.h"
#include "data/datetimevalue.h"
#include "data/schema.h"
#include "data/transaction.h"

#include <QHash>

#include <algorithm>
#include <cmath>

namespace {

const QDate DayZero(1899, 12, 30);
// Days from 01.01.0001, a Monday, to day 0: weeks counted from there start on Mondays, and every
// date of our era gives a positive count, which both engines divide alike.
constexpr qint64 DaysFromFirstMonday = 693593;

qint64 weekKey(const QDate& date) {
    return (DayZero.daysTo(date) + DaysFromFirstMonday) / 7;
}

int monthKey(const QDate& date) {
    return date.year() * 100 + date.month();
}

QString monthLabel(const QDate& date) {
    static const char* const names[] = {"Jan", "Feb", "Mär", "Apr", "Mai", "Jun",
                                        "Jul", "Aug", "Sep", "Okt", "Nov", "Dez"};
    return QString::fromUtf8(names[date.month() - 1]) + QLatin1Char(' ') +
           QString::number(date.year());
}

QString weekLabel(const QDate& monday) {
    int year = 0;
    const int week = monday.weekNumber(&year);
    return QStringLiteral("KW %1/%2").arg(week).arg(year);
}

// The span's key as the statement computes it, for both engines alike: the month as yyyymm,
// the week as its number counted from the first Monday of our era.
//
// The sums are grouped by span and group inside the database: one statement, whose rows are a
// few thousand at most (spans x groups), never the entries themselves. Grouping by the day and
// folding days into spans here was measured as well; on the million entries of the benchmark
// database it hands out 700,000 rows (each project works on other days) where grouping by
// month hands out 74,000, and the engines take the same time for either.
QString spanKeyOf(EffortInterval interval, bool onServer) {
    if (interval == EffortInterval::Week)
        return (onServer ? QStringLiteral("CAST(floor((VonDatum + %1) / 7) AS integer)")
                         : QStringLiteral("CAST((VonDatum + %1) / 7 AS INTEGER)"))
            .arg(DaysFromFirstMonday);
    return entryMonthSql(onServer);
}

// A text group's key: texts the engines' German comparison holds equal (case ignored, ß as
// ss) make one group, whichever spelling a span's row brought.
QString textKey(const QString& text) {
    return text.toCaseFolded().replace(QChar(0xdf), QLatin1String("ss"));
}

} // namespace

QList<EffortSpan> EffortAnalysis::spans(const QDate& from, const QDate& to,
                                        EffortInterval interval) {
    QList<EffortSpan> result;
    if (!from.isValid() || !to.isValid() || from > to)
        return result;
    QDate start = interval == EffortInterval::Week ? from.addDays(1 - from.dayOfWeek())
                                                   : QDate(from.year(), from.month(), 1);
    while (start <= to) {
        const QDate next = interval == EffortInterval::Week ? start.addDays(7) : start.addMonths(1);
        EffortSpan span;
        span.from = std::max(start, from);
        span.to = std::min(next.addDays(-1), to);
        span.label = interval == EffortInterval::Week ? weekLabel(start) : monthLabel(start);
        result.append(span);
        start = next;
    }
    return result;
}

QString EffortAnalysis::statement(EffortInterval interval, EffortGrouping grouping, bool onServer) {
    const QString span = spanKeyOf(interval, onServer);
    // The months of the period as well: the engines then read just their part of the index
    // ZeitenMonat, in the order of month and project, with the date and effort in it.
    const QString period =
        QStringLiteral(" from PRZeiten where VonDatum>=?1 and VonDatum<?2 and %1 between ?3 and "
                       "?4 ")
            .arg(entryMonthSql(onServer));
    // Clients are summed per project first and then per client: the million entries are not
    // joined to their projects one by one.
    const QString perProject = QStringLiteral("(select %1 as Zeitraum, PRID, sum(Aufwand) as "
                                              "Aufwand%2group by %1, PRID) s")
                                   .arg(span, period);
    switch (grouping) {
    case EffortGrouping::Project:
        return QStringLiteral("select s.Zeitraum, s.PRID, p.Pojektnummer, p.Bezeichnung, "
                              "s.Aufwand from %1 left join Projects p on p.Nr=s.PRID")
            .arg(perProject);
    case EffortGrouping::Client:
        return QStringLiteral("select s.Zeitraum, null, p.Auftraggeber, null, sum(s.Aufwand) "
                              "from %1 left join Projects p on p.Nr=s.PRID "
                              "group by s.Zeitraum, p.Auftraggeber")
            .arg(perProject);
    case EffortGrouping::Person:
        return QStringLiteral("select %1, null, Bearbeiter, null, sum(Aufwand)%2"
                              "group by %1, Bearbeiter")
            .arg(span, period);
    case EffortGrouping::Task:
        // A deleted task is known by the title its entries copied.
        return QStringLiteral(
                   "select s.Zeitraum, s.AID, coalesce(a.ABezeichnung, s.Titel), "
                   "coalesce(nullif(p.Pojektnummer, ''), p.Bezeichnung), s.Aufwand "
                   "from (select %1 as Zeitraum, AID, min(PRID) as PRID, min(ABezeichnung) as "
                   "Titel, sum(Aufwand) as Aufwand%2group by %1, AID) s "
                   "left join Aufgaben a on a.Anr=s.AID left join Projects p on p.Nr=s.PRID")
            .arg(span, period);
    }
    return {};
}

EffortFigures EffortAnalysis::compute(const QDate& from, const QDate& to, EffortInterval interval,
                                      EffortGrouping grouping) const {
    EffortFigures figures;
    figures.from = from;
    figures.to = to;
    figures.interval = interval;
    figures.grouping = grouping;
    figures.spans = spans(from, to, interval);
    figures.spanTotals.fill(0, figures.spans.size());
    if (figures.spans.isEmpty())
        return figures;

    const qint64 firstWeek = weekKey(figures.spans.first().from);
    const int firstMonth = monthKey(figures.spans.first().from);
    const auto spanIndex = [&](qint64 key) -> qint64 {
        if (interval == EffortInterval::Week)
            return key - firstWeek;
        return (key / 100 - firstMonth / 100) * 12 + (key % 100 - firstMonth % 100);
    };

    Statement sums(m_connection, statement(interval, grouping, m_connection.onServer()),
                   QStringLiteral("Auswertung"));
    sums.bind(1, FieldType::DateTime, DateTimeValue::fromDate(from));
    // Up to the end of the last day: a date stored with a time of day still counts.
    sums.bind(2, FieldType::DateTime, DateTimeValue::fromDate(to.addDays(1)));
    sums.bind(3, qint64(monthKey(from)));
    sums.bind(4, qint64(monthKey(to)));
    // Projects and tasks are known by their number, clients and persons by their text; a
    // group's label is made once, when its first row comes.
    const bool byNumber = grouping == EffortGrouping::Project || grouping == EffortGrouping::Task;
    QHash<qint64, int> groupOfNumber;
    QHash<QString, int> groupOfText;
    const auto text = [&sums](int column) {
        return sums.isNull(column) ? QString() : QString::fromUtf8(sums.utf8(column)).trimmed();
    };
    const auto labelOf = [&](qint64 number, const QString& firstText) {
        QString label;
        switch (grouping) {
        case EffortGrouping::Project: {
            if (sums.isNull(2) && sums.isNull(3))
                label = QStringLiteral("Projekt Nr. %1").arg(number);
            else
                label = (text(2) + QLatin1Char(' ') + text(3)).trimmed();
            break;
        }
        case EffortGrouping::Client:
        case EffortGrouping::Person:
            label = firstText;
            break;
        case EffortGrouping::Task: {
            if (number == 0) {
                label = withoutTask();
            } else {
                label = text(2);
                const QString project = text(3);
                if (!project.isEmpty())
                    label += QStringLiteral(" (%1)").arg(project);
            }
            break;
        }
        }
        return label.isEmpty() ? withoutText() : label;
    };
    const auto addGroup = [&figures](const QString& label) {
        EffortGroup added;
        added.label = label;
        added.days.fill(0, figures.spans.size());
        figures.groups.append(added);
        return int(figures.groups.size() - 1);
    };
    while (sums.step()) {
        const qint64 index = sums.isNull(0) ? -1 : spanIndex(sums.integer(0));
        if (index < 0 || index >= figures.spans.size())
            continue;
        const double days = sums.isNull(4) ? 0.0 : sums.real(4);
        const qint64 number = sums.isNull(1) ? 0 : sums.integer(1);
        int group;
        if (byNumber) {
            auto found = groupOfNumber.constFind(number);
            if (found == groupOfNumber.constEnd())
                found = groupOfNumber.insert(number, addGroup(labelOf(number, QString())));
            group = found.value();
        } else {
            const QString label = text(2);
            const QString key = textKey(label);
            auto found = groupOfText.constFind(key);
            if (found == groupOfText.constEnd())
                found = groupOfText.insert(key, addGroup(labelOf(number, label)));
            group = found.value();
        }
        EffortGroup& g = figures.groups[group];
        g.days[index] += days;
        g.total += days;
        figures.spanTotals[index] += days;
        figures.total += days;
    }

    std::stable_sort(figures.groups.begin(), figures.groups.end(),
                     [](const EffortGroup& a, const EffortGroup& b) {
                         if (a.total != b.total)
                             return a.total > b.total;
                         const QByteArray x = a.label.toUtf8();
                         const QByteArray y = b.label.toUtf8();
                         return Connection::compareGerman(x.constData(), int(x.size()),
                                                          y.constData(), int(y.size())) < 0;
                     });
    return figures;
}

QString EffortAnalysis::hoursText(double days) {
    if (!std::isfinite(days))
        return QString();
    const qint64 minutes = std::llround(days * 1440);
    const qint64 magnitude = minutes < 0 ? -minutes : minutes;
    return QStringLiteral("%1%2:%3")
        .arg(minutes < 0 ? QStringLiteral("-") : QString())
        .arg(magnitude / 60)
        .arg(magnitude % 60, 2, 10, QLatin1Char('0'));
}
