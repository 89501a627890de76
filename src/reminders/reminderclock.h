#pragma once

#include <QDate>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QTimer>
#include <exception>
#include <functional>

class Connection;

// A follow-up whose date has come: the task, its project, and the date it was due on.
struct DueFollowUp {
    int task = 0;    // Anr
    int project = 0; // Nr
    QString title;   // the task's ABezeichnung
    QString projectTitle;
    QDate followUp;

    bool operator==(const DueFollowUp&) const = default;
};

// Finds the follow-ups that have become due, on the program's clock: at start and then at every
// full minute (midnight is one), by a single-shot timer to the next one, never by polling more
// often. A follow-up is due once its date has come and its task is not done, as in the
// follow-up list. Each follow-up is announced once a run: a task whose follow-up date is moved
// counts as a new follow-up when the new date comes.
class ReminderClock : public QObject {
    Q_OBJECT
public:
    explicit ReminderClock(Connection& connection, QObject* parent = nullptr);

    // Checks at once and from then on at every full minute; stop ends that. Starting again
    // keeps the follow-ups already announced.
    void start();
    void stop();
    bool running() const { return m_running; }

    // Looks for follow-ups due and not yet announced, emits them (when there are any) and sets
    // the timer to the next full minute. Without a connection it finds nothing. An engine error
    // goes on to the caller the first time; while it repeats, the following checks stay quiet.
    void check();

    // The moment of the next check by the clock; invalid while stopped.
    QDateTime nextCheck() const { return m_running ? m_next : QDateTime(); }
    const QTimer& timer() const { return m_timer; }

    // Who hears of an engine error when the timer's check meets one (nobody by default).
    void setErrorHandler(std::function<void(const std::exception&)> handler) {
        m_errorHandler = std::move(handler);
    }

Q_SIGNALS:
    // Follow-ups that have become due since the last check, ordered by project and task title.
    void due(const QList<DueFollowUp>& followUps);

private:
    QList<DueFollowUp> findDue() const;
    void scheduleNext();

    Connection& m_connection;
    QTimer m_timer;
    QDateTime m_next;
    bool m_running = false;
    bool m_failing = false;
    std::function<void(const std::exception&)> m_errorHandler;
    QSet<QPair<int, qint64>> m_announced; // task, follow-up day
};
