/*
 * Evaluates an arithmetic text such as "(1)/(4)" and writes its value as a decimal text. The entry
 * function checks its arguments, then a recursive-descent Parser walks the text once, computing as
 * it goes, with no syntax tree. Failure travels as an empty optional: a syntax error, too much
 * depth, a NaN or an infinity makes each caller up the chain give up too. Functions come from a
 * name table, whose sine, cosine and tangent in degrees share one angle reduction.
 */
#include "platform/libs/sumbrix/Sumbrix.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <locale.h>
#include <optional>
#include <string>
#include <string_view>

namespace kq::detail {
namespace {

// Deep enough for any expression a person can key in, shallow enough that a
// hostile text cannot exhaust the stack.
constexpr int kMaximumDepth = 128;

constexpr double kPi = 3.14159265358979323846;

// The helpers below answer NaN where no value exists, as for tand(90); this turns that, and an
// overflow to infinity, into a refusal.
std::optional<double> finite(double v)
{
    if (!std::isfinite(v))
        return std::nullopt;
    return v;
}

// Degree arguments are reduced in degrees first so that the exact angles
// (multiples of 30 and 45) give exact results rather than rounding noise.
struct DegreeParts {
    long quadrant;  // 0..3
    double remainder;  // in [-45, 45]
};

DegreeParts reduceDegrees(double degrees)
{
    double x = std::fmod(degrees, 360.0);
    if (x < 0)
        x += 360.0;
    // The nearest multiple of 90 is taken, so r can be negative: 150 gives q = 2 and r = -30. Ties
    // go to the even multiple in the default rounding mode, so 45 keeps q = 0 and r = 45, while
    // 135 gets q = 2 and r = -45.
    double q = std::nearbyint(x / 90.0);
    double r = x - 90.0 * q;
    // q is 4 from 315 degrees up, which is quadrant 0 again: 330 gives r = -30 there.
    long quadrant = static_cast<long>(q) % 4;
    return {quadrant, r};
}

// Needs r already reduced to [-45, 45]. The listed angles bypass std::sin because kPi / 180 is
// rounded, and the sine of 30 degrees could then miss 0.5 by a bit.
double sinSmallDegrees(double r)
{
    if (r == 0)
        return 0;
    if (r == 30)
        return 0.5;
    if (r == -30)
        return -0.5;
    if (r == 45)
        return M_SQRT1_2;
    if (r == -45)
        return -M_SQRT1_2;
    return std::sin(r * (kPi / 180.0));
}

double cosSmallDegrees(double r)
{
    if (r == 0)
        return 1;
    if (r == 45 || r == -45)
        return M_SQRT1_2;
    return std::cos(r * (kPi / 180.0));
}

// Each quarter turn swaps sine and cosine or flips a sign. For 150, q = 2 and r = -30, so the
// answer is -(-0.5) = 0.5.
double sinDegrees(double degrees)
{
    auto [q, r] = reduceDegrees(degrees);
    switch (q) {
    case 0: return sinSmallDegrees(r);
    case 1: return cosSmallDegrees(r);
    case 2: return -sinSmallDegrees(r);
    default: return -cosSmallDegrees(r);
    }
}

double cosDegrees(double degrees)
{
    auto [q, r] = reduceDegrees(degrees);
    switch (q) {
    case 0: return cosSmallDegrees(r);
    case 1: return -sinSmallDegrees(r);
    case 2: return -cosSmallDegrees(r);
    default: return sinSmallDegrees(r);
    }
}

double tanDegrees(double degrees)
{
    // The zero test below works because sinSmallDegrees returns an exact 0 at r = 0, which is
    // where cosDegrees(90) ends up.
    double c = cosDegrees(degrees);
    if (c == 0)
        return NAN;  // 90 + k*180 degrees has no tangent
    return sinDegrees(degrees) / c;
}

double toDegrees(double radians) { return radians * (180.0 / kPi); }

double asinDegrees(double x)
{
    if (x == 0.5 || x == -0.5)
        return std::copysign(30.0, x);
    if (x == 1 || x == -1)
        return std::copysign(90.0, x);
    return toDegrees(std::asin(x));
}

double acosDegrees(double x)
{
    // copysign does not serve here as it does in asinDegrees, since acos(-x) is 180 - acos(x): 0.5
    // gives 60 but -0.5 gives 120.
    if (x == 0.5)
        return 60;
    if (x == -0.5)
        return 120;
    if (x == 0)
        return 90;
    if (x == -1)
        return 180;
    return toDegrees(std::acos(x));
}

double atanDegrees(double x)
{
    if (x == 1 || x == -1)
        return std::copysign(45.0, x);
    return toDegrees(std::atan(x));
}

double factorial(double x)
{
    if (x < 0)
        return NAN;
    // Whole numbers are multiplied out up to 170, the last whose factorial fits a double. Other
    // values use x! = gamma(x + 1), so 2.5! is about 3.323, while 171! overflows and is refused.
    if (x == std::floor(x) && x <= 170) {
        double product = 1;
        for (int i = 2; i <= static_cast<int>(x); ++i)
            product *= i;
        return product;
    }
    return std::tgamma(x + 1);
}

using Unary = double (*)(double);

struct NamedFunction {
    std::string_view name;
    Unary function;
};

double naturalLog(double x) { return std::log(x); }

// call() compares its whole run of letters with these names, so order does not matter and sin
// cannot match the start of sinh. It handles pi and pow before searching here.
const NamedFunction kFunctions[] = {
    {"exp", [](double x) { return std::exp(x); }},
    {"ln", naturalLog},
    {"log", naturalLog},  // only ever used in quotients, so any base serves
    {"sin", [](double x) { return std::sin(x); }},
    {"cos", [](double x) { return std::cos(x); }},
    {"tan", [](double x) { return std::tan(x); }},
    {"asin", [](double x) { return std::asin(x); }},
    {"acos", [](double x) { return std::acos(x); }},
    {"atan", [](double x) { return std::atan(x); }},
    {"sind", sinDegrees},
    {"cosd", cosDegrees},
    {"tand", tanDegrees},
    {"asind", asinDegrees},
    {"acosd", acosDegrees},
    {"atand", atanDegrees},
    {"sinh", [](double x) { return std::sinh(x); }},
    {"cosh", [](double x) { return std::cosh(x); }},
    {"tanh", [](double x) { return std::tanh(x); }},
    {"asinh", [](double x) { return std::asinh(x); }},
    {"acosh", [](double x) { return std::acosh(x); }},
    {"atanh", [](double x) { return std::atanh(x); }},
};

double readDecimal(const std::string& literal)
{
    // The host may have switched its numeric locale; literals always use ".".
    static locale_t cLocale = newlocale(LC_ALL_MASK, "C", nullptr);
    return strtod_l(literal.c_str(), nullptr, cLocale);
}

// expression := term (("+" | "-") term)*
// term       := factor (("*" | "/") factor)*
// factor     := ["+" | "-"] postfix
// postfix    := primary "!"*
// primary    := number | "pi" | "(" expression ")" | "pow(" expression "," expression ")"
//             | function "(" expression ")"
// Every intermediate value must be finite; anything else refuses the whole text.
class Parser {
public:
    explicit Parser(std::string_view text) : text_(text) {}

