#pragma once

#include "backup/backupsettings.h"
#include "backup/databaseusers.h"
#include "platform/orbentaerror.h"

#include <QDateTime>
#include <QList>
#include <QMutex>
#include <QObject>
#include <QString>
#include <atomic>
#include <functional>

class QThread;

enum class BackupKind { Daily, Weekly, Monthly, Manual, BeforeRestore };

// "täglich", "wöchentlich", "monatlich", "von Hand", "vor Wiederherstellung"
QString backupKindText(BackupKind kind);

// One copy in the backup folder, named "ORBTData-JJJJ-MM-TT-HHMM.mdb": a plain database file.
struct BackupCopy {
    QString file;
    QDateTime taken; // from the name, local time
    qint64 size = 0;
    BackupKind kind = BackupKind::Daily;
};

// How a copy ended; the texts are German, for the user.
struct BackupOutcome {
    enum class Status {
        Done,    // file holds the checked copy
        Failed,  // message says why; the old copies are as they were, no temporary file is left
        Damaged, // the database failed its check: message "Die Datenbank ist beschädigt: ..."
        Skipped, // another program is copying into the folder right now
    };
    Status status = Status::Failed;
    bool automatic = false;
    QString message;
    QString file;
};
Q_DECLARE_METATYPE(BackupOutcome)

class BackupError : public OrbentaError {
public:
    using OrbentaError::OrbentaError;
};

// The dated copies of the database file: taken once a day at the first start, by hand, and
// before a copy is put back; kept by the rotation (the newest days, the first copy of each of
// the newest ISO weeks and months; copies by hand and before a restore until the user deletes
// them). A copy is made by a job on a worker thread: the live database is checked, copied
// into a temporary file in the backup folder, the copy checked, flushed to disk and only then
// given its name. Times come from the program's clock. Free of widgets.
class BackupService : public QObject {
    Q_OBJECT
public:
    explicit BackupService(QObject* parent = nullptr);
    // A running job is stopped between two steps and its temporary file removed.
    ~BackupService() override;

    // The database the copies are of; the program joins its users (see DatabaseUsers).
    void setDatabaseFile(const QString& file);
    QString databaseFile() const { return m_databaseFile; }

    BackupSettings settings() const { return m_settings; }
    // Throws SettingsError when they cannot be stored.
    void setSettings(const BackupSettings& settings);
    // The folder the copies go to, absolute, without a trailing "/".
    QString folder() const;

    // The copies in the folder, newest first.
    QList<BackupCopy> copies() const;

    // At the first start of a day: starts the automatic copy when it is switched on and was
    // not tried today yet. True when a job started.
    bool startAutomaticIfDue();
    // "Jetzt sichern". False while a job runs already.
    bool startManual();
    bool busy() const { return m_thread != nullptr; }
    // Blocks until the running job has ended and its outcome has been reported.
    void waitForJob();

    // The copy job on the calling thread (what the worker runs).
    BackupOutcome makeCopy(BackupKind kind, bool automatic);

    // Puts the copy in place of the database: first a copy of the current file, kind "vor
    // Wiederherstellung"; then closeDatabase(), the copy beside the database under a temporary
    // name, checked, flushed and renamed over it; then reopenDatabase() (also when putting it in
    // place failed, on the old file). Throws BackupError while another program has the
    // database open, or when the copy cannot be put in place.
    void restore(const BackupCopy& copy, const std::function<void()>& closeDatabase,
                 const std::function<void()>& reopenDatabase);

    // The automatic copies to remove so that those the counts keep remain; `copies` in any
    // order, of any kind (only the automatic ones are looked at). Sets the kind of the kept ones.
    static QStringList rotate(QList<BackupCopy>& copies, const BackupSettings& settings);

    // The name of a copy taken at that moment.
    static QString fileNameFor(const QDateTime& taken);

Q_SIGNALS:
    void jobStarted();
    // On the thread of the service, after the job's end.
    void jobFinished(const BackupOutcome& outcome);

private:
    bool startJob(BackupKind kind, bool automatic);
    void deliver();
    // The job; what it needs is handed to it, so the worker reads nothing the GUI changes.
    BackupOutcome copyInto(const QString& target, const BackupSettings& settings, BackupKind kind,
                           bool automatic, const QDateTime& taken);
    BackupOutcome copyOrThrow(const QString& target, const BackupSettings& settings,
                              BackupKind kind, bool automatic, const QDateTime& taken);
    void removeRotated(const QString& target, const BackupSettings& settings);

    QString m_databaseFile;
    BackupSettings m_settings;
    DatabaseUsers m_users;
    QThread* m_thread = nullptr;
    std::atomic_bool m_cancel{false};
    QMutex m_outcomeLock;
    BackupOutcome m_outcome;
};
