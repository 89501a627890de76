#pragma once

// The option "Erinnerungen anzeigen", kept for each user in the settings store (on unless the
// user turned it off).
namespace ReminderOption {

bool shown();
// Throws SettingsError when the settings cannot be written.
void setShown(bool shown);

} // namespace ReminderOption
