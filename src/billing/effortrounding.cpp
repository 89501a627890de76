/*
 * Turns a client's stored rounding columns into an EffortRounding and applies it to time entries.
 * An effort in days goes to whole seconds through effortSeconds, then roundedMinutes rounds those
 * seconds to the interval by the mode. The remaining functions give the dialogs their interval and
 * mode choices and texts.
 */
#include "billing/effortrounding.h"

#include <cmath>
#include <cstdlib>

EffortRounding EffortRounding::fromStored(int rundung, int rundungArt) {
    EffortRounding rounding;
    rounding.intervalMinutes = rundung > 0 ? rundung : 0;
    switch (rundungArt) {
    case 1:
        rounding.mode = Mode::Commercial;
        break;
    case 2:
        rounding.mode = Mode::Down;
        break;
    default:
        rounding.mode = Mode::Up;
        break;
    }
    return rounding;
}

qint64 EffortRounding::effortSeconds(double effortDays) {
    // A NaN or infinite effort counts as 0 seconds, since llround has no meaningful result for it.
    if (!std::isfinite(effortDays))
        return 0;
    return qint64(std::llround(effortDays * 86400.0));
}

int EffortRounding::roundedMinutes(qint64 effortSeconds) const {
    const qint64 size = std::llabs(effortSeconds);
    const int sign = effortSeconds < 0 ? -1 : 1;
    // Without an interval, 509 seconds (8:29) gives (509 + 30) / 60 = 8 and 510 seconds gives 540
    // / 60 = 9.
    if (intervalMinutes <= 0)
        return sign * int((size + 30) / 60);
    const qint64 interval = qint64(intervalMinutes) * 60;
    qint64 intervals = size / interval;
    const qint64 rest = size % interval;
    // At 15 minutes (900 s) and 450 s: intervals 0, rest 450; Up gives 15, Commercial 15 since 2 ×
    // 450 ≥ 900, Down 0. The sign is applied afterwards, so −450 s gives −15.
    switch (mode) {
    case Mode::Up:
        if (rest > 0)
            ++intervals;
        break;
    case Mode::Commercial:
        if (2 * rest >= interval)
            ++intervals;
        break;
    case Mode::Down:
        break;
    }
    return sign * int(intervals * intervalMinutes);
}

QList<int> EffortRounding::intervals() {
    return {0, 5, 6, 10, 15, 30, 60};
}

QString EffortRounding::intervalText(int minutes) {
    if (minutes <= 0)
        return QStringLiteral("keine");
    return QString::number(minutes) + QStringLiteral(" Minuten");
}

QStringList EffortRounding::intervalTexts() {
    QStringList texts;
    for (const int minutes : intervals())
        texts << intervalText(minutes);
    return texts;
}

QStringList EffortRounding::modeTexts() {
    return {modeText(Mode::Up), modeText(Mode::Commercial), modeText(Mode::Down)};
}

QString EffortRounding::modeText(Mode mode) {
    switch (mode) {
    case Mode::Commercial:
        return QStringLiteral("kaufmännisch");
    case Mode::Down:
        return QStringLiteral("abrunden");
    case Mode::Up:
        // Up leaves the switch for the return below, which also catches a Mode value outside the
        // enum.
        break;
    }
    return QStringLiteral("aufrunden");
}
