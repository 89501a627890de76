#pragma once

#include <QDBusConnection>
#include <QDateTime>
#include <QObject>

#include <chrono>

class QDBusPendingCallWatcher;

// Notices when the user was away from the desktop while the stopwatch ran: idle (no key
// pressed, no mouse moved) or with the screen locked, as the desktop's screen saver service
// (org.freedesktop.ScreenSaver on the session bus) tells. An absence begins when the idle time
// began or the screen was locked, whichever came first, and ends when the user is back
// (activity again, or the screen unlocked; after idle time, the last moment the desktop still
// told of it, so that no time the user may have worked counts as away); one longer than the option "Abwesenheit nach …
// Minuten" is announced by `returned`. Without such a service there is simply nothing to
// announce: no error, nothing shown.
//
// The idle time is only asked for, never pushed, so the watcher asks it at most every
// pollInterval, on pollIfDue() - the stopwatch's display tick calls it, so watching adds no
// wake-ups of its own. Every question to the desktop goes out without waiting for the answer.
// Times are the program's clock (platform/clock.h). Free of widgets.
class AbsenceWatcher : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::seconds PollInterval{30};

    explicit AbsenceWatcher(const QDBusConnection& bus, QObject* parent = nullptr);
    ~AbsenceWatcher() override;

    // Starts watching from now on; stop() forgets everything noticed so far.
    void start();
    void stop();
    bool watching() const { return m_watching; }

    // True while an answer of the desktop is still to come.
    bool awaitingAnswer() const { return m_pendingAnswers > 0; }

public Q_SLOTS:
    // Asks the desktop for the idle time now.
    void poll();
    // Asks when pollInterval has passed on the clock since the last question (or the clock was
    // put back).
    void pollIfDue();

Q_SIGNALS:
    // The user is back after an absence longer than the option, from `begin` to `end`.
    void returned(const QDateTime& begin, const QDateTime& end);

private Q_SLOTS:
    void activeChanged(bool active);

private:
    void askIdleTime();
    void askLocked();
    void idleTimeRead(std::chrono::milliseconds idle);
    void locked(const QDateTime& moment);
    void unlocked(const QDateTime& moment);
    void absenceEnded(const QDateTime& begin, const QDateTime& end);
    void track(QDBusPendingCallWatcher* answer);

    QDBusConnection m_bus;
    bool m_watching = false;
    int m_pendingAnswers = 0;
    // Raised by stop(), so that answers to questions asked before are dropped.
    int m_generation = 0;
    QDateTime m_lastPoll;
    // Since when no activity is known: from the last idle time read, while not locked.
    QDateTime m_idleSince;
    // When that was read: away for sure from m_idleSince until then.
    QDateTime m_idleReadAt;
    bool m_locked = false;
    // Since when the user is away for sure, while the screen is locked.
    QDateTime m_awaySince;
};
