#pragma once

#include "billing/budgetshare.h"

#include <QString>
#include <functional>
#include <optional>

class Connection;

// The budget of one project as stored: its title and the share of its budget (or flat price)
// the value of its time has used.
struct ProjectBudget {
    QString title;
    std::optional<BudgetShare> share;
};

namespace BudgetWatch {

ProjectBudget read(Connection& connection, int nr);

// "Das Budget des Projekts '<Titel>' ist zu 80 % verbraucht." when the value went from below
// 75 % (or 100 %) to that share or more, with the share reached; empty otherwise. Later changes
// above the same threshold warn no more; falling below and rising again warns again.
QString warning(const ProjectBudget& before, const ProjectBudget& after);

// Runs a change of the project's time entries as one write (or inside the running one), the
// project's row locked first as every writer of its entries locks it, and gives the warning
// the change calls for. Both shares are read inside the write, so another user's change in
// between counts for that user alone. Throws what the change throws; nothing is stored then.
QString watch(Connection& connection, int nr, const std::function<void()>& change);

} // namespace BudgetWatch
