/*
 * Drives the billing dialogs of the running program through their widgets and checks the list, the
 * sums, the exports and the database rows that result. Each test builds a fresh Program. Its
 * start() creates the database and writes options, two clients, two projects, a task and time
 * entries, stores them, and only then launches the program with the report file copied beside it.
 * The helpers find widgets by object name, type into date fields with key clicks, and read the
 * list's model and the sum labels. Output, file dialogs and message boxes are answered from
 * scripts set before the click that opens them, and ManyLines adds 120 entries whose cent sums it
 * works out itself.
 */
#include "app/navigation.h"
#include "app/pagetoolbar.h"
#include "appfixture.h"
#include "billing/billingcommands.h"
#include "billing/billingdialog.h"
#include "billing/billingsdialog.h"
#include "billing/invoicedialog.h"
#include "data/connection.h"
#include "data/datetimevalue.h"
#include "data/tdm.h"
#include "exportcheck.h"
#include "printsupport.h"
#include "projects/projectlist.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>
#include <QStackedWidget>
#include <QTableView>
#include <QTableWidget>
#include <QToolButton>

// The dialogs "Abrechnung" and "Abrechnungen" as a user works them: the period typed, the
// statement read from the list, the preview, the PDF and the CSV file, billing and taking back.
class TestBillingDialog : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // QtTest runs each private slot as one test, and it runs typedPeriodRecomputes once for every
    // row that typedPeriodRecomputes_data adds.
    void oneCommandInMenuAndToolBar();
    void lastMonthsBillableEntriesWithSums();
    void typedPeriodRecomputes_data();
    void typedPeriodRecomputes();
    void sumsExactInDialogPdfAndCsv();
    void previewShowsSenderClientAndPeriod();
    void markingBilledEmptiesTheListAndTakingBackRestoresIt();
    void invoiceNumberRefusedKeepsEverything();
};

namespace {

// Quotes text as an SQL string literal by doubling each single quote, so O'Neil becomes 'O''Neil';
// entry passes the title through it.
QString sqlText(const QString& text) {
    return QLatin1Char('\'') + QString(text).replace(QLatin1Char('\''), QLatin1String("''")) +
           QLatin1Char('\'');
}

// "1.234,56 €" from whole cents, written independently of the program's own formatting.
QString euro(qint64 cents) {
    // Integer division drops the cents, and the loop puts a dot before every third digit from the
    // right: 123456 cents gives "1234", then "1.234", and the result "1.234,56 €".
    QString units = QString::number(cents / 100);
    for (qsizetype at = units.size() - 3; at > 0; at -= 3)
        units.insert(at, '.');
    // The remainder is padded to two digits, so 705 cents read "7,05 €" rather than "7,5 €".
    return units + ',' + QString::number(cents % 100).rightJustified(2, '0') + " €";
}

// The program with the report project beside it, on a database with a client who rounds up to
// 15 minutes at 80,00 € an hour, the project "Ladenbau" of that client with a task "Montage"
// at 95,50 €, and entries around November 2026; today is 13.12.2026.
struct Program {
    // Fixed "now" of 13.12.2026, 10:00: the dialog proposes the month before, 01.11. to
    // 30.11.2026, and the invoice dialog proposes this day as the invoice date.
    FixedClock clock{QDateTime(QDate(2026, 12, 13), QTime(10, 0))};
    TestEnvironment env;
    ScriptedOutput output;
    std::unique_ptr<RunningProgram> program;
    // Keys of the two projects, read back right after their inserts in start().
    int ladenbau = 0;
    int kampagne = 0;
    int files = 0;

