/*
 * Sends a batch of due follow-ups to the desktop notification service over D-Bus and turns a click
 * on the notification back into a signal. announce first asks the service for its capabilities
 * asynchronously, and only then does notify send the Notify call. Each step's watcher deletes
 * itself, and m_pending counts the batches still waiting for an answer. The id in the Notify reply
 * is stored in m_shown with the target to open, so the ActionInvoked and NotificationClosed
 * subscriptions made in the constructor can find it. A disconnected bus or a failed call sends the
 * same texts to the fallback, whose last target fallbackClicked opens.
 */
#include "reminders/desktopnotifications.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusReply>
#include <QVariantMap>

namespace {

const QString Service = QStringLiteral("org.freedesktop.Notifications");
const QString Path = QStringLiteral("/org/freedesktop/Notifications");
const QString Interface = QStringLiteral("org.freedesktop.Notifications");
const QString DefaultAction = QStringLiteral("default");

// One follow-up as it reads in the summary and the body: task "Angebot" in project "Bau" gives
// "Angebot (Bau)".
QString line(const DueFollowUp& followUp) {
    return QStringLiteral("%1 (%2)").arg(followUp.title, followUp.projectTitle);
}

QDBusMessage call(const QString& method) {
    return QDBusMessage::createMethodCall(Service, Path, Interface, method);
}

} // namespace

// Without a connected bus no signals are subscribed, and announce goes straight to the fallback.
DesktopNotifications::DesktopNotifications(const QDBusConnection& bus, QObject* parent)
    : QObject(parent), m_bus(bus) {
    if (!m_bus.isConnected())
        return;
    // Subscribes to these signals for every notification the service shows, not only this
    // program's, so actionInvoked has to filter by id.
    m_bus.connect(Service, Path, Interface, QStringLiteral("ActionInvoked"), this,
                  SLOT(actionInvoked(uint, QString)));
    m_bus.connect(Service, Path, Interface, QStringLiteral("NotificationClosed"), this,
                  SLOT(notificationClosed(uint, uint)));
}

// Only a single follow-up is named in the summary; any other count, for example 3, gives "3
// Wiedervorlagen sind fällig".
QString DesktopNotifications::summaryFor(const QList<DueFollowUp>& followUps) {
    if (followUps.size() == 1)
        return QStringLiteral("Wiedervorlage: ") + line(followUps.first());
    return QStringLiteral("%1 Wiedervorlagen sind fällig").arg(followUps.size());
}

// Only a batch of two or more has a body. With 13 follow-ups and ListedTitles at 10, the first ten
// are listed, followed by "… und 3 weitere".
QString DesktopNotifications::bodyFor(const QList<DueFollowUp>& followUps) {
    if (followUps.size() < 2)
        return QString();
    QStringList lines;
    for (const DueFollowUp& followUp : followUps.mid(0, ListedTitles))
        lines << line(followUp);
    if (followUps.size() > ListedTitles)
        lines << QStringLiteral("… und %1 weitere").arg(followUps.size() - ListedTitles);
    return lines.join(QLatin1Char('\n'));
}

// A single follow-up targets its task. A batch gets the default Target, whose task of 0 makes open
// emit followUpsChosen.
DesktopNotifications::Target DesktopNotifications::targetOf(const QList<DueFollowUp>& followUps) {
    if (followUps.size() == 1)
        return {followUps.first().task, followUps.first().project};
    return {};
}

void DesktopNotifications::announce(const QList<DueFollowUp>& followUps) {
    if (followUps.isEmpty())
        return;
    if (!m_bus.isConnected()) {
        showFallback(followUps);
        return;
    }
    // Counted before the first asynchronous call, so pendingAnnouncements covers both steps; each
    // path below takes it off exactly once.
    ++m_pending;
    // Asked first: whether the service is there at all, and whether it reads markup in the
    // body (then a "&" or "<" in a title must be escaped).
    auto* watcher =
        new QDBusPendingCallWatcher(m_bus.asyncCall(call(QStringLiteral("GetCapabilities"))), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher, followUps] {
        watcher->deleteLater();
        const QDBusPendingReply<QStringList> reply = *watcher;
        // Any error, such as no service answering, shows the batch through the fallback instead.
        if (reply.isError()) {
            --m_pending;
            showFallback(followUps);
            return;
        }
        notify(followUps, reply.value().contains(QStringLiteral("body-markup")));
    });
}

void DesktopNotifications::notify(const QList<DueFollowUp>& followUps, bool markup) {
    // Only the body is escaped, and only when the service reads markup.
    QString body = bodyFor(followUps);
    if (markup)
        body = body.toHtmlEscaped();
    QDBusMessage message = call(QStringLiteral("Notify"));
    const QVariantMap hints = {
        {QStringLiteral("desktop-entry"), QStringLiteral("de.selvaner.Orbenta")},
        {QStringLiteral("category"), QStringLiteral("x-orbenta.followup")},
    };
    // Notify's arguments in the order the notification spec fixes: app name, replaces-id 0 for a
    // new notification, icon, summary, body, action key and label pairs, hints, and expiry -1,
    // which leaves the timeout to the server.
    message << QStringLiteral("Orbenta") << uint(0) << QStringLiteral("orbenta")
            << summaryFor(followUps) << body << QStringList{DefaultAction, QStringLiteral("Öffnen")}
            << hints << int(-1);
    const Target target = targetOf(followUps);
    auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(message), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher, followUps, target] {
        watcher->deleteLater();
        --m_pending;
        const QDBusPendingReply<uint> reply = *watcher;
        // A failed Notify also goes to the fallback, so each batch is shown in one of the two
        // ways.
        if (reply.isError()) {
            showFallback(followUps);
            return;
        }
        // The service's id keys the target until NotificationClosed removes it.
        m_shown.insert(reply.value(), target);
    });
}

// Target and flag change only when the fallback reports that it showed the message; otherwise the
// previous message's target stays.
void DesktopNotifications::showFallback(const QList<DueFollowUp>& followUps) {
    if (!m_fallback || !m_fallback(summaryFor(followUps), bodyFor(followUps)))
        return;
    m_fallbackTarget = targetOf(followUps);
    m_fallbackShown = true;
}

void DesktopNotifications::fallbackClicked() {
    if (m_fallbackShown)
        open(m_fallbackTarget);
}

void DesktopNotifications::actionInvoked(uint id, const QString& action) {
    // Other programs' notifications come by on the same signal.
    const auto shown = m_shown.constFind(id);
    // Only the default action, which is a click on the notification itself, opens anything; other
    // action keys are ignored.
    if (shown == m_shown.constEnd() || action != DefaultAction)
        return;
    open(*shown);
}

void DesktopNotifications::notificationClosed(uint id, uint) {
    // Whatever the reason, the entry is dropped so that m_shown holds only notifications still on
    // the desktop.
    m_shown.remove(id);
}

// Task 0 marks the target of a batch of several follow-ups.
void DesktopNotifications::open(const Target& target) {
    if (target.task != 0)
        emit taskChosen(target.task, target.project);
    else
        emit followUpsChosen();
}
