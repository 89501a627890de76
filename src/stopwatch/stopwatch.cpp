/*
 * Keeps one running stopwatch per user as a row in Stoppuhr, with the start in Beginn and the
 * subtracted absence in Abzug, both as day-based DateTime values. start() inserts the row and
 * restore() reads it back; each then sets the members, loads the title and calls beginRunning(),
 * which arms the display timer. The timer calls update(), and setShown() chooses one-second or
 * one-minute ticks. stop() and stopAt() only emit the period; only finish() or discard() deletes
 * the row and clears the members.
 */
#include "stopwatch/stopwatch.h"

#include "data/connection.h"
#include "data/dataerror.h"
#include "data/datetimevalue.h"
#include "data/transaction.h"
#include "data/uniqueviolation.h"
#include "platform/clock.h"

#include <QTimer>

#include <algorithm>
#include <cmath>

using namespace std::chrono_literals;

namespace {

// Abzug is a DateTime field, so 600 s is written as 600/86400, about 0.00694, and read back by
// multiplying and rounding.
constexpr double SecondsPerDay = 86400.0;

// The clock's now, to the second: the stopwatch counts whole seconds only.
QDateTime nowToTheSecond() {
    QDateTime now = Clock::now();
    // Drops the milliseconds rather than rounding: 12:00:00.900 becomes 12:00:00.
    now.setTime(QTime(now.time().hour(), now.time().minute(), now.time().second()));
    return now;
}

QDateTime toTheSecond(const QDateTime& moment) {
    // Rounds to the nearest second, unlike nowToTheSecond(): 12:00:00.600 plus 500 ms is
    // 12:00:01.100, which becomes 12:00:01, while 12:00:00.400 stays 12:00:00.
    QDateTime rounded = moment.addMSecs(500);
    rounded.setTime(QTime(rounded.time().hour(), rounded.time().minute(), rounded.time().second()));
    return rounded;
}

const QString Context = QStringLiteral("Stoppuhr");

} // namespace

Stopwatch::Stopwatch(Connection& connection, const QString& user, QObject* parent)
    : QObject(parent), m_connection(connection), m_user(user), m_ticker(new QTimer(this)) {
    connect(m_ticker, &QTimer::timeout, this, &Stopwatch::update);
}

Stopwatch::~Stopwatch() = default;

QString Stopwatch::loginName() {
    // The first variable that is set and not empty wins; with none of them the name is "?".
    for (const char* variable : {"USER", "LOGNAME", "USERNAME"}) {
        const QString name = qEnvironmentVariable(variable);
        if (!name.isEmpty())
            return name;
    }
    return QStringLiteral("?");
}

bool Stopwatch::restore() {
    if (m_running)
        return true;
    Statement select(m_connection,
                     QStringLiteral("SELECT PRID, AID, Beginn, Abzug, ID FROM Stoppuhr WHERE "
                                    "Benutzer=? ORDER BY ID"),
                     Context);
    select.bind(1, FieldType::Text, m_user);
    if (!select.step())
        return false;
    m_project = int(select.integer(0));
    m_task = select.isNull(1) ? 0 : int(select.integer(1));
    m_begin = toTheSecond(DateTimeValue::toDateTime(select.real(2)));
    m_subtracted =
        select.isNull(3) ? 0s : std::chrono::seconds(qRound64(select.real(3) * SecondsPerDay));
    m_row = select.integer(4);
    // Any further rows of the user are stepped past unread, so only the one with the lowest ID
    // counts.
    while (select.step()) {
    }
    // Checked after the fields are read: an unreadable Beginn throws instead of starting a
    // stopwatch.
    if (!m_begin.isValid())
        throw DataError(QStringLiteral("Die gespeicherte Stoppuhr hat keinen gültigen Beginn."));
    loadTitle();
    beginRunning();
    Q_EMIT startedAgain();
    return true;
}

void Stopwatch::start(int project, int task) {
    if (m_running)
        throw DataError(QStringLiteral("Die Stoppuhr läuft schon."));
    const QDateTime begin = nowToTheSecond();
    qint64 row = 0;
    // The insert and the ID lookup run inside one write, and the members are set only after it
    // returns, so a throw leaves the stopwatch not running.
    m_connection.write([&] {
        Statement insert(m_connection,
                         QStringLiteral("INSERT INTO Stoppuhr (Benutzer, PRID, AID, Beginn, Abzug) "
                                        "VALUES (?, ?, ?, ?, ?)"),
                         Context);
        insert.bind(1, FieldType::Text, m_user);
        insert.bind(2, FieldType::Integer, project);
        insert.bind(3, FieldType::Integer, task == 0 ? QVariant() : QVariant(task));
        insert.bind(4, FieldType::DateTime, DateTimeValue::fromDateTime(begin));
        insert.bind(5, FieldType::DateTime, 0.0);
        // Another session of the same user may have started one meanwhile, also at the same
        // moment: the table's unique index on the user refuses the second.
        try {
            insert.step();
        } catch (const UniqueViolation&) {
            throw DataError(QStringLiteral("Die Stoppuhr läuft schon in einer anderen Sitzung."));
        }
        Statement stored(m_connection, QStringLiteral("SELECT ID FROM Stoppuhr WHERE Benutzer=?"),
                         Context);
        stored.bind(1, FieldType::Text, m_user);
        stored.step();
        row = stored.integer(0);
        while (stored.step()) {
        }
    });
    m_row = row;
    m_project = project;
    m_task = task;
    m_begin = begin;
    m_subtracted = 0s;
    loadTitle();
    beginRunning();
    Q_EMIT started();
}

