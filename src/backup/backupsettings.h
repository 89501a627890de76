#pragma once

#include <QString>

// How the database is copied, kept in the user scope of the settings store under
// "SOFTWARE\Selvaner\Orbenta\Datensicherung". Every value falls back to its default alone.
struct BackupSettings {
    bool automatic = true; // a copy at the first start of each day
    QString folder;        // empty: the folder "Sicherungen" in the database folder
    int daily = 7;         // how many of the automatic copies are kept as the newest days'
    int weekly = 4;        // ... as the first copy of the newest ISO weeks
    int monthly = 12;      // ... as the first copy of the newest months

    static BackupSettings read();
    // Throws SettingsError when the settings file cannot be written.
    void write() const;

    // When and of which file the automatic copy was last tried (successful or not):
    // "<yyyy-MM-dd> <database file>", empty when never.
    static QString lastAutomaticDay();
    static void setLastAutomaticDay(const QString& attempt);
};
