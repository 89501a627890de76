/*
 * Tests the absence watcher against a fake screen saver served on a private session bus, with the
 * program's clock fixed and moved by hand. Each test builds a Desktop, starts the watcher, then
 * moves the clock, lets the fake report activity, a lock or an unlock, and calls poll or settle.
 * The watcher's questions and the saver's signals travel over the bus, so settle must follow each
 * such step before the returned spy is read. A returned signal carries the begin and the end of an
 * absence, and the tests compare both times.
 */
#include "fakescreensaver.h"
#include "sessionbus.h"
#include "stopwatch/absenceoption.h"
#include "stopwatch/absencewatcher.h"
#include "testsupport.h"

#include <QSignalSpy>
#include <QTest>

namespace {

const QDate Day(2026, 3, 2);

// Sets the program's clock, which both the fake saver's idle time and the watcher read, to a time
// on Day.
void at(const QTime& time) {
    Clock::setNow(QDateTime(Day, time));
}

// A watcher on a session bus of the test's own, with the desktop's screen saver on it unless
// told otherwise; the clock at 12:00.
struct Desktop {
    TestEnvironment env;
    // Declared before the saver, whose last activity is taken from the clock when it is
    // constructed, so its idle time counts from 12:00.
    FixedClock clock{QDateTime(Day, QTime(12, 0))};
    PrivateSessionBus bus;
    FakeScreenSaver saver;
    // Declared after the bus, whose connection it is given; members are built in declaration
    // order.
    AbsenceWatcher watcher{bus.connection()};
    QSignalSpy returned{&watcher, &AbsenceWatcher::returned};

    explicit Desktop(bool withScreenSaver = true) {
        // Unregistered, nothing answers at the service's name; noScreenSaverNoAbsence relies on
        // that.
        if (withScreenSaver)
            bus.registerService(FakeScreenSaver::Service, FakeScreenSaver::Path, &saver);
    }
    // Everything the desktop said has reached the watcher and all its questions are answered.
    void settle() {
        // The round trip comes first so that what the saver emitted earlier is through the bus
        // before the wait for outstanding answers begins.
        PrivateSessionBus::roundTrip(bus.connection(), FakeScreenSaver::Service);
        PrivateSessionBus::waitUntil([this] { return !watcher.awaitingAnswer(); });
    }
    void poll() {
        // Asks for the idle time, and settle waits for the answer, so the returned count checked
        // next already reflects this poll.
        watcher.poll();
        settle();
    }
    // Begin and end of the index'th reported absence; the index must be below returned.size(),
    // which the tests check first.
    QList<QDateTime> absence(int index = 0) const {
        return {returned.at(index).at(0).toDateTime(), returned.at(index).at(1).toDateTime()};
    }
};

} // namespace

class TestAbsenceWatcher : public QObject {
    Q_OBJECT
private slots:
    void idleAbsence_data();
    void idleAbsence();
    void lockedScreen_data();
    void lockedScreen();
    void noScreenSaverNoAbsence();
    void stopForgetsTheAbsence();
    void pollsOnlyWhenDue();
};

void TestAbsenceWatcher::idleAbsence_data() {
    // With 0 no minutes are stored and the default applies; 10 minutes away from a limit of 10 is
    // not told while 11 is, so the absence must exceed the limit.
    QTest::addColumn<int>("option"); // 0: none stored
    QTest::addColumn<int>("awayMinutes");
    QTest::addColumn<bool>("told");
    QTest::newRow("35 of 10 (the default)") << 0 << 35 << true;
    QTest::newRow("just the 10 of the default") << 0 << 10 << false;
    QTest::newRow("11 of 10") << 0 << 11 << true;
    QTest::newRow("35 of 30") << 30 << 35 << true;
    QTest::newRow("35 of 40") << 40 << 35 << false;
    QTest::newRow("2 of 1") << 1 << 2 << true;
}

void TestAbsenceWatcher::idleAbsence() {
    QFETCH(int, option);
    QFETCH(int, awayMinutes);
    QFETCH(bool, told);
    Desktop desktop;
    QVERIFY2(desktop.bus.isValid(), qPrintable(desktop.bus.errorText()));
    if (option != 0)
        AbsenceOption::setMinutes(option);

    desktop.watcher.start();
    desktop.settle();
    at(QTime(12, 10)); // the last key pressed before the break
    desktop.saver.activity();
    desktop.poll();
    // For 35 minutes away this is 12:45; the poll at that moment still sees 35 minutes of idle
    // time but tells nothing, as nobody has come back yet.
    const QTime back = QTime(12, 10).addSecs(awayMinutes * 60);
    at(back); // still away
    desktop.poll();
    QCOMPARE(desktop.returned.size(), 0);
    at(back.addSecs(5));
    desktop.saver.activity();
    at(back.addSecs(30));
    // At back + 30 s the idle time is only 25 s, so the user has returned; the absence ends at
    // back, the last poll that still saw the break, not at the activity 5 s later.
    desktop.poll();

    QCOMPARE(desktop.returned.size(), told ? 1 : 0);
    if (told) // until the last moment the desktop still told of the break
        QCOMPARE(desktop.absence(), QList<QDateTime>({QDateTime(Day, QTime(12, 10)), QDateTime(Day, back)}));
}

