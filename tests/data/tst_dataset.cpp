/*
 * Exercises Dataset, a snapshot of query rows over a Connection, through Qt Test. Each slot builds
 * its own DataFixture, fills tables with plain SQL through db.connection and drives a Dataset
 * through setSql or setTable, open, navigation, edit or append, field setters and post, cancel,
 * deleteRecord or refresh. It then checks both the rows the dataset holds and what db.read finds
 * stored. Several tests put two Datasets, or two connections in TwoSessions, on one database to
 * show when one side sees the other's change and how conflicts surface as DataError or
 * RowConflict. Each _data slot supplies rows to the slot of the same name, which QtTest runs once
 * per row, and user-facing messages are compared word for word in German.
 */
#include "data/datetimevalue.h"
#include "datafixture.h"
#include "testserver.h"

#include <QSignalSpy>
#include <QTest>

namespace {

// Formats a day value with exactly six decimals for splicing into SQL text. QString::number writes
// a point as the decimal separator whatever the locale, so a fractional value stays a valid SQL
// literal.
QString number(double value) {
    return QString::number(value, 'f', 6);
}

// The follow-up list's query as separate lines: a join of tasks with their project name, limited
// to open tasks due by now. joinWritesOnlyTheBaseTable opens it as is.
const QStringList FollowUpQuery{
    "SELECT Projects.Bezeichnung, Aufgaben.*",
    "FROM Projects INNER JOIN Aufgaben ON Projects.Nr = Aufgaben.AProjectnr",
    " where awv<=now() and aerledigt is null", "order by Bezeichnung"};

} // namespace

// Each private slot is a test function for QtTest. Slots ending in _data only declare columns and
// rows for the slot of the same name.
class TestDataset : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void snapshotRule();
    void rowDeletedThroughAnotherDataset();
    void editWithoutRowStartsOne();
    void counterAndDefaultsRightAfterPost();
    void followUpQueryUsesNow_data();
    void followUpQueryUsesNow();
    void joinWritesOnlyTheBaseTable();
    void germanOrderInQueries();
    void tooLongTextIsRefused();
    void currencyIsExact();
    void textIntoTypedFields_data();
    void textIntoTypedFields();
    void invalidDateLeavesTheFieldEmpty();
    void sumReadsAsGermanNumber_data();
    void sumReadsAsGermanNumber();
    void namesIgnoreCase();
    void navigation();
    void cancelOfAppendRemovesTheRow();
    void deleteRemovesFromDatabaseAndSnapshot();
    void refreshRereadsHeldRowsOnly();
    void failingControlStopsPost();
    void largeResultKeepsEveryValue();
    void anotherSessionsChange_data();
    void anotherSessionsChange();
    void storingOverAnotherSessionsChange();
    void watchedRowDeletedByAnotherSession();
};

// A change posted through one dataset reaches another only when that one is reopened.
void TestDataset::snapshotRule() {
    // The tests rely on the fixture's tables starting empty, as counterAndDefaultsRightAfterPost
    // checks with isEmpty right after open.
    DataFixture db;
    db.connection.execute("insert into Projects (Bezeichnung) values ('Alt')");
    Dataset a(db.connection, "A"), b(db.connection, "B");
    a.setSql("Select * From Projects");
    b.setSql("Select * From Projects");
    a.open();
    b.open();

    // Opening with a row makes that row current, so edit works on 'Alt' without a prior first().
    a.edit();
    a.fieldByName("Bezeichnung").setAsString("Neu");
    a.post();
    a.append();
    a.fieldByName("Bezeichnung").setAsString("Zweites");
    a.post();

    // a holds both rows: the edited one and the appended one. b still holds only the single row it
    // read at open, with the old text.
    QCOMPARE(a.recordCount(), 2);
    a.first();
    QCOMPARE(a.fieldByName("Bezeichnung").asString(), QString("Neu"));
    QCOMPARE(b.recordCount(), 1);
    QCOMPARE(b.fieldByName("Bezeichnung").asString(), QString("Alt"));

    // Only the reopen makes b re-run its query and see both rows, with the first one now reading
    // 'Neu'.
    b.close();
    b.open();
    QCOMPARE(b.recordCount(), 2);
    QCOMPARE(b.fieldByName("Bezeichnung").asString(), QString("Neu"));
}

// The other dataset still holds the row: its changes are refused, its deletion is harmless.
void TestDataset::rowDeletedThroughAnotherDataset() {
    DataFixture db;
    db.connection.execute(
        "insert into Aufgaben (AProjectnr, ABezeichnung) values (1, 'a'), (1, 'b')");
    Dataset list(db.connection, "List"), editor(db.connection, "Editor");
    // The task list's text: its base text, then an empty order line.
    list.setSql(QStringList{"Select * From Aufgaben where AProjectnr=1 and aerledigt is null", ""});
    editor.setSql("Select * From Aufgaben");
    list.open();
    editor.open();
    // The editor's current row after open is the first one, 'a', which is also the list's current
    // row, so the list now holds a row that is gone from the table.
    editor.deleteRecord();

    list.edit();
    list.fieldByName("ABezeichnung").setAsString("geändert");
    try {
        // The post must fail with the deleted-row message rather than silently updating nothing.
        list.post();
        QFAIL("a deleted row was posted");
    } catch (const DataError& e) {
        QCOMPARE(e.message(),
                 QString("Der Datensatz wurde inzwischen von einem anderen Benutzer gelöscht."));
    }
    // The failed post leaves the dataset in Edit, so the user's change is not lost until cancel.
    QCOMPARE(list.state(), Dataset::State::Edit);
    list.cancel();
    // Cancel restores the value the snapshot held before the edit, even though the stored row no
    // longer exists.
    QCOMPARE(list.fieldByName("ABezeichnung").asString(), QString("a"));
    QCOMPARE(db.read("Select count(*) as n From Aufgaben", "n"), QString("1"));

    // Deleting the row that is already gone raises no error. The snapshot drops it, and 'b'
    // becomes current.
    list.deleteRecord();
    QCOMPARE(list.recordCount(), 1);
    QCOMPARE(list.fieldByName("ABezeichnung").asString(), QString("b"));
    QCOMPARE(db.read("Select * From Aufgaben", "ABezeichnung"), QString("b"));
}

