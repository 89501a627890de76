/*
 * Builds a BudgetShare from a value and a budget or flat price, and formats amounts as German
 * money text. budgetShare gives nothing when BudgetUse::measure finds no measure; percent then
 * hands the share's value and measure to BudgetUse::percent.
 */
#include "billing/budgetshare.h"

#include "billing/projectvalue.h"

#include <QLocale>

int BudgetShare::percent() const {
    // A percentage that BudgetUse cannot give reads as 0.
    return BudgetUse::percent(value, measure).value_or(0);
}

std::optional<BudgetShare> budgetShare(std::optional<Currency> value,
                                       std::optional<Currency> budget,
                                       std::optional<Currency> flatPrice) {
    const std::optional<Currency> measure = BudgetUse::measure(budget, flatPrice);
    if (!measure)
        return std::nullopt;
    BudgetShare share;
    // A missing value counts as zero; flatPrice is set only for a positive flat price.
    share.value = value.value_or(Currency());
    share.measure = *measure;
    share.flatPrice = flatPrice && flatPrice->scaled() > 0;
    return share;
}

QString moneyText(Currency amount) {
    constexpr qint64 PerCent = Currency::Scale / 100;
    const qint64 scaled = amount.scaled();
    // C++ division truncates toward zero, so rest carries the amount's sign, and the rounding step
    // moves the cents away from zero when half a cent or more remains.
    const qint64 rest = scaled % PerCent;
    qint64 cents = scaled / PerCent;
    if (2 * qAbs(rest) >= PerCent)
        cents += scaled < 0 ? -1 : 1;
    // Digits and grouping from the German locale's own data, never the machine's.
    const QLocale german(QLocale::German, QLocale::Germany);
    const QString units = german.toString(qAbs(cents) / 100);
    const QString text =
        units + u',' +
        QStringLiteral("%1").arg(qlonglong(qAbs(cents) % 100), 2, 10, QLatin1Char('0'));
    return (cents < 0 ? QStringLiteral("-") : QString()) + text + QStringLiteral(" €");
}
