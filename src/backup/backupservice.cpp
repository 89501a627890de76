/*
 * Makes, lists, rotates and restores copies of a database file in a backup folder. startJob() runs
 * a copy on its own QThread; the worker stores its BackupOutcome under a mutex, and deliver(),
 * reached from the thread's finished signal or from waitForJob(), joins the thread and emits
 * jobFinished. Each copy is written under a temporary name, checked, flushed and renamed into
 * place, then rotate() decides from the daily, weekly and monthly counts which automatic copies
 * stay. restore() waits for any job, takes sole use of the database, stages and checks the chosen
 * copy, makes a BeforeRestore copy, and only then swaps the file between the caller's close and
 * reopen callbacks.
 */
#include "backup/backupservice.h"

#include "data/databasecopy.h"
#include "platform/clock.h"
#include "platform/settingsstore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QMap>
#include <QRegularExpression>
#include <QThread>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {

// The kind of a copy, in its header (DatabaseCopy::readMark): "ORBA", "ORBH", "ORBV".
constexpr quint32 AutomaticMark = 0x4F524241;
constexpr quint32 ManualMark = 0x4F524248;
constexpr quint32 BeforeRestoreMark = 0x4F524256;

// setpriority() sets the worker thread's nice value to this figure; a higher value gets less
// processor time.
constexpr int BackgroundNice = 10;
// A copy is written under its final name plus this suffix and renamed only when complete; the
// suffix keeps an unfinished file out of copyName()'s pattern.
const QString TemporarySuffix = QStringLiteral(".tmp");
// Lock file kept inside the backup folder, shared by every program that copies there.
const QString LockName = QStringLiteral(".ORBTData-Sicherung.lock");

quint32 markOf(BackupKind kind) {
    switch (kind) {
    case BackupKind::Manual:
        return ManualMark;
    case BackupKind::BeforeRestore:
        return BeforeRestoreMark;
    default:
        // Daily, Weekly and Monthly all get the automatic mark; which of the three a copy is gets
        // worked out again by rotate() from the dates.
        return AutomaticMark;
    }
}

bool isAutomatic(BackupKind kind) {
    return kind == BackupKind::Daily || kind == BackupKind::Weekly || kind == BackupKind::Monthly;
}

// Matches only names fileNameFor() makes, e.g. "ORBTData-YYYY-MM-DD-1405.mdb" gives year, month,
// day, hour 14 and minute 05; ".tmp" names do not match.
const QRegularExpression& copyName() {
    static const QRegularExpression pattern(
        QStringLiteral(R"(^ORBTData-(\d{4})-(\d{2})-(\d{2})-(\d{2})(\d{2})\.mdb$)"));
    return pattern;
}

QString systemText(int error) {
    // Maps errno to one of three German texts; any other error gets the general one.
    if (error == ENOSPC || error == EDQUOT)
        return QStringLiteral("Auf dem Datenträger ist kein Platz mehr frei.");
    if (error == EROFS || error == EACCES || error == EPERM)
        return QStringLiteral("Der Ordner darf nicht geschrieben werden.");
    return QStringLiteral("Die Datei kann nicht auf den Datenträger geschrieben werden.");
}

// Flushes a file or a folder (the names in it) to the disk. Throws BackupError.
void flush(const QString& path, bool folder) {
    // fsync on a folder needs it opened as a directory; read-only access is enough for fsync.
    const int fd = ::open(QFile::encodeName(path).constData(),
                          O_RDONLY | O_CLOEXEC | (folder ? O_DIRECTORY : 0));
    if (fd < 0)
        throw BackupError(systemText(errno));
    const int rc = ::fsync(fd);
    // errno is saved before close(), which may overwrite it.
    const int error = errno;
    ::close(fd);
    if (rc != 0)
        throw BackupError(systemText(error));
}

// Gives the flushed file its name, replacing a file of that name at once, and flushes the name.
void moveInPlace(const QString& from, const QString& to) {
    // rename() replaces an existing target in one step; flushing the folder afterwards makes the
    // new name last through a crash.
    if (::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) != 0)
        throw BackupError(systemText(errno));
    flush(QFileInfo(to).absolutePath(), true);
}

BackupOutcome failed(bool automatic, const QString& message) {
    BackupOutcome outcome;
    outcome.status = BackupOutcome::Status::Failed;
    outcome.automatic = automatic;
    outcome.message = message;
    return outcome;
}

} // namespace

