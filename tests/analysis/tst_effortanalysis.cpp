/*
 * Tests EffortAnalysis through its static helpers and through compute on the fixture database.
 * spans and hoursText are checked on their own against fixed data rows. The sums compare rows
 * rendered as whole minutes, so floating-point day fractions compare exactly. The plan test runs
 * the analysis statement under EXPLAIN on either engine, SQLite or the server, and looks for the
 * month index. The demo-data test checks that a fresh database shows something in each of the last
 * months.
 */
#include "analysis/effortanalysis.h"
#include "analysisfixture.h"
#include "data/datetimevalue.h"
#include "data/tdm.h"
#include "data/transaction.h"
#include "demodata.h"
#include "testsupport.h"

#include <QCoreApplication>
#include <QTest>

#include <cmath>

// The effort of a period per week or month and per project, client, person or task, summed in
// the database: the spans and their labels, the sums on week, month and year borders, and what
// an empty period and the hours look like.
class TestEffortAnalysis : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void spans_data();
    void spans();
    void hoursText_data();
    void hoursText();
    void sumsPerSpanAndGroup_data();
    void sumsPerSpanAndGroup();
    void periodWithoutEntriesIsEmpty();
    void sumsAreReadFromTheMonthIndex_data();
    void sumsAreReadFromTheMonthIndex();
    void demoDatabaseShowsLastQuarterPerClient_data();
    void demoDatabaseShowsLastQuarterPerClient();
};

namespace {

// Rounds to the nearest minute. A sum such as 210/1440 days then compares as 210, even if its last
// bits differ.
qint64 minutes(double days) {
    return std::llround(days * 1440);
}

// "label: m1 m2 ... = total", in minutes.
QString row(const QString& label, const QVector<double>& days, double total) {
    QStringList cells;
    for (double d : days)
        cells << QString::number(minutes(d));
    return QStringLiteral("%1: %2 = %3")
        .arg(label, cells.join(QLatin1Char(' ')))
        .arg(minutes(total));
}

// env is built before dm and connection refers to dm's own connection, so member order matters
// here. The constructor then attaches dm to the test environment.
struct AnalysisDb {
    TestEnvironment env;
    Tdm dm{QCoreApplication::applicationDirPath() + QLatin1Char('/')};
    Connection& connection = dm.ADOConnection1;

    AnalysisDb() { env.connectDataModule(dm); }
};

} // namespace

void TestEffortAnalysis::spans_data() {
    QTest::addColumn<QDate>("from");
    QTest::addColumn<QDate>("to");
    QTest::addColumn<int>("interval");
    QTest::addColumn<QStringList>("expected"); // label from-to

    // The first week holds only the starting Sunday, and the last runs from Monday up to the
    // Friday `to`, across the year end. A week is cut to the period at both ends, while its label
    // keeps the whole week's number.
    QTest::newRow("weeks from a Sunday to a Friday over the new year")
        << QDate(2026, 11, 29) << QDate(2027, 1, 1) << int(EffortInterval::Week)
        << QStringList{"KW 48/2026 29.11.2026-29.11.2026", "KW 49/2026 30.11.2026-06.12.2026",
                       "KW 50/2026 07.12.2026-13.12.2026", "KW 51/2026 14.12.2026-20.12.2026",
                       "KW 52/2026 21.12.2026-27.12.2026", "KW 53/2026 28.12.2026-01.01.2027"};
    // The week running from the Monday before the year end to the following Sunday has its
    // Thursday in the new year. It is therefore week 1 of the new year.
    QTest::newRow("a week belongs to the year of its Thursday")
        << QDate(2024, 12, 31) << QDate(2025, 1, 6) << int(EffortInterval::Week)
        << QStringList{"KW 1/2025 31.12.2024-05.01.2025", "KW 2/2025 06.01.2025-06.01.2025"};
    // The first month starts at `from`, not on the first of the month, and the last ends at `to`.
    QTest::newRow("months cut to the period")
        << QDate(2026, 11, 29) << QDate(2027, 1, 1) << int(EffortInterval::Month)
        << QStringList{"Nov 2026 29.11.2026-30.11.2026", "Dez 2026 01.12.2026-31.12.2026",
                       "Jan 2027 01.01.2027-01.01.2027"};
    QTest::newRow("one day") << QDate(2026, 3, 1) << QDate(2026, 3, 1) << int(EffortInterval::Month)
                             << QStringList{"Mär 2026 01.03.2026-01.03.2026"};
    // A reversed period gives no spans at all rather than an error.
    QTest::newRow("from after to")
        << QDate(2026, 3, 2) << QDate(2026, 3, 1) << int(EffortInterval::Week) << QStringList{};
}

void TestEffortAnalysis::spans() {
    QFETCH(QDate, from);
    QFETCH(QDate, to);
    QFETCH(int, interval);
    QFETCH(QStringList, expected);
    QStringList actual;
    for (const EffortSpan& span : EffortAnalysis::spans(from, to, EffortInterval(interval)))
        actual << QStringLiteral("%1 %2-%3")
                      .arg(span.label, span.from.toString("dd.MM.yyyy"),
                           span.to.toString("dd.MM.yyyy"));
    QCOMPARE(actual, expected);
}

