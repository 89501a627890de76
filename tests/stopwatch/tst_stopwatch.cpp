/*
 * Tests the Stopwatch on a fresh database holding one project and one task, with the clock fixed
 * and moved by hand. A running stopwatch keeps one row per user in the Stoppuhr table, and the
 * tests compare that row, read back through stored(), with the stopwatch's own state, its signals
 * and the DataError that start throws. Several tests open a second Connection to the same database
 * to act as another session of the same user. Stopping only asks for a time entry through
 * stopRequested, while finish and discard end the stopwatch and remove its row; update and the
 * stopwatch's timer give the tick, ten-hour and midnight signals.
 */
#include "data/connection.h"
#include "data/dataerror.h"
#include "data/dataset.h"
#include "data/datetimevalue.h"
#include "platform/orbentaapplication.h"
#include "stopwatch/stopwatch.h"
#include "testsupport.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace std::chrono_literals;

namespace {

// The 400 ms of the start show that the stored and reported begin drops them.
const QDateTime Morning(QDate(2026, 12, 14), QTime(9, 15, 30, 400));

// A database with the project "Umbau" and its task "Planung", and a stopwatch of the user
// "anna" on it.
struct Fixture {
    // Declared first: the constructor creates its database, and connect reads its connection
    // string.
    TestEnvironment env;
    Connection connection;
    int project = 0;
    int task = 0;

    Fixture() {
        env.createDatabase();
        connect(connection);
        // insert returns the new row's first field, used here as the key of the project and of the
        // task.
        project = insert(QStringLiteral("Projects"), QStringLiteral("Bezeichnung"),
                         QStringLiteral("Umbau"));
        task = insert(QStringLiteral("Aufgaben"), QStringLiteral("ABezeichnung"),
                      QStringLiteral("Planung"));
        // Gives the single task the project, so that a stopwatch on it belongs to the project too.
        connection.execute(QStringLiteral("update Aufgaben set AProjectnr=%1").arg(project));
    }
    // Opens any Connection on the test's database; a second Connection opened this way acts as
    // another session.
    void connect(Connection& other) {
        other.setConnectionString(env.connectionString());
        other.open();
    }
    // Opens the whole table, appends one row with only the given column set, posts it and reads
    // back field 0.
    int insert(const QString& table, const QString& column, const QString& text) {
        Dataset data(connection, QStringLiteral("fill"));
        data.setSql(QStringLiteral("Select * From ") + table);
        data.open();
        data.append();
        data.fieldByName(column).setAsString(text);
        data.post();
        return data.field(0).asInteger();
    }
    // The stored rows of the table Stoppuhr, as "user PRID AID begin subtracted".
    QStringList stored() {
        Dataset data(connection, QStringLiteral("check"));
        data.setSql(QStringLiteral("Select * From Stoppuhr order by ID"));
        data.open();
        QStringList rows;
        for (data.first(); !data.eof(); data.next()) {
            const auto text = [&](const char* column) {
                return data.fieldByName(QLatin1String(column)).asString();
            };
            // An empty AID becomes an empty text, so a row on the project alone has two spaces
            // between the project number and the begin; Abzug is a fraction of a day, times 86400
            // gives seconds, so 15 minutes gives 900.
            rows << QStringList{text("Benutzer"), text("PRID"), text("AID"),
                                DateTimeValue::toDateTime(
                                    data.fieldByName(QStringLiteral("Beginn")).asDateTime())
                                    .toString(QStringLiteral("dd.MM.yyyy HH:mm:ss")),
                                QString::number(qRound64(
                                    data.fieldByName(QStringLiteral("Abzug")).asDateTime() *
                                    86400))}
                        .join(QLatin1Char(' '));
        }
        return rows;
    }
};

// The same format as stored(), to whole seconds.
QString text(const QDateTime& moment) {
    return moment.toString(QStringLiteral("dd.MM.yyyy HH:mm:ss"));
}

} // namespace

class StopwatchTest : public QObject {
    Q_OBJECT
private slots:
    void startCounts_data();
    void startCounts();
    void aRestartFindsItAgain();
    void oneAtATimePerUser();
    void twoSessionsStartingAtOnce();
    void stopAsksForTheEntryAndRunsOn_data();
    void stopAsksForTheEntryAndRunsOn();
    void finishAndDiscardEndIt();
    void tellsOnce_data();
    void tellsOnce();
    void ticksOnlyWhileRunning();
};

void StopwatchTest::startCounts_data() {
    // On a task the title is the task's, on the project alone (task 0) the project's.
    QTest::addColumn<bool>("onTask");
    QTest::addColumn<QString>("title");
    QTest::newRow("task") << true << "Planung";
    QTest::newRow("project alone") << false << "Umbau";
}

