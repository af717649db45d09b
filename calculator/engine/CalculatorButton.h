/*
 * Wraps a calculator key's numeric code in a small value type that converts freely to and from its
 * enum. Raw numbers enter through a range check, and the code then serves as the index for text,
 * label and group lookups. Copies are independent and hold nothing but the code, so equality and
 * hashing rest on it alone.
 */
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// A forward declaration is enough for the return type below; code that calls operatorValue() needs
// the full type.
class AnyOperator;

// The code of every calculator key; the code is the value on every interface.
class CalculatorButton {
public:
    // The values double as row indexes of the key table, so they must run from 0 without gaps and
    // keep the table's order.
    enum Code : int64_t {
        None = 0,
        Clear = 1,
        Delete = 2,
        Negate = 3,
        Percent = 4,
        Divide = 5,
        Multiply = 6,
        Subtract = 7,
        Add = 8,
        Equals = 9,
        Decimal = 10,
        // fromString() adds the typed digit to this value, so the ten digits must stay
        // consecutive.
        Digit0 = 11,
        Digit1 = 12,
        Digit2 = 13,
        Digit3 = 14,
        Digit4 = 15,
        Digit5 = 16,
        Digit6 = 17,
        Digit7 = 18,
        Digit8 = 19,
        Digit9 = 20,
        OpenParenthesis = 21,
        CloseParenthesis = 22,
        MemoryClear = 23,
        MemoryAdd = 24,
        MemorySubtract = 25,
        MemoryRecall = 26,
        Second = 27,
        XSquared = 28,
        XCubed = 29,
        XToY = 30,
        EToX = 31,
        TenToX = 32,
        Reciprocal = 33,
        SquareRoot = 34,
        CubeRoot = 35,
        YRoot = 36,
        Ln = 37,
        Log10 = 38,
        Factorial = 39,
        Sin = 40,
        Cos = 41,
        Tan = 42,
        Euler = 43,
        EE = 44,
        Rad = 45,
        Sinh = 46,
        Cosh = 47,
        Tanh = 48,
        Pi = 49,
        Random = 50,
        AllClear = 51,
        Comma = 52,
        Deg = 53,
        YToX = 54,
        TwoToX = 55,
        LogY = 56,
        Log2 = 57,
        Asin = 58,
        Acos = 59,
        Atan = 60,
        Asinh = 61,
        Acosh = 62,
        Atanh = 63,
    };
    // One more than the highest code, 63. It sizes the key table and bounds initWithRawValue(), so
    // it has to grow with the enum.
    static constexpr int64_t kCount = 64;

    // Handler groups of the model's key entry.
    enum class Group {
        Ignored,
        Clear,
        Basic,
        Operator,
        Equals,
        Digit,
        Advanced,
        Memory,
        Unary,
        Constant,
        Trigonometric,
    };

    // Deliberately usable as an implicit conversion: the button lists and pair lookups pass plain
    // codes where a button is expected.
    constexpr CalculatorButton(Code code = None) : code_(code) {}

    static std::optional<CalculatorButton> initWithRawValue(int64_t rawValue)
    {
        // Refuses -1 and 64 but accepts 0, which yields None rather than an empty result.
        if (rawValue < 0 || rawValue >= kCount)
            return std::nullopt;
        return CalculatorButton(static_cast<Code>(rawValue));
    }
    constexpr int64_t rawValue() const { return code_; }
    constexpr Code code() const { return code_; }
    // Lets buttons be compared with ==, which then compares codes, and be used in a switch.
    constexpr operator Code() const { return code_; }

    std::optional<std::string> stringValue() const;
    std::optional<std::string> labelText() const;
    Group group() const;
    CalculatorButton shiftedButton() const;
    CalculatorButton alternateButton() const;
    // Defined with the operators.
    std::optional<AnyOperator> operatorValue() const;

    static const std::vector<CalculatorButton>& shiftableButtons();
    static const std::vector<CalculatorButton>& groupingButtons();
    // Text typed on a hardware keyboard.
    static std::optional<CalculatorButton> fromString(std::string_view text);

private:
    Code code_;
};

// The implicit conversion to Code does not help std::hash, which is chosen by exact type, so
// unordered containers keyed by buttons need this specialisation.
template <>
struct std::hash<CalculatorButton> {
    size_t operator()(CalculatorButton button) const noexcept
    {
        // Hashes only the code, so buttons that compare equal also hash equal.
        return std::hash<uint64_t>()(static_cast<uint64_t>(button.rawValue()));
    }
};
