#include "stopwatch/absencewatcher.h"

#include "platform/clock.h"
#include "stopwatch/absenceoption.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

#include <cstdlib>

using namespace std::chrono_literals;

namespace {

const QString Service = QStringLiteral("org.freedesktop.ScreenSaver");
const QString Path = QStringLiteral("/org/freedesktop/ScreenSaver");
const QString Interface = QStringLiteral("org.freedesktop.ScreenSaver");

// Two idle times read at different moments give the same beginning only to a few milliseconds;
// a later beginning by more than this means the user was active in between.
constexpr std::chrono::milliseconds Tolerance = 1s;

QDBusMessage call(const QString& method) {
    return QDBusMessage::createMethodCall(Service, Path, Interface, method);
}

} // namespace

AbsenceWatcher::AbsenceWatcher(const QDBusConnection& bus, QObject* parent)
    : QObject(parent), m_bus(bus) {}

AbsenceWatcher::~AbsenceWatcher() {
    stop();
}

void AbsenceWatcher::start() {
    if (m_watching)
        return;
    m_watching = true;
    if (!m_bus.isConnected())
        return; // no session bus: nothing to watch, nothing to tell
    m_bus.connect(Service, Path, Interface, QStringLiteral("ActiveChanged"), this,
                  SLOT(activeChanged(bool)));
    askLocked();
    poll();
}

void AbsenceWatcher::stop() {
    if (!m_watching)
        return;
    m_watching = false;
    ++m_generation;
    if (m_bus.isConnected())
        m_bus.disconnect(Service, Path, Interface, QStringLiteral("ActiveChanged"), this,
                         SLOT(activeChanged(bool)));
    m_lastPoll = QDateTime();
    m_idleSince = QDateTime();
    m_idleReadAt = QDateTime();
    m_locked = false;
    m_awaySince = QDateTime();
}

void AbsenceWatcher::poll() {
    if (!m_watching || !m_bus.isConnected())
        return;
    m_lastPoll = Clock::now();
    askIdleTime();
}

void AbsenceWatcher::pollIfDue() {
    if (!m_watching)
        return;
    // Either way: a clock put back by an hour (summer time ending) must not stop the watch.
    if (!m_lastPoll.isValid() ||
        std::abs(m_lastPoll.secsTo(Clock::now())) >= qint64(PollInterval.count()))
        poll();
}

void AbsenceWatcher::track(QDBusPendingCallWatcher* answer) {
    ++m_pendingAnswers;
    connect(answer, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* w) {
        --m_pendingAnswers;
        w->deleteLater();
    });
}

void AbsenceWatcher::askIdleTime() {
    auto* answer = new QDBusPendingCallWatcher(m_bus.asyncCall(call(QStringLiteral("GetSessionIdleTime"))), this);
    const int generation = m_generation;
    // Connected first, so that it runs before track() counts the answer as come.
    connect(answer, &QDBusPendingCallWatcher::finished, this,
            [this, generation](QDBusPendingCallWatcher* w) {
                // A desktop without the service, or without this method, answers with an error:
                // then there is nothing to notice.
                const QDBusPendingReply<uint> reply = *w;
                if (generation == m_generation && reply.isValid())
                    idleTimeRead(std::chrono::milliseconds(reply.value()));
            });
    track(answer);
}

void AbsenceWatcher::askLocked() {
    auto* answer = new QDBusPendingCallWatcher(m_bus.asyncCall(call(QStringLiteral("GetActive"))), this);
    const int generation = m_generation;
    connect(answer, &QDBusPendingCallWatcher::finished, this,
            [this, generation](QDBusPendingCallWatcher* w) {
                const QDBusPendingReply<bool> reply = *w;
                if (generation == m_generation && reply.isValid() && reply.value())
                    locked(Clock::now());
            });
    track(answer);
}

void AbsenceWatcher::activeChanged(bool active) {
    if (!m_watching)
        return;
    if (active)
        locked(Clock::now());
    else
        unlocked(Clock::now());
}

void AbsenceWatcher::idleTimeRead(std::chrono::milliseconds idle) {
    const QDateTime now = Clock::now();
    const QDateTime since = now.addMSecs(-idle.count());
    if (m_locked) {
        // Idle before the screen was locked: away since then. Activity on the lock screen
        // (a moved mouse) ends nothing.
        if (!m_awaySince.isValid() || since < m_awaySince)
            m_awaySince = since;
        return;
    }
    // Active again: away for sure until the idle time read before, back by the last activity.
    // Only the sure part counts, so a question never takes time the user may have worked.
    if (m_idleSince.isValid() && m_idleSince.msecsTo(since) > Tolerance.count())
        absenceEnded(m_idleSince, m_idleReadAt);
    m_idleSince = since;
    m_idleReadAt = now;
}

void AbsenceWatcher::locked(const QDateTime& moment) {
    if (m_locked)
        return;
    m_locked = true;
    m_awaySince = moment;
    // Locked by hand the idle time is nil; locked by the desktop after a while without
    // activity, the absence began with that while.
    askIdleTime();
}

void AbsenceWatcher::unlocked(const QDateTime& moment) {
    if (!m_locked)
        return;
    m_locked = false;
    const QDateTime begin = m_awaySince;
    m_awaySince = QDateTime();
    m_idleSince = moment; // unlocking is activity
    m_idleReadAt = moment;
    absenceEnded(begin, moment);
}

void AbsenceWatcher::absenceEnded(const QDateTime& begin, const QDateTime& end) {
    const qint64 longest = qint64(AbsenceOption::minutes()) * 60 * 1000;
    if (begin.isValid() && begin.msecsTo(end) > longest)
        Q_EMIT returned(begin, end);
}
