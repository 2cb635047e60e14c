#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace sqlite {

// An exact decimal number: mantissa × 10^-scale. Amounts are added as decimals, not as
// binary doubles, so that 0.1 + 0.2 - 0.3 is exactly 0 and a balanced entry reads as balanced.
struct Decimal {
    __int128 mantissa = 0;
    int scale = 0;

    static std::optional<Decimal> parse(const char* text); // "12.5", "-1e-3", " 7 "
    static Decimal fromInteger(std::int64_t v);
    // A double as its 15-significant-digit decimal text, the precision the engine keeps.
    static std::optional<Decimal> fromDouble(double v);

    // Each returns nullopt on overflow (the caller falls back to doubles).
    static std::optional<Decimal> add(Decimal a, Decimal b);
    static std::optional<Decimal> multiply(Decimal a, Decimal b);

    Decimal negated() const { return Decimal{-mantissa, scale}; }
    bool isZero() const { return mantissa == 0; }
    // Round half away from zero to `digits` decimals (negative: to tens, hundreds...).
    Decimal rounded(int digits) const;
    Decimal truncated(int digits) const;

    bool isWhole() const;
    std::optional<std::int64_t> toInteger() const; // when whole and in range
    double toDouble() const;
    std::string toString() const; // plain notation, no exponent, no trailing zeros
};

// The text of a number as Oracle writes it when converting to text: whole numbers without
// a fraction ("2", not "2.0"), others with up to 15 significant digits and no zero before
// the decimal point (".5", "-.5").
std::string numberText(double v);

} // namespace sqlite
