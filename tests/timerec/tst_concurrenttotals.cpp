#include "billing/projectvalue.h"
#include "data/datetimevalue.h"
#include "data/tdm.h"
#include "testsupport.h"
#include "timerec/efforttotals.h"

#include <QCoreApplication>
#include <QTest>

#include <barrier>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

// Several users on one server saving time entries to the same task at the same moment: every
// save waits for the one before it, so no total misses an entry. Always on the server: a
// database file has a single writer anyway.
class ConcurrentTotalsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void totalsExactWhenSavingAtOnce();
    void entryOfProjectDeletedMeanwhileIsRefused();
};

namespace {

constexpr int Users = 8;
constexpr int SavesEach = 200;
constexpr int DeleteEvery = 10; // after every tenth save the user deletes one of his entries

// What a user saved: the effort of his entries still stored, in days, or why he stopped.
struct Outcome {
    double saved = 0;
    QString failure;
};

// The stored totals against the sums of the entries, between two rounds of saves.
struct Referee {
    Tdm dm{QCoreApplication::applicationDirPath() + QLatin1Char('/')};
    EffortTotals totals{dm};
    int project = 0;
    int task = 0;
    int round = 0;
    QStringList wrong;

    std::unique_ptr<Dataset> stored(const QString& sql) {
        auto query = std::make_unique<Dataset>(dm.ADOConnection1, QStringLiteral("check"));
        query->setSql(sql);
        query->open();
        return query;
    }
    void check() noexcept {
        // The first time all have just connected; nothing is saved yet.
        if (round++ == 0)
            return;
        try {
            const double taskSum = totals.taskSum(task);
            const double taskTotal =
                stored(QStringLiteral("Select * from Aufgaben where Anr=") + QString::number(task))
                    ->fieldByName(QStringLiteral("AGesamtZeit"))
                    .asDateTime();
            if (taskTotal != taskSum)
                wrong << QStringLiteral("Runde %1: Aufgabe %2 statt %3")
                             .arg(round - 1)
                             .arg(taskTotal)
                             .arg(taskSum);
            const QString projectSum = showtime(totals.projectSum(project));
            const QString projectTotal = stored(QStringLiteral("Select * from Projects where Nr=") +
                                                QString::number(project))
                                             ->fieldByName(QStringLiteral("GesamtZeit"))
                                             .asString();
            if (projectTotal != projectSum)
                wrong << QStringLiteral("Runde %1: Projekt %2 statt %3")
                             .arg(round - 1)
                             .arg(projectTotal, projectSum);
            const QString value = ProjectValue::compute(dm.ADOConnection1, project).toText();
            const QString storedValue = stored(QStringLiteral("Select * from Projects where Nr=") +
                                               QString::number(project))
                                            ->fieldByName(QStringLiteral("Leistungswert"))
                                            .asString();
            if (storedValue != value)
                wrong << QStringLiteral("Runde %1: Leistungswert %2 statt %3")
                             .arg(round - 1)
                             .arg(storedValue, value);
        } catch (const std::exception& e) {
            wrong << QString::fromUtf8(e.what());
        }
    }
};

// One user, in a thread of his own: a data module of his own on the server, the project open,
// saving entries to the task as the time entry editor does and deleting some as the time list
// does. In every round all users save at once; between rounds the referee looks.
template <typename Rounds>
void work(const QString& uri, int project, int task, int number, Rounds& rounds, Outcome& outcome) {
    try {
        Tdm dm(QCoreApplication::applicationDirPath() + QLatin1Char('/'));
        EffortTotals totals(dm);
        dm.ADOConnection1.setConnectionString(uri);
        dm.ADOConnection1.open();
        dm.Projekte.setSql(QStringLiteral("Select * from Projects where Nr=") +
                           QString::number(project));
        dm.Projekte.open();
        Dataset& times = dm.Time;
        times.setSql(QStringLiteral("Select * From PRZeiten where ID<0"));
        times.open();
        rounds.arrive_and_wait();
        for (int i = 1; i <= SavesEach; ++i) {
            // Sixteenths of a day add up exactly in any order.
            const double effort = double((number + i) % 8 + 1) / 16;
            times.append();
            times.fieldByName(QStringLiteral("PRID")).setAsInteger(project);
            times.fieldByName(QStringLiteral("AID")).setAsInteger(task);
            times.fieldByName(QStringLiteral("Bezeichnung"))
                .setAsString(QStringLiteral("Benutzer %1, Eintrag %2").arg(number).arg(i));
            times.fieldByName(QStringLiteral("Aufwand")).setAsDateTime(effort);
            totals.store([&times] { times.post(); }, {task}, project);
            outcome.saved += effort;
            if (i % DeleteEvery == 0) {
                times.moveTo(i / DeleteEvery);
                const double deleted = times.fieldByName(QStringLiteral("Aufwand")).asFloat();
                totals.store([&times] { times.deleteRecord(); }, {task}, project);
                outcome.saved -= deleted;
            }
            rounds.arrive_and_wait();
        }
    } catch (const std::exception& e) {
        outcome.failure = QString::fromUtf8(e.what());
        rounds.arrive_and_drop();
    }
}

} // namespace

void ConcurrentTotalsTest::initTestCase() {
    // The databases of this program lie on its own server.
    qputenv("ORBENTA_TEST_ENGINE", "postgres");
}