void StopwatchTest::startCounts() {
    QFETCH(bool, onTask);
    QFETCH(QString, title);
    Fixture f;
    FixedClock clock(Morning);
    Stopwatch stopwatch(f.connection, QStringLiteral("anna"));
    QSignalSpy started(&stopwatch, &Stopwatch::started);
    stopwatch.start(f.project, onTask ? f.task : 0);
    QCOMPARE(started.size(), 1);
    QVERIFY(stopwatch.running());
    QCOMPARE(stopwatch.title(), title);
    // Whole seconds only: the milliseconds of the start are dropped.
    QCOMPARE(text(stopwatch.begin()), QStringLiteral("14.12.2026 09:15:30"));
    QCOMPARE(f.stored(), QStringList{QStringLiteral("anna %1 %2 14.12.2026 09:15:30 0")
                                         .arg(f.project)
                                         .arg(onTask ? QString::number(f.task) : QString())});
    QCOMPARE(stopwatch.elapsedText(), QStringLiteral("0:00"));

    // 1 h 22 min 35 s shows as "1:22": the seconds are dropped, not rounded; hours go past 9
    // without a leading zero, as "12:05" shows.
    Clock::setNow(Morning.addSecs(3600 + 22 * 60 + 35));
    QCOMPARE(stopwatch.elapsed(), 1h + 22min + 35s);
    QCOMPARE(stopwatch.elapsedText(), QStringLiteral("1:22"));
    Clock::setNow(Morning.addSecs(12 * 3600 + 5 * 60));
    QCOMPARE(stopwatch.elapsedText(), QStringLiteral("12:05"));
}

void StopwatchTest::aRestartFindsItAgain() {
    Fixture f;
    FixedClock clock(Morning);
    {
        // Destroyed at the end of the block without being stopped, so its row stays in the table.
        Stopwatch before(f.connection, QStringLiteral("anna"));
        before.start(f.project, f.task);
        Clock::setNow(Morning.addSecs(3600));
        // Two subtractions add up to 15 minutes, which the restored stopwatch reads back.
        before.subtract(10min);
        before.subtract(5min);
    } // the program ends without stopping it

    Connection later;
    f.connect(later);
    Stopwatch other(later, QStringLiteral("ben"));
    // Another user's restore finds no row and leaves the stopwatch stopped.
    QVERIFY(!other.restore());
    QVERIFY(!other.running());

    Stopwatch again(later, QStringLiteral("anna"));
    // A restored stopwatch emits startedAgain, not started.
    QSignalSpy startedAgain(&again, &Stopwatch::startedAgain);
    QVERIFY(again.restore());
    QCOMPARE(startedAgain.size(), 1);
    QVERIFY(again.running());
    QCOMPARE(again.project(), f.project);
    QCOMPARE(again.task(), f.task);
    QCOMPARE(again.title(), QStringLiteral("Planung"));
    QCOMPARE(text(again.begin()), QStringLiteral("14.12.2026 09:15:30"));
    QCOMPARE(again.subtracted(), 15min);
    // The clock stands at 10:15:30.400: one hour since the stored begin less the 15 minutes
    // subtracted is 45 minutes, the 400 ms not counted.
    QCOMPARE(again.elapsed(), 45min);
}

void StopwatchTest::oneAtATimePerUser() {
    Fixture f;
    FixedClock clock(Morning);
    Stopwatch anna(f.connection, QStringLiteral("anna"));
    anna.start(f.project, f.task);
    // A second start in the same session throws while the first runs.
    QVERIFY_THROWS_EXCEPTION(DataError, anna.start(f.project, 0));

    // The same user in another session: the stored one counts.
    Connection second;
    f.connect(second);
    Stopwatch elsewhere(second, QStringLiteral("anna"));
    // This session knew of no stopwatch, yet the stored row of the same user makes start throw,
    // and the failed start leaves it stopped.
    QVERIFY_THROWS_EXCEPTION(DataError, elsewhere.start(f.project, 0));
    QVERIFY(!elsewhere.running());

    // Another user has a stopwatch of their own.
    Stopwatch ben(second, QStringLiteral("ben"));
    ben.start(f.project, 0);
    QCOMPARE(f.stored().size(), 2);
    // Anna's failed start on the project alone left her task as it was.
    QCOMPARE(anna.task(), f.task);
}

