/*
 * Drives the time export dialog of the running program from start to end. Program creates a fresh
 * database with three projects and six time entries, starts the program under a fixed clock and
 * opens the dialog through its menu action. The tests then type dates, pick a project choice with
 * the keyboard, script the answer of the save dialog and read back the written workbook or CSV.
 * Each test starts its own Program with its own target folder.
 */
#include "appfixture.h"
#include "data/connection.h"
#include "data/datetimevalue.h"
#include "data/tdm.h"
#include "export/timeexportdialog.h"
#include "exportcheck.h"
#include "timerec/efforttotals.h"

#include <QAction>
#include <QComboBox>
#include <QJsonArray>
#include <QLineEdit>
#include <QPushButton>

namespace {

// Three projects, two of the client "Kunde A", with time entries around November 2026; today
// is 13.12.2026, so the dialog proposes November.
struct Program : StartedProgram {
    // Today is fixed, so the proposed period and the date in the proposed file name are known in
    // advance.
    FixedClock clock{QDateTime(QDate(2026, 12, 13), QTime(10, 0))};
    QTemporaryDir target;
    // Key of project "Alpha", kept for comparing with its effort total.
    int alpha = 0;

    // The database is filled before launch(), so the program finds the entries when it starts. The
    // entries on 31.10 and 1.12 lie just outside November, and those on 1.11 and 30.11 sit on its
    // edges. 30.11 is inserted before 1.11, yet the expected rows list 1.11 first.
    bool start() {
        env.createDatabase();
        Connection c;
        c.setConnectionString(env.connectionString());
        c.open();
        const auto project = [&](const char* number, const char* title, const char* client) {
            c.execute(QString("INSERT INTO Projects (Pojektnummer, Bezeichnung, Auftraggeber, "
                              "Archiv) VALUES ('%1', '%2', '%3', 0)")
                          .arg(number, title, client));
            // The highest Nr is taken as the key of the row just added, which holds while each new
            // row gets a larger key than those before it.
            return lastKey(c, "Projects", "Nr");
        };
        alpha = project("P-1", "Alpha", "Kunde A");
        const int beta = project("P-2", "Beta", "Kunde A");
        const int gamma = project("P-3", "Gamma", "Kunde B");
        entry(c, alpha, QDate(2026, 10, 31), {8, 0}, {9, 0}, "Oktober");
        entry(c, alpha, QDate(2026, 11, 30), {10, 0}, {12, 15}, "Monatsende");
        entry(c, alpha, QDate(2026, 11, 1), {8, 0}, {9, 30}, "Monatsanfang");
        entry(c, alpha, QDate(2026, 12, 1), {8, 0}, {9, 0}, "Dezember");
        entry(c, beta, QDate(2026, 11, 15), {9, 0}, {10, 0}, "Mitte");
        entry(c, gamma, QDate(2026, 11, 20), {9, 0}, {9, 45}, "Gamma");
        return launch();
    }
    static int lastKey(Connection& c, const char* table, const char* key) {
        Dataset last(c, "last");
        last.setSql(QString("Select max(%1) as k from %2").arg(key, table));
        last.open();
        return last.fieldByName("k").asInteger();
    }
    // Dates are whole day numbers written with one decimal, and times are day fractions written
    // with 17 significant digits so the doubles reach the database unchanged. Aufwand is end minus
    // start: 10:00 to 12:15 gives 0.09375 of a day, or 2.25 hours. Each entry starts and ends on
    // the same day. The title goes into the SQL as it is, and the fixed remark holds a semicolon
    // and quotes for the CSV check.
    static void entry(Connection& c, int project, QDate day, QTime from, QTime to,
                      const char* title) {
        const double date = DateTimeValue::fromDate(day);
        const double start = from.msecsSinceStartOfDay() / 86400000.0;
        const double end = to.msecsSinceStartOfDay() / 86400000.0;
        c.execute(QString("INSERT INTO PRZeiten (PRID, ABezeichnung, Bezeichnung, Bearbeiter, "
                          "VonDatum, VonUhrzeit, BisDatum, BisUhrzeit, Aufwand, Beschreibung) "
                          "VALUES (%1, 'Entwurf', '%2', 'Anna', %3, %4, %3, %5, %6, 'Notiz; "
                          "\"kurz\"')")
                      .arg(project)
                      .arg(QString::fromUtf8(title))
                      .arg(date, 0, 'f', 1)
                      .arg(start, 0, 'g', 17)
                      .arg(end, 0, 'g', 17)
                      .arg(end - start, 0, 'g', 17));
    }

