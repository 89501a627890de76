#pragma once

#include <QString>
#include <QtGlobal>
#include <optional>

// Exact fixed-point money value with four places after the point (19 significant digits),
// held as an integer count of ten-thousandths: 0,1 + 0,2 is exactly 0,3.
class Currency {
public:
    static constexpr qint64 Scale = 10000;

    Currency() = default;
    static Currency fromScaled(qint64 scaled) { return Currency(scaled); }
    // Reads amounts as German users write them: the comma separates the decimals, a point only
    // groups three digits ("1234,5", "-0,25", "1.500" is 1500, "1.234,50"). A point anywhere
    // else ("1.5", "1.50", "12.34.5"), decimal places beyond the fourth other than zeros
    // (nothing is rounded away), letters, blanks inside, empty text or an overflow give
    // std::nullopt.
    static std::optional<Currency> fromText(const QString& text);
    // The amount as the file holds it, a plain number any tool reads: an INTEGER of whole units
    // or a REAL, rounded to four places as fromDouble does; std::nullopt when it lies beyond
    // the range (1e300) and so is no amount.
    static std::optional<Currency> fromStoredInteger(qint64 units);
    static std::optional<Currency> fromStoredReal(double value);
    // Rounded half away from zero to four places, from the value's shortest decimal form
    // (1.00005 gives 1,0001); values beyond the range saturate, NaN gives 0.
    static Currency fromDouble(double value);

    qint64 scaled() const { return m_scaled; }
    double toDouble() const { return double(m_scaled) / Scale; }
    // How the file holds the amount: a whole amount as an INTEGER of units, any other as the
    // REAL nearest to it. Every whole amount reads back exactly, any other with at most 15
    // significant digits (so every amount below 100 billion); isStorable tells the rest.
    bool isWhole() const { return m_scaled % Scale == 0; }
    qint64 wholeUnits() const { return m_scaled / Scale; }
    double storedReal() const;
    bool isStorable() const;
    // Plain German number, no currency sign, no grouping, no trailing zeros: "1234,5", "0", "-3".
    QString toText() const;

    friend Currency operator+(Currency a, Currency b) { return Currency(a.m_scaled + b.m_scaled); }
    friend Currency operator-(Currency a, Currency b) { return Currency(a.m_scaled - b.m_scaled); }
    friend bool operator==(Currency a, Currency b) = default;

private:
    explicit Currency(qint64 scaled) : m_scaled(scaled) {}
    qint64 m_scaled = 0;
};
