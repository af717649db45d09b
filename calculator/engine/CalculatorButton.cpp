/*
 * Answers questions about a calculator key from constant tables: its text, label and group come
 * from a row indexed by the key's code, and its counterpart from short lists of pairs. The pairs
 * are searched in both directions, so a key and its counterpart lead to each other. Typed
 * characters take a separate route through fromString, which has its own mapping and does not
 * consult the key table. Nothing here changes after initialisation, so the results depend only on
 * the key or text passed in.
 */
#include "calculator/engine/CalculatorButton.h"

#include <array>

namespace kq::detail {
namespace {

using B = CalculatorButton;
using G = CalculatorButton::Group;

// One row per code, in code order. A row missed in the middle would shift every later key onto its
// neighbour's data, and one missing at the end would be zero-filled without an error: two null
// strings and the group Ignored.
struct KeyRow {
    const char* stringValue;  // nullptr: none
    const char* label;        // nullptr: none
    G group;
};

// Indexed by code. Non-ASCII labels are written as UTF-8 escapes so the
// exact code points stay visible: U+00F7 ÷, U+00D7 ×, U+2212 −, U+221A √,
// U+221B ∛, U+03C0 π.
constexpr std::array<KeyRow, CalculatorButton::kCount> kKeys = {{
    {nullptr, nullptr, G::Ignored},                      // None
    {"c", "C", G::Clear},                                // Clear
    {nullptr, "delete", G::Basic},                       // Delete
    {"+-", "+/\u2212", G::Basic},                        // Negate
    {"percent", "%", G::Basic},                          // Percent
    {"divide", "\u00F7", G::Operator},                   // Divide
    {"multiply", "\u00D7", G::Operator},                 // Multiply
    {"subtract", "\u2212", G::Operator},                 // Subtract
    {"add", "+", G::Operator},                           // Add
    {"=", "=", G::Equals},                               // Equals
    {"decimal", ".", G::Basic},                          // Decimal
    {"0", "0", G::Digit},
    {"1", "1", G::Digit},
    {"2", "2", G::Digit},
    {"3", "3", G::Digit},
    {"4", "4", G::Digit},
    {"5", "5", G::Digit},
    {"6", "6", G::Digit},
    {"7", "7", G::Digit},
    {"8", "8", G::Digit},
    {"9", "9", G::Digit},
    {"(", "(", G::Advanced},                             // OpenParenthesis
    {")", ")", G::Advanced},                             // CloseParenthesis
    {"mc", "mc", G::Memory},
    {"m+", "m+", G::Memory},
    {"m-", "m-", G::Memory},
    {"mr", "mr", G::Memory},
    {"2nd", "2nd", G::Basic},                            // Second
    {"x2", "x2", G::Unary},
    {"x3", "x3", G::Unary},
    {"xy", "xy", G::Operator},                           // XToY
    {"ex", "ex", G::Unary},                              // EToX
    {"10x", "10x", G::Unary},                            // TenToX
    {"1/x", "1/x", G::Advanced},                         // Reciprocal
    {"sqrt", "\u221Ax", G::Unary},                       // SquareRoot
    {nullptr, "\u221Bx", G::Unary},                      // CubeRoot
    {"y\u221Ax", "y\u221Ax", G::Operator},               // YRoot
    {"ln", "ln", G::Unary},
    {"log", "log10", G::Unary},                          // Log10
    {"factorial", "x!", G::Advanced},
    {"sin", "sin", G::Trigonometric},
    {"cos", "cos", G::Trigonometric},
    {"tan", "tan", G::Trigonometric},
    {"e", "e", G::Constant},                             // Euler
    {"EE", "EE", G::Operator},
    {"rad", "Rad", G::Advanced},
    {"sinh", "sinh", G::Trigonometric},
    {"cosh", "cosh", G::Trigonometric},
    {"tanh", "tanh", G::Trigonometric},
    {"pi", "\u03C0", G::Constant},
    {"Random", "Rand", G::Constant},
    {"ac", "AC", G::Clear},                              // AllClear
    {"comma", ",", G::Basic},
    {"deg", "Deg", G::Advanced},
    {"yx", "yx", G::Operator},                           // YToX
    {"2x", "2x", G::Unary},                              // TwoToX
    {"logy", "logy", G::Operator},                       // LogY
    {"log2", "log2", G::Unary},
    {"asin", "sin\u22121", G::Trigonometric},
    {"acos", "cos\u22121", G::Trigonometric},
    {"atan", "tan\u22121", G::Trigonometric},
    {"asinh", "sinh\u22121", G::Trigonometric},
    {"acosh", "cosh\u22121", G::Trigonometric},
    {"atanh", "tanh\u22121", G::Trigonometric},
}};

// Two keys that replace each other. The order matters only to readers, since twin() matches either
// side.
struct Pair {
    B::Code a;
    B::Code b;
};

// The a side holds the keys that shiftableButtons() lists, in the same order, so a pair added here
// needs an entry there too.
constexpr Pair kShiftPairs[] = {
    {B::EToX, B::YToX}, {B::TenToX, B::TwoToX}, {B::Ln, B::LogY},     {B::Log10, B::Log2},
    {B::Sin, B::Asin},  {B::Cos, B::Acos},      {B::Tan, B::Atan},    {B::Sinh, B::Asinh},
    {B::Cosh, B::Acosh}, {B::Tanh, B::Atanh},
};

// Pairs that alternateButton() swaps but shiftedButton() leaves alone: Rad becomes Deg through the
// first and stays Rad through the second.
constexpr Pair kAlternateOnlyPairs[] = {
    {B::Clear, B::AllClear},
    {B::Decimal, B::Comma},
    {B::Rad, B::Deg},
};

// Finds the other half of a button's pair, or nullopt when the table lacks it. N is deduced from
// the array, so tables of any length work. The first match wins, so a key should appear in only
// one pair per table; then applying the lookup twice gives back the starting key, as in Sin to
// Asin to Sin.
template <size_t N>
std::optional<B> twin(const Pair (&pairs)[N], B button)
{
    for (const Pair& p : pairs) {
        if (button.code() == p.a)
            return B(p.b);
        if (button.code() == p.b)
            return B(p.a);
    }
    return std::nullopt;
}

}  // namespace
}  // namespace kq::detail