// The first save of the options, with no row yet, creates the row.
void TestDataset::editWithoutRowStartsOne() {
    DataFixture db;
    Dataset optionen(db.connection, "Optionen");
    // Optionen holds no row, so open yields an empty dataset.
    optionen.setTable("Optionen", false);
    optionen.open();
    // With no current row, the integer reading of a field is 0 rather than an error.
    QCOMPARE(optionen.fieldByName("ARefresh").asInteger(), 0);
    // edit on an empty dataset switches to Insert instead of failing, so the first post creates
    // the row.
    optionen.edit();
    QCOMPARE(optionen.state(), Dataset::State::Insert);
    optionen.fieldByName("ARefresh").setAsInteger(5);
    optionen.post();
    QCOMPARE(optionen.recordCount(), 1);
    QCOMPARE(db.read("Select * From Optionen", "ARefresh"), QString("5"));
}

void TestDataset::counterAndDefaultsRightAfterPost() {
    DataFixture db;
    Dataset projekte(db.connection, "Projekte");
    projekte.setSql(QStringList{"Select * From Projects", "where archiv=0"});
    projekte.open();
    QVERIFY(projekte.isEmpty());
    int previous = 0;
    // Two rounds check that each post's counter is larger than the one before, not merely
    // non-null.
    for (const QString title : {"Erstes", "Zweites"}) {
        projekte.append();
        projekte.fieldByName("Bezeichnung").setAsString(title);
        projekte.post();
        // The counter and the column defaults are read from the held row right after post, without
        // a reopen or refresh.
        const Field nr = projekte.fieldByName("Nr");
        QVERIFY(!nr.isNull());
        QVERIFY(nr.asInteger() > previous);
        previous = nr.asInteger();
        QVERIFY(!projekte.fieldByName("Archiv").isNull());
        QCOMPARE(projekte.fieldByName("Archiv").asInteger(), 0);
    }

    Dataset typen(db.connection, "Typen");
    typen.setTable("Typen", true);
    typen.open();
    typen.append();
    // A post with no field set at all still yields a counter and the del default.
    typen.post(); // nothing set at all
    QVERIFY(typen.fieldByName("ID").asInteger() > 0);
    QVERIFY(!typen.fieldByName("del").isNull());
    QCOMPARE(typen.fieldByName("del").asBoolean(), false);
}

// Expected order for each ORDER BY line, given the five tasks inserted by followUpQueryUsesNow.
void TestDataset::followUpQueryUsesNow_data() {
    QTest::addColumn<QString>("order");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QStringList>("values");
    // Only gestern (Umbau), heute (Umbau) and vorgestern (Anbau) match, so sorting by project name
    // gives Anbau, Umbau, Umbau.
    QTest::newRow("default order") << "order by Bezeichnung"
                                   << "Bezeichnung" << QStringList{"Anbau", "Umbau", "Umbau"};
    QTest::newRow("project column, descending")
        << "order by Projects.Bezeichnung desc"
        << "Bezeichnung" << QStringList{"Umbau", "Umbau", "Anbau"};
    // Sorting by due value descending gives today, today-1, today-2, which is heute, gestern,
    // vorgestern.
    QTest::newRow("task column") << "order by Aufgaben.AWV desc"
                                 << "ABezeichnung" << QStringList{"heute", "gestern", "vorgestern"};
}

// Due earlier and due today at midnight are listed; due tomorrow and done are not. The lines
// are sent as the follow-up list sends them.
void TestDataset::followUpQueryUsesNow() {
    QFETCH(QString, order);
    QFETCH(QString, field);
    DataFixture db;
    // today is a day value at midnight, so the row due at today is not later than now() and is
    // listed.
    const double today = DateTimeValue::today();
    db.connection.execute("insert into Projects (Nr, Bezeichnung) values (1, 'Umbau'), "
                          "(2, 'Anbau')");
    // Builds an insert from text. done is spliced in raw so that it can be the SQL word null or a
    // formatted number.
    const auto task = [&](int project, const QString& title, double due, const QString& done) {
        db.connection.execute(
            QString("insert into Aufgaben (AProjectnr, ABezeichnung, AWV, AErledigt) "
                    "values (%1, '%2', %3, %4)")
                .arg(project)
                .arg(title, number(due), done));
    };
    task(1, "gestern", today - 1, "null");
    task(1, "heute", today, "null");
    task(2, "vorgestern", today - 2, "null");
    // Due at today+1 is after now(), so 'morgen' is never listed.
    task(1, "morgen", today + 1, "null");
    // Due yesterday but with a completion value, so 'aerledigt is null' excludes it.
    task(2, "erledigt", today - 1, number(today));

    Dataset awv(db.connection, "AWV");
    // The fourth line is the row's ORDER BY clause, so only the order changes between rows.
    awv.setSql(QStringList{"Select Projects.Bezeichnung, Aufgaben.* ",
                           "FROM Projects INNER JOIN Aufgaben ON Projects.Nr = Aufgaben.AProjectnr",
                           " where awv<=now() and aerledigt is null", order});
    awv.open();
    QStringList values;
    // Collects the chosen column over all rows in dataset order for comparison with the row's
    // expected list.
    for (awv.first(); !awv.eof(); awv.next())
        values << awv.fieldByName(field).asString();
    QTEST(values, "values");
}