    // The rows are written and storeDatabase is called before RunningProgram is made, and the
    // report file is copied into its reports folder before show, so both are in place when the
    // program comes up; the result of show() is what the tests check with QVERIFY.
    bool start() {
        env.createDatabase();
        Connection c;
        c.setConnectionString(env.connectionString());
        c.open();
        // 19 % VAT, the three-line sender printed on the statement, and the invoice number
        // pattern, which with no billings yet and the fixed year yields the proposal R-2026-001.
        c.execute("insert into Optionen (ARefresh, Tabstop, FarbSchema, MwStSatz, Absender, "
                  "RechnungMuster) values (0, 4, 0, 19, 'Erika Muster\nMusterweg 1\n12345 "
                  "Musterstadt', 'R-{JJJJ}-{NNN}')");
        // Rounding of 15 minutes at 80 € an hour: 67 minutes are billed as 75, that is 1,25 h x 80
        // € = 100,00 €.
        c.execute("insert into Auftraggeber (Bezeichnung, StrasseNr, PLZ, Ort, Stundensatz, "
                  "Rundung, RundungArt, del) values ('Bäckerei Müller', 'Hauptstraße 5', "
                  "'54321', 'Kleinstadt', 80, 15, 0, false)");
        c.execute("insert into Auftraggeber (Bezeichnung, StrasseNr, PLZ, Ort, Stundensatz, "
                  "Rundung, RundungArt, del) values ('Agentur Nord', 'Kai 1', '20457', "
                  "'Hamburg', 73.33, 0, 0, false)");
        // Ladenbau gets a null rate, so the client's 80 € applies; Kampagne's own 87,35 € is used
        // instead of its client's 73,33 €, as the CSV check of the rate shows.
        ladenbau = project(c, "P-7", "Ladenbau", "Bäckerei Müller", "null");
        kampagne = project(c, "P-8", "Kampagne", "Agentur Nord", "87.35");
        c.execute(QString("insert into Aufgaben (AProjectnr, ABezeichnung, AStundensatz) values "
                          "(%1, 'Montage', 95.5)")
                      .arg(ladenbau));
        // The new task's key, the highest Anr after the insert.
        const int montage = lastKey(c, "Aufgaben", "Anr");
        // Only the three billable November entries fall into the proposed period. The entries of
        // 31.10. and 01.12. lie just outside it and the one of 20.11. is not billable, and the
        // typed periods below are chosen around exactly these.
        entry(c, ladenbau, 0, QDate(2026, 10, 31), 9 * 60, 50, "Angebot", "Anna");
        entry(c, ladenbau, 0, QDate(2026, 11, 3), 9 * 60, 67, "Aufmaß", "Anna");
        entry(c, ladenbau, montage, QDate(2026, 11, 10), 8 * 60, 240, "Montage Regal", "Bernd");
        entry(c, ladenbau, 0, QDate(2026, 11, 20), 13 * 60, 20, "Abstimmung", "Anna", false);
        entry(c, ladenbau, 0, QDate(2026, 11, 30), 16 * 60, 50, "Lieferung", "Bernd");
        entry(c, ladenbau, 0, QDate(2026, 12, 1), 8 * 60, 30, "Dezember", "Anna");
        storeDatabase(env);
        program = std::make_unique<RunningProgram>(env);
        QDir().mkpath(program->programFolder() + "reports");
        QFile::copy(QCoreApplication::applicationDirPath() + "/reports/orbt.rav",
                    program->programFolder() + "reports/orbt.rav");
        return program->show();
    }

    // Returns the highest value of the key column, which directly after an insert is the key of
    // the new row.
    static int lastKey(Connection& c, const char* table, const char* key) {
        Dataset last(c, "last");
        last.setSql(QString("Select max(%1) as k from %2").arg(key, table));
        last.open();
        return last.fieldByName("k").asInteger();
    }
    static int project(Connection& c, const char* number, const char* title, const char* client,
                       const char* rate) {
        c.execute(QString("insert into Projects (Pojektnummer, Bezeichnung, Auftraggeber, "
                          "Stundensatz, Archiv) values ('%1', '%2', '%3', %4, 0)")
                      .arg(number, title, QString::fromUtf8(client), rate));
        return lastKey(c, "Projects", "Nr");
    }
    static void entry(Connection& c, int project, int task, QDate day, int startMinute, int minutes,
                      const char* title, const char* person, bool billable = true) {
        // Dates and times are stored as day numbers: the date from DateTimeValue, a time as the
        // fraction of a day (9*60 = 540 minutes gives 0.375), and Aufwand as minutes over 1440, so
        // 67 minutes is about 0.0465.
        const double date = DateTimeValue::fromDate(day);
        const double start = startMinute / 1440.0;
        const double end = (startMinute + minutes) / 1440.0;
        // The same %5 fills both VonDatum and BisDatum, so each entry ends on the day it starts;
        // 'g' with 17 digits writes the fractions at full precision, and a task of 0 is written as
        // null.
        c.execute(QString("insert into PRZeiten (PRID, AID, Bezeichnung, Bearbeiter, VonDatum, "
                          "VonUhrzeit, BisDatum, BisUhrzeit, Aufwand, Abrechenbar) values (%1, "
                          "%2, %3, '%4', %5, %6, %5, %7, %8, %9)")
                      .arg(project)
                      .arg(task ? QString::number(task) : QString("null"))
                      .arg(sqlText(QString::fromUtf8(title)), QString::fromUtf8(person))
                      .arg(date, 0, 'f', 1)
                      .arg(start, 0, 'g', 17)
                      .arg(end, 0, 'g', 17)
                      .arg(double(minutes) / 1440, 0, 'g', 17)
                      .arg(billable ? "true" : "false"));
    }
    // The program's own connection, so rows written through it after start are read when the
    // dialog is opened next.
    Connection& connection() { return program->dm().ADOConnection1; }
    // Returns the first column of the first row as text, or "<keine Zeile>" when the query yields
    // no row, so a comparison reports the missing row.
    QString value(const QString& sql) {
        Dataset query(connection(), "Read");
        query.setSql(sql);
        query.open();
        return query.isEmpty() ? QString("<keine Zeile>") : query.field(0).asString();
    }

