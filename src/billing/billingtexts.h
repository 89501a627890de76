#pragma once

#include "data/currency.h"

#include <QDate>
#include <QString>

// How the billing windows, the statement report and its CSV file write amounts and efforts.
namespace BillingTexts {

// "1.234,50 €": the amount to the cent (half away from zero), points grouping the thousands.
QString money(Currency amount);
// "1234,50": the amount to the cent without grouping or sign, as the CSV file holds it.
QString plainMoney(Currency amount);
// "1:30", "12:05", "-0:15": whole minutes as hours and minutes.
QString hoursAndMinutes(qint64 minutes);
// The whole minutes of a stored effort in days, seconds dropped as the duration text drops them.
qint64 effortMinutes(double effortDays);
// "MwSt. 19 %", "MwSt. 7,5 %".
QString vatLabel(Currency percent);
// "01.11.2026 bis 30.11.2026".
QString period(const QDate& from, const QDate& to);

} // namespace BillingTexts
