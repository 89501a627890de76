/*
 * Tests the task recurrence code against a real database using Qt Test. RecurrenceRule::next is
 * checked on its own with table-driven dates. TaskRecurrence is checked through tasks stored the
 * way a save stores them. The Database helper gives each test its own environment, data module and
 * connection, adds one project, and makes every change inside a connection write. In that write
 * the task row is posted and then reported with taskStored; when a task is marked done,
 * lockSeriesOf is called first. Dates are written as "Von Bis Wiedervorlage" strings in
 * dd.MM.yyyy, with "-" for null, so expected rows can be compared as text.
 */
#include "data/datetimevalue.h"
#include "data/tdm.h"
#include "tasks/recurrence.h"
#include "testsupport.h"

#include <QCoreApplication>

namespace {

// Both date() and datesOf use this format, so every date in the data tables must be written
// exactly this way. Text that does not match gives an invalid QDate from date().
const QString DateFormat = QStringLiteral("dd.MM.yyyy");

QDate date(const QString& text) {
    return QDate::fromString(text, DateFormat);
}

// A series' task as the tests write and read it: "Von Bis Wiedervorlage", "-" for an empty date.
QString datesOf(Dataset& task) {
    QStringList texts;
    // Columns are read in the same order that addTask splits its dates string, so a stored task
    // reads back as the string it was added with.
    for (const char* column : {"AVon", "ABis", "AWV"}) {
        Field field = task.fieldByName(QLatin1String(column));
        // A null column prints as "-", which addTask reads as leaving that column empty.
        texts << (field.isNull() ? QStringLiteral("-")
                                 : DateTimeValue::toDate(field.asDateTime()).toString(DateFormat));
    }
    return texts.join(QLatin1Char(' '));
}

// A fresh database with one project, and the recurrence service on its connection.
struct Database {
    TestEnvironment env;
    Tdm dm{QCoreApplication::applicationDirPath() + QLatin1Char('/')};
    // Members are built in declaration order, so recurrence must stay below dm, whose connection
    // it is given.
    TaskRecurrence recurrence{dm.ADOConnection1};
    // Key of the project made in the constructor; every task added here gets it as AProjectnr.
    int project = 0;

    Database() {
        // The data module is connected before any dataset is opened on its connection.
        env.connectDataModule(dm);
        Dataset p(dm.ADOConnection1, QStringLiteral("p"));
        p.setSql(QStringLiteral("Select * from Projects"));
        p.open();
        p.append();
        p.fieldByName(QStringLiteral("Bezeichnung")).setAsString(QStringLiteral("Buchhaltung"));
        p.post();
        // The key is read after post, once the database has assigned it.
        project = p.fieldByName(QStringLiteral("Nr")).asInteger();
    }

    // Each call opens a new dataset, so a row fetched before a write does not show later changes
    // until it is fetched again.
    std::unique_ptr<Dataset> task(int anr) {
        auto row = std::make_unique<Dataset>(dm.ADOConnection1, QStringLiteral("task"));
        row->setSql(QStringLiteral("Select * from Aufgaben where Anr=") + QString::number(anr));
        row->open();
        return row;
    }
    std::unique_ptr<Dataset> query(const QString& sql) {
        auto rows = std::make_unique<Dataset>(dm.ADOConnection1, QStringLiteral("query"));
        rows->setSql(sql);
        rows->open();
        return rows;
    }
    // Counts the Aufgaben rows that match a raw SQL condition, such as "AErledigt is null" for
    // open tasks or "Anr>0" for all tasks.
    int count(const QString& condition) {
        return query(QStringLiteral("Select Anr from Aufgaben where ") + condition)->recordCount();
    }

