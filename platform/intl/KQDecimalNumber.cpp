/*
 * Implements decimal numbers as a sign, a whole mantissa of at most 38 digits and a power of ten,
 * so that decimal fractions stay exact. Integers, doubles and text all end in fromParts, which
 * accepts parts already in normal form and sends others through make to be rounded, stripped of
 * trailing zeros and fitted to the exponent range. Values too large become not-a-number and values
 * too small become zero. Rounding, comparison and printing read the normalized parts, and
 * dropDigits is the one place that decides how lost digits round.
 */
#include "platform/intl/KQDecimalNumber.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

namespace kq::detail {
namespace {

using Mantissa = KQDecimalNumber::Mantissa;

Mantissa powerOfTen(int n)
{
    Mantissa value = 1;
    for (int i = 0; i < n; ++i)
        value *= 10;
    return value;
}

const Mantissa kMantissaLimit = powerOfTen(KQDecimalNumber::kMaximumDigits);  // exclusive

// Zero counts as one digit.
int digitCount(Mantissa m)
{
    int count = 1;
    while (m >= 10) {
        m /= 10;
        ++count;
    }
    return count;
}

std::string digitsOf(Mantissa m)
{
    std::string digits;
    do {
        digits.push_back(static_cast<char>('0' + static_cast<int>(m % 10)));
        m /= 10;
    } while (m != 0);
    std::reverse(digits.begin(), digits.end());
    return digits;
}

// Drops `count` low digits from m under `mode`, for a number of the given sign.
Mantissa dropDigits(Mantissa m, int count, bool negative, KQRoundingMode mode)
{
    if (count <= 0)
        return m;
    Mantissa quotient = 0;
    Mantissa remainder = m;
    Mantissa half = 0;
    // 10^39 is more than 128 bits can hold, so no divisor is built. The whole of m is then the
    // remainder and lies below half, so Plain and Bankers give 0, while Down and Up may still give
    // 1.
    bool belowHalfAlways = count > KQDecimalNumber::kMaximumDigits;
    if (!belowHalfAlways) {
        Mantissa divisor = powerOfTen(count);
        quotient = m / divisor;
        remainder = m % divisor;
        half = divisor / 2;
    }
    if (remainder == 0)
        return quotient;
    bool up = false;
    // m is a magnitude, so a directed mode needs the sign. Down goes towards negative infinity:
    // dropping one digit of 121 gives 12 for a positive number and 13 for a negative one. Up is
    // the mirror image.
    switch (mode) {
    case KQRoundingMode::Plain:
        up = !belowHalfAlways && remainder >= half;
        break;
    case KQRoundingMode::Bankers:
        // An exact half goes to the even neighbour: 125 gives 12 and 135 gives 14, where Plain
        // gives 13 and 14.
        up = !belowHalfAlways && (remainder > half || (remainder == half && (quotient & 1) != 0));
        break;
    case KQRoundingMode::Down:
        up = negative;
        break;
    case KQRoundingMode::Up:
        up = !negative;
        break;
    }
    return up ? quotient + 1 : quotient;
}

}  // namespace
}  // namespace kq::detail

using namespace kq::detail;

KQDecimalNumber KQDecimalNumber::notANumber()
{
    KQDecimalNumber n;
    n.nan_ = true;
    return n;
}

KQDecimalNumber KQDecimalNumber::fromInteger(int64_t value)
{
    bool negative = value < 0;
    // Widened before negating, since the magnitude of the smallest int64_t does not fit in
    // int64_t.
    Mantissa magnitude = negative ? static_cast<Mantissa>(-static_cast<__int128>(value)) : static_cast<Mantissa>(value);
    return fromParts(magnitude, 0, negative);
}

KQDecimalNumber KQDecimalNumber::fromDouble(double value)
{
    if (!std::isfinite(value))
        return notANumber();
    char text[64];
    // to_chars writes the shortest text that reads back as the same double, so 0.1 becomes one
    // tenth and not its long binary expansion.
    auto result = std::to_chars(text, text + sizeof text, value);
    return fromString(std::string_view(text, static_cast<size_t>(result.ptr - text)));
}

