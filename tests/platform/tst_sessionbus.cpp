/*
 * Tests a helper that runs a private D-Bus session bus for the test process. initTestCase creates
 * one bus that every test shares, and cleanupTestCase deletes it. Each test registers a
 * FakeGreeter under the same service name and unregisters it before it returns, so the next test
 * can register that name again. FakeGreeter answers Greet and emits Changed, and Listener records
 * what arrives over the bus.
 */
#include "sessionbus.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QTest>

// What a service on the desktop does, in small: answers a call and announces a change.
class FakeGreeter : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.orbenta.Greeter")
public:
    // Counts each Greet call made on this object.
    int calls = 0;
public slots:
    // Called over the bus as Greet: the name "X" gives "Hallo X".
    QString Greet(const QString& name) {
        ++calls;
        return QStringLiteral("Hallo ") + name;
    }
signals:
    // Emitted directly by the test and carried to subscribers as a D-Bus signal.
    void Changed(bool on);
};

class Listener : public QObject {
    Q_OBJECT
public:
    // Arguments in arrival order, so comparing the list also checks their order.
    QList<bool> heard;
public slots:
    void changed(bool on) { heard.append(on); }
};

class TestSessionBus : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void sessionBusIsThePrivateOne();
    void fakeServiceAnswersAndAnnounces();
    void unregisteredServiceIsGone();

private:
    // Shared by all tests from initTestCase to cleanupTestCase, so each test must unregister every
    // name it registers.
    PrivateSessionBus* m_bus = nullptr;
};

void TestSessionBus::initTestCase() {
    m_bus = new PrivateSessionBus;
    // A failure here aborts the whole test case and shows the bus's error text.
    QVERIFY2(m_bus->isValid(), qPrintable(m_bus->errorText()));
}

void TestSessionBus::cleanupTestCase() {
    // The address is read before the delete because m_bus cannot be used afterwards.
    const QByteArray address = m_bus->address().toUtf8();
    delete m_bus;
    // Once the bus is deleted, the session bus variable must not still point at it.
    QVERIFY(qgetenv("DBUS_SESSION_BUS_ADDRESS") != address);
}

void TestSessionBus::sessionBusIsThePrivateOne() {
    FakeGreeter greeter;
    QVERIFY(m_bus->registerService("org.orbenta.Greeter", "/greeter", &greeter));
    QVERIFY(QDBusConnection::sessionBus().isConnected());
    // Only this bus knows the name: the process's session bus is the private one.
    QVERIFY(QDBusConnection::sessionBus().interface()->isServiceRegistered("org.orbenta.Greeter"));
    m_bus->unregisterService("org.orbenta.Greeter");
}

void TestSessionBus::fakeServiceAnswersAndAnnounces() {
    FakeGreeter greeter;
    QVERIFY(m_bus->registerService("org.orbenta.Greeter", "/greeter", &greeter));
    QDBusConnection client = m_bus->connection();
    Listener listener;
    // Subscribes by service, path, interface and member name; the slot signature must match
    // changed(bool) exactly.
    QVERIFY(client.connect("org.orbenta.Greeter", "/greeter", "org.orbenta.Greeter", "Changed",
                           &listener, SLOT(changed(bool))));

    QDBusPendingCallWatcher call(
        client.asyncCall(QDBusMessage::createMethodCall("org.orbenta.Greeter", "/greeter",
                                                        "org.orbenta.Greeter", "Greet")
                         << QString("Anna")));
    // The test blocks here until the asynchronous reply has arrived.
    PrivateSessionBus::waitUntil([&call] { return call.isFinished(); });
    // Converting the watcher gives a typed reply that can be checked for an error and read.
    QDBusPendingReply<QString> reply = call;
    QVERIFY2(reply.isValid(), qPrintable(reply.error().message()));
    QCOMPARE(reply.value(), QString("Hallo Anna"));

    emit greeter.Changed(true);
    emit greeter.Changed(false);
    // A round trip to the service after both emits lets the two signals sent earlier arrive before
    // the comparison.
    PrivateSessionBus::roundTrip(client, "org.orbenta.Greeter");
    QCOMPARE(listener.heard, QList<bool>({true, false}));
    m_bus->unregisterService("org.orbenta.Greeter");
}

void TestSessionBus::unregisteredServiceIsGone() {
    FakeGreeter greeter;
    QVERIFY(m_bus->registerService("org.orbenta.Greeter", "/greeter", &greeter));
    m_bus->unregisterService("org.orbenta.Greeter");
    QDBusConnection client = m_bus->connection();
    // Asks the bus for its list of names, so this sees the unregistration from the client's side.
    QVERIFY(!client.interface()->isServiceRegistered("org.orbenta.Greeter"));
    // It can come back, as a restarted service does.
    QVERIFY(m_bus->registerService("org.orbenta.Greeter", "/greeter", &greeter));
    QVERIFY(client.interface()->isServiceRegistered("org.orbenta.Greeter"));
    m_bus->unregisterService("org.orbenta.Greeter");
}

QTEST_GUILESS_MAIN(TestSessionBus)
#include "tst_sessionbus.moc"
