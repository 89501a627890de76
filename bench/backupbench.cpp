// orbenta-backupbench [<folder>]: the copy of the benchmark database (10,000 projects,
// 1,000,000 time entries) against `sqlite3 <file> ".backup <copy>"` in the same run, medians and
// their ratio; and the longest gap of a 10 ms timer on the GUI thread while the automatic copy
// runs in the background. Without a folder the database is generated into a temporary one.
#include "backup/backupservice.h"
#include "benchoutput.h"
#include "data/databasecopy.h"
#include "generator.h"
#include "platform/clock.h"
#include "platform/settingsstore.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

namespace {

double milliseconds(const QElapsedTimer& timer) {
    return timer.nsecsElapsed() / 1e6;
}

void flush(const QString& file) {
    const int fd = ::open(QFile::encodeName(file).constData(), O_RDONLY);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

double sqliteCli(const QString& source, const QString& target) {
    QFile::remove(target);
    QElapsedTimer timer;
    timer.start();
    const int rc = QProcess::execute(QStringLiteral("sqlite3"),
                                     {source, QStringLiteral(".backup '%1'").arg(target)});
    const double ms = milliseconds(timer);
    if (rc != 0)
        say(QStringLiteral("sqlite3 .backup failed (%1)").arg(rc));
    return ms;
}

// What the job does to make the copy, without its checks: the steps, the flush.
double programCopy(const QString& source, const QString& target) {
    QFile::remove(target);
    QElapsedTimer timer;
    timer.start();
    DatabaseCopy::copy(source, target, 0x4F524248);
    flush(target);
    return milliseconds(timer);
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    QTemporaryDir scratch;
    SettingsStore::setLocations(scratch.filePath(QStringLiteral("machine.json")),
                                scratch.filePath(QStringLiteral("user.json")));
    QString folder = app.arguments().value(1);
    if (folder.isEmpty())
        folder = scratch.filePath(QStringLiteral("db"));
    const QString file = QDir(folder).absoluteFilePath(QStringLiteral("ORBTData.mdb"));
    try {
        if (!QFileInfo::exists(file)) {
            QDir().mkpath(folder);
            QElapsedTimer timer;
            timer.start();
            generateBenchDatabase(file);
            say(QStringLiteral("benchmark database written in %1 s")
                    .arg(timer.elapsed() / 1000.0, 0, 'f', 1));
        }
        say(QStringLiteral("database: %1 MB").arg(QFileInfo(file).size() / 1e6, 0, 'f', 1));

        const QString copyFile = scratch.filePath(QStringLiteral("copy.mdb"));
        const QString cliFile = scratch.filePath(QStringLiteral("cli.mdb"));
        // One round each first, so both sides find the file in the page cache.
        programCopy(file, copyFile);
        sqliteCli(file, cliFile);
        std::vector<double> program, cli;
        const int repeat = 5;
        for (int i = 0; i < repeat; ++i) {
            program.push_back(programCopy(file, copyFile));
            cli.push_back(sqliteCli(file, cliFile));
        }
        say(QStringLiteral("copy: program %1 ms, sqlite3 .backup %2 ms, ratio %3 (target <= 1.5)")
                .arg(median(program), 0, 'f', 0)
                .arg(median(cli), 0, 'f', 0)
                .arg(median(program) / median(cli), 0, 'f', 2));

        // The whole automatic job (check, copy, check of the copy, flush, name) in the
        // background while a 10 ms timer ticks on this thread.
        BackupService service;
        service.setDatabaseFile(file);
        BackupSettings settings = service.settings();
        settings.folder = scratch.filePath(QStringLiteral("Sicherungen"));
        QDir().mkpath(settings.folder);
        service.setSettings(settings);
        std::vector<double> gaps, jobs;
        for (int run = 0; run < 3; ++run) {
            Clock::setNow(QDateTime(QDate(2026, 1, 1).addDays(run), QTime(8, 0)));
            QElapsedTimer sinceTick, job;
            double longest = 0;
            QTimer ticker;
            ticker.setInterval(10);
            QObject::connect(&ticker, &QTimer::timeout, [&] {
                longest = std::max(longest, milliseconds(sinceTick));
                sinceTick.restart();
            });
            BackupOutcome outcome;
            QObject::connect(&service, &BackupService::jobFinished, &app,
                             [&](const BackupOutcome& o) {
                                 outcome = o;
                                 QCoreApplication::exit(0);
                             });
            sinceTick.start();
            ticker.start();
            job.start();
            if (!service.startAutomaticIfDue())
                return 1;
            app.exec();
            ticker.stop();
            QObject::disconnect(&service, &BackupService::jobFinished, &app, nullptr);
            jobs.push_back(milliseconds(job));
            gaps.push_back(longest);
            if (outcome.status != BackupOutcome::Status::Done)
                say(QStringLiteral("job failed: %1").arg(outcome.message));
        }
        // The floor: the same timer for as long, with no job running, on the same machine.
        double idleLongest = 0;
        {
            QElapsedTimer sinceTick;
            QTimer ticker;
            ticker.setInterval(10);
            QObject::connect(&ticker, &QTimer::timeout, [&] {
                idleLongest = std::max(idleLongest, milliseconds(sinceTick));
                sinceTick.restart();
            });
            sinceTick.start();
            ticker.start();
            QTimer::singleShot(int(median(jobs)), &app, [] { QCoreApplication::exit(0); });
            app.exec();
        }
        say(QStringLiteral("automatic job (quick_check, copy, integrity_check, flush): %1 ms, "
                           "ratio to sqlite3 .backup %2")
                .arg(median(jobs), 0, 'f', 0)
                .arg(median(jobs) / median(cli), 0, 'f', 2));
        say(QStringLiteral("longest gap of a 10 ms timer during the job: median %1 ms, worst %2 "
                           "ms (target <= 50)")
                .arg(median(gaps), 0, 'f', 1)
                .arg(*std::max_element(gaps.begin(), gaps.end()), 0, 'f', 1));
        say(QStringLiteral("longest gap of the same timer with no job, as long: %1 ms")
                .arg(idleLongest, 0, 'f', 1));
    } catch (const std::exception& e) {
        say(QString::fromUtf8(e.what()));
        return 1;
    }
    return 0;
}
