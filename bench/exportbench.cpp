// orbenta-exportbench [--db <folder>] [--repeat <n>]
//
// Measures "Zeiten exportieren" of every time entry of a large database (the 1,000,000 entries
// of the generated benchmark database unless --db names one): our CSV against the sqlite3 shell
// writing the same statement with -csv, and our Excel workbook against our CSV, with the peak
// memory of each export. Every export runs in a process of its own (this program, called with
// --run), so that its peak memory is its own. Prints the medians over the repetitions and the
// ratios. It is a measurement, not a test.
#include "benchoptions.h"
#include "benchoutput.h"
#include "data/connection.h"
#include "data/tdm.h"
#include "export/exportfile.h"
#include "export/timeentrysource.h"
#include "generator.h"
#include "platform/orbentaerror.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <sys/resource.h>

namespace {

// Every entry there is.
TimeEntrySelection everything() {
    TimeEntrySelection selection;
    selection.from = QDate(1900, 1, 1);
    selection.to = QDate(9999, 12, 30);
    return selection;
}

// The export's statement as the sqlite3 shell runs it: the period written in, and the German
// order, which only the program knows, left to the shell's own.
QString shellStatement() {
    const TimeEntrySelection all = everything();
    QString sql = TimeEntrySource::queryText(all.projects);
    sql.replace(QLatin1String("?1"), QString::number(qint64(QDate(1899, 12, 30).daysTo(all.from))));
    sql.replace(QLatin1String("?2"),
                QString::number(qint64(QDate(1899, 12, 30).daysTo(all.to.addDays(1)))));
    sql.remove(QLatin1String(" COLLATE GERMAN"));
    return sql;
}

// --run csv|xlsx <folder> <file>: one export; prints seconds, rows and the peak memory in KiB.
int runOne(const QString& format, const QString& folder, const QString& file) {
    try {
        Connection connection;
        connection.setConnectionString(Tdm::connectionStringFor(folder));
        connection.open();
        QElapsedTimer timer;
        timer.start();
        TimeEntrySource source(connection, everything());
        qint64 rows = 0;
        const ExportResult result = ExportFile::write(
            file, format == QLatin1String("xlsx") ? ExportFormat::Xlsx : ExportFormat::Csv, source,
            QStringLiteral("Zeiten"), [&rows](qint64 written) {
                rows = written;
                return true;
            });
        const double seconds = timer.elapsed() / 1000.0;
        if (result.status != ExportResult::Written) {
            say(result.error, stderr);
            return 1;
        }
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        say(QStringLiteral("%1 %2 %3").arg(seconds).arg(rows).arg(usage.ru_maxrss));
        return 0;
    } catch (const OrbentaError& e) {
        say(e.message(), stderr);
        return 1;
    }
}

struct Run {
    double seconds = 0;
    qint64 rows = 0;
    double peakMiB = 0;
    qint64 bytes = 0;
};

Run runChild(const QString& format, const QString& folder, const QString& file) {
    QProcess child;
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--run"), format, folder, file});
    child.waitForFinished(-1);
    const QStringList parts =
        QString::fromUtf8(child.readAllStandardOutput()).split(QLatin1Char(' '));
    if (child.exitCode() != 0 || parts.size() != 3) {
        say(QString::fromUtf8(child.readAllStandardError()), stderr);
        throw std::runtime_error("export failed");
    }
    Run run{parts.at(0).toDouble(), parts.at(1).toLongLong(), parts.at(2).toDouble() / 1024,
            QFileInfo(file).size()};
    QFile::remove(file);
    return run;
}

Run runShell(const QString& database, const QString& file) {
    QProcess shell;
    shell.setStandardOutputFile(file);
    QElapsedTimer timer;
    timer.start();
    shell.start(QStringLiteral("sqlite3"),
                {QStringLiteral("-csv"), QStringLiteral("-header"), QStringLiteral("-readonly"),
                 database, shellStatement()});
    shell.waitForFinished(-1);
    Run run{timer.elapsed() / 1000.0, 0, 0, QFileInfo(file).size()};
    if (shell.exitCode() != 0) {
        say(QString::fromUtf8(shell.readAllStandardError()), stderr);
        throw std::runtime_error("sqlite3 failed");
    }
    QFile::remove(file);
    return run;
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.size() == 4 && args.at(0) == QLatin1String("--run"))
        return runOne(args.at(1), args.at(2), args.at(3));

    const std::optional<BenchOptions> options =
        benchOptions(args, 3, FolderOption,
                     QStringLiteral("orbenta-exportbench [--db <folder>] [--repeat <n>]"));
    if (!options)
        return 2;
    QString folder = options->folder;
    const int repeat = options->repeat;
    QTemporaryDir work;
    try {
        if (folder.isEmpty()) {
            folder = work.path() + QStringLiteral("/db/");
            QDir().mkpath(folder);
            say(QStringLiteral("writing the benchmark database (1,000,000 time entries) ..."));
            generateBenchDatabase(folder + QStringLiteral("ORBTData.mdb"));
        }
        const QString database = folder + QStringLiteral("ORBTData.mdb");
        QList<double> shell, csv, xlsx, csvPeak, xlsxPeak;
        Run lastCsv, lastXlsx, lastShell;
        for (int i = 0; i < repeat; ++i) {
            lastShell = runShell(database, work.filePath(QStringLiteral("shell.csv")));
            lastCsv =
                runChild(QStringLiteral("csv"), folder, work.filePath(QStringLiteral("z.csv")));
            lastXlsx =
                runChild(QStringLiteral("xlsx"), folder, work.filePath(QStringLiteral("z.xlsx")));
            shell << lastShell.seconds;
            csv << lastCsv.seconds;
            xlsx << lastXlsx.seconds;
            csvPeak << lastCsv.peakMiB;
            xlsxPeak << lastXlsx.peakMiB;
        }
        const auto mib = [](qint64 bytes) { return bytes / 1048576.0; };
        say(QStringLiteral("Zeiten exportieren, %1 entries, median of %2 runs:")
                .arg(lastCsv.rows)
                .arg(repeat));
        say(QStringLiteral("  sqlite3 -csv          %1 s  (%2 MiB)")
                .arg(median(shell), 0, 'f', 2)
                .arg(mib(lastShell.bytes), 0, 'f', 1));
        say(QStringLiteral("  CSV                   %1 s  (%2 MiB, peak memory %3 MiB)")
                .arg(median(csv), 0, 'f', 2)
                .arg(mib(lastCsv.bytes), 0, 'f', 1)
                .arg(median(csvPeak), 0, 'f', 1));
        say(QStringLiteral("  Excel workbook        %1 s  (%2 MiB, peak memory %3 MiB)")
                .arg(median(xlsx), 0, 'f', 2)
                .arg(mib(lastXlsx.bytes), 0, 'f', 1)
                .arg(median(xlsxPeak), 0, 'f', 1));
        say(QStringLiteral("  CSV / sqlite3 -csv    %1x  (goal: at most 2x)")
                .arg(median(csv) / median(shell), 0, 'f', 2));
        say(QStringLiteral("  Excel / CSV           %1x  (goal: at most 4x)")
                .arg(median(xlsx) / median(csv), 0, 'f', 2));
        say(QStringLiteral("  Excel peak memory     %1 MiB  (goal: at most 200 MB)")
                .arg(median(xlsxPeak), 0, 'f', 1));
    } catch (const OrbentaError& e) {
        say(e.message(), stderr);
        return 1;
    } catch (const std::exception& e) {
        say(QString::fromUtf8(e.what()), stderr);
        return 1;
    }
    return 0;
}
