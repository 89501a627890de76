/*
 * Drives the list export end to end against a started program on fixture data: each test builds a
 * Program, starts it, scripts the save dialog and the message answers, triggers a list's export
 * action and inspects the written file or the dialogs shown. Workbooks are read back through
 * readWorkbook, and compareWithList checks the sheet title, the visible column titles in their
 * order and every cell against the grid's text, with asListShowsIt and normalised bringing both
 * sides into one notation. CSV files are read as text after their BOM. The fixed clock makes the
 * date in the proposed file name predictable.
 */
#include "app/navigation.h"
#include "app/pagetoolbar.h"
#include "appfixture.h"
#include "data/connection.h"
#include "data/fieldvalue.h"
#include "data/tdm.h"
#include "export/exportcommands.h"
#include "exportcheck.h"
#include "lists/datasetlist.h"
#include "lists/listgrid.h"
#include "lists/listpanel.h"
#include "projects/projectlist.h"
#include "tasks/followuplist.h"
#include "tasks/tasklist.h"
#include "timerec/timelist.h"

#include <QAction>
#include <QDir>
#include <QJsonArray>
#include <QProgressDialog>
#include <QPushButton>
#include <QRegularExpression>
#include <QStandardPaths>

using Answer = MessageDialogs::Answer;

namespace {

// The fixture's projects with every task due and a time entry with its times and effort.
struct Program : StartedProgram {
    // The fixed time 13.12.2026 10:00 gives the date in the proposed name Projektliste
    // 2026-12-13.xlsx.
    FixedClock clock{QDateTime(QDate(2026, 12, 13), QTime(10, 0))};
    // Each Program writes into its own temporary folder, so the files found there come from one
    // test only.
    QTemporaryDir target;

