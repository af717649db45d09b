/*
 * Describes calculator operators as small value tokens that carry one enumerator and answer
 * questions about grouping, operand count, notation and precedence. Three concrete kinds share a
 * template that supplies raw text, lookup and equality, while each kind supplies its own table. A
 * variant-based holder stores any one of them and forwards the questions to it. Comparison goes
 * through the concrete token, so a holder and a bare operator of the same kind and case are equal
 * from either side.
 */
#pragma once

#include "calculator/engine/Token.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

enum class Associativity : int64_t { None = 0, Left = 1, Right = 2 };
// These numbers differ from the raw values, which are 1 and 2; convert with the two functions
// below.
enum class Arity : int64_t { Unary = 0, Binary = 1 };
enum class NotationStyle : int64_t { Prefix = 0, Infix = 1, Postfix = 2 };

// Raw value is the number of operands.
std::optional<Arity> ArityFromRawValue(int64_t rawValue);
int64_t ArityRawValue(Arity arity);

// Common interface of the operators, so that code can ask about precedence or notation without
// knowing the kind.
class Operator : public Token {
public:
    TokenType tokenType() const override { return TokenType::Operator; }
    virtual Associativity associativity() const = 0;
    virtual Arity arity() const = 0;
    virtual NotationStyle notationStyle() const = 0;
    virtual int64_t precedence() const = 0;
    // Expression template filled by the evaluator ("%@", "%1$@", "%2$@"), or "".
    virtual std::string formatString() const = 0;

protected:
    // Construction and copying are protected, so outside code cannot assign through a base
    // reference and mix two kinds.
    Operator() = default;
    Operator(const Operator&) = default;
    Operator& operator=(const Operator&) = default;
};

// The three operator kinds share their shape: a case, a raw text, a table.
template <typename Self, typename CaseType>
class OperatorCase : public Operator {
public:
    using Case = CaseType;

    constexpr Case value() const { return case_; }
    constexpr int64_t code() const { return static_cast<int64_t>(case_); }
    // Copies the table's view into an owned string.
    std::string rawValue() const { return std::string(Self::rawValueOf(case_)); }
    std::string stringValue() const override { return rawValue(); }

    // Tries the cases in order and returns the first whose text matches. This relies on
    // enumerators running from 0 without gaps and on kCount matching their number; a case past
    // kCount would never be found.
    static std::optional<Self> initWithRawValue(std::string_view rawValue)
    {
        for (int64_t i = 0; i < Self::kCount; ++i) {
            Case c = static_cast<Case>(i);
            if (Self::rawValueOf(c) == rawValue)
                return Self(c);
        }
        return std::nullopt;
    }

    bool isEqualToToken(const Token* other) const override
    {
        if (other == nullptr)
            return false;
        // Unwraps a holder first, so a held Add matches a plain Add. The cast yields null for
        // another kind, even one with the same text.
        auto* same = dynamic_cast<const Self*>(other->concreteToken());
        return same != nullptr && same->case_ == case_;
    }

    friend bool operator==(const Self& a, const Self& b) { return a.case_ == b.case_; }

protected:
    constexpr explicit OperatorCase(Case c) : case_(c) {}

private:
    Case case_;
};

enum class FunctionOperatorCase : int64_t {
    Power, Root, LogNatural, LogBase10, LogBase2, Sin, Cos, Tan, InvSin, InvCos, InvTan,
    Sinh, Cosh, Tanh, InvSinh, InvCosh, InvTanh,
};

class FunctionOperator final : public OperatorCase<FunctionOperator, FunctionOperatorCase> {
public:
    using enum FunctionOperatorCase;
    // Must grow with the enumerators, or lookup by raw text misses the new ones.
    static constexpr int64_t kCount = 17;

    // Left implicit so that a bare enumerator can stand where an operator is expected.
    constexpr FunctionOperator(Case c) : OperatorCase(c) {}

    Associativity associativity() const override { return Associativity::None; }
    // Power is the one function that takes two operands.
    Arity arity() const override { return value() == Power ? Arity::Binary : Arity::Unary; }
    NotationStyle notationStyle() const override { return NotationStyle::Prefix; }
    // Higher than any unary (4) or binary (1 to 3) operator.
    int64_t precedence() const override { return 10; }
    std::string formatString() const override { return {}; }