void TestAbsenceWatcher::lockedScreen_data() {
    QTest::addColumn<QTime>("lastActivity");
    QTest::addColumn<QTime>("lockedAt");
    QTest::addColumn<QTime>("unlockedAt");
    QTest::addColumn<QTime>("begin"); // invalid: nothing told
    QTest::newRow("locked by hand") << QTime(12, 10) << QTime(12, 10) << QTime(12, 45)
                                    << QTime(12, 10);
    QTest::newRow("locked by the desktop after 5 minutes idle")
        << QTime(12, 5) << QTime(12, 10) << QTime(12, 45) << QTime(12, 5);
    // 12:10 to 12:19 is 9 minutes, below the default limit, so nothing is told; with the last
    // activity at 12:02 the same lock spans 17 minutes and is told from 12:02.
    QTest::newRow("short") << QTime(12, 10) << QTime(12, 10) << QTime(12, 19) << QTime();
    QTest::newRow("short, but idle before") << QTime(12, 2) << QTime(12, 10) << QTime(12, 19)
                                            << QTime(12, 2);
}

void TestAbsenceWatcher::lockedScreen() {
    QFETCH(QTime, lastActivity);
    QFETCH(QTime, lockedAt);
    QFETCH(QTime, unlockedAt);
    QFETCH(QTime, begin);
    Desktop desktop;
    QVERIFY2(desktop.bus.isValid(), qPrintable(desktop.bus.errorText()));
    desktop.watcher.start();
    desktop.settle();

    at(lastActivity);
    desktop.saver.activity();
    at(lockedAt);
    desktop.saver.lock();
    desktop.settle();
    // A mouse moved on the lock screen is no return.
    at(lockedAt.addSecs(60));
    desktop.saver.activity();
    desktop.poll();
    QCOMPARE(desktop.returned.size(), 0);
    at(unlockedAt);
    desktop.saver.unlock();
    desktop.settle();

    // The absence begins at the last activity before the lock, not at the lock itself, and ends at
    // the unlock.
    QCOMPARE(desktop.returned.size(), begin.isValid() ? 1 : 0);
    if (begin.isValid())
        QCOMPARE(desktop.absence(), QList<QDateTime>({QDateTime(Day, begin), QDateTime(Day, unlockedAt)}));
}

void TestAbsenceWatcher::noScreenSaverNoAbsence() {
    Desktop desktop(false);
    QVERIFY2(desktop.bus.isValid(), qPrintable(desktop.bus.errorText()));
    desktop.watcher.start();
    desktop.settle();
    at(QTime(13, 0));
    desktop.poll();
    at(QTime(14, 0));
    desktop.poll();
    QCOMPARE(desktop.returned.size(), 0);

    // No session bus at all: nothing asked, nothing told.
    AbsenceWatcher alone{QDBusConnection(QStringLiteral("no bus"))};
    alone.start();
    alone.poll();
    // Watching follows start even with no bus, and no question is left outstanding.
    QVERIFY(alone.watching());
    QVERIFY(!alone.awaitingAnswer());
}

void TestAbsenceWatcher::stopForgetsTheAbsence() {
    Desktop desktop;
    QVERIFY2(desktop.bus.isValid(), qPrintable(desktop.bus.errorText()));
    desktop.watcher.start();
    desktop.settle();
    at(QTime(12, 10));
    desktop.saver.activity();
    desktop.saver.lock();
    desktop.settle();
    desktop.watcher.stop(); // the stopwatch stopped meanwhile
    at(QTime(12, 45));
    desktop.saver.unlock();
    desktop.settle();
    at(QTime(13, 30));
    desktop.poll();
    QCOMPARE(desktop.returned.size(), 0);
    // Neither the unlock nor the poll after stop asks the saver, so the count stays at the two
    // questions made before stop.
    QCOMPARE(desktop.saver.idleQuestions, 2); // at the start and at the lock
}

void TestAbsenceWatcher::pollsOnlyWhenDue() {
    Desktop desktop;
    QVERIFY2(desktop.bus.isValid(), qPrintable(desktop.bus.errorText()));
    // Before start pollIfDue asks nothing.
    desktop.watcher.pollIfDue(); // not watching
    desktop.settle();
    QCOMPARE(desktop.saver.idleQuestions, 0);
    desktop.watcher.start();
    desktop.settle();
    QCOMPARE(desktop.saver.idleQuestions, 1);

    // Moves the clock, lets pollIfDue decide, waits for any answer and returns the running count
    // of idle questions.
    const auto tickAt = [&desktop](const QTime& time) {
        at(time);
        desktop.watcher.pollIfDue();
        desktop.settle();
        return desktop.saver.idleQuestions;
    };
    QCOMPARE(tickAt(QTime(12, 0, 1)), 1);
    QCOMPARE(tickAt(QTime(12, 0, 29)), 1);
    // Start asked at 12:00:00; a question is due again once 30 seconds have passed, so 12:00:29
    // asks nothing and 12:00:30 asks.
    QCOMPARE(tickAt(QTime(12, 0, 30)), 2);
    QCOMPARE(tickAt(QTime(12, 0, 31)), 2);
    // The clock put back by an hour: asked at once, not an hour later.
    QCOMPARE(tickAt(QTime(11, 0, 31)), 3);
    // After the question at 11:00:31 the next one is due 30 seconds after it, so one second later
    // nothing is asked.
    QCOMPARE(tickAt(QTime(11, 0, 32)), 3);
}

ORBENTA_TEST_MAIN(TestAbsenceWatcher)
#include "tst_absencewatcher.moc"
