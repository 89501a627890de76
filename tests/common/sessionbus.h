#pragma once

#include <QByteArray>
#include <QDBusConnection>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <functional>

class QObject;

// A session bus of the test's own: a dbus-daemon that knows no services of the machine (nothing
// is started on demand) and listens in a temporary folder. While it lives,
// DBUS_SESSION_BUS_ADDRESS points at it, so a QDBusConnection::sessionBus() made afterwards
// talks to it; Qt keeps the process's session bus connection once made, so a test program
// that uses sessionBus() starts one PrivateSessionBus before its first use (initTestCase) and
// keeps it to the end. Code that takes its connection as a parameter can be given
// connection() instead, and then every test may have a bus of its own.
//
// Fake services (a screen saver, a notification server) are registered with registerService on
// a connection of their own, as a real service would be, so calls and signals go through the
// daemon; their replies come while the test's event loop runs.
class PrivateSessionBus {
public:
    PrivateSessionBus();
    ~PrivateSessionBus();
    PrivateSessionBus(const PrivateSessionBus&) = delete;
    PrivateSessionBus& operator=(const PrivateSessionBus&) = delete;

    // False when the daemon could not be started; errorText() says why.
    bool isValid() const { return !m_address.isEmpty(); }
    QString errorText() const { return m_error; }
    QString address() const { return m_address; }

    // A client connection of the test's own to this bus (the same one on every call).
    QDBusConnection connection();

    // Offers `object` under the well-known name `service` at `path` on a connection of its own
    // (one per service), with its slots as methods and its signals as signals; the object names
    // its interface with Q_CLASSINFO("D-Bus Interface", "..."). False when the name or path was
    // taken.
    bool
    registerService(const QString& service, const QString& path, QObject* object,
                    QDBusConnection::RegisterOptions options = QDBusConnection::ExportAllSlots |
                                                               QDBusConnection::ExportAllSignals);
    // Takes the service off the bus again, as when its program ends.
    void unregisterService(const QString& service);

    // Runs the event loop until `done` holds, with no time limit of its own (the test run's
    // limit ends a hang).
    static void waitUntil(const std::function<bool()>& done);
    // Returns once everything `service` sent to `client` before has been delivered: a call to
    // the service and its answer, which the bus keeps in order behind the service's signals.
    static void roundTrip(const QDBusConnection& client, const QString& service);

private:
    QString connectionNameFor(const QString& service) const;

    QTemporaryDir m_dir;
    QProcess m_daemon;
    QString m_address;
    QString m_error;
    QString m_clientName;
    QStringList m_serviceConnections;
    QByteArray m_oldAddress;
    bool m_hadOldAddress = false;
};