void TestDataset::joinWritesOnlyTheBaseTable() {
    DataFixture db;
    // AWV 1 lies before now() and AErledigt is null, so the single task matches the follow-up
    // query.
    db.connection.execute("insert into Projects (Nr, Bezeichnung) values (1, 'Umbau')");
    db.connection.execute(
        "insert into Aufgaben (AProjectnr, ABezeichnung, AWV) values (1, 'Alt', 1)");
    Dataset awv(db.connection, "AWV");
    awv.setSql(FollowUpQuery);
    awv.open();
    QCOMPARE(awv.recordCount(), 1);
    // Each column remembers its source table, which lets post tell the joined project name from
    // the task's own columns.
    QCOMPARE(awv.fieldDef(awv.fieldIndex("Bezeichnung")).table, QString("Projects"));

    awv.edit();
    awv.fieldByName("ABezeichnung").setAsString("Neu");
    // Setting the joined column is accepted in the edit, but post writes only the Aufgaben row, so
    // Projects keeps 'Umbau'.
    awv.fieldByName("Bezeichnung").setAsString("Nicht gespeichert");
    awv.post();
    QCOMPARE(db.read("Select * From Aufgaben", "ABezeichnung"), QString("Neu"));
    QCOMPARE(db.read("Select * From Projects", "Bezeichnung"), QString("Umbau"));
}

void TestDataset::germanOrderInQueries() {
    DataFixture db;
    const QStringList stored{"Zebra", "Öl",   "ähnlich", "Strauch",
                             "Apfel", "Ofen", "Straße",  "Mull"};
    for (const QString& text : stored)
        db.connection.execute(QString("insert into Typen (Bezeichnung) values ('%1')").arg(text));
    Dataset typen(db.connection, "Typen");
    // The database sorts in German order. For example, ä sorts with a, so 'ähnlich' (a-h) precedes
    // 'Apfel' (a-p), and ß sorts as ss, so 'Straße' (s-s) precedes 'Strauch' (u).
    typen.setSql(QStringList{"Select * From Typen where not del", "order by Bezeichnung asc"});
    typen.open();
    QStringList order;
    for (typen.first(); !typen.eof(); typen.next())
        order << typen.fieldByName("Bezeichnung").asString();
    QCOMPARE(order,
             QStringList({"ähnlich", "Apfel", "Mull", "Ofen", "Öl", "Straße", "Strauch", "Zebra"}));
    // Comparisons in queries ignore case: 'APFEL' finds the stored 'Apfel'.
    QCOMPARE(db.read("Select * From Typen where Bezeichnung = 'APFEL'", "Bezeichnung"),
             QString("Apfel"));
}

// Nothing is ever cut: a text over its column's size is refused, the row stays as it was.
void TestDataset::tooLongTextIsRefused() {
    DataFixture db;
    Dataset projekte(db.connection, "Projekte");
    projekte.setSql("Select * From Projects");
    projekte.open();
    projekte.append();
    // 255 characters fit text(255) even as 'ä', which takes two bytes in UTF-8. The limit counts
    // characters.
    projekte.fieldByName("Bezeichnung").setAsString(QString(255, QChar(u'ä')));
    try {
        // One character over the limit raises DataError at once, in the setter rather than at
        // post.
        projekte.fieldByName("Bezeichnung").setAsString(QString(256, QChar(u'x')));
        QFAIL("a text of 256 characters went into text(255)");
    } catch (const DataError& e) {
        QCOMPARE(e.message(), QString("Der Text für das Feld »Bezeichnung« ist zu lang "
                                      "(höchstens 255 Zeichen)."));
    }
    // 51 characters are refused for Gesamtkm. After the refusal the field keeps its empty value,
    // which the check after post confirms.
    QVERIFY_THROWS_EXCEPTION(DataError,
                             projekte.fieldByName("Gesamtkm").setAsString(QString(51, u'1')));
    // A character beyond the BMP is one character, though written as two UTF-16 units.
    const QString face = QString::fromUtf8("\U0001F600");
    // 50 such characters are 100 UTF-16 units, yet they are accepted.
    projekte.fieldByName("GesamtZeit").setAsString(face.repeated(50));
    QVERIFY_THROWS_EXCEPTION(DataError,
                             projekte.fieldByName("Gesamtkm").setAsString(face.repeated(51)));
    // A memo column takes text far beyond any text column's size.
    projekte.fieldByName("Beschreibung").setAsString(QString(5000, u'm')); // memo: no limit
    projekte.post();
    QCOMPARE(db.read("Select * From Projects", "Bezeichnung"), QString(255, QChar(u'ä')));
    QCOMPARE(db.read("Select * From Projects", "Gesamtkm"), QString());
    QCOMPARE(db.read("Select * From Projects", "GesamtZeit"), face.repeated(50));
    QCOMPARE(db.read("Select * From Projects", "Beschreibung").size(), 5000);
}