    TTMSForm1& window() { return program->window(); }
    BillingCommands& commands() { return *window().findChild<BillingCommands*>(); }
    BillingDialog* dialog() { return commands().billingDialog(); }
    // Finds a child by object name; when there is none it logs the name and returns null, so the
    // name that was looked for appears in the test log.
    template <typename W> W* in(QWidget* parent, const char* name) {
        W* widget = parent->findChild<W*>(name);
        if (!widget)
            qWarning("no %s", name);
        return widget;
    }
    QString text(const char* label) { return in<QLabel>(dialog(), label)->text(); }
    QPushButton* button(const char* name) { return in<QPushButton>(dialog(), name); }

    // Walks the program's Projekte dataset and moves its cursor to the row whose Nr equals the
    // key; with no match the current row stays where it was.
    void select(int project) {
        Dataset& projects = program->dm().Projekte;
        for (int row = 0; row < projects.recordCount(); ++row)
            if (projects.value(row, projects.fieldIndex("Nr")).toInt() == project)
                projects.moveTo(row);
    }
    // Selects the project in the overview and opens "Abrechnung…" from the list's menu.
    BillingDialog* open(int project) {
        // The dialog opens for whatever project is current in the overview, so the selection must
        // come first.
        select(project);
        QAction* entry = menuEntry(window().projectList()->PMenue_Uebersicht(), "Abrechnung…");
        // Null when the menu entry is missing or the dialog did not become visible, which makes
        // QVERIFY on the result fail.
        if (!entry)
            return nullptr;
        entry->trigger();
        return dialog()->isVisible() ? dialog() : nullptr;
    }
    // Types into the field in place of its text; Enter takes a date of the period.
    static void type(QLineEdit* field, const QString& text, bool enter = false) {
        // Focus, select all and Delete empty the field before the new text is typed key by key, so
        // an empty text leaves it empty; Return, when asked for, makes the field take the date.
        field->setFocus();
        field->selectAll();
        QTest::keyClick(field, Qt::Key_Delete);
        QTest::keyClicks(field, text);
        if (enter)
            QTest::keyClick(field, Qt::Key_Return);
    }
    // From is entered before to, each with Return, so the list is recomputed twice. In the
    // backward case the first step gives 30.11. to 30.11., and only the second makes the period
    // run backwards.
    void period(const QString& from, const QString& to) {
        type(in<QLineEdit>(dialog(), "DatumVon"), from, true);
        type(in<QLineEdit>(dialog(), "DatumBis"), to, true);
    }
    QAbstractItemModel* lines() { return in<QTableView>(dialog(), "TV_Leistungen")->model(); }
    // The display text of every column of row r, in header order.
    QStringList row(int r) {
        QStringList cells;
        for (int c = 0; c < lines()->columnCount(); ++c)
            cells << lines()->index(r, c).data().toString();
        return cells;
    }
    // The table sits in a stack whose other page replaces it when there is nothing to list. This
    // is true only while the table is the shown page, and false if its parent is not a stack.
    bool listShowsLines() {
        auto* area = in<QTableView>(dialog(), "TV_Leistungen")->parentWidget();
        auto* stack = qobject_cast<QStackedWidget*>(area);
        return stack && stack->currentWidget()->objectName() == "TV_Leistungen";
    }
    QString file(const QString& name) { return env.rootFolder() + "/" + name; }
    void click(QPushButton* b) { QTest::mouseClick(b, Qt::LeftButton); }
};

// Kampagne: 120 entries of odd minutes at 87,35 € an hour and no rounding, so that nearly every
// amount is rounded to its cent; the sums worked out here in whole cents.
struct ManyLines {
    // Sums in whole cents that write adds to, so they match the entries after a single call.
    qint64 net = 0;
    qint64 vat = 0;
    qint64 gross = 0;
    int count = 120;

