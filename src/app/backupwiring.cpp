// The main window's share of the copies of the database: the menu entry, the automatic copy
// once the window stands filled, and closing and reopening the data around a restore.
#include "app/mainwindow.h"
#include "app/navigation.h"
#include "app/pagetoolbar.h"
#include "backup/backupdialog.h"
#include "backup/backupservice.h"
#include "data/tdm.h"
#include "lists/listgrid.h"
#include "platform/guarded.h"
#include "platform/messagedialogs.h"
#include "projects/projectlist.h"
#include "reminders/reminderclock.h"

#include <QAction>
#include <QTimer>

namespace {
const QString BackupTitle = QStringLiteral("Datensicherung");
}

void TTMSForm1::wireBackup() {
    m_backup = new BackupService(this);
    m_backup->setObjectName(QStringLiteral("BackupService"));
    m_backupDialog = new BackupDialog(*m_backup, this);
    m_backupDialog->hide();
    m_backupDialog->setRestoreHook([this](const BackupCopy& copy) { restoreBackup(copy); });
    connect(m_bar->Datensicherung1, &QAction::triggered, this,
            guarded([this] { Datensicherung1Click(); }));
    connect(m_backup, &BackupService::jobFinished, this,
            [this](const BackupOutcome& outcome) { runGuarded([&] { backupFinished(outcome); }); });
}

void TTMSForm1::Datensicherung1Click() {
    m_backupDialog->showDialog();
}

void TTMSForm1::databaseOpened() {
    if (m_onServer) {
        // The server's own backup applies; no copies are made here.
        m_backupDialog->setServer(m_dm->ADOConnection1.databaseName());
        return;
    }
    m_backup->setDatabaseFile(databaseFile());
    // Once the first showing has ended, so the overview stands before the copy begins.
    QTimer::singleShot(0, this, guarded([this] { m_backup->startAutomaticIfDue(); }));
}

void TTMSForm1::backupFinished(const BackupOutcome& outcome) {
    // The dialog reports what a copy by hand meets; the automatic copy's trouble is told here,
    // once: it is tried once a day.
    if (!outcome.automatic)
        return;
    if (outcome.status == BackupOutcome::Status::Failed) {
        MessageDialogs::instance().error(BackupTitle, outcome.message);
    } else if (outcome.status == BackupOutcome::Status::Damaged) {
        const QList<BackupCopy> copies = m_backup->copies();
        if (copies.isEmpty()) {
            MessageDialogs::instance().error(BackupTitle, outcome.message);
            return;
        }
        const BackupCopy& newest = copies.first();
        const QString question =
            outcome.message +
            QStringLiteral("\n\nSoll die neueste Sicherung vom %1 %2 wiederhergestellt werden?")
                .arg(newest.taken.date().toString(QStringLiteral("dd.MM.yyyy")),
                     newest.taken.time().toString(QStringLiteral("HH:mm")));
        if (MessageDialogs::instance().yesNoQuestion(BackupTitle, question) ==
            MessageDialogs::Answer::Yes)
            restoreBackup(newest);
    }
}

void TTMSForm1::restoreBackup(const BackupCopy& copy) {
    if (editorHoldsChanges() &&
        MessageDialogs::instance().yesNoQuestion(
            BackupTitle, QStringLiteral("Ein Eingabefenster enthält Änderungen, die noch nicht "
                                        "gespeichert sind. Sie gehen bei der Wiederherstellung "
                                        "verloren. Fortfahren?")) != MessageDialogs::Answer::Yes)
        return;
    m_backup->restore(
        copy, [this] { closeDatabase(); }, [this] { reopenDatabase(); });
}

void TTMSForm1::closeDatabase() {
    m_reminderClock->stop();
    if (m_navigation->projectOpen())
        m_navigation->BTN_PRClosePRClick();
    for (Dataset* data : {&m_dm->Projekte, &m_dm->Typen, &m_dm->Auftraggeber, &m_dm->Kategorien,
                          &m_dm->Prioquery, &m_dm->Status, &m_dm->Verantw, &m_dm->Aufgaben,
                          &m_dm->Time, &m_dm->AWV, &m_dm->SumQuery, &m_dm->Optionen})
        data->close();
    m_dm->ADOConnection1.close();
}

void TTMSForm1::reopenDatabase() {
    m_dm->ADOConnection1.open();
    // The options are the restored file's.
    readOptions();
    if (m_refreshMinutes != 0)
        setarefresh();
    else
        m_timer.stop();
    settabstops();
    setfarbschema(m_scheme);
    m_navigation->showOverview();
    m_projects->showprojecte();
    for (Dataset* master : {&m_dm->Typen, &m_dm->Auftraggeber, &m_dm->Kategorien, &m_dm->Prioquery,
                            &m_dm->Status, &m_dm->Verantw})
        master->open();
    m_dm->openTimeWithoutProject();
    m_projects->grid()->setFocus();
    startReminders();
}