QString backupKindText(BackupKind kind) {
    switch (kind) {
    case BackupKind::Daily:
        return QStringLiteral("täglich");
    case BackupKind::Weekly:
        return QStringLiteral("wöchentlich");
    case BackupKind::Monthly:
        return QStringLiteral("monatlich");
    case BackupKind::Manual:
        return QStringLiteral("von Hand");
    case BackupKind::BeforeRestore:
        return QStringLiteral("vor Wiederherstellung");
    }
    // Reached only for a value outside the enum.
    return QString();
}

BackupService::BackupService(QObject* parent) : QObject(parent) {
    // Lets BackupOutcome travel through queued signal connections.
    qRegisterMetaType<BackupOutcome>();
    m_settings = BackupSettings::read();
}

BackupService::~BackupService() {
    // The copy running in the worker gets a pointer to this flag; the wait then joins the thread
    // before it is freed.
    m_cancel = true;
    if (m_thread) {
        m_thread->wait();
        delete m_thread;
    }
}

void BackupService::setDatabaseFile(const QString& file) {
    m_databaseFile = QFileInfo(file).absoluteFilePath();
    m_users.join(m_databaseFile);
}

void BackupService::setSettings(const BackupSettings& settings) {
    // Written first: if write() throws, m_settings keeps the old values.
    settings.write();
    m_settings = settings;
}

QString BackupService::folder() const {
    if (m_settings.folder.trimmed().isEmpty())
        return QFileInfo(m_databaseFile).absolutePath() + QStringLiteral("/Sicherungen");
    return QDir::cleanPath(QDir(m_settings.folder.trimmed()).absolutePath());
}

// Names are to the minute, so two copies in one minute would collide; copyOrThrow() moves the
// later one on.
QString BackupService::fileNameFor(const QDateTime& taken) {
    return QStringLiteral("ORBTData-") + taken.toString(QStringLiteral("yyyy-MM-dd-HHmm")) +
           QStringLiteral(".mdb");
}

QList<BackupCopy> BackupService::copies() const {
    QList<BackupCopy> found;
    const QDir dir(folder());
    const QFileInfoList files =
        dir.entryInfoList({QStringLiteral("ORBTData-*.mdb")}, QDir::Files | QDir::Hidden);
    for (const QFileInfo& info : files) {
        const QRegularExpressionMatch match = copyName().match(info.fileName());
        if (!match.hasMatch())
            continue;
        const QDate date(match.captured(1).toInt(), match.captured(2).toInt(),
                         match.captured(3).toInt());
        const QTime time(match.captured(4).toInt(), match.captured(5).toInt());
        // Names with an impossible date or time, such as month 13, are not listed.
        if (!date.isValid() || !time.isValid())
            continue;
        BackupCopy copy;
        copy.file = info.absoluteFilePath();
        copy.taken = QDateTime(date, time);
        copy.size = info.size();
        const quint32 mark = DatabaseCopy::readMark(copy.file);
        // A copy the program did not mark is never removed by the rotation.
        copy.kind = mark == AutomaticMark       ? BackupKind::Daily
                    : mark == BeforeRestoreMark ? BackupKind::BeforeRestore
                                                : BackupKind::Manual;
        found << copy;
    }
    // Used here for the Daily, Weekly and Monthly labels it gives automatic copies; files are
    // deleted only by removeRotated().
    rotate(found, m_settings);
    std::sort(found.begin(), found.end(),
              [](const BackupCopy& a, const BackupCopy& b) { return a.taken > b.taken; });
    return found;
}

