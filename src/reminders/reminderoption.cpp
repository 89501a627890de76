/*
 * Keeps the per-user reminder switch as an integer. A missing value reads as on, and setShown
 * creates the key before writing 1 or 0.
 */
#include "reminders/reminderoption.h"

#include "platform/settingsstore.h"

namespace {
const QString ValueName = QStringLiteral("Erinnerungen");
}

bool ReminderOption::shown() {
    const SettingsStore user(SettingsStore::Scope::User);
    return user.readInteger(OrbentaKey, ValueName).value_or(1) != 0;
}

void ReminderOption::setShown(bool shown) {
    SettingsStore user(SettingsStore::Scope::User);
    user.createKey(OrbentaKey);
    user.writeInteger(OrbentaKey, ValueName, shown ? 1 : 0);
}