void TestEffortAnalysis::hoursText_data() {
    QTest::addColumn<double>("days");
    QTest::addColumn<QString>("text");
    QTest::newRow("nothing") << 0.0 << "0:00";
    QTest::newRow("12 hours 5 minutes") << (12 * 60 + 5) / 1440.0 << "12:05";
    QTest::newRow("more than a day") << 1.5 << "36:00";
    // A sum just under 30 minutes shows as 0:30, so the text rounds to the nearest minute instead
    // of cutting off.
    QTest::newRow("a sum just short of the minute") << (30 - 1e-9) / 1440.0 << "0:30";
    // The sign comes before the hours: -75 minutes gives -1:15.
    QTest::newRow("negative") << -75 / 1440.0 << "-1:15";
    QTest::newRow("thousands of hours") << 5000 / 24.0 << "5000:00";
}

void TestEffortAnalysis::hoursText() {
    QFETCH(double, days);
    QFETCH(QString, text);
    QCOMPARE(EffortAnalysis::hoursText(days), text);
}

void TestEffortAnalysis::sumsPerSpanAndGroup_data() {
    QTest::addColumn<int>("interval");
    QTest::addColumn<int>("grouping");
    QTest::addColumn<QStringList>("expected"); // groups, largest first, then "Summe"

    // Alpha's November is 120 + 90 = 210, and the 600 on the Saturday before is excluded. Gamma
    // has 45 in December and 15 in January. The columns add up to 720.
    QTest::newRow("projects by month")
        << int(EffortInterval::Month) << int(EffortGrouping::Project)
        << QStringList{"P-1 Alpha: 210 0 240 = 450", "P-2 Beta: 0 210 0 = 210",
                       "Gamma: 0 45 15 = 60", "Summe: 210 255 255 = 720"};
    // Gamma has no client, so its minutes fall under "(ohne Angabe)".
    QTest::newRow("clients by month")
        << int(EffortInterval::Month) << int(EffortGrouping::Client)
        << QStringList{"Kunde Nord: 210 0 240 = 450", "Süd GmbH: 0 210 0 = 210",
                       "(ohne Angabe): 0 45 15 = 60", "Summe: 210 255 255 = 720"};
    // A null person and an empty person both land in "(ohne Angabe)": 45 + 15 = 60 in the last
    // week. Bernd's week 49 is 180 + 30 = 210. Groups are ordered by total, largest first.
    QTest::newRow("persons by week")
        << int(EffortInterval::Week) << int(EffortGrouping::Person)
        << QStringList{"Bernd: 0 210 0 0 0 240 = 450", "Anna: 120 90 0 0 0 0 = 210",
                       "(ohne Angabe): 0 0 0 0 0 60 = 60", "Summe: 120 300 0 0 0 300 = 720"};
    // "ohne Aufgabe" gathers both null AID (90) and AID 0 (45 + 15), 150 in all. Entwurf still
    // appears from its copied name even though its task row is gone.
    QTest::newRow("tasks by week")
        << int(EffortInterval::Week) << int(EffortGrouping::Task)
        << QStringList{"Konzept (P-1): 120 0 0 0 0 240 = 360", "Bau (P-2): 0 180 0 0 0 0 = 180",
                       "ohne Aufgabe: 0 90 0 0 0 60 = 150", "Entwurf (P-2): 0 30 0 0 0 0 = 30",
                       "Summe: 120 300 0 0 0 300 = 720"};
}

void TestEffortAnalysis::sumsPerSpanAndGroup() {
    QFETCH(int, interval);
    QFETCH(int, grouping);
    QFETCH(QStringList, expected);
    AnalysisDb db;
    AnalysisFixture::write(db.connection);
    const EffortFigures figures = EffortAnalysis(db.connection)
                                      .compute(AnalysisFixture::From, AnalysisFixture::To,
                                               EffortInterval(interval), EffortGrouping(grouping));
    QStringList actual;
    for (const EffortGroup& group : figures.groups)
        actual << row(group.label, group.days, group.total);
    actual << row("Summe", figures.spanTotals, figures.total);
    QCOMPARE(actual, expected);
}

// The period lies wholly between the fixture's entries. It still yields five week spans, each with
// a zero total.
void TestEffortAnalysis::periodWithoutEntriesIsEmpty() {
    AnalysisDb db;
    AnalysisFixture::write(db.connection);
    const EffortFigures figures = EffortAnalysis(db.connection)
                                      .compute(QDate(2026, 12, 3), QDate(2026, 12, 30),
                                               EffortInterval::Week, EffortGrouping::Client);
    QVERIFY(figures.isEmpty());
    QCOMPARE(figures.spans.size(), 5);
    QCOMPARE(figures.spanTotals, QVector<double>(5, 0.0));
    QCOMPARE(figures.total, 0.0);
}

