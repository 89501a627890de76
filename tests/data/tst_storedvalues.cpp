/*
 * Tests how a Dataset reads columns holding values that other tools stored, including values that
 * do not fit the column's kind. Amounts, dates and integers that fit are shown as German-formatted
 * text. Anything else makes open or refresh throw a DataError that names the value and the field,
 * and leaves the dataset closed or the field empty. Rows flagged fileOnly go through
 * ORBENTA_FILE_ONLY, because a typed server column would not accept the stored value in the first
 * place.
 */
#include "datafixture.h"

#include <QTest>

// Values other tools wrote into the file: those of the column's kind read as such, the others
// are reported with field and value instead of reading as some other number.
class TestStoredValues : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void readOrReported_data();
    void readOrReported();
    void refreshReports_data();
    void refreshReports();
};

void TestStoredValues::readOrReported_data() {
    QTest::addColumn<QString>("column");
    QTest::addColumn<QString>("stored"); // as SQL
    QTest::addColumn<QString>("text");   // the field's text, or the error
    QTest::addColumn<bool>("fileOnly");  // the server's typed column refuses it
    // %1 is the value as the reader renders it, not as the SQL wrote it, so 1e300 appears as
    // 1e+300. %2 is the field name.
    const QString noAmount = "Der Wert »%1« im Feld »%2« ist kein gültiger Betrag.";
    const QString noDate = "Der Wert »%1« im Feld »%2« ist kein gültiges Datum.";
    const QString noNumber = "Der Wert »%1« im Feld »%2« ist keine gültige Zahl.";

    QTest::newRow("amount") << "Budget"
                            << "1500"
                            << "1500" << false;
    // A stored REAL shows with a decimal comma.
    QTest::newRow("amount as REAL") << "Budget"
                                    << "1500.5"
                                    << "1500,5" << false;
    // Amounts show at most four decimal places, so 0.123456 becomes 0,1235 by rounding.
    QTest::newRow("amount with more places") << "Budget"
                                             << "0.123456"
                                             << "0,1235" << false;
    // Text in German number format, with a dot for thousands and a comma for decimals, is read as
    // the amount 1234,5.
    QTest::newRow("amount as text") << "Budget"
                                    << "'1.234,5'"
                                    << "1234,5" << true;
    // A plain integer can still fall outside the amount's range and is then reported, not read.
    QTest::newRow("amount beyond the range")
        << "Budget"
        << "922337203685478" << noAmount.arg("922337203685478", "Budget") << false;
    QTest::newRow("amount 1e300") << "Budget"
                                  << "1e300" << noAmount.arg("1e+300", "Budget") << true;
    QTest::newRow("amount -1e300") << "Pauschalpreis"
                                   << "-1e300" << noAmount.arg("-1e+300", "Pauschalpreis") << true;
    // The value written as REAL is reported in its double form, 9223372036854776000.
    QTest::newRow("amount 2^63") << "benBudget"
                                 << "9223372036854775808.0"
                                 << noAmount.arg("9223372036854776000", "benBudget") << true;
    QTest::newRow("amount as a word") << "Budget"
                                      << "'viel'" << noAmount.arg("viel", "Budget") << true;

    // A date is stored as a day number, where 39877 is 05.03.2009. A fraction adds the time, so .5
    // gives 12:00:00.
    QTest::newRow("date") << "Von"
                          << "39877"
                          << "05.03.2009" << false;
    QTest::newRow("date with time") << "Von"
                                    << "39877.5"
                                    << "05.03.2009 12:00:00" << false;
    // The two ends of the accepted range are 31.12.9999 and 01.01.0100. One day past the upper end
    // is reported below.
    QTest::newRow("date in 9999") << "Von"
                                  << "2958465"
                                  << "31.12.9999" << false;
    QTest::newRow("date in year 100") << "Bis"
                                      << "-657434"
                                      << "01.01.0100" << false;
    // A date stored as ISO text is not accepted.
    QTest::newRow("date as ISO text") << "Von"
                                      << "'2009-03-05'" << noDate.arg("2009-03-05", "Von") << true;
    // zeroblob(5000) gives 5000 zero bytes, hex turns them into 10,000 '0' characters, and replace
    // makes them x's. The message cuts the value to 60 characters plus an ellipsis.
    QTest::newRow("date, 10,000 letters") << "Von"
                                          << "replace(hex(zeroblob(5000)), '0', 'x')"
                                          << noDate.arg(QString(60, u'x') + "…", "Von") << true;
    QTest::newRow("date 1e300") << "Erledigt"
                                << "1e300" << noDate.arg("1e+300", "Erledigt") << false;
    QTest::newRow("date after 9999") << "Von"
                                     << "2958466" << noDate.arg("2958466", "Von") << false;

    QTest::newRow("integer") << "ErledigtP"
                             << "80"
                             << "80" << false;
    // ErledigtP is read as a 32-bit integer, so 5000000000 is reported.
    QTest::newRow("integer beyond 32 bits")
        << "ErledigtP"
        << "5000000000" << noNumber.arg("5000000000", "ErledigtP") << true;
    QTest::newRow("integer 1e300") << "ErledigtP"
                                   << "1e300" << noNumber.arg("1e+300", "ErledigtP") << true;
    QTest::newRow("integer as a word") << "Archiv"
                                       << "'nein'" << noNumber.arg("nein", "Archiv") << true;
}

