// orbenta-statementbench [--repeat <n>]
//
// Measures "Vorschau" of the dialog "Abrechnung" for a project with 10,000 billable entries in
// one month: the statement (entries read, rounded, priced, summed), the report
// "Leistungsnachweis" laid out, and its first page painted, as the preview shows it. Against
// the floor: SQLite alone reading the same rows with the same statement. Both run in turn;
// prints the medians and their ratio. It is a measurement, not a test.
#include "benchoptions.h"
#include "benchoutput.h"
#include "billing/billingservice.h"
#include "billing/statementreport.h"
#include "data/tdm.h"
#include "generator.h"
#include "platform/orbentaerror.h"
#include "printing/reportengine.h"
#include "printing/reportrenderer.h"

#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <sqlite3.h>

#include <algorithm>
#include <cstdio>

namespace {

// The count of generated entries; the message printed before generation and the loop in addProject
// both use it.
constexpr int Entries = 10000;
// The billed month: the statement takes From to To, and the floor query turns To into an exclusive
// bound of To plus one day, so entries on the 30th are included.
const QDate From(2026, 11, 1);
const QDate To(2026, 11, 30);

// A client who rounds up to 15 minutes at 80 € an hour, its project, a task with a rate of its
// own, and 10,000 billable entries spread over November 2026, a third of them on the task.
int addProject(const QString& file) {
    // Writes straight to the database file through SQLite, before any data module has opened it;
    // every call is checked, so a failing open or statement ends the run.
    sqlite3* db = nullptr;
    checkSqlite(db, sqlite3_open(file.toUtf8().constData(), &db));
    const auto exec = [db](const char* sql) {
        checkSqlite(db, sqlite3_exec(db, sql, nullptr, nullptr, nullptr));
    };
    // All inserts of this function run inside one transaction and are written by the single commit
    // below.
    exec("begin");
    // One options row with a VAT rate and a three-line sender text.
    exec("insert into Optionen (ARefresh, Tabstop, FarbSchema, MwStSatz, Absender) values (0, 4, "
         "0, 19, 'Erika Muster\nMusterweg 1\n12345 Musterstadt')");
    // The client row: hourly rate 80, rounding 15, rounding kind 0, not deleted.
    exec("insert into Auftraggeber (Bezeichnung, StrasseNr, PLZ, Ort, Stundensatz, Rundung, "
         "RundungArt, del) values ('Abrechnungskunde', 'Hauptstraße 5', '54321', 'Kleinstadt', "
         "80, 15, 0, 0)");
    // The project refers to its client by the client's name, not by a key.
    exec("insert into Projects (Pojektnummer, Bezeichnung, Auftraggeber, Archiv) values "
         "('A-10000', 'Abrechnung mit 10000 Zeiten', 'Abrechnungskunde', 0)");
    // The rowid of the new project row is used as its number: as AProjectnr of the task, as PRID
    // of every entry, and as the return value.
    const int project = int(sqlite3_last_insert_rowid(db));
    exec(QStringLiteral("insert into Aufgaben (AProjectnr, ABezeichnung, AStundensatz) values "
                        "(%1, 'Montage', 95.5)")
             .arg(project)
             .toUtf8()
             .constData());
    const int task = int(sqlite3_last_insert_rowid(db));
    // Prepared once and bound anew for each of the 10,000 rows; Abrechenbar is fixed at 1, and
    // AbrechnungID is not in the column list, which the floor query relies on when it asks for it
    // to be null.
    sqlite3_stmt* insert = nullptr;
    checkSqlite(db,
                sqlite3_prepare_v2(db,
                                   "insert into PRZeiten (PRID, AID, ABezeichnung, Bezeichnung, "
                                   "Bearbeiter, VonDatum, VonUhrzeit, BisDatum, BisUhrzeit, "
                                   "Aufwand, Abrechenbar) values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 1)",
                                   -1, &insert, nullptr));
    for (int i = 0; i < Entries; ++i) {
        // i % 30 spreads the entries over the 30 days of the month: i = 0 falls on the 1st, i = 31
        // on the 2nd.
        const double date = storedDay(From.addDays(i % 30));
        // Start times run from 7:00 upwards: i / 30 reaches at most 333 here, so the start lies
        // between minute 420 (7:00) and 753 (12:33); for example i = 45 gives 421, that is 7:01.
        const int startMinute = 7 * 60 + (i / 30) % 600;
        // Durations from 5 to 239 minutes, for example i = 1 gives 42; the latest end, 753 + 239 =
        // 992 minutes (16:32), stays on the same day, which is why BisDatum is bound to the same
        // date as VonDatum.
        const int minutes = 5 + (i * 37) % 235;
        // Every third entry, i = 0, 3, 6 and so on, belongs to the task, 3,334 of them in all.
        const bool onTask = i % 3 == 0;
        sqlite3_bind_int(insert, 1, project);
        if (onTask) {
            sqlite3_bind_int(insert, 2, task);
            sqlite3_bind_text(insert, 3, "Montage", -1, SQLITE_STATIC);
        } else {
            // Entries not on the task get null for both the task key and the task title, so no
            // value from the previous row is left bound.
            sqlite3_bind_null(insert, 2);
            sqlite3_bind_null(insert, 3);
        }
        const QByteArray title = QStringLiteral("Tätigkeit %1").arg(i + 1).toUtf8();
        // SQLITE_TRANSIENT makes SQLite copy the text, since the QByteArray is destroyed at the
        // end of this iteration.
        sqlite3_bind_text(insert, 4, title.constData(), -1, SQLITE_TRANSIENT);
        // String literals live as long as the program, so SQLITE_STATIC needs no copy.
        sqlite3_bind_text(insert, 5, i % 2 ? "Anna Schmidt" : "Bernd Meier", -1, SQLITE_STATIC);
        sqlite3_bind_double(insert, 6, date);
        // Times of day and durations are stored as fractions of a day: minute 450 (7:30) becomes
        // 450 / 1440 = 0.3125.
        sqlite3_bind_double(insert, 7, startMinute / 1440.0);
        sqlite3_bind_double(insert, 8, date);
        sqlite3_bind_double(insert, 9, (startMinute + minutes) / 1440.0);
        sqlite3_bind_double(insert, 10, minutes / 1440.0);
        checkSqlite(db, sqlite3_step(insert));
        // Resetting makes the statement ready for the next row; all ten parameters are bound again
        // in each iteration.
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    exec("commit");
    sqlite3_close(db);
    return project;
}

// The floor: the same rows read by SQLite alone, every value taken in its type.
double sqliteAlone(const QString& file, int project) {
    sqlite3* db = nullptr;
    // Read-only, so the floor cannot change the data the program's side reads afterwards.
    checkSqlite(db, sqlite3_open_v2(file.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr));
    QElapsedTimer timer;
    // Started after the open, so the open is outside the floor time, while preparing, stepping and
    // finalizing are inside it.
    timer.start();
    sqlite3_stmt* st = nullptr;
    checkSqlite(
        db, sqlite3_prepare_v2(db,
                               "select ID, AID, ABezeichnung, Bezeichnung, Bearbeiter, VonDatum, "
                               "VonUhrzeit, BisDatum, BisUhrzeit, Aufwand from PRZeiten where "
                               "PRID=? and VonDatum>=? and VonDatum<? and Abrechenbar<>0 and "
                               "AbrechnungID is null order by VonDatum, VonUhrzeit, ID",
                               -1, &st, nullptr));
    sqlite3_bind_int(st, 1, project);
    sqlite3_bind_double(st, 2, storedDay(From));
    sqlite3_bind_double(st, 3, storedDay(To.addDays(1)));
    double sum = 0;
    qint64 bytes = 0;
    // The loop stops on the first result that is not a row, an error as well as the end.
    while (sqlite3_step(st) == SQLITE_ROW) {
        // Each column is fetched with the accessor of its type, and the values are summed, so
        // every value of every row is actually read.
        sum += sqlite3_column_int(st, 0) + sqlite3_column_int(st, 1);
        for (int c : {2, 3, 4})
            bytes += sqlite3_column_bytes(st, c) + (sqlite3_column_text(st, c) ? 1 : 0);
        for (int c = 5; c < 10; ++c)
            sum += sqlite3_column_double(st, c);
    }
    sqlite3_finalize(st);
    const double ms = timer.nsecsElapsed() / 1e6;
    sqlite3_close(db);
    // For these rows sum and bytes are never negative, so nothing is printed; the check only lets
    // the results reach an output.
    if (sum < 0 || bytes < 0)
        say(QStringLiteral("?"));
    // Closing the connection lies after the time was taken and is not part of the floor.
    return ms;
}

} // namespace

int main(int argc, char* argv[]) {
    // Fonts need the GUI part of Qt, a screen they do not.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    // Five rounds unless --repeat gives another number; bad arguments end the program with 2.
    const std::optional<BenchOptions> options =
        benchOptions(app.arguments().mid(1), 5, RepeatOnly,
                     QStringLiteral("orbenta-statementbench [--repeat <n>]"));
    if (!options)
        return 2;
    const int repeat = options->repeat;

    try {
        say(QStringLiteral("Generating a database with a project of %1 billable entries ...")
                .arg(Entries));
        // projects, tasks, entries
        const GeneratedDatabase generated(BenchSize{100, 1000, 10000});
        const QString& folder = generated.folder;
        const QString& file = generated.file;
        // addProject writes and closes the file before the data module opens its connection below,
        // so the program's side sees all rows.
        const int project = addProject(file);

        Tdm dm(QCoreApplication::applicationDirPath() + QLatin1Char('/'));
        dm.ADOConnection1.setConnectionString(Tdm::connectionStringFor(folder));
        dm.ADOConnection1.open();
        // The billing service works on the data module's connection, and the report engine loads
        // the report project file of the data module.
        BillingService service(dm.ADOConnection1);
        ReportEngine engine(dm.reportProjectFile());

        QList<double> statementTimes;
        QList<double> layoutTimes;
        QList<double> pageTimes;
        QList<double> totalTimes;
        QList<double> floorTimes;
        int pages = 0;
        int lines = 0;
        for (int i = 0; i < repeat; ++i) {
            // The floor is measured first in each round, so both sides alternate on the same file.
            floorTimes << sqliteAlone(file, project);

            QElapsedTimer timer;
            timer.start();
            // Creating the report belongs to the statement time, together with reading, pricing
            // and filling.
            StatementReport report(engine);
            const BillingStatement statement = service.statement(project, From, To);
            report.fill(statement, service.senderLines());
            statementTimes << timer.nsecsElapsed() / 1e6;
            timer.restart();
            const RenderedReport rendered = report.render();
            layoutTimes << timer.nsecsElapsed() / 1e6;
            timer.restart();
            // The preview paints the first page on a paged device, as a printer does.
            QBuffer pdf;
            pdf.open(QIODevice::WriteOnly);
            QPdfWriter writer(&pdf);
            writer.setPageLayout(rendered.pageLayout());
            QPainter painter(&writer);
            // Only page 1 is painted, from page 1 to page 1, as the preview shows its first page.
            ReportRenderer::paint(rendered, painter, writer, 1, 1);
            painter.end();
            pageTimes << timer.nsecsElapsed() / 1e6;
            // The round's total is the sum of its three steps; the floor is not included.
            totalTimes << statementTimes.last() + layoutTimes.last() + pageTimes.last();
            // Pages and lines are taken from the last round.
            pages = rendered.pageCount();
            lines = int(statement.lines.size());
        }
        const double total = median(totalTimes);
        const double floor = median(floorTimes);
        say(QStringLiteral("leistungsnachweis-vorschau (%1 entries, %2 pages), median of %3: "
                           "statement %4 ms, layout %5 ms, first page %6 ms, total %7 ms "
                           "(target <= 1000 ms)")
                .arg(lines)
                .arg(pages)
                .arg(repeat)
                .arg(median(statementTimes), 0, 'f', 0)
                .arg(median(layoutTimes), 0, 'f', 0)
                .arg(median(pageTimes), 0, 'f', 0)
                .arg(total, 0, 'f', 0));
        say(QStringLiteral("SQLite alone reading the same rows: %1 ms, ratio %2")
                .arg(floor, 0, 'f', 1)
                .arg(floor > 0 ? total / floor : 0, 0, 'f', 1));
    } catch (const OrbentaError& e) {
        say(e.message(), stderr);
        return 1;
    }
    return 0;
}
