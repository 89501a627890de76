#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QtGlobal>

// How a client wants the effort of each time entry rounded before it is billed. The stored
// effort (Aufwand) is never changed: the rounding only decides the minutes billed.
//
// The effort is first taken to whole seconds (the nearest second of Aufwand x 86400, so that an
// effort of exactly 15 minutes is 900 seconds, not 899.99...). Without an interval ("keine")
// the seconds are taken to the nearest whole minute, half a minute upwards: 8:29 bills 8, 8:30
// bills 9, an exact minute stays exact. With an interval the seconds are rounded to a multiple
// of it by the mode: "aufrunden" to the next multiple, "kaufmännisch" to the nearest (half an
// interval upwards: 7:30 at 15 gives 15), "abrunden" to the one below; exact multiples stay.
// A negative effort (a period ending before it began) is rounded by its size and keeps its sign.
struct EffortRounding {
    enum class Mode { Up = 0, Commercial = 1, Down = 2 };

    int intervalMinutes = 0; // 0: "keine"
    Mode mode = Mode::Up;

    // From the client's stored columns Rundung and RundungArt (empty counts as 0); an unknown
    // mode counts as "aufrunden", a negative interval as none.
    static EffortRounding fromStored(int rundung, int rundungArt);

    // The effort in days (Aufwand) as whole seconds, the nearest one.
    static qint64 effortSeconds(double effortDays);
    int roundedMinutes(qint64 effortSeconds) const;
    int roundedMinutesOfEffort(double effortDays) const {
        return roundedMinutes(effortSeconds(effortDays));
    }

    // The choices the dialogs offer, in this order, with the texts they show: the intervals
    // 0, 5, 6, 10, 15, 30, 60 as "keine", "5 Minuten" ... "60 Minuten"; the modes as
    // "aufrunden", "kaufmännisch", "abrunden" (index = stored RundungArt).
    static QList<int> intervals();
    static QStringList intervalTexts();
    static QString intervalText(int minutes); // any number of minutes, "keine" for 0
    static QStringList modeTexts();
    static QString modeText(Mode mode);

    friend bool operator==(const EffortRounding&, const EffortRounding&) = default;
};
