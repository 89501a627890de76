#pragma once

#include "data/currency.h"

#include <QString>
#include <optional>

// How much of a project's budget the value of its time (Projects.Leistungswert) has used. A
// project with a flat price (Pauschalpreis above 0) measures against the flat price, any other
// against its budget; without either (empty, 0 or less) there is nothing to measure against.
struct BudgetShare {
    Currency value;
    Currency measure; // the budget, or the flat price
    bool flatPrice = false;

    // Whole percent, rounded down: 74,99 % is 74, so a bar turns yellow only from 75 % on.
    qint64 percent() const;
    // Whether the value has reached the given percent of the measure, exactly.
    bool reaches(int percent) const;
};

std::optional<BudgetShare> budgetShare(std::optional<Currency> value,
                                       std::optional<Currency> budget,
                                       std::optional<Currency> flatPrice);

// The warning thresholds a change of value crossed upwards: 100 when it went from below 100 %
// to 100 % or more, else 75 likewise, else 0. Falling below and rising again crosses again.
int crossedThreshold(const std::optional<BudgetShare>& before,
                     const std::optional<BudgetShare>& after);

// An amount as German users read money: "1.234,50 €", to the cent (half away from zero).
QString moneyText(Currency amount);
