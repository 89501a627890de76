/*
 * Exercises the desktop notifications component against the fake notification service on a bus
 * private to each test. Each Fixture builds that bus, the fake server and the component on the
 * bus's connection; a test offers the service, announces due follow-ups, then checks what the
 * server recorded or which choice signal the component emits when the server reports a click. The
 * fallback tests install a callback that records title and body and returns whether it showed
 * anything. Fixture::announce waits for the server to record a notification, so it is only called
 * after offerService.
 */
#include "fakenotificationserver.h"
#include "reminders/desktopnotifications.h"
#include "sessionbus.h"
#include "testsupport.h"

#include <QSignalSpy>

namespace {

const QString Service = QStringLiteral("org.freedesktop.Notifications");
const QString Path = QStringLiteral("/org/freedesktop/Notifications");

// Project key 7 is fixed here; it comes back as the second argument of taskChosen, as in {42, 7}.
DueFollowUp followUp(int task, const QString& title, const QString& project = "Webseite") {
    return {task, 7, title, project, QDate(2024, 5, 15)};
}

// Titles run "Aufgabe 1" to "Aufgabe count", all in project Webseite, so the expected body lines
// can be built the same way.
QList<DueFollowUp> followUps(int count) {
    QList<DueFollowUp> list;
    for (int n = 1; n <= count; ++n)
        list << followUp(n, QStringLiteral("Aufgabe %1").arg(n));
    return list;
}

// A bus of the test's own with the fake service on it and the notifications on the bus.
struct Fixture {
    // notifications takes bus.connection() in its initialiser, which relies on bus being declared
    // before notifications; reordering the members would hand it an unconstructed bus.
    Fixture() : notifications(bus.connection()) {}
    bool offerService() { return bus.registerService(Service, Path, &server); }
    // Announces and waits until the service has shown it.
    const FakeNotificationServer::Shown& announce(const QList<DueFollowUp>& due) {
        // The count before announcing lets the wait and the returned entry refer to this
        // announcement even when earlier ones were recorded, as in clickOpensWhatItNames.
        const qsizetype before = server.shown.size();
        notifications.announce(due);
        PrivateSessionBus::waitUntil([&] { return server.shown.size() > before; });
        // Callers copy the entry or take its id at once, since a later append to shown may move
        // the list's elements.
        return server.shown.last();
    }
    // A round trip to the service lets any calls or signals still in flight arrive, so a later
    // count that stays unchanged means nothing more was sent.
    void deliverSignals() { PrivateSessionBus::roundTrip(bus.connection(), Service); }

    PrivateSessionBus bus;
    FakeNotificationServer server;
    DesktopNotifications notifications;
};

} // namespace

class DesktopNotificationsTest : public QObject {
    Q_OBJECT
private slots:
    void texts_data();
    void texts();
    void markupEscapedWhereRead_data();
    void markupEscapedWhereRead();
    void clickOpensWhatItNames();
    void otherNotificationsIgnored();
    void withoutServiceTheFallback();
    void withoutBusTheFallback();
    void withoutFallbackNothing();
};

void DesktopNotificationsTest::texts_data() {
    QTest::addColumn<QList<DueFollowUp>>("due");
    QTest::addColumn<QString>("summary");
    QTest::addColumn<QString>("body");
    // A single follow-up names title and project in the summary and leaves the body empty.
    QTest::newRow("one") << QList<DueFollowUp>{followUp(1, "Anruf")}
                         << "Wiedervorlage: Anruf (Webseite)"
                         << "";
    // Several follow-ups put their count in the summary and one "title (project)" line each in the
    // body.
    QTest::newRow("three") << QList<DueFollowUp>{followUp(1, "Anruf"),
                                                 followUp(2, "Angebot", "Messe"),
                                                 followUp(3, "Bericht")}
                           << "3 Wiedervorlagen sind fällig"
                           << "Anruf (Webseite)\nAngebot (Messe)\nBericht (Webseite)";
    QStringList ten;
    for (int n = 1; n <= 10; ++n)
        ten << QStringLiteral("Aufgabe %1 (Webseite)").arg(n);
    // Beyond ten, the body lists the first ten and counts the rest: 12 - 10 gives "… und 2
    // weitere".
    QTest::newRow("twelve") << followUps(12) << "12 Wiedervorlagen sind fällig"
                            << ten.join('\n') + "\n… und 2 weitere";
}

