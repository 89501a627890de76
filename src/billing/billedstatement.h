#pragma once

#include "billing/billingstatement.h"

class Connection;
struct Billing;

// The statement of a billing as it was billed, to print it again: its entries with the minutes,
// rate and amount stored when they were billed, in the order of date and start time, and the
// billing's sums; the client's address as it is now. Throws DataError.
BillingStatement billedStatement(Connection& connection, const Billing& billing);
