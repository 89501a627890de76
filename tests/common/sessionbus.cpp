/*
 * Runs a private dbus-daemon for the lifetime of a PrivateSessionBus and points
 * DBUS_SESSION_BUS_ADDRESS at it, restoring the previous state on destruction. The constructor
 * writes a configuration into a temporary folder, starts the daemon and reads the address it
 * prints; on any failure it sets m_error and leaves the address empty. Clients share one uniquely
 * named connection, each registered service gets its own named connection so it can be dropped
 * alone, and roundTrip blocks until a Ping to a service has been answered.
 */
#include "sessionbus.h"

#include <QCoreApplication>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusPendingCallWatcher>
#include <QFile>
#include <QObject>
#include <QUuid>

namespace {
constexpr char addressVariable[] = "DBUS_SESSION_BUS_ADDRESS";

// No <servicedir>: nothing installed on the machine is started on demand.
QByteArray configuration(const QString& folder) {
    return QStringLiteral("<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus "
                          "Configuration 1.0//EN\"\n"
                          " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                          "<busconfig>\n"
                          "  <type>session</type>\n"
                          "  <listen>unix:dir=%1</listen>\n"
                          "  <auth>EXTERNAL</auth>\n"
                          "  <policy context=\"default\">\n"
                          "    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
                          "    <allow eavesdrop=\"true\"/>\n"
                          "    <allow own=\"*\"/>\n"
                          "  </policy>\n"
                          "</busconfig>\n")
        .arg(folder.toHtmlEscaped())
        .toUtf8();
}
} // namespace

// A UUID makes the connection name unique, so two instances in one process never share a named
// QDBusConnection.
PrivateSessionBus::PrivateSessionBus()
    : m_clientName(QStringLiteral("orbenta-test-bus-") +
                   QUuid::createUuid().toString(QUuid::WithoutBraces)),
      m_oldAddress(qgetenv(addressVariable)),
      m_hadOldAddress(qEnvironmentVariableIsSet(addressVariable)) {
    if (!m_dir.isValid()) {
        m_error = QStringLiteral("no temporary folder: ") + m_dir.errorString();
        return;
    }
    const QString configFile = m_dir.filePath(QStringLiteral("bus.conf"));
    QFile config(configFile);
    // write returns -1 on error, which the check catches along with a failed open.
    if (!config.open(QIODevice::WriteOnly) || config.write(configuration(m_dir.path())) < 0) {
        m_error = QStringLiteral("cannot write %1: %2").arg(configFile, config.errorString());
        return;
    }
    config.close();

    // The daemon's error output goes straight to the test's, while standard output stays readable
    // for the address.
    m_daemon.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_daemon.start(QStringLiteral("dbus-daemon"),
                   {QStringLiteral("--config-file=") + configFile, QStringLiteral("--nofork"),
                    QStringLiteral("--nopidfile"), QStringLiteral("--print-address")});
    if (!m_daemon.waitForStarted(-1)) {
        m_error = QStringLiteral("dbus-daemon: ") + m_daemon.errorString();
        return;
    }
    // The daemon prints its address once it listens; it ends at once when it cannot.
    while (!m_daemon.canReadLine() && m_daemon.state() == QProcess::Running)
        m_daemon.waitForReadyRead(-1);
    const QString address = QString::fromUtf8(m_daemon.readLine()).trimmed();
    if (address.isEmpty()) {
        m_error = QStringLiteral("dbus-daemon printed no address");
        return;
    }
    m_address = address;
    // Set only once the address is known, so code that later looks up the session bus reaches this
    // daemon.
    qputenv(addressVariable, m_address.toUtf8());
}

PrivateSessionBus::~PrivateSessionBus() {
    // Service connections are closed first, then the client connection, then the daemon is stopped
    // and the environment restored.
    for (const QString& name : std::as_const(m_serviceConnections))
        QDBusConnection::disconnectFromBus(name);
    QDBusConnection::disconnectFromBus(m_clientName);
    if (m_daemon.state() != QProcess::NotRunning) {
        m_daemon.terminate();
        m_daemon.waitForFinished(-1);
    }
    if (m_hadOldAddress)
        qputenv(addressVariable, m_oldAddress);
    else
        qunsetenv(addressVariable);
}

QDBusConnection PrivateSessionBus::connection() {
    // connectToBus with a name already in use returns that existing connection, so every call
    // shares one client connection.
    return QDBusConnection::connectToBus(m_address, m_clientName);
}

QString PrivateSessionBus::connectionNameFor(const QString& service) const {
    return m_clientName + QLatin1Char('/') + service;
}

bool PrivateSessionBus::registerService(const QString& service, const QString& path,
                                        QObject* object, QDBusConnection::RegisterOptions options) {
    const QString name = connectionNameFor(service);
    // A service connection is listed once, even when registerService is called again for the same
    // service.
    QDBusConnection bus = QDBusConnection::connectToBus(m_address, name);
    if (!bus.isConnected())
        return false;
    if (!m_serviceConnections.contains(name))
        m_serviceConnections.append(name);
    // The object is registered before the name, and the short-circuit leaves the name unclaimed
    // when the object cannot be registered.
    return bus.registerObject(path, object, options) && bus.registerService(service);
}

void PrivateSessionBus::unregisterService(const QString& service) {
    const QString name = connectionNameFor(service);
    // A service not registered through this bus returns at once without touching any connection.
    if (!m_serviceConnections.removeOne(name))
        return;
    // Released first: the daemon has taken the name off when the answer comes, so nobody asking
    // afterwards finds it; a closed connection alone would be noticed by it at some later time.
    QDBusConnection bus(name);
    bus.unregisterService(service);
    // Removes everything below the root, whatever path registerService was given.
    bus.unregisterObject(QStringLiteral("/"), QDBusConnection::UnregisterTree);
    QDBusConnection::disconnectFromBus(name);
}

// Waits for events without a timeout and returns only once done() is true.
void PrivateSessionBus::waitUntil(const std::function<bool()>& done) {
    while (!done())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

void PrivateSessionBus::roundTrip(const QDBusConnection& client, const QString& service) {
    const QDBusMessage ping = QDBusMessage::createMethodCall(
        service, QStringLiteral("/"), QStringLiteral("org.freedesktop.DBus.Peer"),
        QStringLiteral("Ping"));
    QDBusPendingCallWatcher answer(client.asyncCall(ping, -1));
    bool answered = false;
    // finished is emitted for a reply and for an error alike, so either one ends the wait.
    QObject::connect(&answer, &QDBusPendingCallWatcher::finished, [&answered] { answered = true; });
    // The lambdas hold references to locals, which stay alive because waitUntil returns before
    // this function does.
    waitUntil([&answered] { return answered; });
}
