/*
 * Works out the dates of recurring tasks and keeps the series column of the Aufgaben table up to
 * date as tasks are stored. RecurrenceRule::next moves one date by one step of a rule.
 * TaskRecurrence reads the stored task through Dataset queries on the shared Connection and
 * rewrites ASerie with plain update statements. Through addNextTask it appends the next task with
 * its dates moved. lockSeriesOf must run inside the write before the task row is posted, and
 * taskStored must run after it, so that the check for an open task sees a locked series.
 */
#include "tasks/recurrence.h"

#include "data/connection.h"
#include "data/dataset.h"
#include "data/datetimevalue.h"

#include <algorithm>

namespace {

const QString Serie = QStringLiteral("ASerie");

// The three dates a recurring task moves; the done date stays behind with the done task.
const QStringList MovingDates{QStringLiteral("AVon"), QStringLiteral("ABis"),
                              QStringLiteral("AWV")};

// What the next task takes over from the done one, besides its moved dates and its series.
const QStringList KeptColumns{QStringLiteral("AProjectnr"),    QStringLiteral("ABezeichnung"),
                              QStringLiteral("ADelegiert"),    QStringLiteral("ADelegiertID"),
                              QStringLiteral("APrioBez"),      QStringLiteral("APrio"),
                              QStringLiteral("AVermerk"),      QStringLiteral("ABeschreibung"),
                              QStringLiteral("AArchiv"),       QStringLiteral("AStundensatz"),
                              QStringLiteral("AWiederholung"), QStringLiteral("AWiederholungAlle")};

// A query for one task by key. With key 0 it matches no row, which addNextTask uses to open an
// empty dataset it can append to.
QString taskQuery(int anr) {
    return QStringLiteral("Select * from Aufgaben where Anr=") + QString::number(anr);
}

// A null field gives an invalid QDate, which addNextTask treats as a date to leave empty.
QDate dateOf(Field field) {
    return field.isNull() ? QDate() : DateTimeValue::toDate(field.asDateTime());
}

// Copies by the declared type of the source field so each value keeps its type. A null source
// clears the target, and any other type is copied as text.
void copyValue(Field from, Field to) {
    if (from.isNull()) {
        to.clear();
        return;
    }
    switch (from.def().type) {
    case FieldType::Integer:
        to.setAsInteger(from.asInteger());
        break;
    case FieldType::Currency:
        to.setAsCurrency(from.asCurrency());
        break;
    case FieldType::DateTime:
        to.setAsDateTime(from.asDateTime());
        break;
    case FieldType::YesNo:
        to.setAsBoolean(from.asBoolean());
        break;
    default:
        to.setAsString(from.asString());
        break;
    }
}

} // namespace

// The index in this list equals the Unit value, from 0 for None to 4 for Yearly. The editor relies
// on this to turn a combo index straight into a unit.
QStringList RecurrenceRule::unitChoices() {
    return {QStringLiteral("keine"), QStringLiteral("täglich"), QStringLiteral("wöchentlich"),
            QStringLiteral("monatlich"), QStringLiteral("jährlich")};
}

QString RecurrenceRule::unitText(int unit) {
    switch (unit) {
    case Daily:
        return QStringLiteral("Tage");
    case Weekly:
        return QStringLiteral("Wochen");
    case Monthly:
        return QStringLiteral("Monate");
    case Yearly:
        return QStringLiteral("Jahre");
    default:
        return {};
    }
}

// An invalid date, or a rule that does not recur, comes back unchanged, and an every of 0 or less
// counts as 1. Example: monthly every 2 from 30.11.2025 with anchor 30 takes 01.11.2025 and adds
// two months to reach 01.01.2026. It then clamps 30 to that month's 31 days, giving 30.01.2026.
QDate RecurrenceRule::next(const QDate& date, int anchorDay) const {
    if (!date.isValid() || !recurs())
        return date;
    const int steps = std::max(every, 1);
    switch (unit) {
    case Daily:
        return date.addDays(steps);
    case Weekly:
        return date.addDays(7 * qint64(steps));
    default:
        break;
    }
    // Months and years: the first of the target month, then the anchor's day as far as the
    // month reaches.
    const QDate first = unit == Monthly ? QDate(date.year(), date.month(), 1).addMonths(steps)
                                        : QDate(date.year() + steps, date.month(), 1);
    return QDate(first.year(), first.month(), std::clamp(anchorDay, 1, first.daysInMonth()));
}

TaskRecurrence::TaskRecurrence(Connection& connection) : m_connection(connection) {}

// Reads the series before locking so the lock covers the task and every row with the same ASerie.
// A missing row or a null ASerie locks only the task's own key.
void TaskRecurrence::lockSeriesOf(int anr) {
    if (anr == 0)
        return;
    Dataset task(m_connection, QStringLiteral("Serie"));
    task.setSql(QStringLiteral("Select ASerie from Aufgaben where Anr=") + QString::number(anr));
    task.open();
    QString condition = QStringLiteral("Anr=") + QString::number(anr);
    if (!task.isEmpty() && !task.fieldByName(Serie).isNull())
        condition +=
            QStringLiteral(" or ASerie=") + QString::number(task.fieldByName(Serie).asInteger());
    m_connection.lockRows(QStringLiteral("Aufgaben"), condition);
}

