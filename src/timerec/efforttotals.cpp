#include "timerec/efforttotals.h"

#include "billing/projectvalue.h"
#include "data/datetimevalue.h"
#include "data/tdm.h"
#include "data/transaction.h"

#include <algorithm>

EffortTotals::EffortTotals(Tdm& dm) : m_dm(dm) {}

double EffortTotals::sum(const QString& condition) {
    Dataset& query = m_dm.SumQuery;
    query.close();
    query.setSql(QStringLiteral("Select SUM(Aufwand) as summeaufwand from PRZeiten where ") +
                 condition);
    query.open();
    // No entry gives no number at all: the total is then 0.
    const double total = query.fieldByName(QStringLiteral("summeaufwand")).asFloat();
    query.close();
    return total;
}

double EffortTotals::taskSum(int anr) {
    return sum(QStringLiteral("AID=") + QString::number(anr));
}

double EffortTotals::projectSum(int nr) {
    return sum(QStringLiteral("PRID=") + QString::number(nr));
}

void EffortTotals::writeTaskTotal(int anr, double total) {
    Dataset& tasks = m_dm.Aufgaben;
    tasks.close();
    tasks.setSql(QStringLiteral("Select * from Aufgaben where ANr=") + QString::number(anr));
    tasks.open();
    // Entries keep the number of a deleted task; editing an empty result would add a row.
    if (tasks.isEmpty())
        return;
    tasks.edit();
    tasks.fieldByName(QStringLiteral("AGesamtZeit")).setAsDateTime(total);
    tasks.post();
}

void EffortTotals::writeProjectTotal(int nr, const QString& total, Currency value) {
    Dataset& projects = m_dm.Projekte;
    const bool current = projects.active() && projects.recNo() >= 0 &&
                         projects.fieldByName(QStringLiteral("Nr")).asInteger() == nr;
    Dataset own(m_dm.ADOConnection1, QStringLiteral("Projektsumme"));
    if (!current) {
        own.setSql(QStringLiteral("Select * from Projects where Nr=") + QString::number(nr));
        own.open();
        if (own.isEmpty())
            return;
    }
    Dataset& row = current ? projects : own;
    row.edit();
    try {
        row.fieldByName(QStringLiteral("GesamtZeit")).setAsString(total);
        // A project row read without the column (a list of chosen columns) gets it by itself.
        const bool valueInRow = row.fieldIndex(QStringLiteral("Leistungswert")) >= 0;
        if (valueInRow)
            row.fieldByName(QStringLiteral("Leistungswert")).setAsCurrency(value);
        row.post();
        if (!valueInRow)
            ProjectValue::store(m_dm.ADOConnection1, nr, value);
    } catch (...) {
        row.cancel();
        throw;
    }
}

void EffortTotals::lockTotals(Connection& connection, const QList<int>& tasks, int project) {
    if (project != 0)
        connection.lockRows(QStringLiteral("Projects"),
                            QStringLiteral("Nr=") + QString::number(project));
    QStringList numbers;
    for (const int anr : tasks) {
        if (anr != 0)
            numbers << QString::number(anr);
    }
    if (!numbers.isEmpty())
        connection.lockRows(QStringLiteral("Aufgaben"), QStringLiteral("Anr in (") +
                                                            numbers.join(QLatin1Char(',')) +
                                                            QLatin1Char(')'));
}

bool EffortTotals::projectExists(int nr) {
    Dataset project(m_dm.ADOConnection1, QStringLiteral("Projekt"));
    project.setSql(QStringLiteral("Select Nr from Projects where Nr=") + QString::number(nr));
    project.open();
    return !project.isEmpty();
}

void EffortTotals::store(const std::function<void()>& change, const QList<int>& tasks,
                         int project) {
    Connection& connection = m_dm.ADOConnection1;
    const bool withTask = std::any_of(tasks.begin(), tasks.end(), [](int anr) { return anr != 0; });
    try {
        connection.write([&] {
            lockTotals(connection, tasks, project);
            // An entry of a project deleted meanwhile would be stored for no project: once the
            // deletion has its lock released, the project's row is gone.
            if (change && project != 0 && !projectExists(project))
                throw DataError(QStringLiteral("Das Projekt wurde inzwischen von einem anderen "
                                               "Benutzer gelöscht."));
            if (change)
                change();
            writeTotals(tasks, project);
        });
    } catch (...) {
        // The task list must show the stored totals, not those of the write rolled back, nor
        // the one task loaded for its total.
        if (withTask && m_rerunTaskList) {
            try {
                m_rerunTaskList();
            } catch (...) {
            }
        }
        throw;
    }
}

void EffortTotals::writeTotals(const QList<int>& tasks, int project) {
    QList<int> done;
    for (const int anr : tasks) {
        if (anr == 0 || done.contains(anr))
            continue;
        done << anr;
        writeTaskTotal(anr, taskSum(anr));
    }
    if (!done.isEmpty() && m_rerunTaskList)
        m_rerunTaskList();

    if (project != 0)
        writeProjectTotal(project, showtime(projectSum(project)),
                          ProjectValue::compute(m_dm.ADOConnection1, project));
}