    // Stores a new task with the rule and "Von Bis Wiedervorlage" as a save does; its key.
    int addTask(const RecurrenceRule& rule, const QString& dates) {
        int anr = 0;
        // The insert and taskStored share one write, so the series columns that taskStored sets
        // are stored with the new row or not at all.
        dm.ADOConnection1.write([&] {
            Dataset a(dm.ADOConnection1, QStringLiteral("a"));
            // Opened only to append a row; the where clause keeps existing tasks out of the
            // dataset.
            a.setSql(QStringLiteral("Select * from Aufgaben where Anr=0"));
            a.open();
            a.append();
            a.fieldByName(QStringLiteral("AProjectnr")).setAsInteger(project);
            a.fieldByName(QStringLiteral("ABezeichnung"))
                .setAsString(QStringLiteral("Umsatzsteuer"));
            a.fieldByName(QStringLiteral("AErledigtP")).setAsInteger(10);
            // The rule is stored as two integers; taskWithoutRuleIsNoSeries passes {} to store a
            // task that is no series.
            a.fieldByName(QStringLiteral("AWiederholung")).setAsInteger(rule.unit);
            a.fieldByName(QStringLiteral("AWiederholungAlle")).setAsInteger(rule.every);
            const QStringList parts = dates.split(QLatin1Char(' '));
            const QStringList columns{QStringLiteral("AVon"), QStringLiteral("ABis"),
                                      QStringLiteral("AWV")};
            // The dates string needs at least three space-separated parts, one for each column.
            for (int i = 0; i < columns.size(); ++i) {
                // "-" leaves the column null, matching what datesOf prints for it.
                if (parts.at(i) != QStringLiteral("-"))
                    a.fieldByName(columns.at(i))
                        .setAsDateTime(DateTimeValue::fromDate(date(parts.at(i))));
            }
            a.post();
            anr = a.fieldByName(QStringLiteral("Anr")).asInteger();
            // Reported as a newly stored task; series() shows that this makes a task with a rule
            // its own series, with ASerie equal to its key.
            recurrence.taskStored(anr, {true, true});
        });
        return anr;
    }
    // Sets or clears the done date of a task and stores it as a save does: the next task's key.
    int setDone(int anr, const QString& done, bool wasOpen = true) {
        int copy = 0;
        dm.ADOConnection1.write([&] {
            // The series is locked before the row is read and edited, inside the same write as
            // taskStored.
            recurrence.lockSeriesOf(anr);
            auto row = task(anr);
            row->edit();
            // An empty done text clears AErledigt and reopens the task; callers then pass wasOpen
            // as false, since the stored task was done before.
            if (done.isEmpty())
                row->fieldByName(QStringLiteral("AErledigt")).clear();
            else
                row->fieldByName(QStringLiteral("AErledigt"))
                    .setAsDateTime(DateTimeValue::fromDate(date(done)));
            row->post();
            // copy is the key of the task that taskStored added, or 0 when it added none, as for a
            // task without a rule or while another task of the series is open.
            copy = recurrence.taskStored(anr, {wasOpen, false}).copy;
        });
        return copy;
    }
};

} // namespace

// Private slots run as test functions in the order declared. Each _data slot feeds the slot of the
// same name without the suffix, and every test builds its own Database.
class RecurrenceTest : public QObject {
    Q_OBJECT
private slots:
    void nextDate_data();
    void nextDate();
    void series_data();
    void series();
    void copyKeepsTheTaskAndStartsAfresh();
    void doneTaskAndItsEntriesStayAsTheyAre();
    void oneOpenTaskPerSeries();
    void anchorGoneFallsBackToOwnDay();
    void changedRuleMakesTheTaskTheAnchor();
    void taskWithoutRuleIsNoSeries();
    void failedWriteAddsNothing();
};

