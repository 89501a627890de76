#pragma once

#include "reminders/reminderclock.h"

#include <QDBusConnection>
#include <QHash>
#include <QObject>
#include <QString>
#include <functional>

class QDBusPendingCallWatcher;

// Announces due follow-ups through the desktop's notification service
// (org.freedesktop.Notifications): one notification for each batch, "Wiedervorlage: <Aufgabe>
// (<Projekt>)" for one follow-up, "<n> Wiedervorlagen sind fällig" with the titles in the body
// for several. Clicking it asks for the task, or for the follow-up list when it named several.
// Where no such service answers, the fallback shows the same texts (the tray's message); with no
// fallback either, nothing is shown and nothing is said.
class DesktopNotifications : public QObject {
    Q_OBJECT
public:
    // Shows a message in place of the service; false when it could not be shown either.
    using Fallback = std::function<bool(const QString& title, const QString& body)>;

    // At most this many titles are listed in the body of a notification of several.
    static constexpr int ListedTitles = 10;

    explicit DesktopNotifications(const QDBusConnection& bus, QObject* parent = nullptr);

    void setFallback(Fallback fallback) { m_fallback = std::move(fallback); }

    // One notification for the follow-ups; nothing for none.
    void announce(const QList<DueFollowUp>& followUps);

    static QString summaryFor(const QList<DueFollowUp>& followUps);
    // Plain text; the service's markup is escaped where it reads any.
    static QString bodyFor(const QList<DueFollowUp>& followUps);

    // The message of the fallback was clicked: the last one it showed is opened.
    void fallbackClicked();

    // Announcements still waiting for the service's answer.
    int pendingAnnouncements() const { return m_pending; }

Q_SIGNALS:
    // A notification of one follow-up was clicked.
    void taskChosen(int task, int project);
    // A notification of several was clicked.
    void followUpsChosen();

private Q_SLOTS:
    void actionInvoked(uint id, const QString& action);
    void notificationClosed(uint id, uint reason);

private:
    // What a click opens.
    struct Target {
        int task = 0; // 0: the follow-up list
        int project = 0;
    };
    static Target targetOf(const QList<DueFollowUp>& followUps);
    void notify(const QList<DueFollowUp>& followUps, bool markup);
    void showFallback(const QList<DueFollowUp>& followUps);
    void open(const Target& target);

    QDBusConnection m_bus;
    Fallback m_fallback;
    QHash<uint, Target> m_shown; // notifications on the desktop, by their service's id
    Target m_fallbackTarget;
    bool m_fallbackShown = false;
    int m_pending = 0;
};