void TestStoredValues::readOrReported() {
    QFETCH(QString, column);
    QFETCH(QString, stored);
    QFETCH(QString, text);
    QFETCH(bool, fileOnly);
    if (fileOnly)
        ORBENTA_FILE_ONLY("the server's typed column refuses the value");
    DataFixture db;
    // A valid row comes first. Ordered by Nr, the row with the tested value is last, and last()
    // moves to it before the column is read.
    db.connection.execute(QString("insert into Projects (Bezeichnung) values ('Altbau')"));
    // stored is pasted into the statement unquoted, so a row can give an expression or quoted
    // text.
    db.connection.execute(QString("insert into Projects (Bezeichnung, %1) values ('Neubau', %2)")
                              .arg(column, stored));

    Dataset projects(db.connection, "Projekte");
    projects.setSql("Select * From Projects order by Nr");
    QString shown;
    try {
        projects.open();
        projects.last();
        // On success, the field's text is compared. If open or reading throws, the message is
        // compared instead, so one expected text covers both outcomes.
        shown = projects.fieldByName(column).asString();
    } catch (const DataError& e) {
        shown = e.message();
        // A value that fails to read must leave the dataset closed, not open on a half-read row.
        QVERIFY(!projects.active());
    }
    QCOMPARE(shown, text);
}

void TestStoredValues::refreshReports_data() {
    QTest::addColumn<QString>("column");
    // error is the part of the message after "ist".
    QTest::addColumn<QString>("error");
    QTest::addColumn<bool>("fileOnly"); // the server's typed column refuses the value
    QTest::newRow("amount") << "Budget"
                            << "kein gültiger Betrag" << true;
    QTest::newRow("date") << "Von"
                          << "kein gültiges Datum" << false;
}

// A value another tool writes while the dataset is open is reported when it is read again.
void TestStoredValues::refreshReports() {
    QFETCH(QString, column);
    QFETCH(QString, error);
    QFETCH(bool, fileOnly);
    if (fileOnly)
        ORBENTA_FILE_ONLY("the server's typed column refuses the value");
    DataFixture db;
    // The row starts with a valid 1.5, so the first open succeeds.
    db.connection.execute(
        QString("insert into Projects (Bezeichnung, %1) values ('Altbau', 1.5)").arg(column));
    Dataset projects(db.connection, "Projekte");
    projects.setSql("Select * From Projects");
    projects.open();
    // The value changes through the connection while the dataset is open, without the dataset
    // knowing.
    db.connection.execute(QString("update Projects set %1 = 1e300").arg(column));
    try {
        projects.refresh();
        // Reaching this line means refresh accepted 1e300 as a value of the column.
        QFAIL("the refresh read 1e300 as a value of the column");
    } catch (const DataError& e) {
        QCOMPARE(e.message(), QString("Der Wert »1e+300« im Feld »%1« ist %2.").arg(column, error));
    }
    // After the failed refresh, the field reads empty, neither the earlier 1.5 nor any other
    // value.
    QCOMPARE(projects.fieldByName(column).asString(), QString()); // never a wrong number
}

ORBENTA_TEST_MAIN(TestStoredValues)
#include "tst_storedvalues.moc"
