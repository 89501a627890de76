#pragma once

#include <QDate>
#include <QString>
#include <QStringList>

class Connection;

// How a recurring task comes back once it is done: every `every` days, weeks, months or years.
// Stored as Aufgaben.AWiederholung (the unit) and AWiederholungAlle (every).
struct RecurrenceRule {
    enum Unit { None = 0, Daily = 1, Weekly = 2, Monthly = 3, Yearly = 4 };
    static constexpr int MaxEvery = 99;

    int unit = None;
    int every = 1;

    bool recurs() const { return unit >= Daily && unit <= Yearly; }
    // The choices "keine" ... "jährlich", in the order of the units.
    static QStringList unitChoices();
    // The unit's name after "alle n": "Tage", "Wochen", "Monate", "Jahre"; empty for None.
    static QString unitText(int unit);

    // The date one step of the rule after `date`. Days and weeks are added as they are. Months
    // and years keep the day of month `anchorDay` where the month has it, and take the month's
    // last day where it is shorter: with anchor 31, 31.01 gives 28.02, which gives 31.03; with
    // anchor 29, 29.02.2028 yearly gives 28.02.2029 and comes back to 29.02.2032.
    QDate next(const QDate& date, int anchorDay) const;
};

// The renewal of recurring tasks in the database, without windows. A task with a rule belongs to
// a series, Aufgaben.ASerie: the Anr of the series' anchor, whose start, end and follow-up dates
// hold the days of the month the series keeps. A new rule makes a task the first of its series.
// When a recurring task is marked done, the next task of its series is added in the same write,
// unless the series has an open task already (one open task per series at most). When the user
// changes the rule or a date of an open task of a series, that task becomes the series' anchor:
// the series then keeps its days from there on, and the whole series points at it, so that it
// stays one series for the one-open-task rule.
class TaskRecurrence {
public:
    explicit TaskRecurrence(Connection& connection);

    // What the save of a task changed, as the editor saw it.
    struct Change {
        bool wasOpen = true;             // the task had no done date before (a new one neither)
        bool ruleOrDatesChanged = false; // the rule, AVon, ABis or AWV differ from before
    };
    struct Outcome {
        int copy = 0;               // the Anr of the next task added, 0 for none
        bool seriesChanged = false; // ASerie of the task (or its series) was written
    };

    // Inside the write that stores task anr, before its row is written: locks the task and the
    // other tasks of its series, so that two users marking tasks of one series done one after
    // the other add one next task between them, not two. Nothing for a new task (anr 0).
    void lockSeriesOf(int anr);

    // Inside the write, right after task anr was stored: keeps its series and, when it was just
    // marked done, adds the next task of its series. Throws DataError.
    Outcome taskStored(int anr, const Change& change);

private:
    bool seriesHasOpenTask(int series);
    int addNextTask(int anr, int series, const RecurrenceRule& rule);

    Connection& m_connection;
};