// One step of each rule on its own, the day of the month to keep given.
void RecurrenceTest::nextDate_data() {
    // Each row gives the rule's unit and every count, the start date, the day of the month to aim
    // for, and the expected next date.
    QTest::addColumn<int>("unit");
    QTest::addColumn<int>("every");
    QTest::addColumn<QString>("from");
    QTest::addColumn<int>("anchorDay");
    QTest::addColumn<QString>("expected");

    QTest::newRow("daily") << int(RecurrenceRule::Daily) << 1 << "31.12.2009" << 31 << "01.01.2010";
    QTest::newRow("every 10 days")
        << int(RecurrenceRule::Daily) << 10 << "25.02.2028" << 25 << "06.03.2028";
    QTest::newRow("weekly") << int(RecurrenceRule::Weekly) << 1 << "27.03.2009" << 27
                            << "03.04.2009";
    QTest::newRow("every 3 weeks")
        << int(RecurrenceRule::Weekly) << 3 << "20.12.2009" << 20 << "10.01.2010";
    QTest::newRow("monthly, day kept")
        << int(RecurrenceRule::Monthly) << 1 << "15.01.2009" << 15 << "15.02.2009";
    // 31.01 plus one month lands on the last day of February, 28.02.2009. The next row shows that
    // anchorDay 31 then brings March back to 31.03 rather than 28.03.
    QTest::newRow("monthly, 31st in February")
        << int(RecurrenceRule::Monthly) << 1 << "31.01.2009" << 31 << "28.02.2009";
    QTest::newRow("monthly, back to the 31st")
        << int(RecurrenceRule::Monthly) << 1 << "28.02.2009" << 31 << "31.03.2009";
    QTest::newRow("monthly, 30th in a leap February")
        << int(RecurrenceRule::Monthly) << 1 << "30.01.2028" << 30 << "29.02.2028";
    // 31.10.2009 plus five months crosses into March 2010, which has a 31st, so the day is kept.
    QTest::newRow("every 5 months over the year")
        << int(RecurrenceRule::Monthly) << 5 << "31.10.2009" << 31 << "31.03.2010";
    // Twelve months from a leap day falls back to 28.02.2029, just like one yearly step.
    QTest::newRow("every 12 months")
        << int(RecurrenceRule::Monthly) << 12 << "29.02.2028" << 29 << "28.02.2029";
    QTest::newRow("yearly") << int(RecurrenceRule::Yearly) << 1 << "01.04.2009" << 1
                            << "01.04.2010";
    QTest::newRow("yearly, 29.02 in a common year")
        << int(RecurrenceRule::Yearly) << 1 << "29.02.2028" << 29 << "28.02.2029";
    QTest::newRow("yearly, back to 29.02")
        << int(RecurrenceRule::Yearly) << 1 << "28.02.2031" << 29 << "29.02.2032";
    // Four years from 29.02.2028 reach the leap year 2032, so the 29th holds.
    QTest::newRow("every 4 years")
        << int(RecurrenceRule::Yearly) << 4 << "29.02.2028" << 29 << "29.02.2032";
    QTest::newRow("every 99 years")
        << int(RecurrenceRule::Yearly) << 99 << "31.12.2009" << 31 << "31.12.2108";
}

void RecurrenceTest::nextDate() {
    QFETCH(int, unit);
    QFETCH(int, every);
    QFETCH(QString, from);
    QFETCH(int, anchorDay);
    QFETCH(QString, expected);
    // anchorDay is the day of the month that next aims for whenever the target month has that day.
    QCOMPARE(RecurrenceRule({unit, every}).next(date(from), anchorDay), date(expected));
}