void TestDataset::currencyIsExact() {
    DataFixture db;
    Dataset projekte(db.connection, "Projekte");
    projekte.setSql("Select * From Projects");
    projekte.open();
    projekte.append();
    // Currency arithmetic is decimal: 0,1 plus 0,2 is exactly 0,3, where binary doubles would give
    // a value slightly above 0.3.
    projekte.fieldByName("Budget").setAsCurrency(*Currency::fromText("0,1") +
                                                 *Currency::fromText("0,2"));
    // 15 digits, the most a stored number holds exactly for any amount.
    projekte.fieldByName("benBudget").setAsString("99.999.999.999,9999");
    projekte.fieldByName("Pauschalpreis").setAsString("0,1");
    projekte.post();
    // Another tool's arithmetic in binary floating point is read back to four places.
    db.connection.execute("update Projects set Pauschalpreis = Pauschalpreis + 0.2");

    Dataset reread(db.connection, "Reread");
    reread.setSql("Select * From Projects");
    reread.open();
    QCOMPARE(reread.fieldByName("Budget").asString(), QString("0,3"));
    QCOMPARE(reread.fieldByName("Budget").asCurrency(), *Currency::fromText("0,3"));
    // Read back without thousand points. asString and displayText agree for this value.
    QCOMPARE(reread.fieldByName("benBudget").asString(), QString("99999999999,9999"));
    QCOMPARE(reread.fieldByName("benBudget").displayText(), QString("99999999999,9999"));
    // The binary sum of 0.1 and 0.2 is rounded to four places and reads as 0,3.
    QCOMPARE(reread.fieldByName("Pauschalpreis").asString(), QString("0,3"));
    // A refresh re-reads the value and must still give the full 15 digits.
    reread.refresh();
    QCOMPARE(reread.fieldByName("benBudget").asString(), QString("99999999999,9999"));
}

void TestDataset::textIntoTypedFields_data() {
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("text");
    // Empty stored means the column is null after the post, which the final isNull check relies
    // on.
    QTest::addColumn<QString>("stored"); // as asString reads it after the post
    QTest::addColumn<QString>("error");
    // German input: the point groups thousands and the comma is the decimal separator. 1.234,50 is
    // stored and read back as 1234,5, without the trailing zero.
    QTest::newRow("amount, German") << "Budget"
                                    << "1.234,50"
                                    << "1234,5"
                                    << "";
    QTest::newRow("amount, letters") << "Budget"
                                     << "abc"
                                     << ""
                                     << "»abc« ist kein gültiger Betrag für das Feld »Budget«.";
    // Blanks around an integer are ignored.
    QTest::newRow("integer") << "ErledigtP"
                             << " 75 "
                             << "75"
                             << "";
    QTest::newRow("integer, letters") << "ErledigtP"
                                      << "viel"
                                      << ""
                                      << "»viel« ist keine gültige Zahl für das Feld »ErledigtP«.";
    // The message quotes only the first 60 characters of the text, followed by an ellipsis.
    QTest::newRow("integer, 10,000 letters")
        << "ErledigtP" << QString(10000, u'x') << ""
        << "»" + QString(60, u'x') + "…« ist keine gültige Zahl für das Feld »ErledigtP«.";
    // Day and month may be written with one digit. Reading back pads them to 05.03.2009.
    QTest::newRow("date") << "Von"
                          << "5.3.2009"
                          << "05.03.2009"
                          << "";
    // With a time given, the read-back text adds seconds.
    QTest::newRow("date with time") << "Von"
                                    << "05.03.2009 14:30"
                                    << "05.03.2009 14:30:00"
                                    << "";
    // Date with time is also accepted before the turn of 1899 to 1900.
    QTest::newRow("date with time before 1899") << "Von"
                                                << "29.12.1899 06:00"
                                                << "29.12.1899 06:00:00"
                                                << "";
    // 31 February does not exist and is refused rather than rolled over into March.
    QTest::newRow("impossible date") << "Von"
                                     << "31.02.2009"
                                     << ""
                                     << "»31.02.2009« ist kein gültiges Datum für das Feld »Von«.";
    // An empty text sets the field to null, replacing 'vorher'.
    QTest::newRow("empty text clears") << "Bezeichnung"
                                       << ""
                                       << ""
                                       << "";
}

void TestDataset::textIntoTypedFields() {
    QFETCH(QString, field);
    QFETCH(QString, text);
    QFETCH(QString, stored);
    QFETCH(QString, error);
    DataFixture db;
    // A row with 'vorher' exists, so edit changes a stored row rather than starting an insert.
    db.connection.execute("insert into Projects (Bezeichnung) values ('vorher')");
    Dataset projekte(db.connection, "Projekte");
    projekte.setSql("Select * From Projects");
    projekte.open();
    projekte.edit();
    try {
        projekte.fieldByName(field).setAsString(text);
        // Fails the row when a text meant to be refused was taken.
        QVERIFY2(error.isEmpty(), "the text was taken");
    } catch (const DataError& e) {
        QCOMPARE(e.message(), error);
        // After an expected refusal the row ends here, without post.
        return;
    }
    projekte.post();
    // db.read gives an empty string for a null column, so one comparison covers values and cleared
    // fields.
    QCOMPARE(db.read("Select * From Projects", field), stored);
    QCOMPARE(projekte.fieldByName(field).isNull(), stored.isEmpty());
}

// An invalid date converts to NaN; the field takes it as empty, in the snapshot as stored.
void TestDataset::invalidDateLeavesTheFieldEmpty() {
    DataFixture db;
    // Von starts with a value, so a null afterwards shows the invalid date cleared it.
    db.connection.execute("insert into Projects (Von) values (40000)");
    Dataset projekte(db.connection, "Projekte");
    projekte.setSql("Select * From Projects");
    projekte.open();
    projekte.edit();
    projekte.fieldByName("Von").setAsDateTime(DateTimeValue::fromDate(QDate()));
    projekte.post();
    QVERIFY(projekte.fieldByName("Von").isNull());
    // The stored column is null too, not a number.
    QCOMPARE(db.read("Select count(*) as n From Projects where Von is null", "n"), QString("1"));
}

