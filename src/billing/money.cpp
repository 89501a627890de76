#include "billing/money.h"

namespace {

// numerator / denominator rounded half away from zero (denominator > 0).
qint64 roundedQuotient(__int128 numerator, __int128 denominator) {
    const bool negative = numerator < 0;
    const __int128 size = negative ? -numerator : numerator;
    const __int128 quotient = (2 * size + denominator) / (2 * denominator);
    return qint64(negative ? -quotient : quotient);
}

constexpr qint64 CentScaled = Currency::Scale / 100;

} // namespace

namespace BillingMoney {

Currency lineAmount(qint64 minutes, Currency hourlyRate) {
    // minutes x rate / 60 in ten-thousandths, taken to whole cents.
    const __int128 product = __int128(minutes) * hourlyRate.scaled();
    return Currency::fromScaled(roundedQuotient(product, __int128(60) * CentScaled) * CentScaled);
}

Currency vatOf(Currency net, Currency percent) {
    // net x (percent / 10000 scaled) / 100, to whole cents.
    const __int128 product = __int128(net.scaled()) * percent.scaled();
    return Currency::fromScaled(
        roundedQuotient(product, __int128(100) * Currency::Scale * CentScaled) * CentScaled);
}

Currency toCent(Currency amount) {
    return Currency::fromScaled(roundedQuotient(amount.scaled(), CentScaled) * CentScaled);
}

} // namespace BillingMoney
