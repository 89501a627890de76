#include "data/databasecopy.h"

#include <QElapsedTimer>
#include <QFile>
#include <QStringList>
#include <QtEndian>

#include <cerrno>
#include <sqlite3.h>

namespace {

constexpr int MaxFindings = 10;
constexpr int BusyWaitMilliseconds = 5000;
constexpr qint64 BusyGiveUpMilliseconds = 60000;

// The engine's texts are English; the user reads the cases a copy meets in German.
QString germanText(int code, sqlite3* db) {
    switch (code & 0xFF) {
    case SQLITE_FULL:
        return QStringLiteral("Auf dem Datenträger ist kein Platz mehr frei.");
    case SQLITE_IOERR: {
        const int cause = db ? sqlite3_system_errno(db) : 0;
        if (cause == ENOSPC || cause == EDQUOT)
            return QStringLiteral("Auf dem Datenträger ist kein Platz mehr frei.");
        return QStringLiteral("Die Datei kann nicht gelesen oder geschrieben werden.");
    }
    case SQLITE_READONLY:
    case SQLITE_PERM:
    case SQLITE_AUTH:
        return QStringLiteral("Die Datei darf nicht geschrieben werden.");
    case SQLITE_CANTOPEN:
        return QStringLiteral("Die Datei kann nicht geöffnet werden.");
    case SQLITE_CORRUPT:
        return QStringLiteral("Die Datenbankdatei ist beschädigt.");
    case SQLITE_NOTADB:
        return QStringLiteral("Die Datei ist keine Datenbank.");
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return QStringLiteral("Die Datenbank wird gerade von einem anderen Programm bearbeitet.");
    case SQLITE_NOMEM:
        return QStringLiteral("Der Arbeitsspeicher reicht nicht aus.");
    default:
        return QString::fromUtf8(db ? sqlite3_errmsg(db) : sqlite3_errstr(code));
    }
}

bool isDamage(int code) {
    return (code & 0xFF) == SQLITE_CORRUPT || (code & 0xFF) == SQLITE_NOTADB;
}

// One handle, closed whatever happens.
class Handle {
public:
    Handle(const QString& file, int flags) : m_file(file) {
        const int rc = sqlite3_open_v2(QFile::encodeName(file).constData(), &m_db,
                                       flags | SQLITE_OPEN_NOMUTEX, nullptr);
        if (rc != SQLITE_OK)
            fail(rc);
        sqlite3_busy_timeout(m_db, BusyWaitMilliseconds);
    }
    ~Handle() { sqlite3_close_v2(m_db); }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;

    sqlite3* db() const { return m_db; }
    [[noreturn]] void fail(int rc) const {
        throw DataError(QStringLiteral("»%1«: %2").arg(m_file, germanText(rc, m_db)));
    }
    void run(const char* sql) const {
        const int rc = sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK)
            fail(rc);
    }

private:
    QString m_file;
    sqlite3* m_db = nullptr;
};

QString check(const QString& file, const char* pragma) {
    if (!QFile::exists(file))
        throw DataError(QStringLiteral("Die Datei »%1« wurde nicht gefunden.").arg(file));
    const Handle handle(file, SQLITE_OPEN_READONLY);
    QStringList findings;
    int rc = SQLITE_OK;
    // A program that writes without pause leaves a reader only short gaps: the check, which
    // runs in the background, waits for one as long as it takes a person to notice.
    QElapsedTimer waited;
    waited.start();
    do {
        findings.clear();
        sqlite3_stmt* statement = nullptr;
        rc = sqlite3_prepare_v2(handle.db(), pragma, -1, &statement, nullptr);
        while (rc == SQLITE_OK && (rc = sqlite3_step(statement)) == SQLITE_ROW) {
            const QString line =
                QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)));
            if (line != QLatin1String("ok") && findings.size() < MaxFindings)
                findings << line;
            rc = SQLITE_OK;
        }
        sqlite3_finalize(statement);
    } while ((rc == SQLITE_BUSY || rc == SQLITE_LOCKED) &&
             waited.elapsed() < BusyGiveUpMilliseconds);
    if (rc != SQLITE_DONE && rc != SQLITE_OK) {
        // Too damaged to be checked is a finding too.
        if (!isDamage(rc))
            handle.fail(rc);
        findings << germanText(rc, handle.db());
    }
    return findings.join(QLatin1Char('\n'));
}

} // namespace

QString DatabaseCopy::quickCheck(const QString& file) {
    return check(file, "PRAGMA quick_check");
}

QString DatabaseCopy::integrityCheck(const QString& file) {
    return check(file, "PRAGMA integrity_check");
}

void DatabaseCopy::copy(const QString& source, const QString& target, quint32 mark,
                        const std::atomic_bool* cancel, int pagesPerStep) {
    if (!QFile::exists(source))
        throw DataError(QStringLiteral("Die Datei »%1« wurde nicht gefunden.").arg(source));
    const Handle from(source, SQLITE_OPEN_READONLY);
    const Handle to(target, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    // The copy is a file of its own until it is flushed and named: no journal beside it, no
    // syncs of its own (the caller flushes it once, at the end).
    to.run("PRAGMA journal_mode=OFF");
    to.run("PRAGMA synchronous=OFF");

    sqlite3_backup* backup = sqlite3_backup_init(to.db(), "main", from.db(), "main");
    if (!backup)
        to.fail(sqlite3_errcode(to.db()));
    int rc = SQLITE_OK;
    QElapsedTimer waited;
    waited.start();
    int step = pagesPerStep;
    int remaining = -1;
    for (;;) {
        rc = sqlite3_backup_step(backup, step);
        if (rc == SQLITE_DONE)
            break;
        // Another program's commit between two steps starts the copy anew. Against one that
        // commits without pause the steps grow, till the copy runs in one and must finish.
        const int left = sqlite3_backup_remaining(backup);
        if (remaining >= 0 && left >= remaining && step > 0)
            step = step >= sqlite3_backup_pagecount(backup) / 4 ? -1 : step * 4;
        remaining = left;
        if (cancel && cancel->load()) {
            sqlite3_backup_finish(backup);
            throw DataError(QStringLiteral("Die Sicherung wurde abgebrochen."));
        }
        // The busy handler has waited already; a writer holding on is waited for a little more.
        if ((rc == SQLITE_BUSY || rc == SQLITE_LOCKED) &&
            waited.elapsed() < BusyGiveUpMilliseconds) {
            sqlite3_sleep(20);
            continue;
        }
        if (rc != SQLITE_OK)
            break;
    }
    sqlite3_backup_finish(backup);
    if (rc != SQLITE_DONE) {
        // A step's error lands on the copy's handle; a failure to read the source on its own.
        const int code = sqlite3_errcode(to.db()) != SQLITE_OK ? sqlite3_errcode(to.db()) : rc;
        if (isDamage(rc))
            from.fail(rc);
        to.fail(code);
    }
    to.run(QStringLiteral("PRAGMA application_id=%1").arg(qint32(mark)).toUtf8().constData());
}

quint32 DatabaseCopy::readMark(const QString& file) {
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray header = in.read(100);
    if (header.size() < 100 || !header.startsWith(QByteArrayLiteral("SQLite format 3\0")))
        return 0;
    return qFromBigEndian<quint32>(header.constData() + 68);
}