void TestDataset::sumReadsAsGermanNumber_data() {
    QTest::addColumn<int>("project");
    QTest::addColumn<QString>("sum");
    // SUM over no rows still returns one row, with a null sum that reads as an empty string.
    QTest::newRow("no rows") << 9 << "";
    // 0.5 + 0.25 + 0.125 = 0.875, exact in binary, read with a German comma as 0,875.
    QTest::newRow("rows") << 5 << "0,875";
}

void TestDataset::sumReadsAsGermanNumber() {
    QFETCH(int, project);
    DataFixture db;
    // The row for PRID 6 must not enter the sum for 5.
    db.connection.execute("insert into PRZeiten (PRID, Aufwand) values (5, 0.5), (5, 0.25), "
                          "(5, 0.125), (6, 3)");
    Dataset sum(db.connection, "SumQuery");
    sum.setSql(
        QString("Select SUM(Aufwand) as summeaufwand from PRZeiten where PRID=%1").arg(project));
    sum.open();
    QCOMPARE(sum.recordCount(), 1);
    QTEST(sum.fieldByName("summeaufwand").asString(), "sum");
}

void TestDataset::namesIgnoreCase() {
    DataFixture db;
    db.connection.execute("insert into Projects (Bezeichnung, Archiv) values ('Umbau', 0)");
    Dataset projekte(db.connection, "Projekte");
    // Table and column names in the query differ in case from the schema.
    projekte.setSql(QStringList{"select BEZEICHNUNG, nr from PROJECTS", "where ARCHIV=0"});
    projekte.open();
    // fieldByName matches names regardless of case.
    QCOMPARE(projekte.fieldByName("bezeichnung").asString(), QString("Umbau"));
    QVERIFY(projekte.fieldByName("NR").asInteger() > 0);
    // An unknown name throws DataError rather than returning an empty field.
    QVERIFY_THROWS_EXCEPTION(DataError, projekte.fieldByName("Nirgends"));
    // Once the dataset is open, setSql is refused with DataError.
    QVERIFY_THROWS_EXCEPTION(DataError, projekte.setSql("Select * From Projects"));
}

void TestDataset::navigation() {
    DataFixture db;
    db.connection.execute("insert into Status (Bezeichnung) values ('a'), ('b'), ('c')");
    Dataset status(db.connection, "Status");
    status.setTable("Status", true);
    // The spy is attached before open, so the scroll that opening causes is counted.
    QSignalSpy scrolled(&status, &Dataset::afterScroll);
    status.open();
    QCOMPARE(scrolled.count(), 1); // right after opening with rows
    QVERIFY(status.bof() && !status.eof());
    QStringList seen;
    // No first() is needed, since open already stands on the first row.
    for (; !status.eof(); status.next())
        seen << status.fieldByName("Bezeichnung").asString();
    QCOMPARE(seen, QStringList({"a", "b", "c"}));
    // After the third next(), eof is set but the current row stays the last one, index 2.
    QCOMPARE(status.recNo(), 2);
    // Open and the two steps 0→1 and 1→2 make three signals. The failed step past the end adds
    // none.
    QCOMPARE(scrolled.count(), 3); // the step past the end moves nowhere
    status.prior();
    QCOMPARE(status.fieldByName("Bezeichnung").asString(), QString("b"));
    // After prior the current row is 1. A target past the end lands on the last row, index 2.
    status.moveTo(99);
    QCOMPARE(status.recNo(), 2);

    Dataset none(db.connection, "None");
    none.setSql("Select * From Status where ID < 0");
    QSignalSpy noScroll(&none, &Dataset::afterScroll);
    none.open();
    QVERIFY(none.bof() && none.eof());
    // With no rows, recNo is -1 and fields read as empty text instead of throwing.
    QCOMPARE(none.recNo(), -1);
    QCOMPARE(none.fieldByName("Bezeichnung").asString(), QString());
    // No afterScroll is emitted when opening produces no rows.
    QCOMPARE(noScroll.count(), 0);
}

void TestDataset::cancelOfAppendRemovesTheRow() {
    DataFixture db;
    db.connection.execute("insert into Kategorien (Bezeichnung) values ('a'), ('b')");
    Dataset kategorien(db.connection, "Kategorien");
    kategorien.setSql(QStringList{"Select * From Kategorien", "where not del"});
    kategorien.open();
    kategorien.first();
    QSignalSpy removed(&kategorien, &Dataset::rowRemoved);
    // append adds the new row at the end: three rows, current index 2, while the row before was
    // index 0.
    kategorien.append();
    QCOMPARE(kategorien.recordCount(), 3);
    QCOMPARE(kategorien.recNo(), 2);
    kategorien.fieldByName("Bezeichnung").setAsString("verworfen");
    // Cancelling the insert removes the row from the snapshot, signals rowRemoved once and returns
    // to the row that was current before append, 'a'.
    kategorien.cancel();
    QCOMPARE(kategorien.state(), Dataset::State::Browse);
    QCOMPARE(kategorien.recordCount(), 2);
    QCOMPARE(removed.count(), 1);
    QCOMPARE(kategorien.fieldByName("Bezeichnung").asString(), QString("a"));
    // Nothing reached the database.
    QCOMPARE(db.read("Select count(*) as n From Kategorien", "n"), QString("2"));

    // A cancelled edit brings back the stored value.
    kategorien.edit();
    kategorien.fieldByName("Bezeichnung").setAsString("x");
    kategorien.cancel();
    QCOMPARE(kategorien.fieldByName("Bezeichnung").asString(), QString("a"));
}

