// orbenta-timelinebench [--repeat <n>]
//
// Measures the timeline of the task page for a project with 1,000 tasks: the view of 1280×800
// pixels at the zoom "Woche" painted into an image, as the screen shows it. Against the floor:
// the task grid of the same rows painted the same way in the same run. Both run in turn;
// prints the medians and their ratio. It is a measurement, not a test.
#include "benchoptions.h"
#include "benchoutput.h"
#include "data/dataset.h"
#include "data/tdm.h"
#include "generator.h"
#include "lists/listgrid.h"
#include "lists/listpanel.h"
#include "platform/clock.h"
#include "platform/orbentaerror.h"
#include "tasks/tasklist.h"
#include "timeline/timelineview.h"

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QImage>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <sqlite3.h>

#include <algorithm>
#include <cstdio>

namespace {

// The count generated here and checked after the task list is loaded.
constexpr int Tasks = 1000;
// A Monday (5 January 2026); task start dates spread from here.
const QDate Start(2026, 1, 5);

// A project over the year 2026 with 1,000 tasks: most run some days to weeks, some have one
// date, a tenth are done, many have a follow-up date.
int addProject(const QString& file) {
    // Writes straight through SQLite and closes again, so the data module opened later sees the
    // committed rows.
    sqlite3* db = nullptr;
    checkSqlite(db, sqlite3_open(file.toUtf8().constData(), &db));
    const auto exec = [db](const char* sql) {
        checkSqlite(db, sqlite3_exec(db, sql, nullptr, nullptr, nullptr));
    };
    // One transaction around the project and all 1,000 task inserts.
    exec("begin");
    const QByteArray project =
        QStringLiteral("insert into Projects (Pojektnummer, Bezeichnung, Von, Bis, Archiv) values "
                       "('Z-1000', 'Zeitplan mit 1000 Aufgaben', %1, %2, 0)")
            .arg(storedDay(Start))
            .arg(storedDay(QDate(2026, 12, 31)))
            .toUtf8();
    exec(project.constData());
    // The new row's rowid is taken as the project's number and returned.
    const int nr = int(sqlite3_last_insert_rowid(db));
    sqlite3_stmt* insert = nullptr;
    checkSqlite(db,
                sqlite3_prepare_v2(db,
                                   "insert into Aufgaben (AProjectnr, ABezeichnung, ADelegiert, "
                                   "AVon, ABis, AWV, AErledigt, AErledigtP, AVermerk, APrioBez) "
                                   "values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                                   -1, &insert, nullptr));
    // For i = 5: from = Start + 35, to = from + 1 + 65 % 40 = from + 26. Of 1,000 tasks, 112 get
    // no end date (i % 9), 334 a follow-up date (i % 3) and 100 are done (i % 10).
    for (int i = 0; i < Tasks; ++i) {
        const QDate from = Start.addDays((i * 7) % 330);
        const QDate to = from.addDays(1 + (i * 13) % 40);
        sqlite3_bind_int(insert, 1, nr);
        const QByteArray title = QStringLiteral("Aufgabe %1 des Zeitplans").arg(i + 1).toUtf8();
        // SQLITE_TRANSIENT because title changes each pass; the literals can stay SQLITE_STATIC.
        sqlite3_bind_text(insert, 2, title.constData(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 3, i % 2 ? "Anna Schmidt" : "Bernd Meier", -1, SQLITE_STATIC);
        sqlite3_bind_double(insert, 4, storedDay(from));
        if (i % 9 == 0)
            sqlite3_bind_null(insert, 5);
        else
            sqlite3_bind_double(insert, 5, storedDay(to));
        if (i % 3 == 0)
            sqlite3_bind_double(insert, 6, storedDay(to.addDays(3)));
        else
            sqlite3_bind_null(insert, 6);
        if (i % 10 == 0)
            sqlite3_bind_double(insert, 7, storedDay(to));
        else
            sqlite3_bind_null(insert, 7);
        // Values range from 0 to 100.
        sqlite3_bind_int(insert, 8, (i * 17) % 101);
        sqlite3_bind_text(insert, 9, "Vermerk", -1, SQLITE_STATIC);
        sqlite3_bind_text(insert, 10, "normal", -1, SQLITE_STATIC);
        checkSqlite(db, sqlite3_step(insert));
        // Reset keeps old bindings, but every parameter, nulls included, is bound anew each pass,
        // so nothing carries over.
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    exec("commit");
    sqlite3_close(db);
    return nr;
}

// Only render() is timed; the image is allocated by the caller beforehand.
double paint(QWidget* widget, QImage& image) {
    QElapsedTimer timer;
    timer.start();
    widget->render(&image);
    // Nanoseconds / 1e6 gives milliseconds as a double.
    return timer.nsecsElapsed() / 1e6;
}

} // namespace

int main(int argc, char* argv[]) {
    // Defaults to the offscreen platform so the benchmark runs without a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const std::optional<BenchOptions> options =
        benchOptions(app.arguments().mid(1), 21, RepeatOnly,
                     QStringLiteral("orbenta-timelinebench [--repeat <n>]"));
    // Exit code 2 for bad options; 1 is used for errors and 0 for success.
    if (!options)
        return 2;
    const int repeat = options->repeat;

    try {
        say(QStringLiteral("Generating a database with a project of %1 tasks ...").arg(Tasks));
        // projects, tasks, entries
        const GeneratedDatabase generated(BenchSize{10, 10, 10});
        const QString& folder = generated.folder;
        const QString& file = generated.file;
        // The large project is added to the generated file before the data module connects.
        const int project = addProject(file);
        // Today inside the project's year, so the today line is drawn.
        Clock::setNow(QDateTime(QDate(2026, 6, 17), QTime(10, 0)));

        Tdm dm(QCoreApplication::applicationDirPath() + QLatin1Char('/'));
        dm.ADOConnection1.setConnectionString(Tdm::connectionStringFor(folder));
        dm.ADOConnection1.open();
        dm.Projekte.setSql(QStringLiteral("Select * from Projects where Nr=") +
                           QString::number(project));
        dm.Projekte.open();

        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        TaskList list(dm, &window);
        layout->addWidget(list.panel());
        window.resize(1280, 800);
        window.show();
        // Lets the layout settle before panel and grid heights are read.
        QCoreApplication::processEvents();
        // The grid's place (where the timeline stands too) 1280×800 pixels.
        window.resize(1280, 800 + list.panel()->height() - list.grid()->height());
        QCoreApplication::processEvents();
        list.setProject(project);
        list.AdvOfficeCheckBox1()->setChecked(true); // all tasks, the done ones too
        QCoreApplication::processEvents();
        // Ensures all 1,000 rows are listed, done ones included, before anything is timed.
        if (dm.Aufgaben.recordCount() != Tasks)
            throw OrbentaError(QStringLiteral("%1 tasks listed").arg(dm.Aufgaben.recordCount()));
        // Half way down, where most bars are in sight.
        dm.Aufgaben.moveTo(Tasks / 2);

        QList<double> timelineTimes;
        QList<double> switchTimes;
        QList<double> gridTimes;
        QImage image;
        // Each round paints the grid, then the timeline, so both are measured under the same
        // conditions; each image is sized to its widget.
        for (int i = 0; i < repeat; ++i) {
            list.setTimelineShown(false);
            QCoreApplication::processEvents();
            ListGrid* grid = list.grid();
            image = QImage(grid->size(), QImage::Format_ARGB32_Premultiplied);
            gridTimes << paint(grid, image);

            // Times only the switch call itself, before processEvents handles the layout and
            // painting it triggers.
            QElapsedTimer timer;
            timer.start();
            list.setTimelineShown(true);
            switchTimes << timer.nsecsElapsed() / 1e6;
            QCoreApplication::processEvents();
            TimelineView* timeline = list.timeline();
            // The zoom is set to Week each round in case the view came up with another.
            if (timeline->zoom() != TimelineZoom::Week)
                timeline->setZoom(TimelineZoom::Week);
            image = QImage(timeline->size(), QImage::Format_ARGB32_Premultiplied);
            timelineTimes << paint(timeline, image);
        }
        // Medians over the repeat rounds.
        const double timeline = median(timelineTimes);
        const double floor = median(gridTimes);
        say(QStringLiteral("zeitplan (%1 tasks, %2×%3 pixels, zoom Woche), median of %4: painted "
                           "%5 ms (target <= 50 ms); switching to it (rows read) %6 ms")
                .arg(list.timeline()->rowCount())
                .arg(list.timeline()->width())
                .arg(list.timeline()->height())
                .arg(repeat)
                .arg(timeline, 0, 'f', 2)
                .arg(median(switchTimes), 0, 'f', 2));
        say(QStringLiteral("the task grid of the same rows painted the same way: %1 ms, ratio %2")
                .arg(floor, 0, 'f', 2)
                .arg(floor > 0 ? timeline / floor : 0, 0, 'f', 2));
    } catch (const OrbentaError& e) {
        say(e.message(), stderr);
        return 1;
    }
    return 0;
}