    void write(Connection& c, int project) {
        for (int i = 1; i <= count; ++i) {
            // Durations run from 5 to 101 minutes: i = 1 gives 12 and i = 2 gives 19. Since 7 and
            // 97 share no factor, i from 1 to 97 takes each remainder 0 to 96 once, and the 120
            // durations add up to 6218 minutes.
            const int minutes = (7 * i) % 97 + 5;
            // Days 1 to 30 of November through 1 + i % 30, so every entry falls into the proposed
            // period; starts from 06:01 to 08:00 keep each entry within one day.
            Program::entry(c, project, 0, QDate(2026, 11, 1 + i % 30), 6 * 60 + i, minutes,
                           "Kampagnenarbeit", "Carla");
            // minutes / 60 x 87,35 € in cents, half a cent upwards.
            net += (qint64(minutes) * 8735 * 2 + 60) / 120;
        }
        // Half a cent goes up, for the lines as for the VAT: 12 minutes give (12 x 8735 x 2 + 60)
        // / 120 = 209700 / 120 = 1747 cents, and the VAT is net x 19 % to the nearest cent,
        // written as (net x 38 + 100) / 200.
        vat = (net * 19 * 2 + 100) / 200;
        gross = net + vat;
    }
};

} // namespace

void TestBillingDialog::oneCommandInMenuAndToolBar() {
    Program p;
    QVERIFY(p.start());
    // The menu entry and the tool button's default action must be this very QAction, not a copy
    // with the same text.
    QAction* command = p.commands().billingAction();
    QCOMPARE(command->text(), "Abrechnung…");
    QCOMPARE(menuEntry(p.window().projectList()->PMenue_Uebersicht(), "Abrechnung…"), command);
    auto* tool = p.window().findChild<QToolButton*>("BTN_PRAbrechnung");
    QVERIFY(tool);
    QCOMPARE(tool->defaultAction(), command);
    QCOMPARE(tool->parentWidget()->objectName(), "TAB_Projekt");
    // The archive entry keeps its place, which the list finds it by.
    QCOMPARE(p.window().projectList()->PMenue_Uebersicht()->actions().at(14)->objectName(),
             "Projektarchivieren2");
    // On the page "Projekt" the button bills the open project.
    p.select(p.kampagne);
    // On the Projekt page, with Kampagne current, the tool button is shown, and its click opens
    // the dialog for that project, as the title checks.
    p.window().navigation()->openAt(PageToolBar::Projekt);
    QVERIFY(tool->isVisible());
    QTest::mouseClick(tool, Qt::LeftButton);
    QVERIFY(p.dialog()->isVisible());
    QCOMPARE(p.dialog()->windowTitle(), "Abrechnung zu Projekt: 'Kampagne'");
    p.click(p.button("BTN_Schliessen"));

    // Abrechnungen… sits in the functions menu, not in the overview menu, and opens the separate
    // billings dialog.
    QAction* billings = menuEntry(p.window().projectList()->PMenu_Functions(), "Abrechnungen…");
    QVERIFY(billings);
    billings->trigger();
    QVERIFY(p.commands().billingsDialog()->isVisible());
    QCOMPARE(p.commands().billingsDialog()->windowTitle(), "Abrechnungen");
}