void TestDataset::deleteRemovesFromDatabaseAndSnapshot() {
    DataFixture db;
    db.connection.execute("insert into Aufgaben (ABezeichnung) values ('a'), ('b'), ('c')");
    db.connection.execute("insert into PRZeiten (AID, Bezeichnung) values (2, 'bleibt')");
    Dataset aufgaben(db.connection, "Aufgaben");
    aufgaben.setSql("Select * From Aufgaben");
    aufgaben.open();
    // The current row is now 'b', the middle one.
    aufgaben.next();
    aufgaben.deleteRecord();
    QCOMPARE(aufgaben.recordCount(), 2);
    // After deleting a middle row, the next row, 'c', takes its place as current.
    QCOMPARE(aufgaben.fieldByName("ABezeichnung").asString(), QString("c"));
    aufgaben.deleteRecord();
    // Deleting the last row in order moves back to the row before it, 'a'.
    QCOMPARE(aufgaben.fieldByName("ABezeichnung").asString(), QString("a"));
    QCOMPARE(db.read("Select count(*) as n From Aufgaben", "n"), QString("1"));
    // The database enforces no references: the time entry of the deleted task stays.
    QCOMPARE(db.read("Select * From PRZeiten", "AID"), QString("2"));

    // The last row: no row is current any more, and those who follow the row are told.
    QSignalSpy scrolled(&aufgaben, &Dataset::afterScroll);
    aufgaben.deleteRecord();
    // Losing the current row emits afterScroll once, so followers can clear what they show.
    QCOMPARE(scrolled.count(), 1);
    QVERIFY(aufgaben.isEmpty() && aufgaben.eof() && aufgaben.bof());
    QCOMPARE(aufgaben.recNo(), -1);
    QCOMPARE(aufgaben.fieldByName("ABezeichnung").asString(), QString());
    try {
        // Deleting from an empty dataset throws a DataError whose message starts with the
        // dataset's name.
        aufgaben.deleteRecord();
        QFAIL("an empty dataset deleted a row");
    } catch (const DataError& e) {
        QCOMPARE(e.message(),
                 QString("Aufgaben: Operation bei leerer Datenmenge nicht ausführbar"));
    }
    QCOMPARE(db.read("Select count(*) as n From Aufgaben", "n"), QString("0"));
}

void TestDataset::refreshRereadsHeldRowsOnly() {
    DataFixture db;
    // Both tasks match the filter, so the dataset holds two rows with 'b' last.
    db.connection.execute("insert into Aufgaben (ABezeichnung, AWV) values ('a', 1), ('b', 1)");
    Dataset awv(db.connection, "AWV");
    awv.setSql(QStringList{"SELECT Aufgaben.* FROM Aufgaben", "where aerledigt is null"});
    awv.open();
    awv.last();
    // The query's filter would no longer match 'b', and 'a' is deleted and 'neu' added: three
    // kinds of change the refresh must handle.
    db.connection.execute("update Aufgaben set AErledigt = 40000, ABezeichnung = 'B' where "
                          "ABezeichnung = 'b'");
    db.connection.execute("delete from Aufgaben where ABezeichnung = 'a'");
    db.connection.execute("insert into Aufgaben (ABezeichnung) values ('neu')");

    // refresh re-reads only the rows already held. 'neu' is not added, and 'b' is kept and updated
    // even though the filter no longer matches it.
    awv.refresh();
    QCOMPARE(awv.recordCount(), 2);
    // The current row stays at index 1.
    QCOMPARE(awv.recNo(), 1);
    QCOMPARE(awv.fieldByName("ABezeichnung").asString(), QString("B"));
    QCOMPARE(awv.fieldByName("AErledigt").asDateTime(), 40000.0);
    awv.first();
    // The row deleted in the database keeps its last values in the snapshot.
    QCOMPARE(awv.fieldByName("ABezeichnung").asString(), QString("a"));
}

// Bound controls write their texts when the post starts; one that cannot stops the post.
void TestDataset::failingControlStopsPost() {
    DataFixture db;
    Dataset typen(db.connection, "Typen");
    typen.setSql("Select * From Typen");
    typen.open();
    typen.append();
    // A bound control: its writeRecord is registered with the data source and runs at the start of
    // every post.
    struct Control : RecordWriter {
        Dataset& typen;
        bool fail = true;
        explicit Control(Dataset& d) : typen(d) {}
        void writeRecord() override {
            typen.fieldByName("Bezeichnung").setAsString("vom Feld");
            // Throws after setting the field, as a control whose text cannot be converted would.
            if (fail)
                throw DataError("»x« ist keine gültige Zahl.");
        }
    } control(typen);
    typen.dataSource()->addWriter(&control);
    bool& fail = control.fail;
    // The failed writer stops the post before anything is written, so state stays Insert and the
    // table stays empty.
    QVERIFY_THROWS_EXCEPTION(DataError, typen.post());
    QCOMPARE(typen.state(), Dataset::State::Insert);
    QCOMPARE(db.read("Select count(*) as n From Typen", "n"), QString("0"));
    // fail is a reference to control.fail, so the next post runs the writer without the throw.
    fail = false;
    typen.post();
    QCOMPARE(db.read("Select * From Typen", "Bezeichnung"), QString("vom Feld"));
}