// A series marked done again and again: each next task's "Von Bis Wiedervorlage", the days of
// the month kept from the series' first task.
void RecurrenceTest::series_data() {
    QTest::addColumn<int>("unit");
    QTest::addColumn<int>("every");
    QTest::addColumn<QStringList>("tasks"); // the first, then each next one

    // All three dates move together by one week each step.
    QTest::newRow("weekly, all dates")
        << int(RecurrenceRule::Weekly) << 1
        << QStringList{"02.03.2009 06.03.2009 04.03.2009", "09.03.2009 13.03.2009 11.03.2009",
                       "16.03.2009 20.03.2009 18.03.2009"};
    QTest::newRow("every 2 weeks, follow-up only")
        << int(RecurrenceRule::Weekly) << 2
        << QStringList{"- - 24.12.2009", "- - 07.01.2010", "- - 21.01.2010"};
    QTest::newRow("every 3 days, end only")
        << int(RecurrenceRule::Daily) << 3
        << QStringList{"- 27.02.2028 -", "- 01.03.2028 -", "- 04.03.2028 -"};
    // Each column keeps its own day: Von aims for the 31st and Wiedervorlage for the 30th.
    // February gives 28.02 for both, and March splits them again into 31.03 and 30.03.
    QTest::newRow("monthly month ends")
        << int(RecurrenceRule::Monthly) << 1
        << QStringList{"31.01.2009 - 30.01.2009", "28.02.2009 - 28.02.2009",
                       "31.03.2009 - 30.03.2009", "30.04.2009 - 30.04.2009",
                       "31.05.2009 - 30.05.2009"};
    // Every two months from 31.12.2008 gives 28.02, then 30.04 and 30.06 where the month is too
    // short, and 31.08 back on the 31st.
    QTest::newRow("every 2 months from 31.12")
        << int(RecurrenceRule::Monthly) << 2
        << QStringList{"31.12.2008 - -", "28.02.2009 - -", "30.04.2009 - -", "30.06.2009 - -",
                       "31.08.2009 - -"};
    QTest::newRow("monthly, 29th over a leap February")
        << int(RecurrenceRule::Monthly) << 1
        << QStringList{"- - 29.01.2028", "- - 29.02.2028", "- - 29.03.2028"};
    QTest::newRow("yearly leap day")
        << int(RecurrenceRule::Yearly) << 1
        << QStringList{"29.02.2028 - 29.02.2028", "28.02.2029 - 28.02.2029",
                       "28.02.2030 - 28.02.2030", "28.02.2031 - 28.02.2031",
                       "29.02.2032 - 29.02.2032"};
    // Von and Bis each move two years: 29.02.2028 goes to 28.02.2030, while 01.03 simply stays
    // 01.03.
    QTest::newRow("every 2 years from the leap day")
        << int(RecurrenceRule::Yearly) << 2
        << QStringList{"29.02.2028 01.03.2028 -", "28.02.2030 01.03.2030 -",
                       "29.02.2032 01.03.2032 -"};
}

void RecurrenceTest::series() {
    QFETCH(int, unit);
    QFETCH(int, every);
    QFETCH(QStringList, tasks);

    Database db;
    // The first task must become its own series, with ASerie equal to its key.
    int anr = db.addTask({unit, every}, tasks.first());
    QCOMPARE(db.task(anr)->fieldByName(QStringLiteral("ASerie")).asInteger(), anr);
    const int first = anr;
    for (int i = 1; i < tasks.size(); ++i) {
        // The same done date is used at every step and lies before all task dates. So the expected
        // rows show that each next task comes from the task's own dates and the rule, not from the
        // done date.
        const int next = db.setDone(anr, QStringLiteral("01.01.2009"));
        // 0 means no next task was added; the expected row is printed to show which step failed.
        QVERIFY2(next != 0, qPrintable(tasks.at(i)));
        auto row = db.task(next);
        QCOMPARE(datesOf(*row), tasks.at(i));
        QCOMPARE(row->fieldByName(QStringLiteral("ASerie")).asInteger(), first);
        // The new task is the one marked done in the next round.
        anr = next;
    }
    // After the loop only the last task is open. Every task of the series, the first included,
    // carries the first key, which makes tasks.size() rows.
    QCOMPARE(db.count(QStringLiteral("AErledigt is null")), 1);
    QCOMPARE(db.count(QStringLiteral("ASerie=") + QString::number(first)), tasks.size());
}