TaskRecurrence::Outcome TaskRecurrence::taskStored(int anr, const Change& change) {
    Outcome outcome;
    Dataset task(m_connection, QStringLiteral("Wiederholung"));
    task.setSql(taskQuery(anr));
    task.open();
    if (task.isEmpty())
        return outcome;

    // A unit outside Daily to Yearly means no rule, whatever AWiederholungAlle holds.
    const RecurrenceRule rule{task.fieldByName(QStringLiteral("AWiederholung")).asInteger(),
                              task.fieldByName(QStringLiteral("AWiederholungAlle")).asInteger()};
    const int series = task.fieldByName(Serie).asInteger();
    const QString number = QString::number(anr);
    if (!rule.recurs()) {
        // A task without a rule belongs to no series, so it holds back no next task.
        if (series != 0) {
            m_connection.execute(QStringLiteral("update Aufgaben set ASerie=NULL where Anr=") +
                                 number);
            outcome.seriesChanged = true;
        }
        return outcome;
    }

    // anchor is the series whose days the next task keeps. It is the stored series, or this task
    // itself when the task starts the series or takes it over.
    int anchor = series;
    if (series == 0) {
        m_connection.execute(QStringLiteral("update Aufgaben set ASerie=") + number +
                             QStringLiteral(" where Anr=") + number);
        anchor = anr;
        outcome.seriesChanged = true;
    } else if (series != anr && change.wasOpen && change.ruleOrDatesChanged) {
        // The user set new days or a new rule: they hold from this task on, for the series as a
        // whole.
        m_connection.execute(QStringLiteral("update Aufgaben set ASerie=") + number +
                             QStringLiteral(" where ASerie=") + QString::number(series) +
                             QStringLiteral(" or Anr=") + number);
        anchor = anr;
        outcome.seriesChanged = true;
    }

    // The task counts as just marked done only when it was open before this save and now has a
    // done date, so storing a task that is already done adds nothing. Because this row is now
    // done, seriesHasOpenTask finds only the other open tasks under the anchor.
    const bool done = !task.fieldByName(QStringLiteral("AErledigt")).isNull();
    if (change.wasOpen && done && !seriesHasOpenTask(anchor))
        outcome.copy = addNextTask(anr, anchor, rule);
    return outcome;
}

bool TaskRecurrence::seriesHasOpenTask(int series) {
    Dataset open(m_connection, QStringLiteral("OffeneSerie"));
    open.setSql(QStringLiteral("Select Anr from Aufgaben where ASerie=") + QString::number(series) +
                QStringLiteral(" and AErledigt is null"));
    open.open();
    return !open.isEmpty();
}

// KeptColumns are copied as they are, including the rule, so the new task recurs in the same way.
// The done date is not copied and starts empty. Each date that is present moves one step. Example:
// AWV 31.01, with 31 as the anchor's AWV day and a monthly rule, becomes 28.02.
int TaskRecurrence::addNextTask(int anr, int series, const RecurrenceRule& rule) {
    Dataset done(m_connection, QStringLiteral("ErledigteAufgabe"));
    done.setSql(taskQuery(anr));
    done.open();
    // The anchor's days of the month; where it is gone or lacks a date, the done task's own.
    Dataset anchor(m_connection, QStringLiteral("Serienanfang"));
    anchor.setSql(taskQuery(series));
    anchor.open();

    // No task has the key 0: the query holds just the row added.
    Dataset next(m_connection, QStringLiteral("NaechsteAufgabe"));
    next.setSql(taskQuery(0));
    next.open();
    next.append();
    try {
        for (const QString& column : KeptColumns)
            copyValue(done.fieldByName(column), next.fieldByName(column));
        for (const QString& column : MovingDates) {
            const QDate date = dateOf(done.fieldByName(column));
            if (!date.isValid())
                continue;
            const QDate anchorDate =
                anchor.isEmpty() ? QDate() : dateOf(anchor.fieldByName(column));
            // Each date column takes its day of the month from the same column of the anchor row.
            const QDate moved =
                rule.next(date, anchorDate.isValid() ? anchorDate.day() : date.day());
            next.fieldByName(column).setAsDateTime(DateTimeValue::fromDate(moved));
        }
        next.fieldByName(Serie).setAsInteger(series);
        next.fieldByName(QStringLiteral("AErledigtP")).setAsInteger(0);
        next.post();
    } catch (...) {
        next.cancel();
        throw;
    }
    // The key is read back from the posted row and returned as Outcome::copy.
    return next.fieldByName(QStringLiteral("Anr")).asInteger();
}
