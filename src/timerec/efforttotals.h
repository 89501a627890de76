#pragma once

#include "data/currency.h"

#include <QList>
#include <functional>

class Connection;
class Tdm;

// The effort-total rule, the one place where the total effort of a task (Aufgaben.AGesamtZeit,
// in days) and of a project (Projects.GesamtZeit, as duration text) is written. It runs after
// every save and every deletion of a time entry. The sums are taken in the database over all
// entries of the task or project; a sum over no entries is 0. With the project's total it
// writes the value of the project's time (Projects.Leistungswert, see ProjectValue).
class EffortTotals {
public:
    explicit EffortTotals(Tdm& dm);

    // The task list's re-run for the open project, once a task total has been written.
    void setTaskListRerun(std::function<void()> rerun) { m_rerunTaskList = std::move(rerun); }

    // Stores a change of time entries together with the totals it changes, as one write:
    // first the rows of the project and of the tasks are locked (lockTotals), then `change`
    // posts or deletes the entries, then the totals are summed and written (as update does),
    // then everything is committed. Another user saving to the same task or project meanwhile
    // waits, so no total misses an entry. When a step fails nothing of it is stored, and the
    // datasets that posted or deleted inside show their rows as before (an editor keeps what
    // was typed). Throws DataError.
    void store(const std::function<void()>& change, const QList<int>& tasks, int project);

    // The totals of the given tasks (0 means no task; a number twice counts once; a number of no
    // existing task is skipped, no row is ever created), then the task list's re-run when there
    // was a task, then the total of the entry's project. That is the open project (the current
    // row of Projekte, which shows the new total at once); should the project list have been
    // re-run meanwhile, the project's own row is written instead, never another's.
    // The totals are stored in one write, all of them or none, with their rows locked first.
    // Throws DataError; the steps after a failing one are not carried out.
    void update(const QList<int>& tasks, int project) { store({}, tasks, project); }

    // Inside a write: locks the project's row, then the tasks' rows, each in key order, as
    // every writer of entries and totals does, so that two of them never wait for each other.
    static void lockTotals(Connection& connection, const QList<int>& tasks, int project);

    // The sum of Aufwand of the entries with the given task or project, in days.
    double taskSum(int anr);
    double projectSum(int nr);

private:
    bool projectExists(int nr);
    double sum(const QString& condition);
    void writeTaskTotal(int anr, double total);
    void writeProjectTotal(int nr, const QString& total, Currency value);
    void writeTotals(const QList<int>& tasks, int project);

    Tdm& m_dm;
    std::function<void()> m_rerunTaskList;
};