    static std::string_view rawValueOf(Case c);
};

// The order fixes the codes used for lookup and hashing, starting at 0.
enum class BinaryOperatorCase : int64_t {
    Add, Subtract, Multiply, Divide, Power, ReversePower, Root, Exponent, Logarithm,
};

class BinaryOperator final : public OperatorCase<BinaryOperator, BinaryOperatorCase> {
public:
    using enum BinaryOperatorCase;
    static constexpr int64_t kCount = 9;

    constexpr BinaryOperator(Case c) : OperatorCase(c) {}

    Associativity associativity() const override;
    Arity arity() const override { return Arity::Binary; }
    NotationStyle notationStyle() const override { return NotationStyle::Infix; }
    int64_t precedence() const override;
    std::string formatString() const override;

    static std::string_view rawValueOf(Case c);
};

enum class UnaryOperatorCase : int64_t { Negative, Percentage };

// Sign change and percent, which share one operand and one precedence but stand on opposite sides
// of it.
class UnaryOperator final : public OperatorCase<UnaryOperator, UnaryOperatorCase> {
public:
    using enum UnaryOperatorCase;
    static constexpr int64_t kCount = 2;

    constexpr UnaryOperator(Case c) : OperatorCase(c) {}

    Associativity associativity() const override { return Associativity::Left; }
    Arity arity() const override { return Arity::Unary; }
    NotationStyle notationStyle() const override
    {
        // The sign goes before its operand, as in -5, and percent goes after it, as in 5%.
        return value() == Negative ? NotationStyle::Prefix : NotationStyle::Postfix;
    }
    // Binds tighter than every binary operator and looser than a function.
    int64_t precedence() const override { return 4; }
    std::string formatString() const override { return {}; }

    static std::string_view rawValueOf(Case c);
};

// An operator of any kind, held by value; it answers as the operator it holds
// and keeps that operator's kind for equality.
class AnyOperator final : public Operator {
public:
    using Held = std::variant<BinaryOperator, FunctionOperator, UnaryOperator>;

    // Implicit constructors let a function that returns a holder return a concrete operator
    // directly.
    AnyOperator(BinaryOperator op) : held_(op) {}
    AnyOperator(FunctionOperator op) : held_(op) {}
    AnyOperator(UnaryOperator op) : held_(op) {}

    const Operator& get() const
    {
        // The spelled-out return type makes each alternative yield a reference to the shared base
        // instead of a copy. The reference points into this holder and must not outlive it.
        return std::visit([](const auto& op) -> const Operator& { return op; }, held_);
    }
    // Null when the held operator is of another kind.
    template <typename T>
    const T* as() const { return std::get_if<T>(&held_); }
    const Held& held() const { return held_; }

    std::string stringValue() const override { return get().stringValue(); }
    bool isEqualToToken(const Token* other) const override { return get().isEqualToToken(other); }
    // Hands out the held operator, not the holder; the casts in the equality tests depend on this.
    const Token* concreteToken() const override { return &get(); }
    Associativity associativity() const override { return get().associativity(); }
    Arity arity() const override { return get().arity(); }
    NotationStyle notationStyle() const override { return get().notationStyle(); }
    int64_t precedence() const override { return get().precedence(); }
    std::string formatString() const override { return get().formatString(); }

    // The variant compares the kind before the value, so a held Subtract never equals a held
    // Negative.
    friend bool operator==(const AnyOperator& a, const AnyOperator& b) { return a.held_ == b.held_; }

private:
    Held held_;
};

// Hashes the case code alone, which agrees with equality inside one kind. Codes repeat across
// kinds: Add, Power and Negative are all 0.
template <>
struct std::hash<FunctionOperator> {
    size_t operator()(const FunctionOperator& op) const noexcept { return std::hash<int64_t>()(op.code()); }
};
template <>
struct std::hash<BinaryOperator> {
    size_t operator()(const BinaryOperator& op) const noexcept { return std::hash<int64_t>()(op.code()); }
};
template <>
struct std::hash<UnaryOperator> {
    size_t operator()(const UnaryOperator& op) const noexcept { return std::hash<int64_t>()(op.code()); }
};
