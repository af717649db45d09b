#pragma once

#include "calculator/engine/CalculatorNumberFormatter.h"
#include "calculator/engine/Token.h"

#include <cstdint>
#include <optional>
#include <string>

// Absent fields take their defaults: 38 digits, scientific allowed, no
// forced fraction digit, operand fraction digits matched.
struct ExpressionDisplayFormatOptions {
    std::optional<int64_t> maxDisplayedDigits = std::nullopt;
    std::optional<bool> allowScientificNotation = std::nullopt;
    std::optional<bool> forceDecimalString = std::nullopt;
    std::optional<bool> matchOperandFractionDigits = std::nullopt;
};

// The display text of an operand or an operator under the current locale,
// always with Latin digits. Main thread only: one formatter serves every
// call, and its scientific and budget settings carry over to calls for zero
// and not-a-number.
std::string formatTokenForDisplay(const Token& token,
                                  const std::optional<ExpressionDisplayFormatOptions>& options = std::nullopt);

// The one formatter behind every operand text (budget 38 when made).
CalculatorNumberFormatter& displayNumberFormatter();