QStringList BackupService::rotate(QList<BackupCopy>& copies, const BackupSettings& settings) {
    QList<int> automatic;
    for (int i = 0; i < copies.size(); ++i) {
        if (isAutomatic(copies.at(i).kind))
            automatic << i;
    }
    // Oldest first, so the first copy met in each period is its earliest.
    std::sort(automatic.begin(), automatic.end(),
              [&](int a, int b) { return copies.at(a).taken < copies.at(b).taken; });
    // The first copy of each period, of the newest `count` periods.
    const auto firstOfNewest = [&](auto periodOf, int count) {
        // Each period key grows with time and QMap keeps keys in ascending order, so values()
        // lists periods from oldest to newest.
        QMap<qint64, int> first; // period, in the order of time -> copy
        for (int index : automatic) {
            const qint64 period = periodOf(copies.at(index).taken.date());
            if (!first.contains(period))
                first.insert(period, index);
        }
        QList<int> kept = first.values();
        // E.g. a count of 2 with copies on days 10, 10, 11 and 12 keeps the first copy of day 11
        // and of day 12; a count of 0 keeps none, and a count above the number of periods keeps
        // all.
        return kept.mid(qMax<qsizetype>(0, kept.size() - count));
    };
    const QList<int> daily =
        firstOfNewest([](const QDate& d) { return d.toJulianDay(); }, settings.daily);
    const QList<int> weekly = firstOfNewest(
        [](const QDate& d) {
            int year = 0;
            const int week = d.weekNumber(&year);
            // weekNumber() gives the ISO week and its year, so a late-December day in ISO week 1
            // of the next year gets that year's key, Y*100+1.
            return qint64(year) * 100 + week;
        },
        settings.weekly);
    const QList<int> monthly = firstOfNewest(
        [](const QDate& d) { return qint64(d.year()) * 100 + d.month(); }, settings.monthly);

    QStringList removed;
    for (int index : automatic) {
        // The kind that keeps the copy longest.
        BackupCopy& copy = copies[index];
        // A copy kept by several kinds takes the first of monthly, weekly, daily; a copy kept by
        // none is listed for removal.
        if (monthly.contains(index))
            copy.kind = BackupKind::Monthly;
        else if (weekly.contains(index))
            copy.kind = BackupKind::Weekly;
        else if (daily.contains(index))
            copy.kind = BackupKind::Daily;
        else
            removed << copy.file;
    }
    return removed;
}

bool BackupService::startAutomaticIfDue() {
    if (!m_settings.automatic || busy() || m_databaseFile.isEmpty())
        return false;
    // Tried once a day for each database, so a failure is reported once, not at every start.
    const QString attempt =
        Clock::today().toString(Qt::ISODate) + QLatin1Char(' ') + m_databaseFile;
    // Same text means an attempt for this database was made today, whether it worked or not.
    if (BackupSettings::lastAutomaticDay() == attempt)
        return false;
    try {
        BackupSettings::setLastAutomaticDay(attempt);
    } catch (const SettingsError&) {
        // The copy matters more than the note.
    }
    return startJob(BackupKind::Daily, true);
}

bool BackupService::startManual() {
    return !busy() && startJob(BackupKind::Manual, false);
}

bool BackupService::startJob(BackupKind kind, bool automatic) {
    if (busy())
        return false;
    m_cancel = false;
    // Named after the moment it was asked for; the worker reads nothing the GUI thread changes.
    const QDateTime taken = Clock::now();
    const QString target = folder();
    const BackupSettings settings = m_settings;
    // The worker gets its own copies of target, settings, kind and time.
    QThread* thread = QThread::create([this, target, settings, kind, automatic, taken] {
        // The user's work goes first: on a busy machine the copy yields the processor to the
        // GUI thread (on Linux a thread has a nice value of its own).
        ::setpriority(PRIO_PROCESS, ::gettid(), BackgroundNice);
        BackupOutcome outcome = copyInto(target, settings, kind, automatic, taken);
        // The mutex guards m_outcome between this write and deliver()'s read.
        const QMutexLocker locker(&m_outcomeLock);
        m_outcome = outcome;
    });
    m_thread = thread;
    connect(thread, &QThread::finished, this, [this, thread] {
        // A late finished signal from a thread that waitForJob() already joined and deleted finds
        // m_thread changed and does nothing.
        if (m_thread == thread)
            deliver();
    });
    thread->start();
    Q_EMIT jobStarted();
    return true;
}

void BackupService::deliver() {
    // Once joined, a second call returns without emitting.
    if (!m_thread)
        return;
    // Called from waitForJob(), this blocks until the whole copy has finished.
    m_thread->wait();
    delete m_thread;
    m_thread = nullptr;
    BackupOutcome outcome;
    {
        const QMutexLocker locker(&m_outcomeLock);
        outcome = m_outcome;
    }
    Q_EMIT jobFinished(outcome);
}

void BackupService::waitForJob() {
    deliver();
}

BackupOutcome BackupService::makeCopy(BackupKind kind, bool automatic) {
    // Runs on the calling thread; restore() uses it for the copy it takes before restoring.
    return copyInto(folder(), m_settings, kind, automatic, Clock::now());
}