    std::optional<double> parseAll()
    {
        auto value = expression();
        skipBlanks();
        // Left-over text is a refusal: "2)" yields 2 but stops at the bracket. pos_ is not
        // rewound, so a Parser serves one call.
        if (!value || pos_ != text_.size())
            return std::nullopt;
        return value;
    }

private:
    struct DepthGuard {
        explicit DepthGuard(int& depth) : depth_(depth) { ++depth_; }
        ~DepthGuard() { --depth_; }
        int& depth_;
    };

    void skipBlanks()
    {
        while (pos_ < text_.size() && text_[pos_] == ' ')
            ++pos_;
    }

    bool accept(char c)
    {
        skipBlanks();
        if (pos_ < text_.size() && text_[pos_] == c) {
            ++pos_;
            return true;
        }
        return false;
    }

    bool peekIs(char c)
    {
        skipBlanks();
        return pos_ < text_.size() && text_[pos_] == c;
    }

    std::optional<double> expression()
    {
        // Brackets come back here through primary(), one level each: 127 nested pairs reach level
        // 128 and pass, one more is refused.
        DepthGuard guard(depth_);
        if (depth_ > kMaximumDepth)
            return std::nullopt;
        auto value = term();
        // Folding from the left makes 10-3-2 equal 7-2 = 5.
        while (value) {
            if (accept('+')) {
                auto rhs = term();
                value = rhs ? finite(*value + *rhs) : std::nullopt;
            } else if (accept('-')) {
                auto rhs = term();
                value = rhs ? finite(*value - *rhs) : std::nullopt;
            } else {
                break;
            }
        }
        return value;
    }

    std::optional<double> term()
    {
        auto value = factor();
        while (value) {
            if (accept('*')) {
                auto rhs = factor();
                value = rhs ? finite(*value * *rhs) : std::nullopt;
            } else if (accept('/')) {
                auto rhs = factor();
                // Division by zero needs no test of its own: 1/0 gives infinity and 0/0 gives NaN,
                // and finite() refuses both.
                value = rhs ? finite(*value / *rhs) : std::nullopt;
            } else {
                break;
            }
        }
        return value;
    }

