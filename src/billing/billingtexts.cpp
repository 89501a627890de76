/*
 * Turns amounts, minute counts, VAT percentages and periods into German display text. Amounts go
 * through cents, which rounds a Currency's scaled value to whole cents. centsText then writes
 * those cents with or without thousand points.
 */
#include "billing/billingtexts.h"

#include "billing/effortrounding.h"

#include <QDate>
#include <cstdlib>

namespace {

// The amount in whole cents, half a cent away from zero.
qint64 cents(Currency amount) {
    const qint64 scaled = amount.scaled();
    constexpr qint64 PerCent = Currency::Scale / 100;
    // Works on the magnitude so the half-cent test is the same for both signs: -12,345 becomes
    // -1235 cents.
    const qint64 whole = std::llabs(scaled) / PerCent;
    const qint64 rest = std::llabs(scaled) % PerCent;
    const qint64 rounded = whole + (rest * 2 >= PerCent ? 1 : 0);
    return scaled < 0 ? -rounded : rounded;
}

QString centsText(qint64 value, bool grouped) {
    const bool negative = value < 0;
    const qint64 size = negative ? -value : value;
    QString units = QString::number(size / 100);
    // Points are inserted from the right, which keeps the earlier positions valid: "1234567"
    // becomes "1.234.567".
    if (grouped)
        for (qsizetype at = units.size() - 3; at > 0; at -= 3)
            units.insert(at, QLatin1Char('.'));
    const QString text =
        units + QLatin1Char(',') + QString::number(size % 100).rightJustified(2, QLatin1Char('0'));
    return negative ? QLatin1Char('-') + text : text;
}

} // namespace

QString BillingTexts::money(Currency amount) {
    return centsText(cents(amount), true) + QStringLiteral(" €");
}

QString BillingTexts::plainMoney(Currency amount) {
    return centsText(cents(amount), false);
}

QString BillingTexts::hoursAndMinutes(qint64 minutes) {
    const QString sign = minutes < 0 ? QStringLiteral("-") : QString();
    // Sign and magnitude are handled separately: -15 gives "-0:15" and 125 gives "2:05".
    const qint64 size = std::llabs(minutes);
    return sign + QString::number(size / 60) + QLatin1Char(':') +
           QString::number(size % 60).rightJustified(2, QLatin1Char('0'));
}

qint64 BillingTexts::effortMinutes(double effortDays) {
    // Whole seconds first, as the rounding takes them, so 15 minutes stored are 15, not 14.
    const qint64 seconds = EffortRounding::effortSeconds(effortDays);
    return seconds / 60;
}

QString BillingTexts::vatLabel(Currency percent) {
    return QStringLiteral("MwSt. %1 %").arg(percent.toText());
}

QString BillingTexts::period(const QDate& from, const QDate& to) {
    return QStringLiteral("%1 bis %2")
        .arg(from.toString(QStringLiteral("dd.MM.yyyy")),
             to.toString(QStringLiteral("dd.MM.yyyy")));
}