BackupOutcome BackupService::copyInto(const QString& target, const BackupSettings& settings,
                                      BackupKind kind, bool automatic, const QDateTime& taken) {
    try {
        return copyOrThrow(target, settings, kind, automatic, taken);
    } catch (const std::exception& e) {
        // Every exception becomes a Failed outcome, so none leaves the worker thread.
        return failed(automatic, QString::fromUtf8(e.what()));
    }
}

BackupOutcome BackupService::copyOrThrow(const QString& target, const BackupSettings& settings,
                                         BackupKind kind, bool automatic, const QDateTime& taken) {
    const QFileInfo folderInfo(target);
    // The folder of the default is made on first use; a folder the user named that is missing
    // (a drive not plugged in) is reported, never made anew somewhere else.
    if (!folderInfo.exists() && settings.folder.trimmed().isEmpty())
        QDir().mkpath(target);
    if (!QFileInfo(target).isDir())
        return failed(automatic,
                      QStringLiteral("Der Sicherungsordner »%1« ist nicht vorhanden.").arg(target));

    // One program at a time copies into the folder; a lock left by a killed one is taken over.
    QLockFile lock(target + QLatin1Char('/') + LockName);
    // tryLock(0) does not wait: a lock held by another program gives Skipped, while any other lock
    // error, such as a folder that cannot be written, gives Failed.
    if (!lock.tryLock(0)) {
        if (lock.error() == QLockFile::LockFailedError) {
            BackupOutcome outcome;
            outcome.status = BackupOutcome::Status::Skipped;
            outcome.automatic = automatic;
            outcome.message =
                QStringLiteral("Ein anderes Programm sichert gerade in den Ordner »%1«.")
                    .arg(target);
            return outcome;
        }
        return failed(automatic,
                      QStringLiteral("In den Sicherungsordner »%1« kann nicht geschrieben werden.")
                          .arg(target));
    }
    // What a killed copy left behind.
    const QDir dir(target);
    // Leftovers are removed only while the lock is held, so no other program's copy in progress is
    // touched.
    for (const QString& left : dir.entryList({QStringLiteral("ORBTData-*") + TemporarySuffix},
                                             QDir::Files | QDir::Hidden))
        QFile::remove(dir.filePath(left));

    // BeforeRestore skips both checks, so a damaged database can still be kept before it is
    // replaced.
    if (kind != BackupKind::BeforeRestore) {
        const QString findings = DatabaseCopy::quickCheck(m_databaseFile);
        if (!findings.isEmpty()) {
            BackupOutcome outcome;
            outcome.status = BackupOutcome::Status::Damaged;
            outcome.automatic = automatic;
            outcome.message = QStringLiteral("Die Datenbank ist beschädigt: ") + findings;
            return outcome;
        }
    }

    // Two copies in one minute: the later takes the next free minute's name, so none is lost.
    QDateTime named = taken;
    // E.g. a copy asked for at 14:05 while "…-1405.mdb" exists is named "…-1406.mdb"; the loop
    // stops at the first free minute.
    while (QFileInfo::exists(dir.filePath(fileNameFor(named))))
        named = named.addSecs(60);
    const QString name = fileNameFor(named);
    const QString finalFile = dir.filePath(name);
    const QString temporary = finalFile + TemporarySuffix;
    const quint32 mark = markOf(kind);
    try {
        // &m_cancel carries the destructor's flag into the copy.
        DatabaseCopy::copy(m_databaseFile, temporary, mark, &m_cancel);
        if (kind != BackupKind::BeforeRestore) {
            const QString findings = DatabaseCopy::integrityCheck(temporary);
            if (!findings.isEmpty())
                throw BackupError(QStringLiteral("Die Kopie hat die Prüfung nicht bestanden: ") +
                                  findings);
        }
        // Flushed before the rename, so the final name never shows unflushed data.
        flush(temporary, false);
        moveInPlace(temporary, finalFile);
    } catch (const std::exception& e) {
        // On any failure of these steps the temporary file goes, and the earlier copies are left
        // untouched.
        QFile::remove(temporary);
        return failed(automatic, QStringLiteral("Die Datenbank konnte nicht gesichert werden: ") +
                                     QString::fromUtf8(e.what()));
    }
    // Runs after the new copy has its name, so it counts in the rotation; a file that cannot be
    // removed simply stays.
    removeRotated(target, settings);

    BackupOutcome outcome;
    outcome.status = BackupOutcome::Status::Done;
    outcome.automatic = automatic;
    outcome.file = finalFile;
    outcome.message = QStringLiteral("Die Datenbank wurde gesichert: %1").arg(name);
    return outcome;
}