void ConcurrentTotalsTest::totalsExactWhenSavingAtOnce() {
    TestEnvironment env;
    FixedClock clock(QDateTime(QDate(2009, 6, 23), QTime(9, 0)));
    Tdm dm(QCoreApplication::applicationDirPath() + QLatin1Char('/'));
    env.connectDataModule(dm);
    QVERIFY(dm.ADOConnection1.onServer());
    Dataset fill(dm.ADOConnection1, QStringLiteral("fill"));
    fill.setSql(QStringLiteral("Select * from Projects"));
    fill.open();
    fill.append();
    fill.fieldByName(QStringLiteral("Bezeichnung")).setAsString(QStringLiteral("Haus 'Süd'"));
    fill.fieldByName(QStringLiteral("Stundensatz")).setAsString(QStringLiteral("90"));
    fill.post();
    const int project = fill.fieldByName(QStringLiteral("Nr")).asInteger();
    fill.close();
    fill.setSql(QStringLiteral("Select * from Aufgaben"));
    fill.open();
    fill.append();
    fill.fieldByName(QStringLiteral("AProjectnr")).setAsInteger(project);
    fill.fieldByName(QStringLiteral("ABezeichnung")).setAsString(QStringLiteral("Entwurf"));
    fill.post();
    const int task = fill.fieldByName(QStringLiteral("Anr")).asInteger();

    Referee referee;
    referee.dm.ADOConnection1.setConnectionString(env.connectionString());
    referee.dm.ADOConnection1.open();
    referee.project = project;
    referee.task = task;
    const auto between = [&referee]() noexcept { referee.check(); };
    std::barrier rounds(Users, between);
    std::vector<Outcome> outcomes(Users);
    std::vector<std::thread> users;
    for (int n = 0; n < Users; ++n)
        users.emplace_back(work<decltype(rounds)>, env.connectionString(), project, task, n,
                           std::ref(rounds), std::ref(outcomes[size_t(n)]));
    for (std::thread& user : users)
        user.join();
    QCOMPARE(referee.wrong.join(QLatin1Char('\n')), QString());
    QCOMPARE(referee.round, SavesEach + 1);
    double expected = 0;
    for (const Outcome& outcome : outcomes) {
        QCOMPARE(outcome.failure, QString());
        expected += outcome.saved;
    }

    EffortTotals totals(dm);
    QCOMPARE(totals.taskSum(task), expected);
    QCOMPARE(totals.projectSum(project), expected);
    Dataset check(dm.ADOConnection1, QStringLiteral("check"));
    check.setSql(QStringLiteral("Select count(*) as n from PRZeiten"));
    check.open();
    QCOMPARE(check.field(0).asInteger(), Users * (SavesEach - SavesEach / DeleteEvery));
    check.close();
    check.setSql(QStringLiteral("Select * from Aufgaben where Anr=") + QString::number(task));
    check.open();
    QCOMPARE(check.fieldByName(QStringLiteral("AGesamtZeit")).asDateTime(), expected);
    check.close();
    check.setSql(QStringLiteral("Select * from Projects where Nr=") + QString::number(project));
    check.open();
    QCOMPARE(check.fieldByName(QStringLiteral("GesamtZeit")).asString(), showtime(expected));
    // The value of the time at 90 an hour, kept in the same writes.
    QCOMPARE(check.fieldByName(QStringLiteral("Leistungswert")).asCurrency(),
             Currency::fromDouble(expected * 24 * 90));
}

// The other user's deletion came first: the save waits for it and then finds no project, so no
// entry is left behind for a project that is gone.
void ConcurrentTotalsTest::entryOfProjectDeletedMeanwhileIsRefused() {
    TestEnvironment env;
    FixedClock clock(QDateTime(QDate(2009, 6, 23), QTime(9, 0)));
    Tdm dm(QCoreApplication::applicationDirPath() + QLatin1Char('/'));
    env.connectDataModule(dm);
    dm.Projekte.setSql(QStringLiteral("Select * from Projects"));
    dm.Projekte.open();
    dm.Projekte.append();
    dm.Projekte.fieldByName(QStringLiteral("Bezeichnung")).setAsString(QStringLiteral("Umbau"));
    dm.Projekte.post();
    const int project = dm.Projekte.fieldByName(QStringLiteral("Nr")).asInteger();

    Connection other;
    other.setConnectionString(env.connectionString());
    other.open();
    other.execute(QStringLiteral("delete from Projects where Nr=") + QString::number(project));

    Dataset& times = dm.Time;
    times.setSql(QStringLiteral("Select * From PRZeiten where ID<0"));
    times.open();
    times.append();
    times.fieldByName(QStringLiteral("PRID")).setAsInteger(project);
    times.fieldByName(QStringLiteral("Bezeichnung")).setAsString(QStringLiteral("Aufmaß"));
    times.fieldByName(QStringLiteral("Aufwand")).setAsDateTime(0.25);
    EffortTotals totals(dm);
    try {
        totals.store([&times] { times.post(); }, {}, project);
        QFAIL("stored for a deleted project");
    } catch (const DataError& e) {
        QCOMPARE(
            e.message(),
            QStringLiteral("Das Projekt wurde inzwischen von einem anderen Benutzer gelöscht."));
    }
    QCOMPARE(times.state(), Dataset::State::Insert); // the typed entry stays in its edit
    Dataset check(dm.ADOConnection1, QStringLiteral("check"));
    check.setSql(QStringLiteral("Select count(*) as n from PRZeiten"));
    check.open();
    QCOMPARE(check.field(0).asInteger(), 0);
}

ORBENTA_TEST_MAIN(ConcurrentTotalsTest)
#include "tst_concurrenttotals.moc"
