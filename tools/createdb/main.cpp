// orbenta-createdb [--demo] <folder>: writes a new ORBTData.mdb with the full schema into the
// folder, with --demo filled with demo data.
// orbenta-createdb [--demo] postgresql://...: makes the tables in an empty server database.
#include "data/connection.h"
#include "data/pgengine.h"
#include "data/schema.h"
#include "data/tdm.h"
#include "demodata.h"
#include "platform/orbentaerror.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <cstdio>

namespace {

void say(const QString& text) {
    std::fputs(text.toUtf8().constData(), stderr);
    std::fputc('\n', stderr);
}

int usage() {
    say(QStringLiteral("Aufruf: orbenta-createdb [--demo] <Ordner>\n"
                       "       orbenta-createdb [--demo] postgresql://[Benutzer@]Server[:Port]/"
                       "Datenbank\n"
                       "Legt im Ordner eine neue Datenbank ORBTData.mdb an, oder die Tabellen in "
                       "der leeren Datenbank auf dem Server; mit --demo gefüllt mit "
                       "Beispieldaten."));
    // Exit code 2 marks wrong arguments, and 1 marks a failed run.
    return 2;
}

// A half-written database would be refused by the next attempt: it goes again.
void removeDatabase(const QString& file) {
    // Each file is removed if present, and missing ones are ignored.
    for (const QString& suffix :
         {QString(), QStringLiteral("-wal"), QStringLiteral("-shm"), QStringLiteral("-journal")})
        QFile::remove(file + suffix);
}

// The tables in an empty server database, and the demo data in one go with them.
int createOnServer(const QString& uri, bool demo) {
    try {
        Tdm dm(QCoreApplication::applicationDirPath() + QLatin1Char('/'));
        // The URI goes to the connection as its connection string; on the server a failure returns
        // 1 and nothing created is removed.
        dm.ADOConnection1.setConnectionString(uri);
        dm.ADOConnection1.open();
        PgEngine::createSchema(dm.ADOConnection1);
        if (demo)
            fillDemoData(dm, QDate::currentDate());
    } catch (const OrbentaError& e) {
        say(e.message());
        return 1;
    }
    return 0;
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);

    bool demo = false;
    QString folder;
    const QStringList args = app.arguments().mid(1);
    // --demo counts only once: a second one falls into the '-' branch and gives usage, and so does
    // a second folder. For example, "--demo --demo x" returns 2.
    for (const QString& arg : args) {
        if (arg == QLatin1String("--demo") && !demo)
            demo = true;
        else if (arg.startsWith(QLatin1Char('-')) || !folder.isEmpty())
            return usage();
        else
            folder = arg;
    }
    if (folder.isEmpty())
        return usage();
    // A server URI goes to the server path, and anything else is taken as a folder.
    if (Connection::isServerUri(folder))
        return createOnServer(folder, demo);

    // The folder is absolute and ends in a slash, because both the file name and
    // connectionStringFor are built by appending to it.
    const QString databaseFolder = QDir(folder).absolutePath() + QLatin1Char('/');
    const QString file = databaseFolder + QStringLiteral("ORBTData.mdb");
    if (QFileInfo::exists(file)) {
        say(QStringLiteral("Die Datenbank %1 gibt es schon; sie wird nicht überschrieben.")
                .arg(QDir::toNativeSeparators(file)));
        return 1;
    }
    // mkpath also succeeds when the folder already exists.
    if (!QDir().mkpath(databaseFolder)) {
        say(QStringLiteral("Der Ordner %1 kann nicht angelegt werden.")
                .arg(QDir::toNativeSeparators(databaseFolder)));
        return 1;
    }

    try {
        createDatabase(file);
    } catch (const OrbentaError& e) {
        say(e.message());
        return 1;
    }

    // The demo data needs its own connection to the file just written; if filling it fails, the
    // whole file goes, so that the exists check above does not refuse the next attempt.
    if (demo) {
        try {
            Tdm dm(QCoreApplication::applicationDirPath() + QLatin1Char('/'));
            dm.ADOConnection1.setConnectionString(Tdm::connectionStringFor(databaseFolder));
            dm.ADOConnection1.open();
            fillDemoData(dm, QDate::currentDate());
        } catch (const OrbentaError& e) {
            removeDatabase(file);
            say(QStringLiteral("Die Beispieldaten konnten nicht geschrieben werden: %1")
                    .arg(e.message()));
            return 1;
        }
    }
    return 0;
}