// Two sessions of one user, both idle, start at the same moment: the one stored first runs, the
// other is told so and keeps nothing; it finds the running one when it looks again.
void StopwatchTest::twoSessionsStartingAtOnce() {
    Fixture f;
    FixedClock clock(Morning);
    Connection second;
    f.connect(second);
    Stopwatch here(f.connection, QStringLiteral("anna"));
    Stopwatch there(second, QStringLiteral("anna"));
    QVERIFY(!here.restore());
    QVERIFY(!there.restore());

    // Neither session found a row on restore, so both believe nobody runs; the one that stores
    // first wins.
    here.start(f.project, f.task);
    try {
        there.start(f.project, 0);
        QFAIL("a second stopwatch of the same user was started");
    } catch (const DataError& e) {
        QCOMPARE(e.message(), QStringLiteral("Die Stoppuhr läuft schon in einer anderen Sitzung."));
    }
    QVERIFY(!there.running());
    QCOMPARE(
        f.stored(),
        QStringList{QStringLiteral("anna %1 %2 14.12.2026 09:15:30 0").arg(f.project).arg(f.task)});
    // After the refusal a restore finds the row the other session stored.
    QVERIFY(there.restore());
    QCOMPARE(there.task(), f.task);
}

void StopwatchTest::stopAsksForTheEntryAndRunsOn_data() {
    QTest::addColumn<int>("subtractSeconds");
    QTest::addColumn<bool>("now");             // stop(), at the clock's now
    QTest::addColumn<int>("stopAfterSeconds"); // else stopAt() that long after the start
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    QTest::newRow("now") << 0 << true << 0 << "14.12.2026 09:15:30"
                         << "14.12.2026 11:40:07";
    // 1800 seconds subtracted move the entry's start by 30 minutes, from 09:15:30 to 09:45:30; the
    // end stays at the clock's now without its milliseconds.
    QTest::newRow("absence subtracted") << 1800 << true << 0 << "14.12.2026 09:45:30"
                                        << "14.12.2026 11:40:07";
    QTest::newRow("at an earlier moment") << 0 << false << 3600 << "14.12.2026 09:15:30"
                                          << "14.12.2026 10:15:30";
    // A stop moment 60 seconds before the start gives an entry that ends at its begin.
    QTest::newRow("before the start") << 0 << false << -60 << "14.12.2026 09:15:30"
                                      << "14.12.2026 09:15:30";
}

void StopwatchTest::stopAsksForTheEntryAndRunsOn() {
    QFETCH(int, subtractSeconds);
    QFETCH(bool, now);
    QFETCH(int, stopAfterSeconds);
    QFETCH(QString, from);
    QFETCH(QString, to);
    Fixture f;
    FixedClock clock(Morning);
    Stopwatch stopwatch(f.connection, QStringLiteral("anna"));
    stopwatch.start(f.project, f.task);
    // The subtraction is made at this moment, after the start, as during a running stopwatch.
    Clock::setNow(QDateTime(QDate(2026, 12, 14), QTime(11, 40, 7, 600)));
    stopwatch.subtract(std::chrono::seconds(subtractSeconds));

    QSignalSpy requested(&stopwatch, &Stopwatch::stopRequested);
    QSignalSpy stopped(&stopwatch, &Stopwatch::stopped);
    if (now)
        stopwatch.stop();
    else
        stopwatch.stopAt(stopwatch.begin().addSecs(stopAfterSeconds));
    QCOMPARE(requested.size(), 1);
    // The requested entry comes as the signal's first argument.
    const auto period = requested.at(0).at(0).value<StopwatchPeriod>();
    QCOMPARE(period.project, f.project);
    QCOMPARE(period.task, f.task);
    QCOMPARE(text(period.from), from);
    QCOMPARE(text(period.to), to);
    // Nothing ends before the entry is stored.
    QCOMPARE(stopped.size(), 0);
    QVERIFY(stopwatch.running());
    // The row stays until the stopwatch is finished or discarded.
    QCOMPARE(f.stored().size(), 1);
}

void StopwatchTest::finishAndDiscardEndIt() {
    Fixture f;
    FixedClock clock(Morning);
    Stopwatch stopwatch(f.connection, QStringLiteral("anna"));
    // Ben's stopwatch on the same connection shows that ending Anna's removes only her row.
    Stopwatch ben(f.connection, QStringLiteral("ben"));
    ben.start(f.project, 0);
    QSignalSpy stopped(&stopwatch, &Stopwatch::stopped);
    // The first pass ends it with finish, the second with discard; both must reset it the same
    // way.
    for (const bool finish : {true, false}) {
        stopwatch.start(f.project, f.task);
        finish ? stopwatch.finish() : stopwatch.discard();
        QVERIFY(!stopwatch.running());
        QCOMPARE(stopwatch.elapsed(), 0s);
        QCOMPARE(stopwatch.title(), QString());
        // Only the user's own row goes.
        QCOMPARE(f.stored().size(), 1);
        QVERIFY(f.stored().at(0).startsWith(QStringLiteral("ben ")));
    }
    // Each of the two ends emitted stopped once.
    QCOMPARE(stopped.size(), 2);
    // A stopwatch that does not run has nothing to stop.
    QSignalSpy requested(&stopwatch, &Stopwatch::stopRequested);
    // Neither stop nor discard of a stopwatch that is not running emits stopRequested or stopped.
    stopwatch.stop();
    stopwatch.discard();
    QCOMPARE(requested.size(), 0);
    QCOMPARE(stopped.size(), 2);
}

