/*
 * Tests three behaviours of the data layer's statements. The first checks that
 * Connection::compareGerman orders texts the same way a German, case-insensitive QCollator does,
 * apart from two rules the program keeps on purpose. The second checks that Connection::translate
 * adds COLLATE GERMAN to the named text columns in sort keys and comparisons, and leaves number
 * and date keys, quoted text and existing collations as they are. The third checks that a
 * WriteTransaction stores its statements together or not at all. The database tests build a fresh
 * DataFixture, so no rows carry over from one data row to the next.
 */
#include "data/transaction.h"
#include "datafixture.h"

#include <QCollator>
#include <QLocale>
#include <QTest>

class TestStatements : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void germanOrderAgreesWithQCollator();
    void germanOrderInStatements_data();
    void germanOrderInStatements();
    void writeTransactionStoresAllOrNothing_data();
    void writeTransactionStoresAllOrNothing();
};

// QCollator (German, case-insensitive) sorts names and titles as the program's own order does;
// the program keeps its own for what QCollator does otherwise: ß equals ss there (Straße is
// found as strasse, as with the old engine), and signs sort after the letters.
void TestStatements::germanOrderAgreesWithQCollator() {
    // The list mixes umlauts with their base letter and their ae/oe/ue spelling, case variants,
    // accented letters, a repeated "Müller", the empty string, digits at the start and end of
    // names, and spaces, hyphens and dots. Every pair of these then exercises a tie-break or a
    // rule.
    const QStringList texts{"apfel",
                            "Apfel",
                            "APFEL",
                            "Äpfel",
                            "ähnlich",
                            "Ahorn",
                            "Ärger",
                            "Arzt",
                            "Ärzte",
                            "Bäcker",
                            "Backer",
                            "Baecker",
                            "Übersicht",
                            "Ueber",
                            "Uhr",
                            "Tür",
                            "tür",
                            "Tur",
                            "Turm",
                            "Ofen",
                            "öl",
                            "Öl",
                            "Ölfarbe",
                            "Pfanne",
                            "Muller",
                            "Müller",
                            "MÜLLER",
                            "Mullerin",
                            "Müller",
                            "Zebra",
                            "zebra",
                            "Zoo",
                            "Maß",
                            "Masse",
                            "Mast",
                            "Fuß",
                            "Fussel",
                            "größer",
                            "Café",
                            "cafe",
                            "Éclair",
                            "naïve",
                            "Schröder",
                            "Schroeder",
                            "Schulz",
                            "Krüger",
                            "Köhler",
                            "König",
                            "Özlem",
                            "Sören",
                            "",
                            "a",
                            "1. Bauabschnitt",
                            "10 Tage",
                            "2 Tage",
                            "Projekt 10",
                            "Projekt 2",
                            "Projekt A",
                            "ProjektA",
                            "Projekt-A",
                            "x y",
                            "xy",
                            "x.y",
                            "Dachdeckerei Müller GmbH",
                            "Dachdeckerei Müller KG",
                            "Bäckerei Weiß e.K.",
                            "Bäckerei Weber"};
    QCollator collator(QLocale(QLocale::German, QLocale::Germany));
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    // Both comparators' results are reduced to -1, 0 or 1, because only the order must agree and
    // not the size of the result. For example, 5 and 1 both become 1.
    const auto sign = [](int v) { return v < 0 ? -1 : v > 0 ? 1 : 0; };
    // Every ordered pair is compared, including each text with itself and both orders of each
    // pair, so an order that is not symmetric also fails.
    for (const QString& a : texts) {
        for (const QString& b : texts) {
            // compareGerman takes UTF-8 bytes with an explicit length, so each QString is encoded
            // first. The byte arrays must outlive the pointers passed in.
            const QByteArray l = a.toUtf8(), r = b.toUtf8();
            const int own = sign(Connection::compareGerman(l.constData(), int(l.size()),
                                                           r.constData(), int(r.size())));
            // The loop stops at the first pair that disagrees, and the message names both texts
            // and both signs.
            if (own != sign(collator.compare(a, b)))
                QFAIL(qPrintable(QString("»%1« and »%2«: %3 here, %4 with QCollator")
                                     .arg(a, b)
                                     .arg(own)
                                     .arg(sign(collator.compare(a, b)))));
        }
    }
    // The two rules where the program's order deliberately differs from QCollator are each checked
    // on both sides.
    const QByteArray sharpS("Straße"), doubleS("strasse"), sign1("€ Betrag"), word("Betrag");
    // Under the program's order, ß equals ss, so "Straße" compares as 0 against "strasse".
    QCOMPARE(Connection::compareGerman(sharpS.constData(), int(sharpS.size()), doubleS.constData(),
                                       int(doubleS.size())),
             0);
    QVERIFY(collator.compare("Straße", "strasse") != 0);
    // A leading sign such as € sorts after the letters here, so "€ Betrag" is greater than
    // "Betrag". QCollator puts it first.
    QVERIFY(Connection::compareGerman(sign1.constData(), int(sign1.size()), word.constData(),
                                      int(word.size())) > 0);
    QVERIFY(collator.compare("€ Betrag", "Betrag") < 0);
}