void TestBillingDialog::lastMonthsBillableEntriesWithSums() {
    Program p;
    QVERIFY(p.start());
    BillingDialog* dialog = p.open(p.ladenbau);
    QVERIFY(dialog);
    QCOMPARE(dialog->windowTitle(), "Abrechnung zu Projekt: 'Ladenbau'");
    // The proposed period is the whole month before the fixed today.
    QCOMPARE(p.in<QLineEdit>(dialog, "DatumVon")->text(), "01.11.2026");
    QCOMPARE(p.in<QLineEdit>(dialog, "DatumBis")->text(), "30.11.2026");
    QVERIFY(p.listShowsLines());
    // Three rows: Aufmaß, Montage Regal and Lieferung.
    QCOMPARE(p.lines()->rowCount(), 3);
    QStringList heads;
    for (int c = 0; c < p.lines()->columnCount(); ++c)
        heads << p.lines()->headerData(c, Qt::Horizontal).toString();
    QCOMPARE(heads, (QStringList{"Datum", "Tätigkeit", "Bearbeiter", "Aufwand", "gerundet", "Satz",
                                 "Betrag"}));
    // 67 minutes rounded up to 75 at the client's rate; the task's rate for the Montage; the
    // entry that is not billable is left out.
    QCOMPARE(p.row(0),
             (QStringList{"03.11.2026", "Aufmaß", "Anna", "1:07", "1:15", "80,00 €", "100,00 €"}));
    // Montage takes the task's rate: 240 minutes are 4 h x 95,50 € = 382,00 €.
    QCOMPARE(p.row(1), (QStringList{"10.11.2026", "Montage Regal", "Bernd", "4:00", "4:00",
                                    "95,50 €", "382,00 €"}));
    // 50 minutes round up to 60, so 1 h x 80 € = 80,00 €.
    QCOMPARE(p.row(2), (QStringList{"30.11.2026", "Lieferung", "Bernd", "0:50", "1:00", "80,00 €",
                                    "80,00 €"}));
    // Net 100 + 382 + 80 = 562,00 €, VAT 19 % of it 106,78 €, gross 668,78 €.
    QCOMPARE(p.text("LB_Netto"), "562,00 €");
    QCOMPARE(p.text("LB_MwStSatz"), "MwSt. 19 %");
    QCOMPARE(p.text("LB_MwSt"), "106,78 €");
    QCOMPARE(p.text("LB_Brutto"), "668,78 €");
    for (const char* name : {"BTN_Vorschau", "BTN_PDF", "BTN_CSV", "BTN_Abrechnen"})
        QVERIFY2(p.button(name)->isEnabled(), name);
    QCOMPARE(p.button("BTN_Abrechnen")->text(), "Als &abgerechnet markieren…");
    QCOMPARE(p.button("BTN_Schliessen")->text(), "S&chließen");
    p.click(p.button("BTN_Schliessen"));
    QVERIFY(!dialog->isVisible());
}

void TestBillingDialog::typedPeriodRecomputes_data() {
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    QTest::addColumn<int>("rows");
    QTest::addColumn<QString>("net");
    QTest::addColumn<QString>("gross");
    QTest::addColumn<QString>("saying");

    // First half of the month: Aufmaß 100,00 € + Montage 382,00 € = 482,00 €, and with 91,58 € VAT
    // 573,58 €.
    QTest::newRow("erste Monatshälfte") << "01.11.2026"
                                        << "15.11.2026" << 2 << "482,00 €"
                                        << "573,58 €" << QString();
    // Both ends count: Angebot (50 minutes, so 80,00 €) and Dezember (30 minutes, so 40,00 €) join
    // the 562,00 €, giving 682,00 € and with 129,58 € VAT 811,58 €; the end date is typed in the
    // short form 1.12.26.
    QTest::newRow("Monatsgrenzen eingeschlossen") << "31.10.2026"
                                                  << "1.12.26" << 5 << "682,00 €"
                                                  << "811,58 €" << QString();
    // Only the entry that is not billable: no rows and zero sums, and the empty page explains why.
    QTest::newRow("nur die nicht abrechenbare") << "20.11.2026"
                                                << "20.11.2026" << 0 << "0,00 €"
                                                << "0,00 €"
                                                << "keine abrechenbaren Zeiten";
    // Backwards: the sums are blank, and the empty page names the problem.
    QTest::newRow("rückwärts") << "30.11.2026"
                               << "01.11.2026" << 0 << ""
                               << ""
                               << "Das Datum bei „Von:“ liegt nach dem bei „Bis:“.";
}

void TestBillingDialog::typedPeriodRecomputes() {
    QFETCH(QString, from);
    QFETCH(QString, to);
    QFETCH(int, rows);
    QFETCH(QString, net);
    QFETCH(QString, gross);
    QFETCH(QString, saying);
    Program p;
    QVERIFY(p.start());
    QVERIFY(p.open(p.ladenbau));
    p.period(from, to);
    QCOMPARE(p.lines()->rowCount(), rows);
    QCOMPARE(p.text("LB_Netto"), net);
    QCOMPARE(p.text("LB_Brutto"), gross);
    // The stack shows the table exactly when there are rows.
    QCOMPARE(p.listShowsLines(), rows > 0);
    if (!saying.isEmpty())
        QVERIFY2(p.text("LB_KeineZeiten").contains(saying), qPrintable(p.text("LB_KeineZeiten")));
    // Preview, export and billing are offered only when there is something to bill.
    for (const char* name : {"BTN_Vorschau", "BTN_PDF", "BTN_CSV", "BTN_Abrechnen"})
        QCOMPARE(p.button(name)->isEnabled(), rows > 0);
    // Each of these outcomes, the backward period too, is shown in the dialog itself, not in a
    // message box.
    QCOMPARE(TestEnvironment::dialogs().shown().size(), 0);
}