    // Returns null if the menu action is missing or its text differs, so the caller's QVERIFY also
    // fails on a wrong label. The dialog must exist as soon as the action has been triggered.
    TimeExportDialog* open() {
        QAction* entry = window().findChild<QAction*>("Zeitenexportieren1");
        if (!entry || entry->text() != "Zeiten exportieren…")
            return nullptr;
        entry->trigger();
        return window().findChild<TimeExportDialog*>("TimeExportDialog");
    }
    template <typename W> W* in(TimeExportDialog* dialog, const char* name) {
        return dialog->findChild<W*>(name);
    }
    // Selects all and deletes before typing, so the typed date replaces the proposed one; the keys
    // go to the field as a user's would.
    static void type(QLineEdit* field, const QString& text) {
        field->setFocus();
        field->selectAll();
        QTest::keyClick(field, Qt::Key_Delete);
        QTest::keyClicks(field, text);
    }
};

} // namespace

class TestTimeExport : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void dialogProposesThePreviousMonth();
    void periodAndProjects_data();
    void periodAndProjects();
    void everyColumnInCsv();
    void hoursSumToTheProjectTotal();
    void periodBackwardsIsRefused();
};

// 13.12.2026 gives the whole of November as the proposed period. The project choice starts at
// "alle", and Cancel closes the dialog without asking for a file.
void TestTimeExport::dialogProposesThePreviousMonth() {
    Program p;
    QVERIFY(p.start());
    TimeExportDialog* dialog = p.open();
    QVERIFY(dialog);
    QVERIFY(dialog->isVisible());
    QCOMPARE(dialog->windowTitle(), "Zeiten exportieren");
    QCOMPARE(p.in<QLineEdit>(dialog, "DatumVon")->text(), "01.11.2026");
    QCOMPARE(p.in<QLineEdit>(dialog, "DatumBis")->text(), "30.11.2026");
    QComboBox* projects = p.in<QComboBox>(dialog, "CB_Projekte");
    QStringList choices;
    for (int i = 0; i < projects->count(); ++i)
        choices << projects->itemText(i);
    // The third choice names the client "Kunde A" in its text.
    QCOMPARE(choices, (QStringList{"alle", "ausgewähltes Projekt",
                                   "alle Projekte des Auftraggebers Kunde A"}));
    QCOMPARE(projects->currentIndex(), 0);
    QCOMPARE(p.in<QPushButton>(dialog, "BTN_Export")->text(), "&Exportieren…");
    QPushButton* cancel = p.in<QPushButton>(dialog, "BTN_Cancel");
    QCOMPARE(cancel->text(), "A&bbrechen");
    QTest::mouseClick(cancel, Qt::LeftButton);
    QVERIFY(!dialog->isVisible());
    QCOMPARE(p.env.fileDialogs().requests().size(), 0);
}

