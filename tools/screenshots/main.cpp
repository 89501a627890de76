// orbenta-screenshots [--out <Ordner>] [--only <Bild.png>]: takes the pictures of the manual
// from the running program, on a fresh demo database in a temporary folder, with settings of its
// own and the clock fixed at one day, so that the pictures come out the same on every run.
#include "app/mainwindow.h"
#include "app/programdialogs.h"
#include "backup/backupservice.h"
#include "billing/billingservice.h"
#include "data/dataset.h"
#include "data/schema.h"
#include "data/tdm.h"
#include "demodata.h"
#include "platform/clock.h"
#include "platform/filedialogs.h"
#include "platform/messagedialogs.h"
#include "platform/orbentaapplication.h"
#include "platform/orbentaerror.h"
#include "platform/settingsstore.h"
#include "screenshotrun.h"

#include <QDir>
#include <QFileInfo>
#include <QLockFile>
#include <QTemporaryDir>
#include <cstdio>
#include <memory>
#include <unistd.h>

namespace {

// The day the pictures show: the demo data lies around it.
const QDateTime PictureMoment(QDate(2026, 6, 10), QTime(10, 30));

void say(const QString& text) {
    std::fputs(text.toUtf8().constData(), stderr);
    std::fputc('\n', stderr);
}

int usage() {
    say(QStringLiteral("Aufruf: orbenta-screenshots [--out <Ordner>] [--only <Bild.png>]\n"
                       "Nimmt die Bilder des Handbuchs aus dem laufenden Programm auf, mit "
                       "Beispieldaten; ohne --out nach help/bilder der Quellen."));
    return 2;
}

// Everything the program and Qt keep goes into the run's own folder, never the user's: set
// before the application object reads any of it.
void keepToFolder(const QString& root) {
    const auto folder = [&](const char* name) {
        const QString path = root + QLatin1Char('/') + QLatin1String(name);
        QDir().mkpath(path);
        return path.toUtf8();
    };
    qputenv("HOME", folder("home"));
    qputenv("XDG_CONFIG_HOME", folder("config"));
    qputenv("XDG_CONFIG_DIRS", folder("machine"));
    qputenv("XDG_DATA_HOME", folder("data"));
    qputenv("XDG_CACHE_HOME", folder("cache"));
    qputenv("XDG_STATE_HOME", folder("state"));
    // No desktop services (notifications, screen saver): a session bus that is not there.
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + folder("no-bus") + "/socket");
    // One pixel of the picture is one pixel of the window, whatever the screen.
    qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
    qputenv("QT_SCALE_FACTOR", "1");
}

void writeDemoDatabase(const QString& folder) {
    createDatabase(folder + QStringLiteral("ORBTData.mdb"));
    Tdm dm(QCoreApplication::applicationDirPath() + QLatin1Char('/'));
    dm.ADOConnection1.setConnectionString(Tdm::connectionStringFor(folder));
    dm.ADOConnection1.open();
    fillDemoData(dm, Clock::today());

    // Two projects' last month billed, so that the list of billings has rows; the project the
    // pictures show keeps its time to bill.
    BillingService billing(dm.ADOConnection1);
    const QDate firstOfMonth(Clock::today().year(), Clock::today().month(), 1);
    Dataset& query = dm.SumQuery;
    for (const QString& title : {QStringLiteral("CRM-Einführung Verkauf und Service"),
                                 QStringLiteral("Kundenportal für Zählerstände")}) {
        query.close();
        query.setSql(QStringLiteral("Select Nr from Projects where Bezeichnung='%1'").arg(title));
        query.open();
        if (query.isEmpty())
            throw OrbentaError(QStringLiteral("Kein Projekt „%1“").arg(title));
        const int project = query.fieldByName(QStringLiteral("Nr")).asInteger();
        query.close();
        const BillingStatement statement =
            billing.statement(project, firstOfMonth.addMonths(-1), firstOfMonth.addDays(-1));
        billing.markBilled(statement, billing.proposeInvoiceNumber(firstOfMonth.addDays(1)),
                           firstOfMonth.addDays(1));
    }
}

