#pragma once

#include "data/currency.h"

#include <QString>
#include <optional>

// How much of a project's budget the value of its time (Projects.Leistungswert) has used, as
// the lists and the details page show it. A project with a flat price (Pauschalpreis above 0)
// measures against the flat price, any other against its budget; without either there is
// nothing to measure against (BudgetUse in projectvalue.h).
struct BudgetShare {
    Currency value;
    Currency measure; // the budget, or the flat price
    bool flatPrice = false;

    // Whole percent, rounded down: 74,99 % is 74, so a bar turns yellow only from 75 % on.
    int percent() const;
};

std::optional<BudgetShare> budgetShare(std::optional<Currency> value,
                                       std::optional<Currency> budget,
                                       std::optional<Currency> flatPrice);

// An amount as German users read money: "1.234,50 €", to the cent (half away from zero).
QString moneyText(Currency amount);