void RecurrenceTest::copyKeepsTheTaskAndStartsAfresh() {
    Database db;
    // A Wiedervorlage of 10.03.2009 every three months should give 10.06.2009 on the copy.
    const int anr = db.addTask({RecurrenceRule::Monthly, 3}, QStringLiteral("- - 10.03.2009"));
    {
        auto row = db.task(anr);
        row->edit();
        row->fieldByName(QStringLiteral("ADelegiert")).setAsString(QStringLiteral("Jörg"));
        row->fieldByName(QStringLiteral("ADelegiertID")).setAsInteger(4);
        row->fieldByName(QStringLiteral("APrioBez")).setAsString(QStringLiteral("hoch"));
        row->fieldByName(QStringLiteral("APrio")).setAsInteger(2);
        row->fieldByName(QStringLiteral("AVermerk")).setAsString(QStringLiteral("Quartal"));
        row->fieldByName(QStringLiteral("ABeschreibung"))
            .setAsString(QStringLiteral("Belege sammeln\nhttps://elster.de"));
        // Currency text with a comma as decimal mark; the copy is later expected to print it as
        // 85,5.
        row->fieldByName(QStringLiteral("AStundensatz"))
            .setAsCurrency(Currency::fromText(QStringLiteral("85,50")).value());
        // A quarter of a day, six hours of total time, which the copy must not take over.
        row->fieldByName(QStringLiteral("AGesamtZeit")).setAsDateTime(0.25);
        // Progress is 100 on the open task; the copy must start at 0.
        row->fieldByName(QStringLiteral("AErledigtP")).setAsInteger(100);
        row->post();
    }
    const int next = db.setDone(anr, QStringLiteral("12.03.2009"));
    // The copy is a new row with a larger key than the task it follows.
    QVERIFY(next > anr);

    auto copy = db.task(next);
    auto done = db.task(anr);
    // Values are compared as strings so that columns of any type can share one loop.
    for (const char* column : {"AProjectnr", "ABezeichnung", "ADelegiert", "ADelegiertID",
                               "APrioBez", "APrio", "AVermerk", "ABeschreibung", "AStundensatz",
                               "AWiederholung", "AWiederholungAlle", "ASerie"})
        QCOMPARE(copy->fieldByName(QLatin1String(column)).asString(),
                 done->fieldByName(QLatin1String(column)).asString());
    QCOMPARE(copy->fieldByName(QStringLiteral("AStundensatz")).asString(), QStringLiteral("85,5"));
    QCOMPARE(copy->fieldByName(QStringLiteral("AWiederholungAlle")).asInteger(), 3);
    QCOMPARE(datesOf(*copy), QStringLiteral("- - 10.06.2009"));
    // The copy starts undone, with no time booked and progress 0 rather than null.
    QVERIFY(copy->fieldByName(QStringLiteral("AErledigt")).isNull());
    QVERIFY(copy->fieldByName(QStringLiteral("AGesamtZeit")).isNull());
    QCOMPARE(copy->fieldByName(QStringLiteral("AErledigtP")).isNull(), false);
    QCOMPARE(copy->fieldByName(QStringLiteral("AErledigtP")).asInteger(), 0);
}

void RecurrenceTest::doneTaskAndItsEntriesStayAsTheyAre() {
    Database db;
    const int anr = db.addTask({RecurrenceRule::Weekly, 1}, QStringLiteral("02.03.2009 - -"));
    {
        // Two time entries of one hour each, at 8:00 and 13:00 on 02.03.2009, are booked on the
        // task. Times are fractions of a day, hour / 24.
        Dataset entries(db.dm.ADOConnection1, QStringLiteral("entries"));
        entries.setSql(QStringLiteral("Select * from PRZeiten"));
        entries.open();
        for (int hour : {8, 13}) {
            entries.append();
            entries.fieldByName(QStringLiteral("PRID")).setAsInteger(db.project);
            entries.fieldByName(QStringLiteral("AID")).setAsInteger(anr);
            entries.fieldByName(QStringLiteral("VonDatum"))
                .setAsDateTime(DateTimeValue::fromDate(QDate(2009, 3, 2)));
            entries.fieldByName(QStringLiteral("VonUhrzeit")).setAsDateTime(hour / 24.0);
            entries.fieldByName(QStringLiteral("Bezeichnung"))
                .setAsString(QStringLiteral("Belege"));
            entries.fieldByName(QStringLiteral("Aufwand")).setAsDateTime(1.0 / 24);
            entries.post();
        }
        auto row = db.task(anr);
        row->edit();
        // A total time of two hours, matching the two entries, is stored on the task itself.
        row->fieldByName(QStringLiteral("AGesamtZeit")).setAsDateTime(2.0 / 24);
        row->post();
    }
    // Snapshots are taken before marking done and compared field by field afterwards.
    auto before = db.task(anr);
    // Ordered by ID so that rows line up by position in both snapshots.
    auto entriesBefore = db.query(QStringLiteral("Select * from PRZeiten order by ID"));

    QVERIFY(db.setDone(anr, QStringLiteral("05.03.2009")) != 0);

    auto after = db.task(anr);
    for (int f = 0; f < after->fieldCount(); ++f) {
        const QString column = after->fieldDef(f).name;
        // Only the done date may differ; the column name is matched regardless of case.
        if (column.compare(QStringLiteral("AErledigt"), Qt::CaseInsensitive) == 0)
            continue;
        QCOMPARE(after->field(f).value(), before->fieldByName(column).value());
    }
    QCOMPARE(DateTimeValue::toDate(after->fieldByName(QStringLiteral("AErledigt")).asDateTime()),
             QDate(2009, 3, 5));
    auto entriesAfter = db.query(QStringLiteral("Select * from PRZeiten order by ID"));
    // The entries are neither moved to the copy nor duplicated: the same two rows keep the same
    // values.
    QCOMPARE(entriesAfter->recordCount(), 2);
    for (int row = 0; row < 2; ++row) {
        for (int f = 0; f < entriesAfter->fieldCount(); ++f)
            QCOMPARE(entriesAfter->value(row, f), entriesBefore->value(row, f));
    }
}