void StopwatchTest::tellsOnce_data() {
    QTest::addColumn<QTime>("start");
    QTest::addColumn<int>("laterSeconds");
    QTest::addColumn<int>("tenHours");
    QTest::addColumn<int>("midnight");
    // The ten-hour notice comes at exactly ten hours: 9 h 59 min 59 s after the start gives none.
    QTest::newRow("nine hours") << QTime(8, 0) << 9 * 3600 + 3599 << 0 << 0;
    QTest::newRow("ten hours") << QTime(8, 0) << 10 * 3600 << 1 << 0;
    // From 22:00, 2 hours less a second is 23:59:59 of the same day, so midnight has not passed; 2
    // hours is 00:00 of the next day.
    QTest::newRow("just before midnight") << QTime(22, 0) << 2 * 3600 - 1 << 0 << 0;
    QTest::newRow("midnight") << QTime(22, 0) << 2 * 3600 << 0 << 1;
    // From 20:00 ten hours reach 06:00 of the next day, so both notices are due.
    QTest::newRow("both") << QTime(20, 0) << 10 * 3600 << 1 << 1;
}

void StopwatchTest::tellsOnce() {
    QFETCH(QTime, start);
    QFETCH(int, laterSeconds);
    QFETCH(int, tenHours);
    QFETCH(int, midnight);
    Fixture f;
    const QDateTime begin(QDate(2026, 12, 14), start);
    FixedClock clock(begin);
    Stopwatch stopwatch(f.connection, QStringLiteral("anna"));
    QSignalSpy ticks(&stopwatch, &Stopwatch::tick);
    QSignalSpy toldTenHours(&stopwatch, &Stopwatch::tenHoursReached);
    QSignalSpy toldMidnight(&stopwatch, &Stopwatch::midnightPassed);
    stopwatch.start(f.project, f.task);
    // Halfway, at the mark, and at the mark again: each update ticks, giving 3 ticks, and the
    // repeat shows a notice is not given a second time.
    for (const int step : {laterSeconds / 2, laterSeconds, laterSeconds}) {
        Clock::setNow(begin.addSecs(step));
        stopwatch.update();
    }
    QCOMPARE(ticks.size(), 3);
    QCOMPARE(toldTenHours.size(), tenHours);
    QCOMPARE(toldMidnight.size(), midnight);
    // A day later both have come, each once, however long it runs on.
    for (const int days : {1, 2}) {
        Clock::setNow(begin.addDays(days).addSecs(laterSeconds));
        stopwatch.update();
    }
    QCOMPARE(toldTenHours.size(), 1);
    QCOMPARE(toldMidnight.size(), 1);
}

void StopwatchTest::ticksOnlyWhileRunning() {
    Fixture f;
    FixedClock clock(Morning);
    Stopwatch stopwatch(f.connection, QStringLiteral("anna"));
    // The stopwatch's timer, found as its QTimer child.
    auto* timer = stopwatch.findChild<QTimer*>();
    QVERIFY(timer);
    // Not running, there is nothing to tick and the timer is off.
    QCOMPARE(stopwatch.tickInterval(), 0ms);
    QVERIFY(!timer->isActive());

    stopwatch.start(f.project, f.task);
    QCOMPARE(stopwatch.tickInterval(), 1000ms);
    QVERIFY(timer->isActive());
    QCOMPARE(timer->interval(), 1000);

    QSignalSpy ticks(&stopwatch, &Stopwatch::tick);
    stopwatch.setShown(false);
    // Hidden, it ticks once a minute, and the change alone emits no tick.
    QCOMPARE(stopwatch.tickInterval(), 60000ms);
    QCOMPARE(timer->interval(), 60000);
    QCOMPARE(ticks.size(), 0);
    // Shown again, the display is brought up to date at once.
    stopwatch.setShown(true);
    QCOMPARE(timer->interval(), 1000);
    QCOMPARE(ticks.size(), 1);

    // Discarding stops the timer, so a stopped stopwatch does not tick.
    stopwatch.discard();
    QVERIFY(!timer->isActive());
    QCOMPARE(stopwatch.tickInterval(), 0ms);
}

ORBENTA_TEST_MAIN(StopwatchTest)
#include "tst_stopwatch.moc"