void TestStatements::germanOrderInStatements_data() {
    // sql is the statement as the program writes it, and runs is what translate must turn it into.
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("runs");
    const QString same; // runs as it stands
    // On a sort key over a text column, the collation goes between the column and its direction
    // word.
    QTest::newRow("list order")
        << "Select * From Projects\norder by Bezeichnung asc"
        << "Select * From Projects\norder by Bezeichnung COLLATE GERMAN asc";
    // Number and date keys get no collation.
    QTest::newRow("number order") << "Select * From Projects\norder by Nr desc" << same;
    QTest::newRow("date order") << "Select * From PRZeiten where PRID=3\norder by VonDatum asc"
                                << same;
    // In a comparison, the collation goes between the column and the '='.
    QTest::newRow("comparison") << "Select * From Typen where Bezeichnung='Umbau' and not del"
                                << "Select * From Typen where Bezeichnung COLLATE GERMAN='Umbau' "
                                   "and not del";
    QTest::newRow("follow-ups by project")
        << "Select Projects.Bezeichnung, Aufgaben.* \nFROM Projects INNER JOIN Aufgaben ON "
           "Projects.Nr = Aufgaben.AProjectnr\n where awv<=now() and aerledigt is null\norder by "
           "Projects.Bezeichnung desc"
        << "Select Projects.Bezeichnung, Aufgaben.* \nFROM Projects INNER JOIN Aufgaben ON "
           "Projects.Nr = Aufgaben.AProjectnr\n where awv<=now() and aerledigt is null\norder by "
           "Projects.Bezeichnung COLLATE GERMAN desc";
    QTest::newRow("follow-ups by date")
        << "SELECT Projects.Bezeichnung, Aufgaben.*\nFROM Projects INNER JOIN Aufgaben ON "
           "Projects.Nr = Aufgaben.AProjectnr\norder by Aufgaben.AWV asc"
        << same;
    // The assignments after set are writes and stay unchanged. Only the compared column in the
    // where clause gets the collation.
    QTest::newRow("written columns stay")
        << "update Projects set GesamtZeit='12:30', Bezeichnung='a' where Pojektnummer='7'"
        << "update Projects set GesamtZeit='12:30', Bezeichnung='a' where Pojektnummer COLLATE "
           "GERMAN='7'";
    // Text inside quotes looks like a comparison but is data, so it is left untouched.
    QTest::newRow("texts and names in quotes")
        << "insert into Typen (Bezeichnung) values ('where Bezeichnung=1')" << same;
    // A column that already names a collation keeps it and gets no second one.
    QTest::newRow("own collation kept")
        << "select * from Typen where Bezeichnung collate nocase = 'x'" << same;
    // The rule reaches into an inner select and onto a bracketed name. In a sort list, only the
    // text key gets the collation, while AWV stays bare.
    QTest::newRow("inner select")
        << "select * from Aufgaben where AProjectnr in (select Nr from Projects where "
           "[Bezeichnung]='x') order by ABezeichnung, AWV"
        << "select * from Aufgaben where AProjectnr in (select Nr from Projects where "
           "[Bezeichnung] COLLATE GERMAN='x') order by ABezeichnung COLLATE GERMAN, AWV";
    QTest::newRow("sum") << "Select SUM(Aufwand) as summeaufwand from PRZeiten where AID=4" << same;
}

// The program's statements sort and compare texts German, though the tables declare no
// collation.
void TestStatements::germanOrderInStatements() {
    ORBENTA_FILE_ONLY("SQLite's dialect of the statements");
    QFETCH(QString, sql);
    QFETCH(QString, runs);
    DataFixture db;
    // A null runs value means the statement must come back exactly as given.
    QCOMPARE(db.connection.translate(sql), runs.isNull() ? sql : runs);
}

void TestStatements::writeTransactionStoresAllOrNothing_data() {
    QTest::addColumn<int>("failure"); // 0: none, 1: before the commit, 2: a statement inside
    QTest::newRow("committed") << 0;
    QTest::newRow("error before the commit") << 1;
    QTest::newRow("failed statement caught inside") << 2;
}

// Several statements in one write are stored together or not at all: an error before the
// commit rolls all back, and a write an error ended inside cannot be committed any more.
void TestStatements::writeTransactionStoresAllOrNothing() {
    QFETCH(int, failure);
    DataFixture db;
    // Both statements run in one call outside any transaction, so each table starts with one row.
    db.connection.execute("insert into PRZeiten (PRID) values (7); "
                          "insert into Aufgaben (AProjectnr) values (7)");
    try {
        // If the try block is left by an exception before commit, the write is rolled back, and
        // that undoes the delete below.
        WriteTransaction write(db.connection);
        // This delete runs inside the write, so a rollback must bring the PRZeiten row back.
        db.connection.execute("delete from PRZeiten where PRID=7");
        if (failure == 1)
            throw DataError("abgebrochen");
        // The failed statement is caught here and the code goes on. After that, the later
        // statement or the commit must throw the rollback message checked below instead of storing
        // the first delete.
        if (failure == 2)
            QVERIFY_THROWS_EXCEPTION(DataError, db.connection.execute("delete from Nirgends"));
        db.connection.execute("delete from Aufgaben where AProjectnr=7");
        write.commit();
        // This is reached only when nothing failed, so any other case that gets here fails the
        // test.
        QCOMPARE(failure, 0);
    } catch (const DataError& e) {
        QCOMPARE(e.message(), failure == 1 ? QString("abgebrochen")
                                           : QString("Die Änderung wurde nach einem Fehler "
                                                     "zurückgenommen und nicht gespeichert."));
    }
    // After a commit, both rows are gone (0). After any failure, both are back (1). The same count
    // in both tables shows that nothing was stored in part.
    const QString left = failure == 0 ? "0" : "1";
    QCOMPARE(db.read("Select count(*) as n From PRZeiten", "n"), left);
    QCOMPARE(db.read("Select count(*) as n From Aufgaben", "n"), left);
    // The next write runs on its own.
    db.connection.execute("insert into Typen (Bezeichnung) values ('danach')");
    QCOMPARE(db.read("Select count(*) as n From Typen", "n"), QString("1"));
}

ORBENTA_TEST_MAIN(TestStatements)
#include "tst_statements.moc"