    bool start() {
        keys = writeFixture(env);
        Connection connection;
        connection.setConnectionString(env.connectionString());
        connection.open();
        // Without a WHERE clause, every task row gets the same AWV and AGesamtZeit.
        connection.execute("UPDATE Aufgaben SET AWV=1, AGesamtZeit=4.5");
        // Day 39877 at 0.375 (05.03.2009 09:00) to day 39878 at 0.6875 (06.03.2009 16:30), effort
        // 1.3125 days = 31.5 h, shown as 31:30; the semicolon and quotes in the name and the line
        // break in the description exercise CSV quoting.
        connection.execute(
            QString("INSERT INTO PRZeiten (PRID, Bezeichnung, Bearbeiter, VonDatum, VonUhrzeit, "
                    "BisDatum, BisUhrzeit, Aufwand, Beschreibung) VALUES (%1, 'Test; \"A\"', "
                    "'Jörg', 39877, 0.375, 39878, 0.6875, 1.3125, 'Zeile 1\nZeile 2')")
                .arg(keys.webProject));
        return launch();
    }
    QString file(const QString& name) const { return target.filePath(name); }
    // Runs "Exportieren…" of the list into the file, answering the questions given.
    void exportList(const char* action, const QString& path, QList<Answer> answers = {}) {
        // Filter index 0 is the workbook filter; an empty path stands for a cancelled dialog.
        env.fileDialogs().scriptSaveChoices({{path, 0}});
        env.dialogs().scriptAnswers(answers);
        QAction* entry = window().findChild<QAction*>(action);
        QVERIFY(entry);
        // The menu text is checked besides the object name.
        QCOMPARE(entry->text(), "Exportieren…");
        entry->trigger();
    }
    ExportCommands& exports() { return *window().findChild<ExportCommands*>("ExportCommands"); }
};

// A cell read back from the workbook in the notation of the list's cells.
QString asListShowsIt(const QJsonValue& value) {
    // An empty workbook cell matches an empty list cell.
    if (value.isNull())
        return QString();
    if (value.isDouble())
        return FieldValue::numberText(value.toDouble());
    const QString text = value.toString();
    // Midnight is cut so that a date-only cell reads as the list's bare date.
    if (text.startsWith("date:"))
        return text.mid(5).remove(QRegularExpression(" 00:00$"));
    if (text.startsWith("time:"))
        return text.mid(5);
    if (text.startsWith("minutes:")) {
        // Whole minutes as hours:minutes with hours unwrapped: minutes:1890 gives 31:30.
        const int minutes = text.mid(8).toInt();
        return QString("%1:%2")
            .arg(minutes / 60, 2, 10, QChar('0'))
            .arg(minutes % 60, 2, 10, QChar('0'));
    }
    return text;
}

// A list's cell text in the same notation: dates with points, no seconds, plain numbers.
QString normalised(const QString& cell) {
    QString text = cell;
    // The time list shows dates as dd:mm:yyyy; they become dd.mm.yyyy like the workbook's dates.
    const QRegularExpression colonDate("^(\\d\\d):(\\d\\d):(\\d{4})$");
    text.replace(colonDate, "\\1.\\2.\\3");
    // Zero seconds are dropped because the workbook keeps minutes only; the match runs on the
    // original cell.
    if (const auto match = QRegularExpression("^(.*\\d\\d:\\d\\d):00$").match(cell);
        match.hasMatch())
        text = match.captured(1);
    QString number = text;
    // A trailing euro sign and the blanks before it go; text of digits, grouping points and a
    // decimal comma is then rendered by numberText, as workbook numbers are.
    number.remove(QRegularExpression("\\s*€$"));
    if (QRegularExpression("^-?[\\d.]+(,\\d+)?$").match(number).hasMatch())
        if (const auto value = FieldValue::parseNumber(number))
            return FieldValue::numberText(*value);
    return text;
}

// The workbook holds the list as the user sees it: its titles in their order, every row.
void compareWithList(const QString& path, const DatasetList& list) {
    const QJsonObject book = readWorkbook(path);
    QVERIFY(!book.isEmpty());
    QCOMPARE(book["sheets"].toArray(), QJsonArray({list.panel()->title()}));
    const QJsonArray rows = book["rows"].toArray();
    const ListGrid* grid = list.grid();
    const ColumnLayout layout = grid->columnLayout();
    // The columns shown: one the user has not chosen to show is not in the book.
    QStringList titles;
    QList<int> shown;
    // Grid positions start at 1 while the layout is indexed from 0; shown keeps the grid positions
    // of the visible columns in their order.
    for (int position = 1; position <= layout.size(); ++position) {
        if (layout.at(position - 1).hidden)
            continue;
        titles << layout.at(position - 1).title;
        shown << position;
    }
    QStringList bookTitles;
    // The first workbook row holds the titles, and each record follows in a row of its own.
    for (const QJsonValue& title : rows[0].toArray())
        bookTitles << title.toString();
    QCOMPARE(bookTitles, titles);
    QVERIFY(list.dataset().recordCount() > 0);
    QCOMPARE(rows.size() - 1, list.dataset().recordCount());
    for (int row = 0; row < list.dataset().recordCount(); ++row) {
        const QJsonArray cells = rows[row + 1].toArray();
        QCOMPARE(cells.size(), shown.size());
        for (int i = 0; i < shown.size(); ++i)
            QCOMPARE(asListShowsIt(cells[i]), normalised(grid->cellText(row, shown.at(i))));
    }
}

} // namespace

class TestListExport : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void eachListReadsBack_data();
    void eachListReadsBack();
    void movedColumnStaysWhereItStands();
    void saveDialogProposesTitleAndDate();
    void csvWhenTheNameSaysSo();
    void existingFileReplacedOnlyAfterYes_data();
    void existingFileReplacedOnlyAfterYes();
    void cancelLeavesNoFile();
    void failureIsReported();
};

void TestListExport::eachListReadsBack_data() {
    QTest::addColumn<int>("page");
    QTest::addColumn<QString>("action");
    QTest::newRow("Projektliste") << int(PageToolBar::Uebersicht) << "MainGridexport";
    QTest::newRow("Aufgabenliste") << int(PageToolBar::Todos) << "ToDoGridexport";
    QTest::newRow("Zeitnahmen") << int(PageToolBar::Time) << "TimeGridexport";
    QTest::newRow("Wiedervorlagen") << int(PageToolBar::Uebersicht) << "WVGridexport";
}

