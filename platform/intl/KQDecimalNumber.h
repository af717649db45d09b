#pragma once

#include <compare>
#include <cstdint>
#include <string>
#include <string_view>

enum class KQRoundingMode {
    Plain,    // halves away from zero
    Down,     // toward minus infinity
    Up,       // toward plus infinity
    Bankers,  // halves to the even neighbour
};

// A decimal number of at most 38 significant digits: an unsigned 128-bit
// mantissa, a sign and a base-10 exponent in [-128, 127], or not-a-number.
// It is never infinite: a value beyond the range reads as not-a-number.
class KQDecimalNumber {
public:
    using Mantissa = unsigned __int128;
    static constexpr int kMaximumDigits = 38;
    static constexpr int kMinimumExponent = -128;
    static constexpr int kMaximumExponent = 127;

    KQDecimalNumber() = default;  // zero

    static KQDecimalNumber zero() { return {}; }
    static KQDecimalNumber notANumber();
    static KQDecimalNumber fromInteger(int64_t value);
    // Shortest text that reads back as the same double; not-a-number for
    // infinities and NaN.
    static KQDecimalNumber fromDouble(double value);
    // Optional sign, digits with at most one ".", optional "e"/"E" exponent;
    // the whole text must match, whatever the locale. Digits past the 38th
    // are rounded away. Anything else gives not-a-number.
    static KQDecimalNumber fromString(std::string_view text);
    // Mantissas wider than 38 digits are rounded.
    static KQDecimalNumber fromParts(Mantissa mantissa, int exponent, bool negative);

    bool isNaN() const { return nan_; }
    bool isZero() const { return !nan_ && mantissa_ == 0; }
    bool isNegative() const { return negative_; }
    Mantissa mantissa() const { return mantissa_; }
    int exponent() const { return exponent_; }

    // Plain positional text with "." as separator and no exponent: "-12.5",
    // "1200", "0.003", "0", "NaN". Trailing fraction zeros are not kept.
    std::string stringValue() const;
    double doubleValue() const;

    // `scale` fraction digits remain (a negative scale rounds to tens,
    // hundreds, ...).
    KQDecimalNumber rounded(int scale, KQRoundingMode mode) const;

    // Not-a-number is unordered, and unequal even to itself.
    std::partial_ordering operator<=>(const KQDecimalNumber& other) const;
    bool operator==(const KQDecimalNumber& other) const { return (*this <=> other) == 0; }

private:
    Mantissa mantissa_ = 0;
    int exponent_ = 0;
    bool negative_ = false;
    bool nan_ = false;
};