// Marking done again after taking the done date back adds nothing while the next task is open;
// once that one is done too, the series goes on from it.
void RecurrenceTest::oneOpenTaskPerSeries() {
    Database db;
    const int first = db.addTask({RecurrenceRule::Weekly, 1}, QStringLiteral("- - 04.03.2009"));
    const int second = db.setDone(first, QStringLiteral("04.03.2009"));
    QVERIFY(second != 0);
    // Clearing first's done date reopens it while second is still open.
    QCOMPARE(db.setDone(first, QString(), false), 0);
    QCOMPARE(db.count(QStringLiteral("AErledigt is null")), 2);
    // Marking first done again adds nothing, since second is still open.
    QCOMPARE(db.setDone(first, QStringLiteral("05.03.2009")), 0);
    QCOMPARE(db.count(QStringLiteral("Anr>0")), 2);

    // A done task saved again (its remarks, say) adds nothing either.
    QCOMPARE(db.setDone(first, QStringLiteral("05.03.2009"), false), 0);
    // Once second is done, the series goes on from second's Wiedervorlage, 11.03.2009 plus one
    // week.
    const int third = db.setDone(second, QStringLiteral("11.03.2009"));
    QVERIFY(third != 0);
    QCOMPARE(datesOf(*db.task(third)), QStringLiteral("- - 18.03.2009"));
    QCOMPARE(db.count(QStringLiteral("Anr>0")), 3);
    // first and second are done, and third is the only open task.
    QCOMPARE(db.count(QStringLiteral("AErledigt is null")), 1);
}

void RecurrenceTest::anchorGoneFallsBackToOwnDay() {
    Database db;
    // The first task's Von, on the 31st, sets the series' day of the month.
    const int first = db.addTask({RecurrenceRule::Monthly, 1}, QStringLiteral("31.01.2009 - -"));
    const int february = db.setDone(first, QStringLiteral("31.01.2009"));
    QCOMPARE(datesOf(*db.task(february)), QStringLiteral("28.02.2009 - -"));
    // The first task is deleted outside any write, without telling the recurrence service.
    db.dm.ADOConnection1.execute(QStringLiteral("delete from Aufgaben where Anr=") +
                                 QString::number(first));
    const int march = db.setDone(february, QStringLiteral("28.02.2009"));
    // With the first task gone, the 31st is no longer known, so March keeps February's own day:
    // 28.03 rather than 31.03.
    QCOMPARE(datesOf(*db.task(march)), QStringLiteral("28.03.2009 - -"));
    // ASerie still holds the deleted task's key.
    QCOMPARE(db.task(march)->fieldByName(QStringLiteral("ASerie")).asInteger(), first);
}

