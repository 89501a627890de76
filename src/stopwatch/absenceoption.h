#pragma once

// The option "Abwesenheit nach … Minuten": after how long away from the desktop the running
// stopwatch asks what to do with the time. Kept per user in the settings store.
namespace AbsenceOption {

constexpr int DefaultMinutes = 10;
constexpr int MinMinutes = 1;
constexpr int MaxMinutes = 240;

// The stored value; the default when none is stored or it lies outside the limits.
int minutes();
// Stores a value within the limits. Throws SettingsError when the store cannot be written.
void setMinutes(int minutes);

} // namespace AbsenceOption
