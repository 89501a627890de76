#include "data/connection.h"
#include "data/dataset.h"
#include "data/datetimevalue.h"
#include "reminders/reminderclock.h"
#include "seed.h"
#include "testsupport.h"

#include <QSignalSpy>

namespace {

const QDate Today(2024, 5, 15);

QStringList titles(const QList<DueFollowUp>& followUps) {
    QStringList result;
    for (const DueFollowUp& followUp : followUps)
        result << followUp.title;
    return result;
}

// A database of its own with two projects, the clock fixed at a moment and a reminder clock on
// it, not yet started.
struct Fixture {
    explicit Fixture(const QDateTime& now) : clock(now) {
        env.createDatabase();
        connection.setConnectionString(env.connectionString());
        connection.open();
        Dataset projects(connection, QStringLiteral("p"));
        projects.setSql(QStringLiteral("Select * From Projects"));
        projects.open();
        web = Seed::project(projects, {{"Bezeichnung", "Webseite"}});
        old = Seed::project(projects, {{"Bezeichnung", "Altprojekt"}, {"Archiv", 1}});
    }
    int addTask(const QString& title, const QVariant& followUp, int project = 0,
                const QVariant& done = QVariant()) {
        Dataset tasks(connection, QStringLiteral("t"));
        tasks.setSql(QStringLiteral("Select * From Aufgaben"));
        tasks.open();
        return Seed::task(tasks, project ? project : web,
                          {{"ABezeichnung", title}, {"AWV", followUp}, {"AErledigt", done}});
    }
    void change(int task, const char* column, const QVariant& value) {
        Dataset tasks(connection, QStringLiteral("t"));
        tasks.setSql(QStringLiteral("Select * From Aufgaben where Anr=%1").arg(task));
        tasks.open();
        tasks.edit();
        if (value.typeId() == QMetaType::QDate)
            tasks.fieldByName(QLatin1String(column))
                .setAsDateTime(DateTimeValue::fromDate(value.toDate()));
        tasks.post();
    }
    QList<DueFollowUp> announcedAt(const QDateTime& moment) {
        Clock::setNow(moment);
        QSignalSpy spy(&reminders, &ReminderClock::due);
        reminders.check();
        if (spy.count() > 1)
            return {DueFollowUp{-1, -1, QStringLiteral("more than one announcement"), {}, {}}};
        return spy.isEmpty() ? QList<DueFollowUp>{}
                             : spy.first().first().value<QList<DueFollowUp>>();
    }

    FixedClock clock;
    TestEnvironment env;
    Connection connection;
    ReminderClock reminders{connection};
    int web = 0;
    int old = 0;
};

} // namespace

class ReminderClockTest : public QObject {
    Q_OBJECT
private slots:
    void dueAtStart_data();
    void dueAtStart();
    void dueAtMidnight();
    void eachFollowUpOnce();
    void stoppedClockWaitsForNothing();
    void engineErrorToldOnce();
};

void ReminderClockTest::dueAtStart_data() {
    QTest::addColumn<QTime>("timeOfDay");
    QTest::newRow("midnight") << QTime(0, 0);
    QTest::newRow("morning") << QTime(10, 30);
    QTest::newRow("last second") << QTime(23, 59, 59);
}

// At start every follow-up whose date has come and whose task is not done, as one
// announcement ordered by project and task title; archived projects' too.
void ReminderClockTest::dueAtStart() {
    QFETCH(QTime, timeOfDay);
    Fixture f(QDateTime(Today, timeOfDay));
    f.addTask(QStringLiteral("heute"), Today);
    f.addTask(QStringLiteral("morgen"), Today.addDays(1));
    f.addTask(QStringLiteral("gestern erledigt"), Today.addDays(-1), 0, Today);
    f.addTask(QStringLiteral("ohne Wiedervorlage"), QVariant());
    f.addTask(QStringLiteral("Angebot"), Today.addDays(-3));
    const int archived = f.addTask(QStringLiteral("alt"), Today.addDays(-30), f.old);

    QSignalSpy spy(&f.reminders, &ReminderClock::due);
    f.reminders.start();
    QCOMPARE(spy.count(), 1);
    const auto due = spy.first().first().value<QList<DueFollowUp>>();
    QCOMPARE(titles(due), (QStringList{"alt", "Angebot", "heute"}));
    QCOMPARE(due.first(), (DueFollowUp{archived, f.old, QStringLiteral("alt"),
                                       QStringLiteral("Altprojekt"), Today.addDays(-30)}));
}

