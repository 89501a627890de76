/*
 * now() returns the stored moment while one is fixed, else the system's local time; an invalid
 * moment means not fixed.
 */
#include "platform/clock.h"

namespace {
QDateTime& fixedMoment() {
    static QDateTime moment;
    return moment;
}
} // namespace

QDateTime Clock::now() {
    const QDateTime& fixed = fixedMoment();
    return fixed.isValid() ? fixed : QDateTime::currentDateTime();
}

QDate Clock::today() {
    return now().date();
}

void Clock::setNow(const QDateTime& moment) {
    fixedMoment() = moment.isValid() ? moment.toLocalTime() : QDateTime();
}