void TestListExport::eachListReadsBack() {
    QFETCH(int, page);
    QFETCH(QString, action);
    Program p;
    QVERIFY(p.start());
    if (page != PageToolBar::Uebersicht)
        p.window().navigation()->openAt(page);
    // Maps each action name to the list it exports, so one check serves all four rows.
    const QHash<QString, DatasetList*> lists = {{"MainGridexport", p.window().projectList()},
                                                {"ToDoGridexport", p.window().taskList()},
                                                {"TimeGridexport", p.window().timeList()},
                                                {"WVGridexport", p.window().followUpList()}};
    const QString path = p.file("Liste.xlsx");
    p.exportList(action.toLatin1().constData(), path);
    // A successful export shows no message.
    QCOMPARE(p.env.dialogs().shown().size(), 0);
    compareWithList(path, *lists.value(action));
}

void TestListExport::movedColumnStaysWhereItStands() {
    Program p;
    QVERIFY(p.start());
    ListGrid* grid = p.window().projectList()->grid();
    // Layout index 5 is grid position 6; moving it to position 2 puts it at layout index 1, the
    // second column.
    const QString moved = grid->columnLayout().at(5).title; // "Von"
    grid->moveColumn(6, 2);
    QCOMPARE(grid->columnLayout().at(1).title, moved);
    const QString path = p.file("Liste.xlsx");
    p.exportList("MainGridexport", path);
    compareWithList(path, *p.window().projectList());
    const QJsonArray rows = readWorkbook(path)["rows"].toArray();
    QCOMPARE(rows[0].toArray()[1].toString(), moved);
    // A date cell, not a text that looks like one; the amounts are numbers.
    QCOMPARE(rows[1].toArray()[1].toString(), "date:01.03.2009 00:00");
    int budget = 0;
    // Budget's column is found by field name, so the check does not rest on its place after the
    // move.
    while (grid->columnLayout().at(budget).field != "Budget")
        ++budget;
    QCOMPARE(rows[1].toArray()[budget].toDouble(), 1500.5);
}

void TestListExport::saveDialogProposesTitleAndDate() {
    Program p;
    QVERIFY(p.start());
    p.env.fileDialogs().clearRequests();
    p.exportList("MainGridexport", QString()); // the user cancels
    // Exactly one save dialog is asked for, with both filters and a path in the documents folder
    // made of the list title and the clock's date.
    QCOMPARE(p.env.fileDialogs().requests().size(), 1);
    const FileDialogs::Request request = p.env.fileDialogs().requests().first();
    QCOMPARE(request.filter, "Excel-Arbeitsmappe (*.xlsx);;CSV, Semikolon getrennt (*.csv)");
    QCOMPARE(request.initialFolder,
             QDir(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation))
                 .filePath("Projektliste 2026-12-13.xlsx"));
    // Cancelling shows no message.
    QCOMPARE(p.env.dialogs().shown().size(), 0);
}

void TestListExport::csvWhenTheNameSaysSo() {
    Program p;
    QVERIFY(p.start());
    p.window().navigation()->openAt(PageToolBar::Time);
    // Typed without an extension with the CSV filter chosen.
    p.env.fileDialogs().scriptSaveChoices({{p.file("Zeiten"), 1}});
    p.window().findChild<QAction*>("TimeGridexport")->trigger();
    const QStringList lines = csvWithoutBom(p.file("Zeiten.csv")).split("\r\n");
    QCOMPARE(lines.first(),
             "Bezeichnung;Bearbeiter;Von Datum;Uhrzeit;Bis Datum;Uhrzeit;Zeitaufwand");
    // The name with a semicolon is quoted and its inner quotes doubled; times and the 31:30 effort
    // come from the inserted entry. On failure all lines are printed.
    QVERIFY2(lines.contains("\"Test; \"\"A\"\"\";Jörg;05.03.2009;09:00;06.03.2009;16:30;31:30"),
             qPrintable(lines.join('\n')));
}

