/*
 * Reads and writes the backup settings and the time of the last automatic attempt in the user
 * scope of the settings store, all under one key. read() starts from a default-built struct, so
 * each missing or unreadable value falls back to its own default. write() and
 * setLastAutomaticDay() each create the key first and store inside one batch. write() leaves the
 * last attempt untouched.
 */
#include "backup/backupsettings.h"

#include "platform/settingsstore.h"

namespace {

const QString Key = OrbentaKey + QStringLiteral("\\Datensicherung");
const QString Automatic = QStringLiteral("Automatisch");
const QString Folder = QStringLiteral("Ordner");
const QString Daily = QStringLiteral("Taeglich");
const QString Weekly = QStringLiteral("Woechentlich");
const QString Monthly = QStringLiteral("Monatlich");
const QString LastAutomatic = QStringLiteral("LetzteAutomatische");

// A count below 0 keeps nothing of that kind; a wrong type falls back to the default.
int count(const SettingsStore& store, const QString& name, int fallback) {
    // Clamps a stored -3 to 0, while a missing value gives the passed default, for example 7 for
    // the days.
    return qMax(0, store.readInteger(Key, name).value_or(fallback));
}

} // namespace

BackupSettings BackupSettings::read() {
    const SettingsStore store(SettingsStore::Scope::User);
    BackupSettings settings;
    // Any stored integer other than 0 means on, and a missing one also means on.
    settings.automatic = store.readInteger(Key, Automatic).value_or(1) != 0;
    // An empty folder stays empty here; the header reads it as the default folder.
    settings.folder = store.readString(Key, Folder).value_or(QString());
    settings.daily = count(store, Daily, settings.daily);
    settings.weekly = count(store, Weekly, settings.weekly);
    settings.monthly = count(store, Monthly, settings.monthly);
    return settings;
}

void BackupSettings::write() const {
    SettingsStore store(SettingsStore::Scope::User);
    store.batch([&] {
        store.createKey(Key);
        store.writeInteger(Key, Automatic, automatic ? 1 : 0);
        store.writeString(Key, Folder, folder);
        store.writeInteger(Key, Daily, daily);
        store.writeInteger(Key, Weekly, weekly);
        store.writeInteger(Key, Monthly, monthly);
    });
}

QString BackupSettings::lastAutomaticDay() {
    return SettingsStore(SettingsStore::Scope::User)
        .readString(Key, LastAutomatic)
        .value_or(QString());
}

void BackupSettings::setLastAutomaticDay(const QString& attempt) {
    SettingsStore store(SettingsStore::Scope::User);
    store.batch([&] {
        store.createKey(Key);
        store.writeString(Key, LastAutomatic, attempt);
    });
}
