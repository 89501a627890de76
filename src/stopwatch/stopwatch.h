#pragma once

#include <QDateTime>
#include <QMetaType>
#include <QObject>
#include <QString>

#include <chrono>

class Connection;
class QTimer;

// The time a stopwatch measured, as a time entry takes it: the project, the task (0 for none),
// and the period to the second. Time subtracted as absence moves the start later, so the
// period is exactly as long as the time counted.
struct StopwatchPeriod {
    int project = 0;
    int task = 0;
    QDateTime from;
    QDateTime to;
};

// The running stopwatch of the user: one at a time per login name, kept in the table Stoppuhr
// from its start until it is finished or discarded, so that a crash or a restart loses nothing
// (restore() finds it again). Time runs on the program's clock (platform/clock.h), counted to
// the second. Free of widgets: the windows show it and ask the user.
//
// Stopping is in two steps, so that the time is never lost: stop() or stopAt() only announce
// the period (stopRequested); the stopwatch goes on running until the entry made from it is
// stored and finish() is called. Should the entry not be stored it simply runs on.
class Stopwatch : public QObject {
    Q_OBJECT
public:
    // user: the login name whose row is kept (loginName() for the program).
    Stopwatch(Connection& connection, const QString& user, QObject* parent = nullptr);
    ~Stopwatch() override;

    // The operating system's name of the user (USER, LOGNAME or USERNAME).
    static QString loginName();

    // Looks for the user's stopwatch left running in the database (by a program that ended or
    // crashed); true when one runs now (startedAgain is emitted then). Throws DataError.
    bool restore();

    // Starts counting now for the project and the task (0: the project alone). Throws DataError
    // while one runs already (also one another session of the same user started).
    void start(int project, int task);
    bool running() const { return m_running; }
    int project() const { return m_project; }
    int task() const { return m_task; }
    // What it runs for: the task's title, or the project's when it runs on the project alone.
    QString title() const { return m_title; }
    // The moment it was started, to the second.
    QDateTime begin() const { return m_begin; }
    // The absence subtracted so far.
    std::chrono::seconds subtracted() const { return m_subtracted; }
    // The time counted until now: from the start to the clock's now, less what was subtracted;
    // never negative. 0 while it does not run.
    std::chrono::seconds elapsed() const;
    // "1:23" (hours, minutes) of the time counted.
    QString elapsedText() const;

    // Subtracts an absence from the time counted (stored at once). Throws DataError.
    void subtract(std::chrono::seconds absence);
    // The period up to `end` (not before the start, to the second), as the entry would take it.
    StopwatchPeriod periodUntil(const QDateTime& end) const;
    // Asks to stop now, or at an earlier moment (the beginning of an absence): emits
    // stopRequested with the period. It runs on until finish() or discard().
    void stop();
    void stopAt(const QDateTime& moment);
    // The entry was stored: the stopwatch ends and its row is removed. Throws DataError.
    void finish();
    // Ends the stopwatch without an entry; its time is gone. Throws DataError.
    void discard();

    // Whether a window shows the running time: then tick() comes once a second, else once a
    // minute (the window hidden or minimised), and never while nothing runs.
    void setShown(bool shown);
    bool shown() const { return m_shown; }
    // The interval of the display tick now (0 while nothing runs).
    std::chrono::milliseconds tickInterval() const;

public Q_SLOTS:
    // Looks at the clock: emits tick() and, once per run, tenHoursReached() and
    // midnightPassed(). The tick timer calls it; tests call it after moving the clock.
    void update();

Q_SIGNALS:
    void started();
    // A stopwatch left running was found again at the start of the program.
    void startedAgain();
    void stopRequested(const StopwatchPeriod& period);
    // Finished or discarded.
    void stopped();
    void tick();
    void tenHoursReached();
    void midnightPassed();

private:
    void loadTitle();
    void beginRunning();
    void endRunning();
    void scheduleTick();

    Connection& m_connection;
    QString m_user;
    QTimer* m_ticker;
    bool m_running = false;
    bool m_shown = true;
    int m_project = 0;
    int m_task = 0;
    QString m_title;
    QDateTime m_begin;
    std::chrono::seconds m_subtracted{0};
    bool m_toldTenHours = false;
    bool m_toldMidnight = false;
    QDate m_lastDay;
};

Q_DECLARE_METATYPE(StopwatchPeriod)
