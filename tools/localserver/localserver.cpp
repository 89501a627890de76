/*
 * Runs a private PostgreSQL server whose data and socket live in one temporary folder. The
 * constructor finds the server's tools through pg_config, runs initdb with trusted local logins
 * for the superuser orbenta, and starts the server, so a new object is always running. start and
 * stop are guarded by m_running, and the destructor stops the server. execute opens a fresh libpq
 * connection per call through uri(). Every tool goes through run, which switches to the user
 * postgres when the process is root.
 */
#include "localserver.h"

#include "platform/orbentaerror.h"

#include <QFile>
#include <QProcess>

#include <libpq-fe.h>
#include <pwd.h>
#include <unistd.h>

LocalServer::LocalServer(Durability durability)
    : m_dir(QStringLiteral("/tmp/orbpg-XXXXXX")), m_durability(durability) {
    // The socket's path must stay short (about 100 bytes): the folder lies in /tmp.
    if (!m_dir.isValid())
        throw OrbentaError(QStringLiteral("Der Datenbankserver hat keinen Ordner."),
                           OrbentaError::Kind::Fault);
    // m_root decides both the chown below and whether run goes through runuser.
    m_root = geteuid() == 0;
    QProcess config;
    config.start(QStringLiteral("pg_config"), {QStringLiteral("--bindir")});
    // If pg_config is missing or prints nothing, the output is empty and a fixed folder is used
    // instead.
    config.waitForFinished();
    m_bin = QString::fromLocal8Bit(config.readAllStandardOutput()).trimmed();
    if (m_bin.isEmpty())
        m_bin = QStringLiteral("/usr/lib/postgresql/15/bin");
    if (m_root) {
        const passwd* postgres = getpwnam("postgres");
        // initdb and pg_ctl run as postgres under root, so that user must own the folder to write
        // data/ and the log into it.
        if (!postgres || chown(QFile::encodeName(m_dir.path()).constData(), postgres->pw_uid,
                               postgres->pw_gid) != 0)
            throw OrbentaError(QStringLiteral("Der Ordner des Datenbankservers kann nicht dem "
                                              "Benutzer postgres gegeben werden."),
                               OrbentaError::Kind::Fault);
    }
    // Here -U makes orbenta the superuser, -A trust lets every local connection in without a
    // password, and --no-sync skips flushing the new cluster to disk.
    run(QStringLiteral("initdb"),
        {QStringLiteral("-D"), dataFolder(), QStringLiteral("-U"), QStringLiteral("orbenta"),
         QStringLiteral("-A"), QStringLiteral("trust"), QStringLiteral("-E"),
         QStringLiteral("UTF8"), QStringLiteral("--locale=C.UTF-8"), QStringLiteral("--no-sync")});
    start();
}

// stop may throw, and an exception leaving a destructor would end the program, since destructors
// are noexcept.
LocalServer::~LocalServer() {
    try {
        stop();
    } catch (const OrbentaError&) {
        // The folder goes anyway; a server left running finds its socket gone.
    }
}

void LocalServer::start() {
    if (m_running)
        return;
    // -k puts the socket into the temporary folder and the empty listen_addresses turns TCP off,
    // so the port only names the socket file.
    QString options = QStringLiteral("-k %1 -c listen_addresses='' -p 5432").arg(m_dir.path());
    if (m_durability == Durability::None)
        options += QStringLiteral(" -c fsync=off -c full_page_writes=off "
                                  "-c synchronous_commit=off");
    // -w makes pg_ctl return only once the server takes connections.
    run(QStringLiteral("pg_ctl"), {QStringLiteral("-D"), dataFolder(), QStringLiteral("-w"),
                                   QStringLiteral("-l"), m_dir.path() + QStringLiteral("/log"),
                                   QStringLiteral("-o"), options, QStringLiteral("start")});
    // This is set only after pg_ctl succeeded: a failed start throws first and leaves the object
    // not running.
    m_running = true;
}