void Stopwatch::loadTitle() {
    // The task's title is preferred; the project's is used when the task is 0, not found or has an
    // empty title, and the title stays empty when neither is found.
    m_title.clear();
    if (m_task != 0) {
        Statement task(m_connection,
                       QStringLiteral("SELECT ABezeichnung FROM Aufgaben WHERE Anr=?"), Context);
        task.bind(1, m_task);
        if (task.step())
            m_title = task.text(0);
        while (task.step()) {
        }
    }
    if (m_title.isEmpty()) {
        Statement project(m_connection,
                          QStringLiteral("SELECT Bezeichnung FROM Projects WHERE Nr=?"), Context);
        project.bind(1, m_project);
        if (project.step())
            m_title = project.text(0);
        while (project.step()) {
        }
    }
}

std::chrono::seconds Stopwatch::elapsed() const {
    if (!m_running)
        return 0s;
    // Example: begun 9:00:00, now 10:30:00 and 600 s subtracted gives 5400 − 600 = 4800 s; a clock
    // put back before the start would count negative, hence the clamp.
    const auto counted = std::chrono::seconds(m_begin.secsTo(nowToTheSecond())) - m_subtracted;
    return std::max(counted, 0s);
}

QString Stopwatch::elapsedText() const {
    // Seconds are dropped, not rounded: 5039 s is 83 minutes, shown as "1:23".
    const qint64 minutes = elapsed().count() / 60;
    return QStringLiteral("%1:%2").arg(minutes / 60).arg(minutes % 60, 2, 10, QLatin1Char('0'));
}

void Stopwatch::subtract(std::chrono::seconds absence) {
    if (!m_running || absence <= 0s)
        return;
    const std::chrono::seconds total = m_subtracted + absence;
    Statement update(m_connection, QStringLiteral("UPDATE Stoppuhr SET Abzug=? WHERE ID=?"),
                     Context);
    // The new total is written as a day fraction (900 s as about 0.0104); m_subtracted changes
    // only after the write returned, so a throwing write leaves it as stored.
    update.bind(1, FieldType::DateTime, double(total.count()) / SecondsPerDay);
    update.bind(2, m_row);
    m_connection.write([&] { update.step(); });
    m_subtracted = total;
    Q_EMIT tick();
}

StopwatchPeriod Stopwatch::periodUntil(const QDateTime& end) const {
    StopwatchPeriod period;
    period.project = m_project;
    period.task = m_task;
    // Example: begun 9:00:00 with 600 s subtracted and end 9:30:00.4 gives to 9:30:00 and from
    // 9:10:00; an end before the start gives to = begin, and from is held at to, so the period is
    // never reversed.
    period.to = std::max(toTheSecond(end), m_begin);
    period.from = std::min(m_begin.addSecs(m_subtracted.count()), period.to);
    return period;
}

void Stopwatch::stop() {
    stopAt(nowToTheSecond());
}

void Stopwatch::stopAt(const QDateTime& moment) {
    if (!m_running)
        return;
    // Nothing ends here: the row and the members stay until finish() or discard().
    Q_EMIT stopRequested(periodUntil(moment));
}

void Stopwatch::finish() {
    discard();
}

void Stopwatch::discard() {
    if (!m_running)
        return;
    // Its own row only: another session of the user may have started one since.
    Statement remove(m_connection, QStringLiteral("DELETE FROM Stoppuhr WHERE ID=?"), Context);
    remove.bind(1, m_row);
    m_connection.write([&] { remove.step(); });
    endRunning();
    Q_EMIT stopped();
}

void Stopwatch::beginRunning() {
    m_running = true;
    // The once-per-run warnings are armed again, and today becomes the day that update() compares
    // against.
    m_toldTenHours = false;
    m_toldMidnight = false;
    m_lastDay = Clock::today();
    scheduleTick();
}

void Stopwatch::endRunning() {
    m_running = false;
    m_row = 0;
    m_project = 0;
    m_task = 0;
    m_title.clear();
    m_begin = QDateTime();
    m_subtracted = 0s;
    m_ticker->stop();
}

void Stopwatch::setShown(bool shown) {
    if (m_shown == shown)
        return;
    m_shown = shown;
    scheduleTick();
    if (m_running && shown)
        update(); // the window shows the current time at once, not up to a minute late
}

std::chrono::milliseconds Stopwatch::tickInterval() const {
    if (!m_running)
        return 0ms;
    return m_shown ? 1000ms : 60000ms;
}

void Stopwatch::scheduleTick() {
    const std::chrono::milliseconds interval = tickInterval();
    if (interval == 0ms) {
        m_ticker->stop();
        return;
    }
    // A coarse timer lets the system gather wake-ups; the display needs no better.
    m_ticker->setTimerType(Qt::CoarseTimer);
    m_ticker->start(interval);
}

void Stopwatch::update() {
    if (!m_running)
        return;
    Q_EMIT tick();
    // Emitted once per run, because only beginRunning() resets the flag.
    if (!m_toldTenHours && elapsed() >= 10h) {
        m_toldTenHours = true;
        Q_EMIT tenHoursReached();
    }
    const QDate today = Clock::today();
    // Only a later day counts, so a clock put back emits nothing; m_lastDay follows every tick,
    // and only the first day change of the run is told.
    if (!m_toldMidnight && m_lastDay.isValid() && today > m_lastDay) {
        m_toldMidnight = true;
        Q_EMIT midnightPassed();
    }
    m_lastDay = today;
}