using namespace kq::detail;

// Empty for None, Delete and CubeRoot. This is not the inverse of fromString: Percent gives
// "percent" here, while the typed form is "%".
std::optional<std::string> CalculatorButton::stringValue() const
{
    // The index is not range-checked, so code_ must lie between 0 and kCount - 1;
    // initWithRawValue() enforces that for raw numbers.
    const char* text = kKeys[static_cast<size_t>(code_)].stringValue;
    // A std::string must not be built from a null pointer, hence the test before converting.
    return text ? std::optional<std::string>(text) : std::nullopt;
}

// Empty only for None; Delete and CubeRoot have a label although they have no string value.
std::optional<std::string> CalculatorButton::labelText() const
{
    const char* text = kKeys[static_cast<size_t>(code_)].label;
    return text ? std::optional<std::string>(text) : std::nullopt;
}

// The group need not follow from the kind of maths: Reciprocal and Factorial take one operand but
// are Advanced, not Unary.
CalculatorButton::Group CalculatorButton::group() const
{
    return kKeys[static_cast<size_t>(code_)].group;
}

CalculatorButton CalculatorButton::shiftedButton() const
{
    // A key without a counterpart comes back unchanged, so callers need no special case: Digit5
    // gives Digit5.
    return twin(kShiftPairs, *this).value_or(*this);
}

CalculatorButton CalculatorButton::alternateButton() const
{
    // The two tables share no key, so the order of the lookups does not affect the result. Clear
    // is found here and gives AllClear, while Ln falls through and gives LogY.
    if (auto other = twin(kAlternateOnlyPairs, *this))
        return *other;
    return shiftedButton();
}

const std::vector<CalculatorButton>& CalculatorButton::shiftableButtons()
{
    // Built once on first use and kept until exit, so the returned reference stays valid.
    static const std::vector<CalculatorButton> buttons = {EToX, TenToX, Ln, Log10, Sin, Cos, Tan, Sinh, Cosh, Tanh};
    return buttons;
}

const std::vector<CalculatorButton>& CalculatorButton::groupingButtons()
{
    static const std::vector<CalculatorButton> buttons = {OpenParenthesis, CloseParenthesis};
    return buttons;
}

// Matching is case-sensitive and exact: "c" gives Clear, "C" gives nothing.
std::optional<CalculatorButton> CalculatorButton::fromString(std::string_view text)
{
    struct Mapping {
        std::string_view text;
        Code code;
    };
    // Several characters may lead to one key, as "x" and "*" do for Multiply, and "=" and newline
    // for Equals.
    static constexpr Mapping kMappings[] = {
        {"c", Clear},     {"+", Add},      {"-", Subtract},        {"x", Multiply},
        {"*", Multiply},  {"/", Divide},   {".", Decimal},         {",", Comma},
        {"=", Equals},    {"\n", Equals},  {"(", OpenParenthesis}, {")", CloseParenthesis},
        {"%", Percent},   {"!", Factorial}, {"e", Euler},
    };
    // The size counts bytes, so empty text, longer text and any non-ASCII character are refused; a
    // typed ÷ is two bytes in UTF-8.
    if (text.size() != 1)
        return std::nullopt;
    // Relies on the ten digit codes being consecutive: '7' gives 11 + 7 = 18, which is Digit7.
    if (text[0] >= '0' && text[0] <= '9')
        return CalculatorButton(static_cast<Code>(Digit0 + (text[0] - '0')));
    for (const Mapping& m : kMappings) {
        if (m.text == text)
            return CalculatorButton(m.code);
    }
    return std::nullopt;
}