void LocalServer::stop() {
    if (!m_running)
        return;
    // This is cleared before pg_ctl runs, so after a failed stop the destructor does not try a
    // second time.
    m_running = false;
    run(QStringLiteral("pg_ctl"),
        {QStringLiteral("-D"), dataFolder(), QStringLiteral("-m"), QStringLiteral("fast"),
         QStringLiteral("-w"), QStringLiteral("stop")});
}

QString LocalServer::uri(const QString& database) const {
    return QStringLiteral("postgresql:///%1?host=%2&port=5432&user=orbenta")
        .arg(database, m_dir.path());
}

void LocalServer::execute(const QString& database, const QByteArray& sql) const {
    PGconn* conn = PQconnectdb(uri(database).toUtf8().constData());
    if (PQstatus(conn) != CONNECTION_OK) {
        const QString reason = QString::fromUtf8(PQerrorMessage(conn)).trimmed();
        PQfinish(conn);
        throw OrbentaError(
            QStringLiteral("Der Datenbankserver ist nicht erreichbar: %1").arg(reason),
            OrbentaError::Kind::Fault);
    }
    // PQexec accepts several statements separated by semicolons; the status checked is that of the
    // last one.
    PGresult* result = PQexec(conn, sql.constData());
    const bool ok =
        PQresultStatus(result) == PGRES_COMMAND_OK || PQresultStatus(result) == PGRES_TUPLES_OK;
    // The message is read before PQfinish frees the connection that holds it.
    const QString reason = QString::fromUtf8(PQerrorMessage(conn)).trimmed();
    PQclear(result);
    PQfinish(conn);
    if (!ok)
        throw OrbentaError(QStringLiteral("%1: %2").arg(QString::fromUtf8(sql), reason),
                           OrbentaError::Kind::Fault);
}

void LocalServer::requirePassword(const QString& role) {
    QFile rules(dataFolder() + QStringLiteral("/pg_hba.conf"));
    const auto refused = [&] {
        return OrbentaError(QStringLiteral("pg_hba.conf des Datenbankservers kann nicht geändert "
                                           "werden: %1")
                                .arg(rules.errorString()),
                            OrbentaError::Kind::Fault);
    };
    if (!rules.open(QIODevice::ReadOnly))
        throw refused();
    const QByteArray trusted = rules.readAll();
    rules.close();
    if (!rules.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw refused();
    // pg_hba.conf is matched from the top and the first matching line wins, so the role's password
    // line must come before the trust lines initdb wrote.
    rules.write("local all " + role.toUtf8() + " scram-sha-256\n" + trusted);
    rules.close();
    // The server reads pg_hba.conf again only on reload.
    run(QStringLiteral("pg_ctl"), {QStringLiteral("-D"), dataFolder(), QStringLiteral("reload")});
}

QString LocalServer::dataFolder() const {
    return m_dir.path() + QStringLiteral("/data");
}

void LocalServer::run(const QString& program, const QStringList& arguments) const {
    QProcess process;
    // Merged channels put both stdout and stderr of the tool into the error text.
    process.setProcessChannelMode(QProcess::MergedChannels);
    const QString path = m_bin + QLatin1Char('/') + program;
    if (m_root)
        process.start(QStringLiteral("runuser"),
                      QStringList{QStringLiteral("-u"), QStringLiteral("postgres"),
                                  QStringLiteral("--"), path} +
                          arguments);
    else
        process.start(path, arguments);
    // This waits without a time limit; failing to start, a crash or a nonzero exit code all count
    // as failure.
    if (!process.waitForFinished(-1) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0)
        throw OrbentaError(QStringLiteral("%1 des Datenbankservers ist fehlgeschlagen: %2")
                               .arg(program, QString::fromLocal8Bit(process.readAll())),
                           OrbentaError::Kind::Fault);
}