namespace kq::detail {
namespace {

// Brings any parts into normal form. The order matters: excess digits are cut first, then zeros
// are stripped, then the exponent is fitted. The result goes back through fromParts, whose check
// it must pass, or the two would call each other without end.
KQDecimalNumber make(Mantissa mantissa, int64_t exponent, bool negative)
{
    // Keep at most 38 digits.
    if (mantissa >= kMantissaLimit) {
        int extra = digitCount(mantissa) - KQDecimalNumber::kMaximumDigits;
        mantissa = dropDigits(mantissa, extra, negative, KQRoundingMode::Plain);
        exponent += extra;
        if (mantissa >= kMantissaLimit) {
            mantissa /= 10;
            exponent += 1;
        }
    }
    // Zero has a single form, with no sign and no leftover exponent.
    if (mantissa == 0)
        return KQDecimalNumber();
    // Equal values end with equal parts: 1200 with exponent 0 becomes 12 with exponent 2.
    while (mantissa % 10 == 0 && exponent < KQDecimalNumber::kMaximumExponent) {
        mantissa /= 10;
        ++exponent;
    }
    // An exponent that is too high can be lowered by giving the mantissa zeros while there is
    // room: 5 at two above the maximum becomes 500 at the maximum. This is why trailing zeros are
    // allowed at the maximum exponent.
    while (exponent > KQDecimalNumber::kMaximumExponent && mantissa * 10 < kMantissaLimit) {
        mantissa *= 10;
        --exponent;
    }
    if (exponent > KQDecimalNumber::kMaximumExponent)
        return KQDecimalNumber::notANumber();
    if (exponent < KQDecimalNumber::kMinimumExponent) {
        int64_t shift = KQDecimalNumber::kMinimumExponent - exponent;
        // The cap keeps the cast in range and changes nothing, as any count above 38 already
        // rounds to zero here.
        int drop = shift > 64 ? 64 : static_cast<int>(shift);
        mantissa = dropDigits(mantissa, drop, negative, KQRoundingMode::Plain);
        exponent = KQDecimalNumber::kMinimumExponent;
        if (mantissa == 0)
            return KQDecimalNumber();
    }
    return KQDecimalNumber::fromParts(mantissa, static_cast<int>(exponent), negative);
}

}  // namespace
}  // namespace kq::detail

KQDecimalNumber KQDecimalNumber::fromParts(Mantissa mantissa, int exponent, bool negative)
{
    // Parts already in normal form skip make; this test and make's result must agree on what
    // normal means.
    if (mantissa >= kMantissaLimit || mantissa == 0 || exponent > kMaximumExponent
        || exponent < kMinimumExponent || (mantissa % 10 == 0 && exponent < kMaximumExponent))
        return make(mantissa, exponent, negative);
    KQDecimalNumber n;
    n.mantissa_ = mantissa;
    n.exponent_ = exponent;
    n.negative_ = negative;
    return n;
}

// Reads an optional sign, digits with at most one point, and an optional exponent. The whole text
// must match: a space, a trailing letter or an "e" without digits gives not-a-number, while ".5"
// and "5." are accepted.
KQDecimalNumber KQDecimalNumber::fromString(std::string_view text)
{
    size_t pos = 0;
    bool negative = false;
    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) {
        negative = text[pos] == '-';
        ++pos;
    }

    Mantissa mantissa = 0;
    int64_t exponent = 0;
    int kept = 0;
    int digits = 0;
    bool seenPoint = false;
    // Digits past the 38th only decide the rounding, halves away from zero.
    int firstDropped = -1;
    for (; pos < text.size(); ++pos) {
        char c = text[pos];
        if (c == '.') {
            if (seenPoint)
                return notANumber();
            seenPoint = true;
            continue;
        }
        if (c < '0' || c > '9')
            break;
        ++digits;
        int d = c - '0';
        // Leading zeros use up none of the 38 digits, but after the point they still move the
        // exponent: "0.005" gives mantissa 5 and exponent -3.
        if (kept == 0 && d == 0) {
            if (seenPoint)
                --exponent;
            continue;
        }
        if (kept < kMaximumDigits) {
            mantissa = mantissa * 10 + static_cast<Mantissa>(d);
            ++kept;
            if (seenPoint)
                --exponent;
        } else {
            if (firstDropped < 0)
                firstDropped = d;
            // A dropped digit before the point still counts as a place, so the exponent grows in
            // its stead.
            if (!seenPoint)
                ++exponent;
        }
    }
    // Zeros count here, so "0" is a number while "." and "-" are not.
    if (digits == 0)
        return notANumber();

    if (pos < text.size() && (text[pos] == 'e' || text[pos] == 'E')) {
        ++pos;
        bool negativeExponent = false;
        if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) {
            negativeExponent = text[pos] == '-';
            ++pos;
        }
        size_t start = pos;
        // Capped at a million inside the loop so that a long run of exponent digits cannot
        // overflow, yet is still read to its end.
        int64_t value = 0;
        for (; pos < text.size() && text[pos] >= '0' && text[pos] <= '9'; ++pos)
            value = std::min<int64_t>(value * 10 + (text[pos] - '0'), 1'000'000);
        if (pos == start)
            return notANumber();
        exponent += negativeExponent ? -value : value;
    }
    if (pos != text.size())
        return notANumber();

    if (firstDropped >= 5)
        mantissa += 1;
    return make(mantissa, exponent, negative && mantissa != 0);
}