// One notification for each announcement, from the program, with the action a click invokes.
void DesktopNotificationsTest::texts() {
    QFETCH(QList<DueFollowUp>, due);
    QFETCH(QString, summary);
    QFETCH(QString, body);
    Fixture f;
    QVERIFY2(f.bus.isValid(), qPrintable(f.bus.errorText()));
    QVERIFY(f.offerService());
    const auto shown = f.announce(due);
    f.deliverSignals();
    // Exactly one Notify call per announcement.
    QCOMPARE(f.server.shown.size(), 1);
    QCOMPARE(shown.summary, summary);
    QCOMPARE(shown.body, body);
    QCOMPARE(shown.application, QStringLiteral("Orbenta"));
    QCOMPARE(shown.icon, QStringLiteral("orbenta"));
    QVERIFY(shown.actions.contains(QStringLiteral("default")));
    QCOMPARE(shown.hints.value(QStringLiteral("desktop-entry")).toString(),
             QStringLiteral("de.selvaner.Orbenta"));
}

void DesktopNotificationsTest::markupEscapedWhereRead_data() {
    QTest::addColumn<bool>("markup");
    QTest::addColumn<QString>("body");
    QTest::newRow("plain service") << false << "A & B (<Neu>)\nC (<Neu>)";
    // Only a service that reports body-markup gets &, < and > as entities.
    QTest::newRow("markup service") << true << "A &amp; B (&lt;Neu&gt;)\nC (&lt;Neu&gt;)";
}

// A title with "&" or "<" reads as typed, whether the service reads markup or not.
void DesktopNotificationsTest::markupEscapedWhereRead() {
    QFETCH(bool, markup);
    QFETCH(QString, body);
    Fixture f;
    // The capability must be added before the service is offered, because the component asks for
    // capabilities over the bus.
    if (markup)
        f.server.capabilities << QStringLiteral("body-markup");
    QVERIFY(f.offerService());
    const auto shown = f.announce({followUp(1, "A & B", "<Neu>"), followUp(2, "C", "<Neu>")});
    QCOMPARE(shown.body, body);
}

// A click on the notification of one follow-up asks for its task; on that of several, for the
// follow-up list.
void DesktopNotificationsTest::clickOpensWhatItNames() {
    Fixture f;
    QVERIFY(f.offerService());
    QSignalSpy task(&f.notifications, &DesktopNotifications::taskChosen);
    QSignalSpy list(&f.notifications, &DesktopNotifications::followUpsChosen);
    // The fake hands out ids from 100 upward, so these are 100 and 101.
    const uint one = f.announce({followUp(42, "Anruf")}).id;
    const uint several = f.announce(followUps(3)).id;

    f.server.click(one);
    PrivateSessionBus::waitUntil([&] { return task.count() == 1; });
    QCOMPARE(task.first(), (QVariantList{42, 7}));
    f.server.click(several);
    PrivateSessionBus::waitUntil([&] { return list.count() == 1; });
    // After the round trip, the click on the several-follow-up notification must not also have
    // produced a taskChosen, nor a second list signal.
    f.deliverSignals();
    QCOMPARE(task.count(), 1);
    QCOMPARE(list.count(), 1);
}

