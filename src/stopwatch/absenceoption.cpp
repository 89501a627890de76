/*
 * Reads the absence minutes per user from the settings store under OrbentaKey, falling back to the
 * default for a missing or out-of-range value, and writes them unchecked.
 */
#include "stopwatch/absenceoption.h"

#include "platform/settingsstore.h"

namespace {
const QString ValueName = QStringLiteral("AbwesenheitMinuten");
}

int AbsenceOption::minutes() {
    const std::optional<int> stored =
        SettingsStore(SettingsStore::Scope::User).readInteger(OrbentaKey, ValueName);
    if (!stored || *stored < MinMinutes || *stored > MaxMinutes)
        return DefaultMinutes;
    return *stored;
}

void AbsenceOption::setMinutes(int minutes) {
    SettingsStore(SettingsStore::Scope::User).writeInteger(OrbentaKey, ValueName, minutes);
}