std::string KQDecimalNumber::stringValue() const
{
    if (nan_)
        return "NaN";
    if (mantissa_ == 0)
        return "0";
    std::string digits = digitsOf(mantissa_);
    std::string text = negative_ ? "-" : "";
    if (exponent_ >= 0) {
        text += digits;
        text.append(static_cast<size_t>(exponent_), '0');
        return text;
    }
    // The point goes in by digit count: 1234 with exponent -2 gives "12.34", and 5 with exponent
    // -3 needs two zeros of padding for "0.005".
    size_t fraction = static_cast<size_t>(-exponent_);
    if (digits.size() > fraction) {
        text += digits.substr(0, digits.size() - fraction);
        text += '.';
        text += digits.substr(digits.size() - fraction);
    } else {
        text += "0.";
        text.append(fraction - digits.size(), '0');
        text += digits;
    }
    return text;
}

double KQDecimalNumber::doubleValue() const
{
    if (nan_)
        return std::numeric_limits<double>::quiet_NaN();
    // Going through text leaves the conversion to from_chars, which rounds once to the nearest
    // double; multiplying by powers of ten could round several times.
    std::string text = digitsOf(mantissa_) + "e" + std::to_string(exponent_);
    double value = 0;
    std::from_chars(text.data(), text.data() + text.size(), value);
    return negative_ ? -value : value;
}

// scale counts digits after the point, and a negative one rounds to the left of it. With Plain,
// 12.345 at scale 2 drops one digit of 12345 and gives 12.35; 1250 at scale -2 gives 1300. A
// number that already has few enough decimals comes back unchanged.
KQDecimalNumber KQDecimalNumber::rounded(int scale, KQRoundingMode mode) const
{
    if (nan_ || mantissa_ == 0 || -static_cast<int64_t>(exponent_) <= scale)
        return *this;
    int64_t drop = -static_cast<int64_t>(exponent_) - scale;
    int count = drop > 64 ? 64 : static_cast<int>(drop);
    Mantissa m = dropDigits(mantissa_, count, negative_, mode);
    // Rounding can reach zero, as -0.4 does with Up at scale 0, and zero carries no sign.
    return make(m, -static_cast<int64_t>(scale), negative_ && m != 0);
}

// Not-a-number is unordered against everything, itself included.
std::partial_ordering KQDecimalNumber::operator<=>(const KQDecimalNumber& other) const
{
    if (nan_ || other.nan_)
        return std::partial_ordering::unordered;
    bool zeroA = mantissa_ == 0;
    bool zeroB = other.mantissa_ == 0;
    if (zeroA && zeroB)
        return std::partial_ordering::equivalent;
    int signA = zeroA ? 0 : (negative_ ? -1 : 1);
    int signB = zeroB ? 0 : (other.negative_ ? -1 : 1);
    if (signA != signB)
        return signA <=> signB;

    // Same sign, both nonzero: compare magnitudes, then flip for negatives.
    int digitsA = digitCount(mantissa_);
    int digitsB = digitCount(other.mantissa_);
    // Digits plus exponent give the place of the leading digit: 250, held as 25 with exponent 1,
    // gives 3 and beats 99, which gives 2.
    int64_t magnitudeA = digitsA + exponent_;
    int64_t magnitudeB = digitsB + other.exponent_;
    std::strong_ordering magnitude = std::strong_ordering::equal;
    if (magnitudeA != magnitudeB) {
        magnitude = magnitudeA <=> magnitudeB;
    } else {
        // With the leading digits in the same place, both mantissas are padded to 38 digits and
        // compare directly: 250 against 300 becomes 25… against 30…. The padding stays below the
        // mantissa limit, so it cannot overflow.
        Mantissa a = mantissa_ * powerOfTen(kMaximumDigits - digitsA);
        Mantissa b = other.mantissa_ * powerOfTen(kMaximumDigits - digitsB);
        magnitude = a <=> b;
    }
    // For negatives the larger magnitude is the smaller number.
    if (signA < 0)
        return 0 <=> magnitude;
    return magnitude;
}