// Other programs' notifications, other actions and notifications already closed ask for nothing.
void DesktopNotificationsTest::otherNotificationsIgnored() {
    Fixture f;
    QVERIFY(f.offerService());
    QSignalSpy task(&f.notifications, &DesktopNotifications::taskChosen);
    const uint closed = f.announce({followUp(1, "Anruf")}).id;
    const uint open = f.announce({followUp(2, "Angebot")}).id;
    // Closing first makes the later click on the same id count as a click on a closed
    // notification.
    f.server.close(closed);
    f.server.click(closed);
    emit f.server.ActionInvoked(open, QStringLiteral("andere"));
    // Id 999 was never handed out, so it stands for another program's notification.
    emit f.server.ActionInvoked(999, QStringLiteral("default"));
    f.server.click(open);
    PrivateSessionBus::waitUntil([&] { return task.count() == 1; });
    f.deliverSignals();
    QCOMPARE(task.count(), 1);
    // Only the click on the open notification, task 2, gets through.
    QCOMPARE(task.first().first().toInt(), 2);
}

// Where no notification service answers, the fallback shows the same texts; a click on its
// message opens what it names.
void DesktopNotificationsTest::withoutServiceTheFallback() {
    Fixture f;
    QStringList shown;
    f.notifications.setFallback([&](const QString& title, const QString& body) {
        shown << title << body;
        return true;
    });
    QSignalSpy task(&f.notifications, &DesktopNotifications::taskChosen);
    f.notifications.announce({followUp(42, "Anruf")});
    PrivateSessionBus::waitUntil([&] { return !shown.isEmpty(); });
    QCOMPARE(shown, (QStringList{"Wiedervorlage: Anruf (Webseite)", ""}));
    // The click on the fallback's message opens the follow-up it showed last, task 42 with project
    // 7.
    f.notifications.fallbackClicked();
    QCOMPARE(task.count(), 1);
    QCOMPARE(task.first(), (QVariantList{42, 7}));

    // Gone while the program runs: the next announcement takes the fallback again.
    QVERIFY(f.offerService());
    f.announce({followUp(1, "Angebot")});
    // Unregistering after a successful announcement checks that the component does not keep using
    // a service that has gone.
    f.bus.unregisterService(Service);
    f.notifications.announce(followUps(2));
    // Title and body from each of the two fallback calls make four entries; the server's single
    // record shows the second announcement never reached it.
    PrivateSessionBus::waitUntil([&] { return shown.size() == 4; });
    QCOMPARE(shown.at(2), QStringLiteral("2 Wiedervorlagen sind fällig"));
    QCOMPARE(f.server.shown.size(), 1);
}

void DesktopNotificationsTest::withoutBusTheFallback() {
    // A connection by a name never connected; here the fallback runs before announce returns, so
    // no wait precedes the comparison.
    DesktopNotifications notifications(QDBusConnection(QStringLiteral("no such bus")));
    QStringList shown;
    notifications.setFallback([&](const QString& title, const QString&) {
        shown << title;
        return true;
    });
    notifications.announce({followUp(1, "Anruf")});
    QCOMPARE(shown, QStringList{"Wiedervorlage: Anruf (Webseite)"});
}

// Neither service nor tray: nothing is shown, nothing is said, and a click that cannot come
// opens nothing.
void DesktopNotificationsTest::withoutFallbackNothing() {
    Fixture f;
    QSignalSpy task(&f.notifications, &DesktopNotifications::taskChosen);
    int asked = 0;
    f.notifications.setFallback([&](const QString&, const QString&) {
        ++asked;
        // Returning false reports that nothing was shown, so the later fallbackClicked must emit
        // nothing and no dialog may appear.
        return false;
    });
    f.notifications.announce({followUp(1, "Anruf")});
    PrivateSessionBus::waitUntil([&] { return asked == 1; });
    f.notifications.fallbackClicked();
    QCOMPARE(task.count(), 0);
    QVERIFY(TestEnvironment::dialogs().shown().isEmpty());
}

ORBENTA_TEST_MAIN(DesktopNotificationsTest)
#include "tst_desktopnotifications.moc"
