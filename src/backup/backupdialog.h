#pragma once

#include "backup/backupservice.h"

#include <QDialog>
#include <functional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTreeWidget;

// "Datensicherung": the copies of the database with their date, time, size and kind, the
// buttons to make one now, to put one back and to open the folder, and the settings of the
// copies. Shows the service; the main window puts a copy back (it closes and reopens the
// data) through the restore hook. Modal: nothing else takes input while it is open.
class BackupDialog : public QDialog {
    Q_OBJECT
public:
    BackupDialog(BackupService& service, QWidget* mainWindow);

    // Puts the copy in place and brings the program back to the overview; throws with a German
    // text when it could not.
    void setRestoreHook(std::function<void(const BackupCopy&)> restore) {
        m_restore = std::move(restore);
    }

    // The database lies on the named server: its copies are the server's business. The dialog
    // says so and offers neither copy nor restore.
    void setServer(const QString& server);

    // Fills the list and the settings and shows the dialog over the main window.
    void showDialog();
    // Re-reads the copies in the folder.
    void refreshList();

    QTreeWidget* list() const { return m_list; }
    QLabel* statusLine() const { return m_status; }
    QLabel* serverNote() const { return m_serverNote; }

    void BTN_JetztSichernClick();
    void BTN_WiederherstellenClick();
    void BTN_OrdnerOeffnenClick();

private:
    void jobStarted();
    void jobFinished(const BackupOutcome& outcome);
    void storeSettings();
    void showSettings();
    void enableCopying(bool enabled);

    BackupService& m_service;
    QWidget* m_mainWindow;
    std::function<void(const BackupCopy&)> m_restore;
    QList<BackupCopy> m_copies; // in the order of the list

    QTreeWidget* m_list = nullptr;
    QPushButton* m_backupNow = nullptr;
    QPushButton* m_restoreButton = nullptr;
    QPushButton* m_openFolder = nullptr;
    QPushButton* m_close = nullptr;
    QCheckBox* m_automatic = nullptr;
    QLineEdit* m_folder = nullptr;
    QSpinBox* m_daily = nullptr;
    QSpinBox* m_weekly = nullptr;
    QSpinBox* m_monthly = nullptr;
    QLabel* m_status = nullptr;
    QLabel* m_serverNote = nullptr;
    QString m_server; // empty for a database file
    bool m_filling = false;
};
