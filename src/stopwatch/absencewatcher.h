#pragma once

#include <QDBusConnection>
#include <QDBusPendingCall>
#include <QDateTime>
#include <QObject>

#include <chrono>
#include <optional>

class QDBusPendingCallWatcher;

// Notices when the user was away from the desktop while the stopwatch ran: idle (no key
// pressed, no mouse moved) or with the screen locked, as the desktop's screen saver service
// (org.freedesktop.ScreenSaver on the session bus) tells. An absence begins when the idle time
// began or the screen was locked, whichever came first, and ends when the user is back
// (activity again, or the screen unlocked; after idle time, the last moment the desktop still
// told of it, so that no time the user may have worked counts as away); one longer than the option
// "Abwesenheit nach … Minuten" is announced by `returned`. Without such a service there is simply
// nothing to announce: no error, nothing shown.
//
// The idle time is only asked for, never pushed, so the watcher asks it at most every
// PollInterval, on pollIfDue() - the stopwatch's display tick calls it, so watching adds no
// timer of its own. Nor does the answer wake the program: it is taken on the next tick (the
// idle time counted from the moment it was asked). Nothing waits for the desktop. What the
// desktop announces (the screen locked or unlocked) is dealt with at once.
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

    // True while an answer to a question asked at a lock or at the start is still to come
    // (those are taken as they come).
    bool awaitingAnswer() const { return m_pendingAnswers > 0; }

public Q_SLOTS:
    // Asks the desktop for the idle time now, unless the last question is still unanswered.
    void poll();
    // On the display tick: takes the answer to the last question when it has come, and asks
    // again when PollInterval has passed on the clock since (or the clock was put back).
    void pollIfDue();
    // Takes the answer to the last question about the idle time, waiting for it when it has
    // not come yet; for tests, which have no tick to wait for.
    void takeIdleAnswer();

Q_SIGNALS:
    // The user is back after an absence longer than the option, from `begin` to `end`.
    void returned(const QDateTime& begin, const QDateTime& end);

private Q_SLOTS:
    void activeChanged(bool active);

private:
    void askIdleTime();
    void askLocked();
    void takeIdleAnswerIfCome();
    void forgetQuestions();
    void idleTimeRead(std::chrono::milliseconds idle, const QDateTime& askedAt);
    void locked(const QDateTime& moment);
    void unlocked(const QDateTime& moment);
    void absenceEnded(const QDateTime& begin, const QDateTime& end);
    void track(QDBusPendingCallWatcher* answer);

    QDBusConnection m_bus;
    bool m_watching = false;
    int m_pendingAnswers = 0;
    // Raised by stop() and at a lock or unlock, so that answers to questions asked before are
    // dropped.
    int m_generation = 0;
    QDateTime m_lastPoll;
    // The question about the idle time asked on the last poll, until its answer is taken.
    std::optional<QDBusPendingCall> m_idleQuestion;
    // Since when no activity is known: from the last idle time read, while not locked.
    QDateTime m_idleSince;
    // When that was read: away for sure from m_idleSince until then.
    QDateTime m_idleReadAt;
    bool m_locked = false;
    // Since when the user is away for sure, while the screen is locked.
    QDateTime m_awaySince;
};