// An empty "from" keeps the proposed period. Choice 1 takes only P-1 (Alpha), and choice 2 every
// project of "Kunde A", P-1 and P-2. Rows come ordered by project number, then by date.
void TestTimeExport::periodAndProjects_data() {
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    QTest::addColumn<int>("choice");
    QTest::addColumn<QStringList>("rows"); // project number and start date
    const QStringList november{"P-1 01.11.2026", "P-1 30.11.2026", "P-2 15.11.2026",
                               "P-3 20.11.2026"};
    QTest::newRow("the month proposed, alle") << ""
                                              << "" << 0 << november;
    QTest::newRow("ausgewähltes Projekt")
        << ""
        << "" << 1 << QStringList{"P-1 01.11.2026", "P-1 30.11.2026"};
    QTest::newRow("alle Projekte des Auftraggebers")
        << ""
        << "" << 2 << QStringList{"P-1 01.11.2026", "P-1 30.11.2026", "P-2 15.11.2026"};
    QTest::newRow("one day") << "15.11.2026"
                             << "15.11.2026" << 0 << QStringList{"P-2 15.11.2026"};
    // Both bounds count as inside, and "1.11.26" is read as 01.11.2026, so the entries of 31.10
    // and 1.11 are both exported. 2.11 to 14.11 holds no entry, so no data row is expected.
    QTest::newRow("both ends on entries")
        << "31.10.2026"
        << "1.11.26" << 1 << QStringList{"P-1 31.10.2026", "P-1 01.11.2026"};
    QTest::newRow("none") << "02.11.2026"
                          << "14.11.2026" << 0 << QStringList();
}

void TestTimeExport::periodAndProjects() {
    QFETCH(QString, from);
    QFETCH(QString, to);
    QFETCH(int, choice);
    QFETCH(QStringList, rows);
    Program p;
    QVERIFY(p.start());
    TimeExportDialog* dialog = p.open();
    QVERIFY(dialog);
    if (!from.isEmpty()) {
        Program::type(p.in<QLineEdit>(dialog, "DatumVon"), from);
        Program::type(p.in<QLineEdit>(dialog, "DatumBis"), to);
    }
    QComboBox* projects = p.in<QComboBox>(dialog, "CB_Projekte");
    projects->setFocus();
    // Each Down key moves the combo box one choice on from "alle".
    for (int i = 0; i < choice; ++i)
        QTest::keyClick(projects, Qt::Key_Down);
    QCOMPARE(projects->currentIndex(), choice);
    const QString path = p.target.filePath("Zeiten.xlsx");
    // The save dialog will answer with this path and the first file type, which writes the Excel
    // workbook; everyColumnInCsv answers with 1 for CSV.
    p.env.fileDialogs().scriptSaveChoices({{path, 0}});
    QTest::mouseClick(p.in<QPushButton>(dialog, "BTN_Export"), Qt::LeftButton);
    // No message was shown, so the period was accepted.
    QCOMPARE(p.env.dialogs().shown().size(), 0);
    QVERIFY(!dialog->isVisible());
    QCOMPARE(p.env.fileDialogs().requests().size(), 1);
    // The proposed file name carries the fixed today, 2026-12-13.
    QVERIFY(p.env.fileDialogs().requests()[0].initialFolder.endsWith("/Zeiten 2026-12-13.xlsx"));

    const QJsonObject book = readWorkbook(path);
    QCOMPARE(book["sheets"].toArray(), QJsonArray({"Zeiten"}));
    const QJsonArray written = book["rows"].toArray();
    QStringList got;
    for (int i = 1; i < written.size(); ++i) {
        const QJsonArray row = written[i].toArray();
        // Column 0 holds the project number and column 6 the start date, which readWorkbook gives
        // as "date:dd.mm.yyyy hh:mm". mid(5, 10) skips the five characters of "date:" and keeps
        // the date.
        got << row[0].toString() + " " + row[6].toString().mid(5, 10);
    }
    QCOMPARE(got, rows);
}