// A result of many rows and long texts reads back every value, also after the edits that
// change its rows (append, cancel, delete, refresh), and is the same again when reopened.
void TestDataset::largeResultKeepsEveryValue() {
    DataFixture db;
    // Generates 1000 rows with PRID i, AID -i, 'Eintrag i' and i/96.0. Only rows where i is a
    // multiple of 250 get a 70000-character Beschreibung, and all others stay null.
    db.connection.execute(
        "with recursive n(i) as (select 1 union all select i + 1 from n where i < 1000) "
        "insert into PRZeiten (PRID, AID, Bezeichnung, Beschreibung, Aufwand) "
        "select i, -i, 'Eintrag ' || i, "
        "case when i % 250 = 0 then " +
        QString(TestServer::enabled() ? "repeat('x', 70000)" : "printf('%.*c', 70000, 'x')") +
        " end, i / 96.0 from n");
    Dataset time(db.connection, "Time");
    time.setSql("Select * From PRZeiten order by ID");
    // Checks one row by index through text and value, which read any row without moving the
    // current row.
    const auto check = [&](int row, int prid) {
        QCOMPARE(time.text(row, time.fieldIndex("PRID")), QString::number(prid));
        QCOMPARE(time.text(row, time.fieldIndex("Bezeichnung")),
                 "Eintrag " + QString::number(prid));
        QCOMPARE(time.text(row, time.fieldIndex("Beschreibung")).size(), prid % 250 ? 0 : 70000);
        QCOMPARE(time.value(row, time.fieldIndex("Aufwand")).toDouble(), prid / 96.0);
        // AID is checked only for generated rows. The row appended later as PRID 1001 sets no AID.
        if (prid <= 1000)
            QCOMPARE(time.text(row, time.fieldIndex("AID")), QString::number(-prid));
    };
    // Two rounds check that a close and reopen reads the same 1000 rows again.
    for (int round = 0; round < 2; ++round) {
        time.open();
        QCOMPARE(time.recordCount(), 1000);
        for (int row = 0; row < 1000; ++row)
            check(row, row + 1);
        time.close();
    }

    time.open();
    time.last();
    time.append();
    time.fieldByName("Bezeichnung").setAsString("neu");
    // Cancelling the appended row leaves the 1000 rows.
    time.cancel();
    QCOMPARE(time.recordCount(), 1000);
    // Index 255 is the row with PRID 256, so deleting it shifts all later rows up by one.
    time.moveTo(255);
    time.deleteRecord();
    time.append();
    time.fieldByName("PRID").setAsInteger(1001);
    time.fieldByName("Bezeichnung").setAsString("Eintrag 1001");
    time.fieldByName("Aufwand").setAsFloat(1001 / 96.0);
    time.post();
    // PRID 500 now sits at index 498. Its change in the database must show after the refresh.
    db.connection.execute("update PRZeiten set Bezeichnung = 'geändert' where PRID = 500");
    time.refresh();
    // The post of PRID 1001 replaced the deleted row, so the count is 1000 again.
    QCOMPARE(time.recordCount(), 1000);
    for (int row = 0; row < 999; ++row) {
        // Rows before index 255 hold PRID row+1. From index 255 on, PRID 256 is missing, so they
        // hold row+2.
        const int prid = row < 255 ? row + 1 : row + 2;
        if (prid == 500)
            QCOMPARE(time.text(row, time.fieldIndex("Bezeichnung")), QString("geändert"));
        else
            check(row, prid);
    }
    // The posted row is last. 1001 is not a multiple of 250, so Beschreibung is empty, and its
    // Aufwand reads back as exactly 1001/96.0.
    check(999, 1001);
}

namespace {

// Two sessions on one database, each with its own connection, as two people's programs are.
struct TwoSessions {
    // Provides the database and the first session's connection. Member order matters: db and
    // otherConnection are built before mine and other use them.
    DataFixture db;
    Connection otherConnection;
    Dataset mine{db.connection, "Mine"};
    Dataset other{otherConnection, "Other"};

    TwoSessions() {
        // The second connection opens the fixture's database through its own connection string.
        otherConnection.setConnectionString(db.env.connectionString());
        otherConnection.open();
        // The single task row is inserted before either dataset opens, so both hold it in their
        // snapshots.
        db.connection.execute("insert into Aufgaben (AProjectnr, ABezeichnung, AVermerk, "
                              "AGesamtZeit) values (1, 'Planen', 'alt', 0.5)");
        for (Dataset* tasks : {&mine, &other}) {
            tasks->setSql("Select * From Aufgaben");
            tasks->open();
        }
    }
    // The other session changes one column of the row and stores it.
    void otherStores(const char* column, const QVariant& value) {
        other.edit();
        Field field = other.fieldByName(column);
        // A double is written with setAsDateTime, the way AGesamtZeit is read elsewhere. Any other
        // value goes through setAsString.
        if (value.typeId() == QMetaType::Double)
            field.setAsDateTime(value.toDouble());
        else
            field.setAsString(value.toString());
        other.post();
    }
    QString stored(const char* column) { return db.read("Select * From Aufgaben", column); }
    // Reads the total through a fresh dataset, so it compares as a number rather than as formatted
    // text.
    double storedTotal() {
        Dataset read(db.connection, "Read");
        read.setSql("Select AGesamtZeit From Aufgaben");
        read.open();
        return read.fieldByName("AGesamtZeit").asDateTime();
    }
};

// The task columns watched for conflicts: a change by another session to either one counts as a
// conflict for editWatching.
const QStringList ShownTaskColumns{"ABezeichnung", "AVermerk"};

} // namespace