// The run's folder, always the same one while no other run holds it, so that a path shown in
// the pictures (the copies' folder) comes out the same every time; else a temporary one.
class RunFolder {
public:
    RunFolder() : m_lock(QDir::tempPath() + QStringLiteral("/orbenta-screenshots.lock")) {
        const QString fixed = QDir::tempPath() + QStringLiteral("/Orbenta-Handbuch");
        if (m_lock.tryLock(0) && clear(fixed) && QDir().mkdir(fixed)) {
            m_path = fixed;
            return;
        }
        m_temporary = std::make_unique<QTemporaryDir>();
        if (m_temporary->isValid())
            m_path = m_temporary->path();
    }
    ~RunFolder() {
        if (!m_temporary)
            QDir(m_path).removeRecursively();
    }
    RunFolder(const RunFolder&) = delete;
    RunFolder& operator=(const RunFolder&) = delete;

    // Empty when there is none.
    QString path() const { return m_path; }

private:
    // What a former run left is removed; nothing that is not the user's own folder is touched.
    static bool clear(const QString& path) {
        const QFileInfo info(path);
        if (!info.exists() && !info.isSymLink())
            return true;
        if (info.isSymLink() || !info.isDir() || info.ownerId() != ::geteuid())
            return false;
        return QDir(path).removeRecursively();
    }

    QLockFile m_lock;
    std::unique_ptr<QTemporaryDir> m_temporary;
    QString m_path;
};

} // namespace

int main(int argc, char** argv) {
    const RunFolder work;
    if (work.path().isEmpty()) {
        say(QStringLiteral("Es kann kein temporärer Ordner angelegt werden."));
        return 1;
    }
    keepToFolder(work.path());

    // Text as large on every X server as offscreen.
    QCoreApplication::setAttribute(Qt::AA_Use96Dpi, true);
    OrbentaApplication app(argc, argv);

    QString outFolder = QStringLiteral(ORBENTA_SOURCE_DIR "/help/bilder");
    QString only;
    const QStringList args = app.arguments().mid(1);
    for (int i = 0; i < args.size(); ++i) {
        if (args.at(i) == QLatin1String("--out") && i + 1 < args.size())
            outFolder = args.at(++i);
        else if (args.at(i) == QLatin1String("--only") && i + 1 < args.size())
            only = args.at(++i);
        else
            return usage();
    }
    if (!QDir().mkpath(outFolder)) {
        say(QStringLiteral("Der Ordner %1 kann nicht angelegt werden.")
                .arg(QDir::toNativeSeparators(outFolder)));
        return 1;
    }

    // A box or a file dialog would stop the run: they are recorded instead, and count as
    // failures.
    MessageDialogs::instance().setScripted(true);
    FileDialogs::instance().setScripted(true);
    Clock::setNow(PictureMoment);

    const QString databaseFolder = work.path() + QStringLiteral("/Orbenta Daten/");
    try {
        QDir().mkpath(databaseFolder);
        writeDemoDatabase(databaseFolder);
        SettingsStore(SettingsStore::Scope::Machine)
            .writeString(OrbentaKey, QStringLiteral("DBPath"), databaseFolder);
    } catch (const OrbentaError& e) {
        say(QStringLiteral("Die Beispieldaten konnten nicht geschrieben werden: %1")
                .arg(e.message()));
        return 1;
    }

    // As the program puts itself together.
    auto window = std::make_unique<TTMSForm1>();
    auto dm = std::make_unique<Tdm>(window->programFolder());
    window->attach(*dm, createProgramDialogs(*dm, *window));
    window->resize(ScreenshotRun::WindowSize);
    window->show();

    ScreenshotRun run(*window, *dm, outFolder, only);
    QObject::connect(&run, &ScreenshotRun::finished, &app, &QCoreApplication::quit);
    run.start();
    app.exec();

    if (BackupService* backup = window->backupService())
        backup->waitForJob();
    window.reset();

    QStringList failures = run.failures();
    if (!only.isEmpty() && run.written().isEmpty() && run.skipped().isEmpty())
        failures << QStringLiteral("Es gibt kein Bild %1.").arg(only);
    for (const QString& failure : std::as_const(failures))
        say(QStringLiteral("Fehler: %1").arg(failure));
    if (!failures.isEmpty())
        return 1;
    std::fprintf(stdout, "%lld Bilder in %s\n", static_cast<long long>(run.written().size()),
                 qPrintable(QDir::toNativeSeparators(outFolder)));
    return 0;
}