void TestBillingDialog::sumsExactInDialogPdfAndCsv() {
    Program p;
    ManyLines many;
    QVERIFY(p.start());
    // Written after start through the program's connection, so the entries are there before the
    // dialog is opened.
    many.write(p.connection(), p.kampagne);
    QVERIFY(p.open(p.kampagne));
    QCOMPARE(p.lines()->rowCount(), many.count);
    // euro() formats on its own, so an error in the program's summing or formatting shows here.
    QCOMPARE(p.text("LB_Netto"), euro(many.net));
    QCOMPARE(p.text("LB_MwSt"), euro(many.vat));
    QCOMPARE(p.text("LB_Brutto"), euro(many.gross));

    // The PDF, through the program's save dialog, without its extension typed.
    const QString pdf = p.file("Nachweis");
    // The save dialog is scripted to return the path without .pdf, and the program must add the
    // extension, as the next line checks.
    p.env.fileDialogs().scriptSaveChoices({{pdf, 0}});
    p.click(p.button("BTN_PDF"));
    QVERIFY(QFile::exists(pdf + ".pdf"));
    // The proposed file name is built from the project number and the month of the period.
    QVERIFY(p.env.fileDialogs().requests().last().initialFolder.endsWith(
        "Leistungsnachweis P-8 2026-11.pdf"));
    const QString text = pdfText(pdf + ".pdf");
    // 120 lines do not fit on one page.
    QVERIFY2(pdfPages(pdf + ".pdf") >= 2, qPrintable(text));
    // Finds the first amount of the form 1.234,56 € that follows the label across whitespace, or
    // "<fehlt>" when there is none.
    const auto amountAfter = [&](const QString& label) {
        const QRegularExpressionMatch m =
            QRegularExpression(QRegularExpression::escape(label) + "\\s+([0-9.]+,\\d\\d €)")
                .match(text);
        return m.hasMatch() ? m.captured(1) : QString("<fehlt>");
    };
    QCOMPARE(amountAfter("Netto"), euro(many.net));
    QCOMPARE(amountAfter("MwSt. 19 %"), euro(many.vat));
    QCOMPARE(amountAfter("Brutto"), euro(many.gross));
    // Each line's activity appears exactly once.
    QCOMPARE(text.count("Kampagnenarbeit"), many.count);

    // The CSV file: the lines' amounts add up to the net, and the sums follow them.
    const QString csv = p.file("nachweis.csv");
    p.env.fileDialogs().scriptSaveChoices({{csv, 0}});
    p.click(p.button("BTN_CSV"));
    // Rows end in CR LF. SkipEmptyParts drops empty pieces such as the one after the last break,
    // while the separating row is kept because it holds six semicolons.
    const QStringList rows = csvWithoutBom(csv).split("\r\n", Qt::SkipEmptyParts);
    QCOMPARE(rows.size(), 1 + many.count + 4); // titles, lines, an empty row, three sums
    QCOMPARE(rows.first(), "Datum;Tätigkeit;Bearbeiter;Aufwand;gerundet;Satz;Betrag");
    qint64 cents = 0;
    for (int i = 1; i <= many.count; ++i) {
        const QStringList cells = rows.at(i).split(';');
        QCOMPARE(cells.size(), 7);
        QCOMPARE(cells.at(5), "87,35");
        // Amount cells have a comma and no thousands dot, so removing the comma gives cents:
        // "17,47" becomes 1747.
        cents += QString(cells.at(6)).remove(',').toLongLong();
    }
    // The program rounds each line and then adds them up, just as ManyLines does, so the cents
    // match the net exactly.
    QCOMPARE(cents, many.net);
    // Like euro() but without thousands dots or the € sign, as the CSV writes numbers.
    const auto plain = [](qint64 c) {
        return QString::number(c / 100) + ',' + QString::number(c % 100).rightJustified(2, '0');
    };
    QCOMPARE(rows.at(many.count + 1), ";;;;;;");
    // 103:38 is the 6218 minutes of all lines, both as recorded and as rounded, since Kampagne's
    // client has no rounding.
    QCOMPARE(rows.at(many.count + 2), ";Netto;;103:38;103:38;;" + plain(many.net));
    QCOMPARE(rows.at(many.count + 3), ";MwSt. 19 %;;;;;" + plain(many.vat));
    QCOMPARE(rows.at(many.count + 4), ";Brutto;;;;;" + plain(many.gross));
}