// What another session stored meanwhile is a conflict where this edit shows or changed it; a
// column the program keeps by itself (the task total) is none unless this edit changed it.
void TestDataset::anotherSessionsChange_data() {
    QTest::addColumn<QString>("otherColumn");
    QTest::addColumn<QVariant>("otherValue");
    QTest::addColumn<QString>("myColumn");
    QTest::addColumn<bool>("conflict");
    // Both sessions changed AVermerk: a conflict.
    QTest::newRow("a column shown, changed by me too")
        << "AVermerk" << QVariant("seins") << "AVermerk" << true;
    // The other session changed a shown column this edit left alone: still a conflict, since the
    // user saw the old value.
    QTest::newRow("another column shown")
        << "ABezeichnung" << QVariant("Bauen") << "AVermerk" << true;
    // Only the total changed elsewhere and this edit did not touch it: no conflict.
    QTest::newRow("total kept by the program")
        << "AGesamtZeit" << QVariant(0.75) << "AVermerk" << false;
    // The total is a conflict once this edit changed it too.
    QTest::newRow("total, changed by me too")
        << "AGesamtZeit" << QVariant(0.75) << "AGesamtZeit" << true;
}

void TestDataset::anotherSessionsChange() {
    QFETCH(QString, otherColumn);
    QFETCH(QVariant, otherValue);
    QFETCH(QString, myColumn);
    QFETCH(bool, conflict);
    TwoSessions s;
    // Starts the edit and records the watched columns of the row as held now, before the other
    // session stores its change.
    s.mine.editWatching(ShownTaskColumns);
    if (myColumn == "AGesamtZeit")
        s.mine.fieldByName(myColumn).setAsDateTime(0.25);
    else
        s.mine.fieldByName(myColumn).setAsString("meins");
    // Kept to prove that the failed post leaves the typed value in place.
    const QString typed = s.mine.fieldByName(myColumn).asString();
    s.otherStores(otherColumn.toUtf8().constData(), otherValue);

    if (conflict) {
        try {
            s.mine.post();
            QFAIL("another session's change was overwritten without asking");
        } catch (const RowConflict& e) {
            QCOMPARE(e.reason(), RowConflict::Reason::Changed);
            QCOMPARE(e.message(), QString("Der Datensatz wurde inzwischen von einem anderen "
                                          "Benutzer geändert."));
        }
        // Nothing stored, everything typed still there.
        QCOMPARE(s.mine.state(), Dataset::State::Edit);
        QCOMPARE(s.mine.fieldByName(myColumn).asString(), typed);
        // The database keeps the other session's value.
        QCOMPARE(s.stored(otherColumn.toUtf8().constData()),
                 s.other.fieldByName(otherColumn).asString());
        s.mine.cancel();
        return;
    }
    // No conflict: the post must succeed.
    s.mine.post();
    QCOMPARE(s.stored(myColumn.toUtf8().constData()), QString("meins"));
    // The other session's total stays and the row held shows it.
    QCOMPARE(s.storedTotal(), 0.75);
    // The held row takes the other session's stored total after the post.
    QCOMPARE(s.mine.fieldByName("AGesamtZeit").asDateTime(), 0.75);
}

// After the user agreed: only the columns this edit changed are written; the other session's
// change to another column stays, and the row held takes it.
void TestDataset::storingOverAnotherSessionsChange() {
    TwoSessions s;
    s.mine.editWatching(ShownTaskColumns);
    s.mine.fieldByName("AVermerk").setAsString("meins");
    s.otherStores("ABezeichnung", "Bauen");
    // A plain post is refused first, as in anotherSessionsChange.
    QVERIFY_THROWS_EXCEPTION(RowConflict, s.mine.post());

    // postOverChanges writes only the columns this edit changed, so AVermerk is written and
    // ABezeichnung keeps 'Bauen'.
    s.mine.postOverChanges();
    QCOMPARE(s.mine.state(), Dataset::State::Browse);
    QCOMPARE(s.stored("AVermerk"), QString("meins"));
    QCOMPARE(s.stored("ABezeichnung"), QString("Bauen"));
    // The held row shows the other session's 'Bauen' alongside this edit's 'meins'.
    QCOMPARE(s.mine.fieldByName("ABezeichnung").asString(), QString("Bauen"));
    QCOMPARE(s.mine.fieldByName("AVermerk").asString(), QString("meins"));

    // The next edit starts from what is stored now: no conflict is left over.
    s.mine.editWatching(ShownTaskColumns);
    s.mine.fieldByName("ABezeichnung").setAsString("Abnehmen");
    s.mine.post();
    QCOMPARE(s.stored("ABezeichnung"), QString("Abnehmen"));
}

void TestDataset::watchedRowDeletedByAnotherSession() {
    TwoSessions s;
    s.mine.editWatching(ShownTaskColumns);
    s.mine.fieldByName("AVermerk").setAsString("meins");
    // Deletes the row that both sessions hold, while mine is still in Edit.
    s.other.deleteRecord();
    for (const bool over : {false, true}) {
        try {
            // Both the plain post and postOverChanges must be refused for a deleted row.
            over ? s.mine.postOverChanges() : s.mine.post();
            QFAIL("a deleted row was saved");
        } catch (const RowConflict& e) {
            QCOMPARE(e.reason(), RowConflict::Reason::Deleted);
            QCOMPARE(
                e.message(),
                QString("Der Datensatz wurde inzwischen von einem anderen Benutzer gelöscht."));
        }
        // After each refusal the edit and its typed text remain, so the second try in the loop
        // starts from the same state.
        QCOMPARE(s.mine.state(), Dataset::State::Edit);
        QCOMPARE(s.mine.fieldByName("AVermerk").asString(), QString("meins"));
    }
    // Neither post brought the row back.
    QCOMPARE(s.db.read("Select count(*) as n From Aufgaben", "n"), QString("0"));
}

ORBENTA_TEST_MAIN(TestDataset)
#include "tst_dataset.moc"
