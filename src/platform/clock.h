#pragma once

#include <QDate>
#include <QDateTime>

// "Now" and "today" for the whole program: the new rows' dates, the follow-ups that are due,
// the dates a text leaves out. Tests fix the clock at a moment of their choosing.
namespace Clock {

// The local date and time.
QDateTime now();
QDate today();

// Fixes the clock at the moment (read as local time); an invalid moment lets it run again.
void setNow(const QDateTime& moment);

} // namespace Clock