void BackupService::removeRotated(const QString& target, const BackupSettings& settings) {
    QList<BackupCopy> all;
    const QDir dir(target);
    for (const QString& name : dir.entryList({QStringLiteral("ORBTData-*.mdb")}, QDir::Files)) {
        const QRegularExpressionMatch match = copyName().match(name);
        if (!match.hasMatch())
            continue;
        BackupCopy copy;
        copy.file = dir.filePath(name);
        copy.taken = QDateTime(
            QDate(match.captured(1).toInt(), match.captured(2).toInt(), match.captured(3).toInt()),
            QTime(match.captured(4).toInt(), match.captured(5).toInt()));
        // Only the automatic mark gives an automatic kind here, so manual and before-restore
        // copies are never removed.
        copy.kind = DatabaseCopy::readMark(copy.file) == AutomaticMark ? BackupKind::Daily
                                                                       : BackupKind::Manual;
        all << copy;
    }
    for (const QString& file : rotate(all, settings))
        QFile::remove(file);
}

void BackupService::restore(const BackupCopy& copy, const std::function<void()>& closeDatabase,
                            const std::function<void()>& reopenDatabase) {
    // A running copy finishes and reports first, so nothing is copying into the folder during the
    // restore.
    waitForJob();
    if (!m_users.takeAlone())
        throw BackupError(QStringLiteral(
            "Die Datenbank ist noch in einem anderen Programm geöffnet, vielleicht auf einem "
            "anderen Rechner über den freigegebenen Ordner. Bitte beenden Sie es dort; erst dann "
            "kann eine Sicherung zurückgeholt werden."));
    // Its destructor gives up sole use on every way out, by return or by throw.
    struct ShareAgain {
        DatabaseUsers& users;
        ~ShareAgain() { users.share(); }
    } shareAgain{m_users};

    // The chosen copy goes beside the database first, checked: the slow part, while the
    // database is still open, and the copy is safe even if the next step took its name.
    const QFileInfo database(m_databaseFile);
    // E.g. "db.mdb" is staged as ".db.mdb.wiederherstellung" in the same folder, so the later
    // rename stays within that folder.
    const QString temporary = database.absolutePath() + QStringLiteral("/.") + database.fileName() +
                              QStringLiteral(".wiederherstellung");
    try {
        DatabaseCopy::copy(copy.file, temporary);
        const QString findings = DatabaseCopy::integrityCheck(temporary);
        if (!findings.isEmpty())
            throw BackupError(QStringLiteral("Die Sicherung ist beschädigt: ") + findings);
        flush(temporary, false);
    } catch (const std::exception& e) {
        QFile::remove(temporary);
        throw BackupError(QStringLiteral("Die Sicherung kann nicht wiederhergestellt werden: ") +
                          QString::fromUtf8(e.what()));
    }

    // Made only after the staged copy passed its check; if it fails, the staged file goes and the
    // database is left as it was.
    const BackupOutcome before = makeCopy(BackupKind::BeforeRestore, false);
    if (before.status != BackupOutcome::Status::Done) {
        QFile::remove(temporary);
        throw BackupError(QStringLiteral("Vor der Wiederherstellung konnte die Datenbank nicht "
                                         "gesichert werden: ") +
                          before.message);
    }

    // From here on the database is closed; each path below reopens it.
    closeDatabase();
    try {
        // A journal left beside the old file would be played into the new one.
        for (const char* suffix : {"-journal", "-wal", "-shm"})
            QFile::remove(m_databaseFile + QLatin1String(suffix));
        // The BeforeRestore copy made above keeps the state being replaced.
        moveInPlace(temporary, m_databaseFile);
    } catch (const std::exception& e) {
        QFile::remove(temporary);
        // Reopens whatever file is then in place.
        reopenDatabase();
        throw BackupError(QStringLiteral("Die Sicherung kann nicht wiederhergestellt werden: ") +
                          QString::fromUtf8(e.what()));
    }
    reopenDatabase();
}
