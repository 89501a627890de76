#pragma once

#include "data/currency.h"

// The arithmetic of billed amounts, exact on Currency's ten-thousandths: every result is
// rounded commercially (half away from zero) to the cent, never through binary floating point.
namespace BillingMoney {

// The amount for rounded minutes at an hourly rate: minutes x rate / 60, to the cent.
Currency lineAmount(qint64 minutes, Currency hourlyRate);
// The VAT of a net sum at a percentage (19; 7; 16,5): net x percent / 100, to the cent.
Currency vatOf(Currency net, Currency percent);
// An amount to the cent.
Currency toCent(Currency amount);
// The VAT percentage the options hold when none is set.
inline Currency defaultVatPercent() {
    return Currency::fromScaled(19 * Currency::Scale);
}

} // namespace BillingMoney