void TestTimeExport::everyColumnInCsv() {
    Program p;
    QVERIFY(p.start());
    TimeExportDialog* dialog = p.open();
    QVERIFY(dialog);
    const QString path = p.target.filePath("Zeiten.csv");
    p.env.fileDialogs().scriptSaveChoices({{path, 1}});
    QTest::mouseClick(p.in<QPushButton>(dialog, "BTN_Export"), Qt::LeftButton);
    // The file is read without its byte order mark and split at CR LF.
    const QStringList lines = csvWithoutBom(path).split("\r\n");
    QCOMPARE(lines.size(), 6); // titles, four entries, the empty rest after the last CR LF
    QCOMPARE(lines[0], "Projektnummer;Projekt;Auftraggeber;Aufgabe;Bezeichnung;Bearbeiter;"
                       "Datum von;Uhrzeit von;Datum bis;Uhrzeit bis;Dauer;Stunden;Bemerkungen");
    // The 1.11 entry of the same project comes first, so lines[2] is the 30.11 entry. 10:00 to
    // 12:15 gives 2:15 and 2,25 hours, and the remark is quoted with its quotes doubled.
    QCOMPARE(lines[2], "P-1;Alpha;Kunde A;Entwurf;Monatsende;Anna;30.11.2026;10:00;30.11.2026;"
                       "12:15;2:15;2,25;\"Notiz; \"\"kurz\"\"\"");
}

// The wide period and choice 1 take all four entries of Alpha: 1, 2.25, 1.5 and 1 hours, 5.75 in
// all, or 60 + 135 + 90 + 60 = 345 minutes.
void TestTimeExport::hoursSumToTheProjectTotal() {
    Program p;
    QVERIFY(p.start());
    TimeExportDialog* dialog = p.open();
    QVERIFY(dialog);
    // Every entry of the project, whatever its date.
    Program::type(p.in<QLineEdit>(dialog, "DatumVon"), "01.01.2000");
    Program::type(p.in<QLineEdit>(dialog, "DatumBis"), "31.12.2099");
    QComboBox* projects = p.in<QComboBox>(dialog, "CB_Projekte");
    projects->setFocus();
    QTest::keyClick(projects, Qt::Key_Down);
    const QString path = p.target.filePath("Zeiten.xlsx");
    p.env.fileDialogs().scriptSaveChoices({{path, 0}});
    QTest::mouseClick(p.in<QPushButton>(dialog, "BTN_Export"), Qt::LeftButton);
    const QJsonArray rows = readWorkbook(path)["rows"].toArray();
    // The title row plus four entries makes five rows.
    QCOMPARE(rows.size(), 5);
    double hours = 0;
    int minutes = 0;
    for (int i = 1; i < rows.size(); ++i) {
        // Column 11 holds the hours and column 10 the duration as "minutes:N"; mid(8) skips
        // "minutes:".
        hours += rows[i].toArray()[11].toDouble();
        minutes += rows[i].toArray()[10].toString().mid(8).toInt();
    }
    // projectSum counts in days, so times 24 gives hours.
    const double total = EffortTotals(p.dm()).projectSum(p.alpha) * 24;
    QCOMPARE(total, 5.75);
    QCOMPARE(hours, total);
    QCOMPARE(minutes, 345);
}

// A "from" of 01.12.2026 lies after the proposed 30.11.2026. The export is refused with a message,
// no save dialog opens, and the dialog stays open.
void TestTimeExport::periodBackwardsIsRefused() {
    Program p;
    QVERIFY(p.start());
    TimeExportDialog* dialog = p.open();
    QVERIFY(dialog);
    Program::type(p.in<QLineEdit>(dialog, "DatumVon"), "01.12.2026");
    QTest::mouseClick(p.in<QPushButton>(dialog, "BTN_Export"), Qt::LeftButton);
    QCOMPARE(p.env.dialogs().shown().size(), 1);
    QCOMPARE(p.env.dialogs().shown()[0].kind, MessageDialogs::Kind::Message);
    QCOMPARE(p.env.dialogs().shown()[0].text, "Das Datum bei „Von:“ liegt nach dem bei „Bis:“.");
    QCOMPARE(p.env.fileDialogs().requests().size(), 0);
    QVERIFY(dialog->isVisible());
}

ORBENTA_TEST_MAIN(TestTimeExport)

#include "tst_timeexport.moc"
