#include "billing/budgetshare.h"

#include <QLocale>

qint64 BudgetShare::percent() const {
    // Exact: scaled amounts of up to 19 digits times 100 need more than 64 bits.
    const __int128 share = __int128(value.scaled()) * 100;
    const __int128 measured = measure.scaled();
    __int128 whole = share / measured;
    if (share % measured != 0 && (share < 0) != (measured < 0))
        --whole; // rounded down, below zero too
    return qint64(whole);
}

bool BudgetShare::reaches(int percent) const {
    return __int128(value.scaled()) * 100 >= __int128(measure.scaled()) * percent;
}

std::optional<BudgetShare> budgetShare(std::optional<Currency> value,
                                       std::optional<Currency> budget,
                                       std::optional<Currency> flatPrice) {
    BudgetShare share;
    share.value = value.value_or(Currency());
    if (flatPrice && flatPrice->scaled() > 0) {
        share.measure = *flatPrice;
        share.flatPrice = true;
    } else if (budget && budget->scaled() > 0) {
        share.measure = *budget;
    } else {
        return std::nullopt;
    }
    return share;
}

int crossedThreshold(const std::optional<BudgetShare>& before,
                     const std::optional<BudgetShare>& after) {
    if (!after)
        return 0;
    for (const int threshold : {100, 75}) {
        if (after->reaches(threshold) && !(before && before->reaches(threshold)))
            return threshold;
    }
    return 0;
}

QString moneyText(Currency amount) {
    constexpr qint64 PerCent = Currency::Scale / 100;
    const qint64 scaled = amount.scaled();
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
