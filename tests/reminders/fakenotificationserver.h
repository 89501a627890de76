#pragma once

#include <QObject>
#include <QStringList>
#include <QVariantMap>

// A notification service that records what it is asked to show and emits, when told, what a
// user's click on a notification emits. Offered on a test's private session bus as
// org.freedesktop.Notifications at /org/freedesktop/Notifications.
class FakeNotificationServer : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    struct Shown {
        uint id = 0;
        QString application;
        QString icon;
        QString summary;
        QString body;
        QStringList actions;
        QVariantMap hints;
    };

    QList<Shown> shown;
    QStringList capabilities = {QStringLiteral("actions"), QStringLiteral("body")};

    // The user clicks the notification, or it goes away.
    void click(uint id) { emit ActionInvoked(id, QStringLiteral("default")); }
    void close(uint id) { emit NotificationClosed(id, 2); }

public Q_SLOTS:
    QStringList GetCapabilities() { return capabilities; }
    uint Notify(const QString& application, uint, const QString& icon, const QString& summary,
                const QString& body, const QStringList& actions, const QVariantMap& hints, int) {
        const uint id = uint(shown.size()) + 100;
        shown.append({id, application, icon, summary, body, actions, hints});
        return id;
    }
    void CloseNotification(uint id) { close(id); }

Q_SIGNALS:
    void ActionInvoked(uint id, const QString& action);
    void NotificationClosed(uint id, uint reason);
};
