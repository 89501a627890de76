#pragma once

#include "data/currency.h"

#include <QString>
#include <optional>

class Connection;

// The value of a project's time (Projects.Leistungswert): its billable entries at their rates,
// the billed ones at the amount billed (AbrBetrag), the others at the rate and the client's
// rounding that apply now (entries with no rate count 0). It is stored like the effort totals:
// in the same write that stores a time entry (EffortTotals), and again whenever a rate or a
// rounding changes, through the recompute functions here. A dataset holding the project's row
// shows the new value after it is reopened or refreshed.
namespace ProjectValue {

// The value as it is now, computed from the entries. Throws DataError.
Currency compute(const Connection& connection, int project);

// Each of these computes and stores the value in one write (or inside the one running), with
// the project rows locked first as the effort totals lock them. Throws DataError.
void recomputeProject(Connection& connection, int project);
// The project of the task.
void recomputeTask(Connection& connection, int task);
// Every project whose Auftraggeber is that client's name.
void recomputeClient(Connection& connection, const QString& clientName);

// Stores a value computed before, inside a running write that holds the project's lock.
void store(Connection& connection, int project, Currency value);

} // namespace ProjectValue

// How much of a project's budget its time has used. The measure is the flat price
// (Pauschalpreis) when one is set (above 0), else the budget (Budget); a project with neither
// has no measure.
namespace BudgetUse {

std::optional<Currency> measure(const std::optional<Currency>& budget,
                                const std::optional<Currency>& flatPrice);
// The whole percent used (rounded down, so 99.9 % is 99); nothing without a measure.
std::optional<int> percent(Currency value, const std::optional<Currency>& measure);

// The threshold a change of the value crossed upwards: 100, 75, or 0 (none, also when it fell
// or there is no measure); percent is the percentage after the change.
struct Crossing {
    int threshold = 0;
    int percent = 0;
};
Crossing crossing(Currency before, Currency after, const std::optional<Currency>& measure);

// "Das Budget des Projekts '<Titel>' ist zu 80 % verbraucht."
QString warningText(const QString& projectTitle, int percent);

} // namespace BudgetUse