void TestEffortAnalysis::sumsAreReadFromTheMonthIndex_data() {
    QTest::addColumn<int>("interval");
    QTest::addColumn<int>("grouping");
    // The step of SQLite's plan that reads the entries; the server's names the index.
    QTest::addColumn<QString>("fileStep");

    // Grouping by person still reads the month index, but the plan does not mark that read as
    // covering.
    QTest::newRow("projects by month") << int(EffortInterval::Month) << int(EffortGrouping::Project)
                                       << "SEARCH PRZeiten USING COVERING INDEX ZeitenMonat";
    QTest::newRow("clients by month") << int(EffortInterval::Month) << int(EffortGrouping::Client)
                                      << "SEARCH PRZeiten USING COVERING INDEX ZeitenMonat";
    QTest::newRow("projects by week") << int(EffortInterval::Week) << int(EffortGrouping::Project)
                                      << "SEARCH PRZeiten USING COVERING INDEX ZeitenMonat";
    QTest::newRow("persons by month") << int(EffortInterval::Month) << int(EffortGrouping::Person)
                                      << "SEARCH PRZeiten USING INDEX ZeitenMonat";
}

// The engines find the index on the entries' month only through the very expression it holds:
// the sums read the period's part of it, by month and project even without sorting. On the
// server the table is too small for the planner to prefer an index by itself, so scanning the
// table is made dear first.
void TestEffortAnalysis::sumsAreReadFromTheMonthIndex() {
    QFETCH(int, interval);
    QFETCH(int, grouping);
    QFETCH(QString, fileStep);
    AnalysisDb db;
    AnalysisFixture::write(db.connection);
    const bool server = db.connection.onServer();
    // Turning off sequential scans lets the small table show whether the index can be used at all.
    if (server)
        db.connection.execute("SET enable_seqscan = off");
    // Parameters 1 and 2 bound the stamps, with the end taken as the next day's start. Parameters
    // 3 and 4 are year*100+month of From and To, for the month index.
    Statement plan(
        db.connection,
        (server ? "EXPLAIN " : "EXPLAIN QUERY PLAN ") +
            EffortAnalysis::statement(EffortInterval(interval), EffortGrouping(grouping), server),
        "test");
    plan.bind(1, FieldType::DateTime, DateTimeValue::fromDate(AnalysisFixture::From));
    plan.bind(2, FieldType::DateTime, DateTimeValue::fromDate(AnalysisFixture::To.addDays(1)));
    plan.bind(3, qint64(202611));
    plan.bind(4, qint64(202701));
    QStringList steps;
    while (plan.step())
        steps << plan.text(server ? 0 : 3).trimmed();
    // On the server only the index name is looked for, in the lower case the server reports it.
    const QString step = server ? QString("zeitenmonat") : fileStep;
    QVERIFY2(steps.join('\n').contains(step), qPrintable(steps.join('\n')));
    // For month by project on SQLite, the plan must not add a temporary sort: the index order
    // already serves the grouping.
    if (!server && EffortInterval(interval) == EffortInterval::Month &&
        EffortGrouping(grouping) == EffortGrouping::Project)
        QVERIFY2(!steps.join('\n').contains("TEMP B-TREE"), qPrintable(steps.join('\n')));
}

void TestEffortAnalysis::demoDatabaseShowsLastQuarterPerClient_data() {
    QTest::addColumn<QDate>("today");
    QTest::newRow("first of a month") << QDate(2026, 12, 1);
    QTest::newRow("middle of a month") << QDate(2026, 12, 13);
    QTest::newRow("end of a month") << QDate(2027, 3, 31);
}

// A new user's first look: each of the last three months holds hours, of several clients and
// persons.
void TestEffortAnalysis::demoDatabaseShowsLastQuarterPerClient() {
    QFETCH(QDate, today);
    AnalysisDb db;
    fillDemoData(db.dm, today);
    // The first of the month two months back, so the period always spans three months, the current
    // one possibly only a day long.
    const QDate first = QDate(today.year(), today.month(), 1).addMonths(-2);
    const EffortAnalysis analysis(db.connection);
    const EffortFigures clients =
        analysis.compute(first, today, EffortInterval::Month, EffortGrouping::Client);
    QCOMPARE(clients.spans.size(), 3);
    QVERIFY2(clients.groups.size() >= 3, qPrintable(QString::number(clients.groups.size())));
    // The month before last and last month hold several clients' hours each.
    for (int month = 0; month < 2; ++month) {
        int withHours = 0;
        for (const EffortGroup& group : clients.groups)
            withHours += group.days.at(month) > 0 ? 1 : 0;
        QVERIFY2(withHours >= 2, qPrintable(clients.spans.at(month).label));
    }
    const EffortFigures persons =
        analysis.compute(first, today, EffortInterval::Month, EffortGrouping::Person);
    QVERIFY(persons.groups.size() >= 3);
}

ORBENTA_TEST_MAIN(TestEffortAnalysis)
#include "tst_effortanalysis.moc"