void TestListExport::existingFileReplacedOnlyAfterYes_data() {
    QTest::addColumn<bool>("replace");
    QTest::newRow("Ja") << true;
    QTest::newRow("Nein") << false;
}

void TestListExport::existingFileReplacedOnlyAfterYes() {
    QFETCH(bool, replace);
    Program p;
    QVERIFY(p.start());
    const QString path = p.file("Projektliste.csv");
    {
        // The old file holds "alt" without a BOM, so csvWithoutBom returns "<no BOM>" as long as
        // it is untouched.
        QFile old(path);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("alt");
    }
    p.exportList("MainGridexport", path, {replace ? Answer::Yes : Answer::No});
    QCOMPARE(p.env.dialogs().shown().size(), 1);
    QCOMPARE(p.env.dialogs().shown()[0].kind, MessageDialogs::Kind::YesNoQuestion);
    QCOMPARE(p.env.dialogs().shown()[0].title, "Datei ersetzen?");
    QCOMPARE(p.env.dialogs().shown()[0].text,
             "Die Datei „Projektliste.csv“ gibt es schon. Soll sie ersetzt werden?");
    const QString written = csvWithoutBom(path);
    // Only after Ja does the new export's title row replace the old text.
    if (replace)
        QVERIFY(written.startsWith("Pojektnummer;Bezeichnung;"));
    else
        QCOMPARE(written, "<no BOM>");
    // In both cases only the target file is in the folder, hidden files included.
    QCOMPARE(QDir(p.target.path()).entryList(QDir::Files | QDir::Hidden),
             QStringList{"Projektliste.csv"});
}

void TestListExport::cancelLeavesNoFile() {
    Program p;
    QVERIFY(p.start());
    // "Abbrechen" of the progress dialog, clicked while the rows are written.
    int clicks = 0;
    // Each progress step clicks the dialog's Abbrechen button; one click in all shows that no
    // further step follows the cancel.
    connect(&p.exports(), &ExportCommands::progressed, this, [&] {
        QProgressDialog* progress = p.exports().progressDialog();
        QVERIFY(progress);
        for (QPushButton* button : progress->findChildren<QPushButton*>())
            if (button->text() == "Abbrechen") {
                QTest::mouseClick(button, Qt::LeftButton);
                ++clicks;
            }
    });
    p.exportList("MainGridexport", p.file("Liste.xlsx"));
    QCOMPARE(clicks, 1);
    // Cancelling leaves no file, partial or hidden, in the folder.
    QCOMPARE(QDir(p.target.path()).entryList(QDir::Files | QDir::Hidden), QStringList());
    QCOMPARE(p.env.dialogs().shown().size(), 0);
    // The progress dialog is gone once the export returns.
    QVERIFY(!p.exports().progressDialog());
}

void TestListExport::failureIsReported() {
    Program p;
    QVERIFY(p.start());
    // The folder fehlt does not exist, so writing must fail.
    const QString path = p.file("fehlt/Liste.xlsx");
    p.exportList("MainGridexport", path);
    QCOMPARE(p.env.dialogs().shown().size(), 1);
    QCOMPARE(p.env.dialogs().shown()[0].kind, MessageDialogs::Kind::Message);
    // The message names the native path and gives the reason on a second line after CR LF.
    QCOMPARE(p.env.dialogs().shown()[0].text,
             QString("Die Datei „%1“ konnte nicht geschrieben werden.\r\nDen Ordner gibt es nicht.")
                 .arg(QDir::toNativeSeparators(path)));
    // The export does not create the missing folder.
    QVERIFY(!QFileInfo::exists(p.file("fehlt")));
}

ORBENTA_TEST_MAIN(TestListExport)

#include "tst_listexport.moc"
