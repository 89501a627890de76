// orbenta-teamload [--seconds S] [--users 1,5,20,50]: a team working on one server at once.
// Starts a PostgreSQL server of its own (as orbenta-bench does), fills it with a moderate
// generated database and lets N simulated users work on it for S seconds each, every user a
// thread with a data module and connection of its own, going through the program's data layer
// and its effort-total rule: the day's mix of list re-runs (overview, tasks, time list), time
// entries with their totals, and edits of projects. Prints per N the saves per second, the 95th
// percentile of a save's and of a list re-run's time, how often a user was asked about another
// user's change of the same project, the failed operations, and whether every task and project
// total still equals the sum of its entries at the end.
#include "benchoutput.h"
#include "data/databasetransfer.h"
#include "data/dataerror.h"
#include "data/datetimevalue.h"
#include "data/tdm.h"
#include "data/transaction.h"
#include "generator.h"
#include "localserver.h"
#include "platform/orbentaerror.h"
#include "timerec/efforttotals.h"

#include <QCoreApplication>
#include <QDate>
#include <QElapsedTimer>
#include <QHash>
#include <QStringList>
#include <QTemporaryDir>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

namespace {

// The projects the team works on, with their open tasks.
struct WorkPool {
    // Projects in the order of their first open task; tasks holds the open task keys of each.
    std::vector<int> projects;
    QHash<int, std::vector<int>> tasks;
};

// What one user did in the run.
struct Tally {
    // Milliseconds of each timed save and each timed list re-run.
    std::vector<double> saveMs;
    std::vector<double> listMs;
    qint64 failures = 0;
    qint64 questions = 0; // another user's change asked about
    // The message of the first failure only; later ones are counted.
    QString firstFailure;
};

// Takes the vector by value and sorts that copy; nearest rank: for 20 values the index is ceil(19)
// - 1 = 18, the 19th smallest; for 1 value it is 0. Empty input gives 0.
double percentile95(std::vector<double> values) {
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t at = size_t(std::ceil(0.95 * double(values.size()))) - 1;
    return values[std::min(at, values.size() - 1)];
}

// Keeps the first given number of projects that have open tasks, so each pool project has at least
// one task.
WorkPool readPool(const QString& uri, int projects) {
    Connection connection;
    connection.setConnectionString(uri);
    connection.open();
    WorkPool pool;
    Statement open(connection,
                   QStringLiteral("SELECT AProjectnr, Anr FROM Aufgaben WHERE aerledigt IS NULL "
                                  "ORDER BY AProjectnr, Anr"),
                   QStringLiteral("Aufgaben"));
    while (open.step()) {
        const int project = int(open.integer(0));
        if (!pool.tasks.contains(project)) {
            // The first row of a project beyond the limit ends the reading.
            if (int(pool.projects.size()) == projects)
                break;
            pool.projects.push_back(project);
        }
        pool.tasks[project].push_back(int(open.integer(1)));
    }
    return pool;
}

// One user's working day, compressed: until stop is set.
void work(const QString& uri, unsigned seed, const WorkPool& pool, const std::atomic<bool>& stop,
          Tally& tally) {
    // The seed comes from the caller, so each user gets the same sequence of operations in every
    // run.
    std::mt19937 random(seed);
    Tdm dm(QStringLiteral("./"));
    dm.ADOConnection1.setConnectionString(uri);
    dm.ADOConnection1.open();
    // Total bookkeeping bound to this user's own data module and connection.
    EffortTotals totals(dm);
    Dataset overview(dm.ADOConnection1, QStringLiteral("Uebersicht"));
    // The project whose row is current in Projekte; 0 means none, so the next operation reopens
    // it.
    int openProject = 0;
    // Captures openProject by reference: the re-run always lists the tasks of the project open at
    // that moment.
    totals.setTaskListRerun([&] {
        dm.Aufgaben.close();
        dm.Aufgaben.setSql(QStringLiteral("Select * From Aufgaben where AProjectnr=") +
                           QString::number(openProject) + QStringLiteral(" and aerledigt is null"));
        dm.Aufgaben.open();
    });
    // Every entry goes to this one day.
    const double day = DateTimeValue::fromDate(QDate(2026, 3, 2));
    // Reopens the dataset and steps through every row, so a list re-run costs reading all its
    // rows.
    const auto rerun = [](Dataset& data, const QString& sql) {
        data.close();
        data.setSql(sql);
        data.open();
        for (data.first(); !data.eof(); data.next()) {
        }
    };

    // stop is only a flag set once by the main thread, so a relaxed load is enough.
    while (!stop.load(std::memory_order_relaxed)) {
        const int project = pool.projects[random() % pool.projects.size()];
        const std::vector<int>& tasks = pool.tasks[project];
        const int task = tasks[random() % tasks.size()];
        // kind 0 to 99: half are list re-runs, 40 in 100 new time entries, 10 in 100 project
        // edits; among list re-runs kind % 3 picks overview, tasks or time list (17, 17 and 16 of
        // the 50 values).
        const unsigned kind = random() % 100;
        QElapsedTimer clock;
        try {
            // The project opens as in the program: its row current in Projekte.
            if (openProject != project) {
                openProject = project;
                rerun(dm.Projekte, QStringLiteral("Select * from Projects where Nr=") +
                                       QString::number(project));
                dm.Projekte.first();
            }
            if (kind < 50) {
                clock.start();
                switch (kind % 3) {
                case 0:
                    rerun(overview, QStringLiteral("Select * From Projects where archiv=0"));
                    break;
                case 1:
                    rerun(dm.Aufgaben, QStringLiteral("Select * From Aufgaben where AProjectnr=") +
                                           QString::number(project) +
                                           QStringLiteral(" and aerledigt is null"));
                    break;
                default:
                    rerun(dm.Time, QStringLiteral("Select * From PRZeiten where PRID=") +
                                       QString::number(project));
                }
                tally.listMs.push_back(double(clock.nsecsElapsed()) / 1e6);
            } else if (kind < 90) {
                Dataset& times = dm.Time;
                // Opened only if inactive; it may still hold an earlier project's list from a
                // re-run, and the new row sets its PRID itself.
                if (!times.active()) {
                    times.setSql(QStringLiteral("Select * From PRZeiten where PRID=") +
                                 QString::number(project));
                    times.open();
                }
                clock.start();
                times.append();
                times.fieldByName(QStringLiteral("PRID")).setAsInteger(project);
                times.fieldByName(QStringLiteral("AID")).setAsInteger(task);
                times.fieldByName(QStringLiteral("Bezeichnung"))
                    .setAsString(QStringLiteral("Teamarbeit"));
                times.fieldByName(QStringLiteral("VonDatum")).setAsDateTime(day);
                times.fieldByName(QStringLiteral("BisDatum")).setAsDateTime(day);
                // A quarter of an hour to four hours.
                times.fieldByName(QStringLiteral("Aufwand"))
                    .setAsDateTime(double(1 + random() % 16) / 96.0);
                // As the time entry editor saves: the entry and both totals in one write.
                totals.store([&] { times.post(); }, {task}, project);
                tally.saveMs.push_back(double(clock.nsecsElapsed()) / 1e6);
            } else {
                clock.start();
                Dataset& projects = dm.Projekte;
                // Edits the row made current when the project was opened.
                projects.edit();
                projects.fieldByName(QStringLiteral("Status"))
                    .setAsString(QStringLiteral("in Arbeit %1").arg(random() % 1000));
                try {
                    projects.post();
                } catch (const RowConflict& conflict) {
                    // Another user changed the project meanwhile: the user here answers
                    // "Ihre Änderungen trotzdem speichern?" with yes.
                    if (conflict.reason() != RowConflict::Reason::Changed)
                        throw;
                    ++tally.questions;
                    // Saves the edit over the other user's change.
                    projects.postOverChanges();
                }
                tally.saveMs.push_back(double(clock.nsecsElapsed()) / 1e6);
            }
        } catch (const OrbentaError& e) {
            ++tally.failures;
            if (tally.firstFailure.isEmpty())
                tally.firstFailure = e.message();
            // Cancels a pending insert or edit, so the next append or edit starts from browsing.
            for (Dataset* data : {&dm.Time, &dm.Projekte}) {
                if (data->active() && data->state() != Dataset::State::Browse)
                    data->cancel();
            }
            openProject = 0;
        }
    }
}

// Every total of the pool's tasks and projects equals the sum of its entries.
bool totalsExact(const QString& uri, const WorkPool& pool, QString& first) {
    Tdm dm(QStringLiteral("./"));
    dm.ADOConnection1.setConnectionString(uri);
    dm.ADOConnection1.open();
    EffortTotals totals(dm);
    for (const int project : pool.projects) {
        for (const int task : pool.tasks[project]) {
            dm.Aufgaben.close();
            dm.Aufgaben.setSql(QStringLiteral("Select * from Aufgaben where ANr=") +
                               QString::number(task));
            dm.Aufgaben.open();
            const double stored = dm.Aufgaben.fieldByName(QStringLiteral("AGesamtZeit")).asFloat();
            const double sum = totals.taskSum(task);
            if (std::abs(stored - sum) > 1e-9) {
                first = QStringLiteral("Aufgabe %1: %2 statt %3").arg(task).arg(stored).arg(sum);
                return false;
            }
        }
        dm.Projekte.close();
        dm.Projekte.setSql(QStringLiteral("Select * from Projects where Nr=") +
                           QString::number(project));
        dm.Projekte.open();
        const QString stored = dm.Projekte.fieldByName(QStringLiteral("GesamtZeit")).asString();
        const QString sum = showtime(totals.projectSum(project));
        if (stored != sum) {
            first = QStringLiteral("Projekt %1: %2 statt %3").arg(project).arg(stored, sum);
            return false;
        }
    }
    return true;
}

int usage() {
    say(QStringLiteral("Aufruf: orbenta-teamload [--seconds <Sekunden>] [--users 1,5,20,50] "
                       "[--projects <Anzahl>]"),
        stderr);
    // 2 marks a wrong call.
    return 2;
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    int seconds = 10;
    int poolProjects = 40;
    std::vector<int> teams{1, 5, 20, 50};
    const QStringList args = app.arguments().mid(1);
    for (int i = 0; i < args.size(); ++i) {
        const QString& arg = args.at(i);
        // Every option takes a value; an option without one, or an unknown option, ends with
        // usage.
        if (i + 1 >= args.size())
            return usage();
        const QString value = args.at(++i);
        bool number = true;
        if (arg == QLatin1String("--seconds")) {
            seconds = value.toInt(&number);
        } else if (arg == QLatin1String("--projects")) {
            poolProjects = value.toInt(&number);
        } else if (arg == QLatin1String("--users")) {
            teams.clear();
            // A comma list, one team size per item, run in the given order.
            for (const QString& n : value.split(QLatin1Char(',')))
                teams.push_back(n.toInt(&number));
        } else {
            return usage();
        }
        if (!number)
            return usage();
    }

    try {
        QTemporaryDir folder;
        // A small office's years: 500 projects, 5,000 tasks, 50,000 time entries.
        const BenchSize size{500, 5000, 50000};
        say(QStringLiteral("Datenbank: %1 Projekte, %2 Aufgaben, %3 Zeiteinträge; je Lauf %4 s, "
                           "%5 Projekte in Arbeit")
                .arg(size.projects)
                .arg(size.tasks)
                .arg(size.entries)
                .arg(seconds)
                .arg(poolProjects));
        // Generated as a database file, then carried into the server database vorlage, which
        // serves as template for every team.
        generateBenchDatabase(folder.filePath(QStringLiteral("ORBTData.mdb")), size);
        LocalServer server;
        server.execute(QStringLiteral("postgres"), "CREATE DATABASE vorlage");
        DatabaseTransfer transfer(folder.path(), server.uri(QStringLiteral("vorlage")));
        if (!transfer.run())
            throw OrbentaError(transfer.reportText());

        say(QStringLiteral("Benutzer | Speichern/s | 95 % Speichern ms | 95 % Liste ms | "
                           "Rückfragen | Fehler | Summen stimmen"));
        // Each team size works on a fresh copy of the template, so no run sees another's writes.
        for (const int users : teams) {
            const QString name = QStringLiteral("team%1").arg(users);
            server.execute(
                QStringLiteral("postgres"),
                QStringLiteral("CREATE DATABASE %1 TEMPLATE vorlage").arg(name).toUtf8());
            const QString uri = server.uri(name);
            // The pool is read from this copy before any user starts.
            const WorkPool pool = readPool(uri, poolProjects);
            // One tally per user; each thread writes only its own, so no lock is needed until they
            // are joined.
            std::vector<Tally> tallies(static_cast<size_t>(users));
            std::atomic<bool> stop{false};
            std::vector<std::thread> team;
            QElapsedTimer clock;
            clock.start();
            for (int u = 0; u < users; ++u)
                team.emplace_back(
                    [&, u] { work(uri, unsigned(1000 + u), pool, stop, tallies[size_t(u)]); });
            // The run lasts as long as the main thread sleeps; elapsed also includes the start of
            // the threads and their finishing after stop.
            std::this_thread::sleep_for(std::chrono::seconds(seconds));
            stop = true;
            for (std::thread& user : team)
                user.join();
            const double elapsed = double(clock.nsecsElapsed()) / 1e9;

            std::vector<double> saves;
            std::vector<double> lists;
            qint64 failures = 0;
            qint64 questions = 0;
            QString firstFailure;
            for (const Tally& tally : tallies) {
                saves.insert(saves.end(), tally.saveMs.begin(), tally.saveMs.end());
                lists.insert(lists.end(), tally.listMs.begin(), tally.listMs.end());
                failures += tally.failures;
                questions += tally.questions;
                // Keeps the first failure from the users in order of their number.
                if (firstFailure.isEmpty())
                    firstFailure = tally.firstFailure;
            }
            QString mismatch;
            const bool exact = totalsExact(uri, pool, mismatch);
            // Saves per second are all users' saves divided by the elapsed seconds.
            say(QStringLiteral("%1 | %2 | %3 | %4 | %5 | %6 | %7")
                    .arg(users, 8)
                    .arg(double(saves.size()) / elapsed, 11, 'f', 1)
                    .arg(percentile95(saves), 17, 'f', 1)
                    .arg(percentile95(lists), 13, 'f', 1)
                    .arg(questions, 10)
                    .arg(failures, 6)
                    .arg(exact ? QStringLiteral("ja") : QStringLiteral("nein")));
            if (!firstFailure.isEmpty())
                say(QStringLiteral("  erster Fehler: %1").arg(firstFailure), stderr);
            if (!exact)
                say(QStringLiteral("  %1").arg(mismatch), stderr);
        }
    } catch (const OrbentaError& e) {
        say(e.message(), stderr);
        return 1;
    }
    return 0;
}