    std::optional<double> factor()
    {
        // The sign covers the whole postfix, so -3! is -(3!) = -6, while (-3)! is refused. Only
        // one sign is taken, so --3 fails in primary().
        if (accept('-')) {
            auto value = postfix();
            return value ? std::optional<double>(-*value) : std::nullopt;
        }
        accept('+');
        return postfix();
    }

    std::optional<double> postfix()
    {
        auto value = primary();
        while (value && accept('!'))
            value = finite(factorial(*value));
        return value;
    }

    std::optional<double> primary()
    {
        skipBlanks();
        if (pos_ >= text_.size())
            return std::nullopt;
        char c = text_[pos_];
        if (c == '(') {
            ++pos_;
            auto value = expression();
            if (!value || !accept(')'))
                return std::nullopt;
            return value;
        }
        if ((c >= '0' && c <= '9') || c == '.')
            return number();
        if (c >= 'a' && c <= 'z')
            return call();
        return std::nullopt;
    }

    std::optional<double> number()
    {
        size_t start = pos_;
        size_t digits = 0;
        while (pos_ < text_.size() && isDigit(text_[pos_])) {
            ++pos_;
            ++digits;
        }
        if (pos_ < text_.size() && text_[pos_] == '.') {
            ++pos_;
            while (pos_ < text_.size() && isDigit(text_[pos_])) {
                ++pos_;
                ++digits;
            }
        }
        if (digits == 0)
            return std::nullopt;
        if (pos_ < text_.size() && (text_[pos_] == 'e' || text_[pos_] == 'E')) {
            size_t p = pos_ + 1;
            if (p < text_.size() && (text_[p] == '+' || text_[p] == '-'))
                ++p;
            // An e after the digits must start an exponent, so 2exp(1) is refused here, at the x.
            if (p >= text_.size() || !isDigit(text_[p]))
                return std::nullopt;
            while (p < text_.size() && isDigit(text_[p]))
                ++p;
            pos_ = p;
        }
        return finite(readDecimal(std::string(text_.substr(start, pos_ - start))));
    }

    std::optional<double> call()
    {
        size_t start = pos_;
        while (pos_ < text_.size() && text_[pos_] >= 'a' && text_[pos_] <= 'z')
            ++pos_;
        std::string_view name = text_.substr(start, pos_ - start);
        if (name == "pi")
            return kPi;

        // A call takes a level here and another in its argument's expression(), so nested
        // functions reach the limit at about half the depth of plain brackets.
        DepthGuard guard(depth_);
        if (depth_ > kMaximumDepth || !accept('('))
            return std::nullopt;
        if (name == "pow") {
            auto base = expression();
            if (!base || !accept(','))
                return std::nullopt;
            auto exponent = expression();
            if (!exponent || !accept(')'))
                return std::nullopt;
            return finite(std::pow(*base, *exponent));
        }
        for (const auto& f : kFunctions) {
            if (f.name != name)
                continue;
            auto argument = expression();
            if (!argument || !accept(')'))
                return std::nullopt;
            return finite(f.function(*argument));
        }
        return std::nullopt;
    }

    static bool isDigit(char c) { return c >= '0' && c <= '9'; }

    std::string_view text_;
    size_t pos_ = 0;
    int depth_ = 0;
};

bool isSevenBit(const char* text)
{
    // Read as unsigned because plain char may be signed; a byte such as 0xC3 would then be
    // negative and pass the test.
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p) {
        if (*p > 127)
            return false;
    }
    return true;
}

}  // namespace
}  // namespace kq::detail

extern "C" bool SumbrixPerformExpression(const char* expression, int capacity, int flag, char* result)
{
    (void)flag;
    if (result == nullptr || capacity < 0)
        return false;
    // Done before the remaining checks so that each later failure leaves the empty text; even
    // capacity 0 has room for this byte.
    result[0] = '\0';
    if (expression == nullptr || !kq::detail::isSevenBit(expression))
        return false;

    auto value = kq::detail::Parser(expression).parseAll();
    if (!value)
        return false;
    if (*value == 0)
        value = 0.0;  // no "-0" results

    char text[64];
    // to_chars ignores the locale, adds no terminator and picks the shortest text that restores
    // the same double, at most 24 characters. Its exponent form, such as 1e+21, is one that
    // number() accepts.
    auto [end, ec] = std::to_chars(text, text + sizeof text, *value);
    if (ec != std::errc())
        return false;
    size_t length = static_cast<size_t>(end - text);
    // Checked before the copy, so a value is written whole or not at all: 0.25 needs a capacity of
    // 4.
    if (length > static_cast<size_t>(capacity))
        return false;
    std::memcpy(result, text, length);
    result[length] = '\0';
    return true;
}
