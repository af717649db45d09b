#pragma once

#include "calculator/engine/Operator.h"

#include <optional>
#include <string>

// Every calculation goes through the expression library as text. Absent input
// gives the localized "Error"; a library refusal gives "NaN".
std::string calculatorEvaluateExpression(const std::optional<std::string>& expression);

// Fills the operator's template with the operand texts, with the odd-root
// form for negative radicands and the integer correction of root results.
std::string calculatorEvaluateOperator(const Operator& op, const std::string& leftOperand,
                                       const std::string& rightOperand);

namespace kq::detail {
// "%@" takes the arguments in order, "%1$@" and "%2$@" by position.
std::string fillExpressionTemplate(const std::string& format, const std::string& first, const std::string& second);
}  // namespace kq::detail