void TestBillingDialog::previewShowsSenderClientAndPeriod() {
    Program p;
    QVERIFY(p.start());
    QVERIFY(p.open(p.ladenbau));
    const QString preview = p.file("vorschau.pdf");
    // The next report goes to this file as a preview, so its text can be read back.
    ScriptedOutput::choose(preview, ReportOutput::Destination::Preview);
    p.click(p.button("BTN_Vorschau"));
    // The preview button goes straight to the preview destination without asking first.
    QCOMPARE(ScriptedOutput::output().dialogsShown(), 0); // straight into the preview
    QCOMPARE(ScriptedOutput::output().deliveries().size(), 1);
    QCOMPARE(ScriptedOutput::output().deliveries().first().report, "Leistungsnachweis");
    QCOMPARE(ScriptedOutput::output().deliveries().first().destination,
             ReportOutput::Destination::Preview);
    const QString text = pdfText(preview);
    for (const char* expected :
         {"Leistungsnachweis", "Erika Muster", "Musterweg 1", "12345 Musterstadt",
          "Bäckerei Müller", "Hauptstraße 5", "54321 Kleinstadt", "Ladenbau",
          "01.11.2026 bis 30.11.2026", "Aufmaß", "Montage Regal", "Seite 1 von 1"})
        QVERIFY2(text.contains(QString::fromUtf8(expected)), expected);
    // Not billed yet: no invoice.
    QVERIFY(!text.contains("Rechnung Nr."));
    // The gross equals the dialog's 668,78 €.
    QVERIFY(text.contains(QRegularExpression("Brutto\\s+668,78 €")));
}

void TestBillingDialog::markingBilledEmptiesTheListAndTakingBackRestoresIt() {
    Program p;
    QVERIFY(p.start());
    BillingDialog* dialog = p.open(p.ladenbau);
    QVERIFY(dialog);
    p.click(p.button("BTN_Abrechnen"));
    // The invoice dialog belongs to the billing dialog that opened it.
    InvoiceDialog* invoice = dialog->invoiceDialog();
    QVERIFY(invoice->isVisible());
    QCOMPARE(invoice->windowTitle(), "Als abgerechnet markieren");
    QLineEdit* number = p.in<QLineEdit>(invoice, "ED_RechnungNr");
    QLineEdit* date = p.in<QLineEdit>(invoice, "DatumRechnung");
    // With no billings yet, the pattern gives number 001 in the current year, and the date
    // proposal is the fixed today.
    QCOMPARE(number->text(), "R-2026-001");
    QCOMPARE(date->text(), "13.12.2026");
    Program::type(number, "R-2026-014");
    Program::type(date, "30.11.2026");
    // A typed number stays when the date is changed afterwards.
    QCOMPARE(number->text(), "R-2026-014"); // typed, so the date leaves it
    p.click(p.in<QPushButton>(invoice, "BTN_OK"));
    QVERIFY(!invoice->isVisible());
    // All three billed entries leave the list, which then shows its empty page, and billing is no
    // longer offered.
    QCOMPARE(p.lines()->rowCount(), 0);
    QVERIFY(!p.listShowsLines());
    QVERIFY(!p.button("BTN_Abrechnen")->isEnabled());
    // Each billed entry carries the number, and the billing row stores the net of 562.
    QCOMPARE(p.value("select count(*) from PRZeiten where RechnungNr='R-2026-014'"), "3");
    QCOMPARE(p.value("select Netto from Abrechnungen where RechnungNr='R-2026-014'"), "562");

    // The billings of the project, and the billed statement printed again with its invoice.
    p.click(p.button("BTN_Abrechnungen"));
    // The project's billings, opened from the billing dialog.
    BillingsDialog* billings = dialog->billingsDialog();
    QVERIFY(billings->isVisible());
    QTableWidget* list = p.in<QTableWidget>(billings, "TB_Abrechnungen");
    QCOMPARE(list->rowCount(), 1);
    QStringList cells;
    for (int c = 0; c < list->columnCount(); ++c)
        cells << list->item(0, c)->text();
    // Number, invoice date, project, period, net and gross of the one billing.
    QCOMPARE(cells, (QStringList{"R-2026-014", "30.11.2026", "P-7 Ladenbau",
                                 "01.11.2026 bis 30.11.2026", "562,00 €", "668,78 €"}));
    const QString again = p.file("nochmal.pdf");
    ScriptedOutput::choose(again, ReportOutput::Destination::Preview);
    // Printing a billed statement adds the invoice number and date, which the unbilled preview
    // lacks, while lines and sums stay as they were billed.
    p.click(p.in<QPushButton>(billings, "BTN_Vorschau"));
    const QString text = pdfText(again);
    QVERIFY2(text.contains(QRegularExpression("Rechnung Nr.:\\s+R-2026-014")), qPrintable(text));
    QVERIFY(text.contains(QRegularExpression("Rechnungsdatum:\\s+30.11.2026")));
    QVERIFY(text.contains(QRegularExpression("Aufmaß.*1:07\\s+1:15\\s+80,00 €\\s+100,00 €")));
    QVERIFY(text.contains(QRegularExpression("Brutto\\s+668,78 €")));

    // "No" keeps the billing; "Yes" takes it back and the entries are billable again.
    MessageDialogs& dialogs = TestEnvironment::dialogs();
    QPushButton* takeBack = p.in<QPushButton>(billings, "BTN_Zuruecknehmen");
    // Each answer is scripted before its click; No leaves the billing row in place.
    dialogs.scriptAnswers({MessageDialogs::Answer::No});
    p.click(takeBack);
    QCOMPARE(list->rowCount(), 1);
    QCOMPARE(dialogs.shown().last().kind, MessageDialogs::Kind::YesNoQuestion);
    QCOMPARE(dialogs.shown().last().title, "Abrechnung zurücknehmen");
    QVERIFY(dialogs.shown().last().text.startsWith(
        "Soll die Abrechnung R-2026-014 vom 30.11.2026 wirklich zurückgenommen werden?"));
    dialogs.scriptAnswers({MessageDialogs::Answer::Yes});
    // Yes removes the billing, clears AbrechnungID on every entry and refills the billing dialog
    // with the three entries and their 562,00 €.
    p.click(takeBack);
    QCOMPARE(list->rowCount(), 0);
    QCOMPARE(p.value("select count(*) from PRZeiten where AbrechnungID is not null"), "0");
    QCOMPARE(p.lines()->rowCount(), 3);
    QCOMPARE(p.text("LB_Netto"), "562,00 €");
    // Every question that was asked had a scripted answer.
    QCOMPARE(dialogs.unexpectedQuestions(), 0);
}