// Late in the evening nothing is due; the clock wakes at the next full minute, which is
// midnight, and then announces the follow-up of the new day, once.
void ReminderClockTest::dueAtMidnight() {
    Fixture f(QDateTime(Today.addDays(-1), QTime(23, 59, 30)));
    const int task = f.addTask(QStringLiteral("Rückruf"), Today);
    QSignalSpy spy(&f.reminders, &ReminderClock::due);
    f.reminders.start();
    QCOMPARE(spy.count(), 0);
    QVERIFY(f.reminders.timer().isActive());
    QVERIFY(f.reminders.timer().isSingleShot());
    QCOMPARE(f.reminders.timer().interval(), 30000);
    QCOMPARE(f.reminders.nextCheck(), QDateTime(Today, QTime(0, 0)));

    const QList<DueFollowUp> due = f.announcedAt(QDateTime(Today, QTime(0, 0)));
    QCOMPARE(due.size(), 1);
    QCOMPARE(due.first().task, task);
    QCOMPARE(due.first().projectTitle, QStringLiteral("Webseite"));
    QCOMPARE(f.reminders.nextCheck(), QDateTime(Today, QTime(0, 1)));
    QCOMPARE(f.reminders.timer().interval(), 60000);

    QVERIFY(f.announcedAt(QDateTime(Today, QTime(0, 1))).isEmpty());
    QVERIFY(f.announcedAt(QDateTime(Today, QTime(9, 0))).isEmpty());
}

// A follow-up is announced once; one added or moved while the program runs comes at the next
// check when its date has come, alone; a task done meanwhile is not announced.
void ReminderClockTest::eachFollowUpOnce() {
    Fixture f(QDateTime(Today, QTime(8, 0)));
    const int call = f.addTask(QStringLiteral("Anruf"), Today);
    QSignalSpy spy(&f.reminders, &ReminderClock::due);
    f.reminders.start();
    QCOMPARE(spy.count(), 1);

    f.addTask(QStringLiteral("Angebot"), Today);
    const int later = f.addTask(QStringLiteral("Bericht"), Today.addDays(1));
    QCOMPARE(titles(f.announcedAt(QDateTime(Today, QTime(8, 1)))), QStringList{"Angebot"});

    // Put off to tomorrow, the call is a follow-up of its own again.
    f.change(call, "AWV", Today.addDays(1));
    f.change(later, "AErledigt", Today);
    QVERIFY(f.announcedAt(QDateTime(Today, QTime(8, 2))).isEmpty());
    QCOMPARE(titles(f.announcedAt(QDateTime(Today.addDays(1), QTime(0, 0)))), QStringList{"Anruf"});
}

// Stopped, the clock neither wakes nor announces; started again it announces only what is new.
void ReminderClockTest::stoppedClockWaitsForNothing() {
    Fixture f(QDateTime(Today, QTime(8, 0)));
    f.addTask(QStringLiteral("Anruf"), Today);
    QSignalSpy spy(&f.reminders, &ReminderClock::due);
    f.reminders.start();
    f.reminders.stop();
    QVERIFY(!f.reminders.timer().isActive());
    QVERIFY(!f.reminders.nextCheck().isValid());

    f.addTask(QStringLiteral("Angebot"), Today);
    Clock::setNow(QDateTime(Today, QTime(9, 0)));
    f.reminders.start();
    QCOMPARE(spy.count(), 2);
    QCOMPARE(titles(spy.last().first().value<QList<DueFollowUp>>()), QStringList{"Angebot"});
    QVERIFY(f.reminders.timer().isActive());
}

// An engine error reaches the caller the first time only; the clock goes on, and once the
// database answers again the follow-up is announced.
void ReminderClockTest::engineErrorToldOnce() {
    Fixture f(QDateTime(Today, QTime(8, 0)));
    f.addTask(QStringLiteral("Anruf"), Today);
    f.connection.execute(QStringLiteral("alter table Aufgaben rename to AufgabenWeg"));
    QVERIFY_THROWS_EXCEPTION(std::exception, f.reminders.start());
    QVERIFY(f.reminders.timer().isActive());
    QVERIFY(f.announcedAt(QDateTime(Today, QTime(8, 1))).isEmpty()); // quiet, no exception
    f.connection.execute(QStringLiteral("alter table AufgabenWeg rename to Aufgaben"));
    QCOMPARE(titles(f.announcedAt(QDateTime(Today, QTime(8, 2)))), QStringList{"Anruf"});
}

ORBENTA_TEST_MAIN(ReminderClockTest)
#include "tst_reminderclock.moc"
