#pragma once

#include "billing/billingstatement.h"

class Connection;

// Builds statements; shared by the billing service and the checks inside its writes.
namespace StatementBuilder {

// The line's rounded minutes, rate and amount from its task and effort at the given rates.
void price(BillingLine& line, const ProjectRates& rates);

// The statement of a project from `from` to `to`, with the VAT percentage given. Throws
// DataError.
BillingStatement build(const Connection& connection, int project, const QDate& from,
                       const QDate& to, Currency vatPercent);

} // namespace StatementBuilder