void TestBillingDialog::invoiceNumberRefusedKeepsEverything() {
    Program p;
    QVERIFY(p.start());
    BillingDialog* dialog = p.open(p.ladenbau);
    QVERIFY(dialog);
    // October's entry billed under the number the user will type again.
    p.period("01.10.2026", "31.10.2026");
    // October holds only Angebot, billed here as R-7, which makes one row in Abrechnungen.
    p.click(p.button("BTN_Abrechnen"));
    Program::type(p.in<QLineEdit>(dialog->invoiceDialog(), "ED_RechnungNr"), "R-7");
    p.click(p.in<QPushButton>(dialog->invoiceDialog(), "BTN_OK"));
    QCOMPARE(p.value("select count(*) from Abrechnungen"), "1");

    p.period("01.11.2026", "30.11.2026");
    p.click(p.button("BTN_Abrechnen"));
    InvoiceDialog* invoice = dialog->invoiceDialog();
    QLineEdit* number = p.in<QLineEdit>(invoice, "ED_RechnungNr");
    MessageDialogs& dialogs = TestEnvironment::dialogs();
    dialogs.clearShown();
    // An empty number is refused with a message, and the invoice dialog stays open.
    Program::type(number, "");
    p.click(p.in<QPushButton>(invoice, "BTN_OK"));
    QCOMPARE(dialogs.shown().size(), 1);
    QCOMPARE(dialogs.shown().last().text, "Bitte geben Sie eine Rechnungsnummer ein.");
    QVERIFY(invoice->isVisible());

    // A number already used is refused as well. Nothing is billed, the typed number stays in the
    // field, and the lines stay listed.
    Program::type(number, "R-7");
    p.click(p.in<QPushButton>(invoice, "BTN_OK"));
    QCOMPARE(dialogs.shown().size(), 2);
    QCOMPARE(dialogs.shown().last().title, "Orbenta");
    QCOMPARE(dialogs.shown().last().text, "Die Rechnungsnummer 'R-7' ist bereits vergeben.");
    // Nothing billed, the number typed still there, the lines still listed.
    QVERIFY(invoice->isVisible());
    QCOMPARE(number->text(), "R-7");
    QCOMPARE(p.value("select count(*) from Abrechnungen"), "1");
    QCOMPARE(p.lines()->rowCount(), 3);
    // Cancel closes the invoice dialog and leaves the three November lines listed.
    p.click(p.in<QPushButton>(invoice, "BTN_Cancel"));
    QVERIFY(!invoice->isVisible());
    QCOMPARE(p.lines()->rowCount(), 3);
}

// The test class is run through the project's own main macro, with the moc output included after
// it.
ORBENTA_TEST_MAIN(TestBillingDialog)
#include "tst_billingdialog.moc"
