/*
 * Queries the database for follow-ups that have come due: once at start, then on a single-shot
 * timer that is re-armed for every full minute. check reschedules first, runs DueQuery through
 * findDue, drops each task and follow-up-day pair already in m_announced and emits the rest as one
 * batch. Only the first failure in a streak is rethrown; m_failing keeps repeats quiet until a
 * check succeeds. On timer checks, the lambda passes the rethrown error to the error handler.
 */
#include "reminders/reminderclock.h"

#include "data/connection.h"
#include "data/dataset.h"
#include "data/datetimevalue.h"
#include "platform/clock.h"

#include <algorithm>

namespace {

// Due as in the follow-up list: the follow-up date has come and the task is not done, whatever
// state its project is in.
const QStringList DueQuery = {
    QStringLiteral("Select Projects.Bezeichnung, Aufgaben.Anr, Aufgaben.AProjectnr, "
                   "Aufgaben.ABezeichnung, Aufgaben.AWV"),
    QStringLiteral("FROM Projects INNER JOIN Aufgaben ON Projects.Nr = Aufgaben.AProjectnr"),
    QStringLiteral(" where awv<=now() and aerledigt is null"),
    QStringLiteral("order by Projects.Bezeichnung, Aufgaben.ABezeichnung")};

// Drops seconds and milliseconds and adds a minute: 10:41:37.250 gives 10:42:00, and 23:59:05
// gives midnight of the next day.
QDateTime nextFullMinute(const QDateTime& now) {
    const QTime time = now.time();
    return QDateTime(now.date(), QTime(time.hour(), time.minute())).addSecs(60);
}

} // namespace

ReminderClock::ReminderClock(Connection& connection, QObject* parent)
    : QObject(parent), m_connection(connection) {
    m_timer.setObjectName(QStringLiteral("reminderTimer"));
    m_timer.setSingleShot(true);
    // One wake-up a minute, not one early and one on time.
    m_timer.setTimerType(Qt::PreciseTimer);
    // A timer check has no caller to throw to, so its error goes to the handler or is dropped. The
    // next wake-up is already set, because check begins with scheduleNext.
    connect(&m_timer, &QTimer::timeout, this, [this] {
        try {
            check();
        } catch (const std::exception& e) {
            if (m_errorHandler)
                m_errorHandler(e);
        }
    });
}

void ReminderClock::start() {
    m_running = true;
    // This first check runs synchronously, may throw to the caller and arms the timer.
    check();
}

void ReminderClock::stop() {
    m_running = false;
    m_timer.stop();
}

void ReminderClock::scheduleNext() {
    if (!m_running)
        return;
    const QDateTime now = Clock::now();
    m_next = nextFullMinute(now);
    // The wait is clamped to between 1 and 60000 ms; at 10:41:37.250 it is 22750 ms.
    m_timer.start(int(std::clamp<qint64>(now.msecsTo(m_next), 1, 60000)));
}

void ReminderClock::check() {
    // The next check stands before this one can fail.
    scheduleNext();
    // Without a connection nothing is queried or marked as announced, so due follow-ups are found
    // once the connection is back.
    if (!m_connection.connected())
        return;
    QList<DueFollowUp> found;
    try {
        found = findDue();
    } catch (...) {
        // Only the first failure of a streak is rethrown; later ones return quietly until a
        // successful query resets m_failing.
        const bool first = !m_failing;
        m_failing = true;
        if (first)
            throw;
        return;
    }
    m_failing = false;

    QList<DueFollowUp> fresh;
    for (const DueFollowUp& followUp : found) {
        // Keying on the day as well as the task lets a moved follow-up date count again.
        // m_announced is never cleared, so a task and day are emitted once for this object's
        // lifetime, across stop and start.
        const QPair<int, qint64> key(followUp.task, followUp.followUp.toJulianDay());
        if (m_announced.contains(key))
            continue;
        m_announced.insert(key);
        fresh.append(followUp);
    }
    if (!fresh.isEmpty())
        emit due(fresh);
}

QList<DueFollowUp> ReminderClock::findDue() const {
    Dataset query(m_connection, QStringLiteral("Erinnerungen"));
    query.setSql(DueQuery);
    query.open();
    // Field indexes are looked up by name once before the row loop.
    const int project = query.fieldIndex(QStringLiteral("Bezeichnung"));
    const int task = query.fieldIndex(QStringLiteral("Anr"));
    const int projectNr = query.fieldIndex(QStringLiteral("AProjectnr"));
    const int title = query.fieldIndex(QStringLiteral("ABezeichnung"));
    const int date = query.fieldIndex(QStringLiteral("AWV"));
    QList<DueFollowUp> found;
    found.reserve(query.recordCount());
    for (int row = 0; row < query.recordCount(); ++row) {
        DueFollowUp followUp;
        followUp.task = query.value(row, task).toInt();
        followUp.project = query.value(row, projectNr).toInt();
        followUp.title = query.text(row, title);
        followUp.projectTitle = query.text(row, project);
        // AWV arrives as a number, which DateTimeValue turns into a date.
        followUp.followUp = DateTimeValue::toDate(query.value(row, date).toDouble());
        found.append(followUp);
    }
    return found;
}