// New days or a new rule on an open task hold from there on, and the series stays one.
void RecurrenceTest::changedRuleMakesTheTaskTheAnchor() {
    Database db;
    const int first = db.addTask({RecurrenceRule::Monthly, 1}, QStringLiteral("- - 31.01.2009"));
    const int second = db.setDone(first, QStringLiteral("31.01.2009"));
    QCOMPARE(datesOf(*db.task(second)), QStringLiteral("- - 28.02.2009"));

    // The user moves the follow-up to the 15th and makes it every two months.
    db.dm.ADOConnection1.write([&] {
        auto row = db.task(second);
        row->edit();
        row->fieldByName(QStringLiteral("AWV"))
            .setAsDateTime(DateTimeValue::fromDate(QDate(2009, 3, 15)));
        row->fieldByName(QStringLiteral("AWiederholungAlle")).setAsInteger(2);
        row->post();
        // Stored with both flags true, as addTask does; the result reports that the series
        // changed.
        QVERIFY(db.recurrence.taskStored(second, {true, true}).seriesChanged);
    });
    // Two rows, second and first, now carry second's key, so the series stays one under a new key.
    QCOMPARE(db.count(QStringLiteral("ASerie=") + QString::number(second)), 2);

    const int third = db.setDone(second, QStringLiteral("15.03.2009"));
    // The new Wiedervorlage, 15.03, plus the new two months gives 15.05.2009; the old day, the
    // 31st, no longer counts.
    QCOMPARE(datesOf(*db.task(third)), QStringLiteral("- - 15.05.2009"));
    QCOMPARE(db.task(third)->fieldByName(QStringLiteral("AWiederholungAlle")).asInteger(), 2);
    // The first task still counts in the series: taking back its done date and setting it
    // again adds nothing while the third is open.
    QCOMPARE(db.setDone(first, QString(), false), 0);
    // Setting first done again adds nothing while third is open, which shows first still belongs
    // to the series.
    QCOMPARE(db.setDone(first, QStringLiteral("01.02.2009")), 0);
    QCOMPARE(db.count(QStringLiteral("Anr>0")), 3);
}

void RecurrenceTest::taskWithoutRuleIsNoSeries() {
    Database db;
    // With {} as the rule, the task gets no ASerie, and marking it done adds no task.
    const int plain = db.addTask({}, QStringLiteral("- - 04.03.2009"));
    QVERIFY(db.task(plain)->fieldByName(QStringLiteral("ASerie")).isNull());
    QCOMPARE(db.setDone(plain, QStringLiteral("04.03.2009")), 0);

    // A task whose rule is taken away leaves its series.
    const int weekly = db.addTask({RecurrenceRule::Weekly, 1}, QStringLiteral("- - 04.03.2009"));
    db.dm.ADOConnection1.write([&] {
        auto row = db.task(weekly);
        row->edit();
        // Unit 0 removes the rule from a task that is already a series.
        row->fieldByName(QStringLiteral("AWiederholung")).setAsInteger(0);
        row->post();
        QVERIFY(db.recurrence.taskStored(weekly, {true, true}).seriesChanged);
    });
    // Leaving the series clears ASerie, and marking the task done then adds nothing, leaving two
    // tasks in all.
    QVERIFY(db.task(weekly)->fieldByName(QStringLiteral("ASerie")).isNull());
    QCOMPARE(db.setDone(weekly, QStringLiteral("04.03.2009")), 0);
    QCOMPARE(db.count(QStringLiteral("Anr>0")), 2);
}

// The next task is part of the write that marks the task done: rolled back together.
void RecurrenceTest::failedWriteAddsNothing() {
    Database db;
    const int anr = db.addTask({RecurrenceRule::Daily, 1}, QStringLiteral("- - 04.03.2009"));
    Connection& connection = db.dm.ADOConnection1;
    // write is expected to let the DataError out; it is thrown after taskStored has already added
    // a next task.
    QVERIFY_THROWS_EXCEPTION(DataError, connection.write([&] {
        auto row = db.task(anr);
        row->edit();
        row->fieldByName(QStringLiteral("AErledigt")).setAsDateTime(DateTimeValue::today());
        row->post();
        // Inside the write, before the throw, a next task does exist.
        QVERIFY(db.recurrence.taskStored(anr, {true, false}).copy != 0);
        throw DataError(QStringLiteral("Abbruch"));
    }));
    // After the rollback only the original task remains and its done date is null again, so the
    // copy and the edit were undone together.
    QCOMPARE(db.count(QStringLiteral("Anr>0")), 1);
    QVERIFY(db.task(anr)->fieldByName(QStringLiteral("AErledigt")).isNull());
}

// Generates main, which creates the application object that applicationDirPath in Database relies
// on, and runs the test slots.
QTEST_MAIN(RecurrenceTest)
#include "tst_recurrence.moc"
