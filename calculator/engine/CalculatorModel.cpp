/*
 * Turns key presses into changes of a textual display, a stack of deferred operations and a set of
 * mode flags. buttonPressed decodes the raw code and hands the key to the handler of its group;
 * handlers work out new text, through calculatorEvaluateExpression or calculatorEvaluateOperator
 * when arithmetic is needed, and publish it through show or showTyped. Two flags link the
 * handlers: hasActiveOperator_ says an operator was just chosen, equalsKeyPressed_ says the
 * display holds a finished value, and either makes the next entry key start a fresh number. Before
 * an operator is pushed, the stack and display are backed up, so that a second operator in a row
 * replaces the first. loadData and saveData carry the display, memory and angle mode between runs.
 */
#include "calculator/engine/CalculatorModel.h"

#include "calculator/engine/CalculatorEvaluation.h"
#include "platform/core/KQDate.h"
#include "platform/intl/KQTextMatching.h"
#include "platform/prefs/KQUserDefaults.h"

#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <locale.h>

KQ_REGISTER_CLASS(CalculatorModel)

namespace kq::detail {
namespace {

// No pending operator maps to None, so callers can pass the result straight to notifyActive
// without testing lastOperator_ first.
CalculatorButton buttonForOperator(const std::optional<BinaryOperator>& op)
{
    if (!op)
        return CalculatorButton::None;
    switch (op->value()) {
    case BinaryOperator::Add: return CalculatorButton::Add;
    case BinaryOperator::Subtract: return CalculatorButton::Subtract;
    case BinaryOperator::Multiply: return CalculatorButton::Multiply;
    case BinaryOperator::Divide: return CalculatorButton::Divide;
    case BinaryOperator::Power: return CalculatorButton::XToY;
    case BinaryOperator::ReversePower: return CalculatorButton::YToX;
    case BinaryOperator::Root: return CalculatorButton::YRoot;
    case BinaryOperator::Exponent: return CalculatorButton::EE;
    case BinaryOperator::Logarithm: return CalculatorButton::LogY;
    }
    return CalculatorButton::None;
}

// Gives nothing both for a key without an operator value and for one whose operator is not binary.
// equalsButtonPressed relies on this to tell a repeated two-operand key from a repeated unary one.
std::optional<BinaryOperator> binaryOperatorOf(CalculatorButton button)
{
    auto op = button.operatorValue();
    if (!op)
        return std::nullopt;
    if (auto* binary = op->as<BinaryOperator>())
        return *binary;
    return std::nullopt;
}

// The C library's lenient reading, independent of the process locale.
double lenientDouble(const std::string& text)
{
    // Created once and kept for the life of the process. With the "C" locale the decimal separator
    // is a point even where the user's locale has a comma, which matches the text the model
    // builds.
    static locale_t cLocale = newlocale(LC_ALL_MASK, "C", nullptr);
    // Reads the longest numeric prefix: "12x" gives 12, and text with no number at its start gives
    // 0.
    return strtod_l(text.c_str(), nullptr, cLocale);
}

// Writes the shortest digits that read back as the same double, in fixed notation, so 0.00001 does
// not become "1e-05" on the display. A value too long for the buffer gives "0"; drand48 results,
// below 1 and no finer than 2^-48, fit easily.
std::string doubleText(double value)
{
    char buffer[64];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
    if (ec != std::errc())
        return "0";
    return std::string(buffer, end);
}

}  // namespace
}  // namespace kq::detail

using namespace kq::detail;

std::shared_ptr<CalculatorModel> CalculatorModel::init()
{
    // The constructor is protected, which std::make_shared could not reach, so the object is built
    // with new here.
    return std::shared_ptr<CalculatorModel>(new CalculatorModel());
}

CalculatorModel::CalculatorModel()
    : stack_(Stack<CalculatorStackItem>::init()), backupStack_(Stack<CalculatorStackItem>::init())
{
}

// Stores the value before telling the delegate, so a delegate that reads displayValue() during the
// call sees the new one. The operation in progress may not have updated its other flags yet.
void CalculatorModel::setDisplayValue(DisplayValue value)
{
    displayValue_ = std::move(value);
    if (auto d = delegate())
        d->calculatorModelDidUpdateDisplayValueShouldFlashDisplay(*this, displayValue_, shouldFlashDisplay_);
}

// For computed or reset text: marks the value as not typed by the user. The text is taken by
// value, so a caller may pass a string that belongs to the model.
void CalculatorModel::show(std::string text) { setDisplayValue(DisplayValue(std::move(text), false)); }

void CalculatorModel::showTyped(std::string text) { setDisplayValue(DisplayValue(std::move(text), true)); }

void CalculatorModel::notifyActive(bool active, CalculatorButton button)
{
    if (auto d = delegate())
        d->calculatorModelDidUpdateActiveStateForButton(*this, active, button.rawValue());
}

void CalculatorModel::notifyAlternate(bool alternate, CalculatorButton button)
{
    if (auto d = delegate())
        d->calculatorModelDidUpdateAlternateForButton(*this, alternate, button.rawValue());
}

CalculatorButton CalculatorModel::buttonForLastOperator() const { return buttonForOperator(lastOperator_); }

// Makes the next digit or decimal key start a new number instead of extending the shown one. The
// pending operator and the stack stay, so "2 + 9 √" can still be completed with equals.
void CalculatorModel::endLikeResultKey()
{
    equalsKeyPressed_ = true;
    enteringDecimal_ = false;
}

// Resets only the counters of the typed number. Call it together with showing zero, since the
// counters describe the text on the display.
void CalculatorModel::resetEntry()
{
    integerDigitCount_ = 0;
    fractionDigitCount_ = 0;
    enteringDecimal_ = false;
}

void CalculatorModel::buttonPressed(int64_t code)
{
    auto button = CalculatorButton::initWithRawValue(code);
    if (!button) {
        // No key has this code, so there is no function to look up.
        trigonometricButtonPressed(CalculatorButton::None);
        return;
    }
    using G = CalculatorButton::Group;
    switch (button->group()) {
    case G::Ignored: return;
    case G::Clear: clearButtonPressed(); return;
    case G::Basic: basicButtonPressed(*button); return;
    case G::Operator: operatorButtonPressed(*button); return;
    case G::Equals: equalsButtonPressed(); return;
    case G::Digit: digitPressed(*button); return;
    case G::Advanced: advancedButtonPressed(*button); return;
    case G::Memory: memoryButtonPressed(*button); return;
    case G::Unary: unaryOperatorButtonPressed(*button); return;
    case G::Constant: constantButtonPressed(*button); return;
    case G::Trigonometric: trigonometricButtonPressed(*button); return;
    }
}

// Entry keys

void CalculatorModel::basicButtonPressed(CalculatorButton button)
{
    switch (button.code()) {
    case CalculatorButton::Delete: deletePressed(); return;
    case CalculatorButton::Negate: negatePressed(); return;
    case CalculatorButton::Percent: percentPressed(); return;
    case CalculatorButton::Decimal:
    case CalculatorButton::Comma: decimalPressed(); return;
    case CalculatorButton::Second: secondPressed(); return;
    default: return;
    }
}

void CalculatorModel::digitPressed(CalculatorButton button)
{
    // The right operand is beginning, so the operator's key goes dark. lastOperator_ itself stays
    // set, because equals and percent still need it.
    if (lastOperator_)
        notifyActive(false, buttonForLastOperator());
    // A zero typed on a lone zero adds nothing and must not use up a digit. After the decimal
    // separator zeros do count, as in "0.00".
    if (!enteringDecimal_ && button == CalculatorButton::Digit0 && displayValue_.value() == kZeroValue)
        return;
    // Must run before the display text is read below: it may replace a finished value with "0" and
    // reset the counters that choose the branch.
    clearIfOperatorOrEqualsKeyPressed();

    const std::string digit = button.stringValue().value_or("");
    const std::string& text = displayValue_.value();
    std::string newText;
    // Integer digits are added until the budget is spent. With a maximum of 3, typing 1, 2, 3, 4
    // gives "123" and drops the 4, because the other branch finds 3 + 0 >= 3. With "12." only one
    // fraction digit still fits.
    if (!enteringDecimal_ && integerDigitCount_ < maximumDigitCount_) {
        ++integerDigitCount_;
        newText = text == kZeroValue ? digit : text + digit;
    } else {
        if (integerDigitCount_ + fractionDigitCount_ >= maximumDigitCount_)
            return;
        ++fractionDigitCount_;
        newText = text + digit;
    }
    showTyped(std::move(newText));
}

void CalculatorModel::decimalPressed()
{
    clearIfOperatorOrEqualsKeyPressed();
    // A second separator is ignored, and so is one typed when the integer part has used the whole
    // budget, as no fraction digit could follow it.
    if (enteringDecimal_ || integerDigitCount_ >= maximumDigitCount_)
        return;
    enteringDecimal_ = true;
    showTyped(displayValue_.value() + std::string(kDefaultDecimalSeparator));
    // The zero in "0." was never typed, yet it takes a place: with a maximum of 9, eight fraction
    // digits remain.
    if (integerDigitCount_ == 0)
        integerDigitCount_ = 1;
}

void CalculatorModel::deletePressed()
{
    // A finished result or a left operand still on display is not an entry in progress, so it
    // cannot be shortened.
    if (equalsKeyPressed_ || hasActiveOperator_)
        return;
    const std::string& text = displayValue_.value();
    // Counts characters as the user sees them, not bytes, so that one press removes one whole
    // visible character from text that need not be plain digits.
    const size_t count = KQUserPerceivedCharacterCount(text);
    if (count >= 1) {
        // Removing the separator returns to integer entry. "12.5" becomes "12." with no fraction
        // digits left, then "12", and the next press shortens the integer part.
        if (text.back() == '.') {
            enteringDecimal_ = false;
            fractionDigitCount_ = 0;
        } else {
            uint64_t& counter = enteringDecimal_ ? fractionDigitCount_ : integerDigitCount_;
            if (counter > 0)
                --counter;
        }
    }
    // The last character is going and the display falls back to "0", so the operand is empty again
    // and the pending operator's key lights up once more.
    if (count == 1)
        notifyActive(true, buttonForLastOperator());
    std::string newText;
    if (count == 1)
        newText = std::string(kZeroValue);
    else if (!text.empty())
        newText = text.substr(0, text.size() - KQLastUserPerceivedCharacterLength(text));
    showTyped(std::move(newText));
}

void CalculatorModel::negatePressed()
{
    // Pressed right after an operator, the sign belongs to the right operand: the display restarts
    // from zero and becomes "-0" instead of negating the left operand.
    if (hasActiveOperator_) {
        show(std::string(kZeroValue));
        resetEntry();
        hasActiveOperator_ = false;
    }
    const std::string& text = displayValue_.value();
    std::string newText = !text.empty() && text.front() == '-' ? text.substr(1) : "-" + text;
    // Changing the sign keeps the typed mark as it was and leaves the digit counters alone, since
    // the sign is not a digit.
    setDisplayValue(DisplayValue(std::move(newText), displayValue_.userEntered()));
}

void CalculatorModel::percentPressed()
{
    const std::string& text = displayValue_.value();
    std::string result;
    // After plus or minus the percentage is taken of the left operand, which
    // clearIfOperatorOrEqualsKeyPressed saved when the right one was begun: 200 + 10 % gives (10 /
    // 100) * 200 = 20, and equals then adds it to 200. With other operators, or none, 10 % is
    // simply 0.1.
    if (lastOperator_ && (lastOperator_->value() == BinaryOperator::Add || lastOperator_->value() == BinaryOperator::Subtract))
        result = calculatorEvaluateExpression("(" + text + " / 100) * " + backupValue_);
    else
        result = calculatorEvaluateOperator(BinaryOperator(BinaryOperator::Divide), text, "100");
    show(std::move(result));
    equalsKeyPressed_ = true;
}

void CalculatorModel::constantButtonPressed(CalculatorButton button)
{
    // Runs first so that a left operand is saved in backupValue_ before the constant replaces it,
    // and so that the constant counts as the right operand of a pending operator.
    clearIfOperatorOrEqualsKeyPressed();
    switch (button.code()) {
    case CalculatorButton::Euler: show(calculatorEvaluateExpression(std::string("exp(1)"))); return;
    case CalculatorButton::Pi: show(calculatorEvaluateExpression(std::string("pi"))); return;
    case CalculatorButton::Random: show(doubleText(drand48())); return;
    default: return;
    }
}

void CalculatorModel::secondPressed()
{
    isShifted_ = !isShifted_;
    // Walks the keys that have a second face and tells the delegate which face to show. At most
    // one pass can cancel the pending operator, since the cancelling pass empties lastOperator_.
    for (CalculatorButton key : CalculatorButton::shiftableButtons()) {
        if (lastOperator_) {
            auto own = key.operatorValue();
            auto shifted = key.shiftedButton().operatorValue();
            // Either face may be the one that was pressed, so the pending operator is compared
            // with both.
            if ((own && lastOperator_->isEqualToToken(&*own)) || (shifted && lastOperator_->isEqualToToken(&*shifted))) {
                // The pending operator's key is about to change face.
                lastOperator_.reset();
                hasActiveOperator_ = false;
                equalsKeyPressed_ = false;
                // Takes back the push made by the operator key, returning to the stack as it stood
                // before that press.
                stack_->setItems(backupStack_->items());
                notifyActive(false, key);
            }
        }
        notifyAlternate(isShifted_, key);
    }
    notifyActive(isShifted_, CalculatorButton::Second);
}

// Operators, parentheses and equals

std::string CalculatorModel::evaluateStackToPrecedenceWithNumber(uint64_t precedence, std::string number)
{
    // Folds from the top of the stack down, with the stored operand on the left and the running
    // number on the right. For 2 + (level 1) under 3 × (level 2) and number 4, a threshold of 1
    // gives 3 × 4 = 12, then 2 + 12 = 14; a threshold of 2 stops at 12 and leaves "2 +" waiting.
    // An empty stack returns the number unchanged.
    while (!stack_->isEmpty()) {
        CalculatorStackItem top = *stack_->peek();
        if (top.precedence < precedence)
            break;
        number = calculatorEvaluateOperator(top.op, top.operand, number);
        stack_->pop();
    }
    return number;
}

void CalculatorModel::operatorButtonPressed(CalculatorButton button)
{
    auto op = binaryOperatorOf(button);
    if (!op)
        return;
    // Off before on: when the same operator is pressed twice, the reverse order would leave its
    // key dark.
    notifyActive(false, buttonForLastOperator());
    notifyActive(true, button);

    // An operator straight after another replaces it. The stack and number from before the first
    // press come back, undoing its push and whatever it evaluated. Otherwise this is a new step,
    // and the present state becomes the one to return to.
    if (hasActiveOperator_) {
        stack_->setItems(backupStack_->items());
        show(backupValue_);
    } else {
        backupStack_->setItems(stack_->items());
        backupValue_ = displayValue_.value();
        enteringDecimal_ = false;
    }

    // Every open parenthesis lifts the level by kMaximumPrecedence, so with levels from 1 to 3 the
    // weakest operator inside one parenthesis gets 1 + 3 = 4 and outranks the strongest one
    // outside, at 3.
    const uint64_t precedence = static_cast<uint64_t>(op->precedence()) + kMaximumPrecedence * openParenthesisCount_;
    // The >= makes operators of equal level work from left to right: in 8 - 3 - 2 the second minus
    // first turns 8 - 3 into 5. An operator that ranks higher evaluates nothing yet. Just after an
    // opening parenthesis there is nothing inside it to evaluate.
    if (!stack_->isEmpty() && !openParenthesisPressed_ && stack_->peek()->precedence >= precedence)
        show(evaluateStackToPrecedenceWithNumber(precedence, displayValue_.value()));
    stack_->push(CalculatorStackItem{displayValue_.value(), *op, precedence});

    lastOperator_ = op;
    openParenthesisPressed_ = false;
    hasActiveOperator_ = true;
}

void CalculatorModel::equalsButtonPressed()
{
    notifyActive(false, buttonForLastOperator());
    if (lastOperator_) {
        // Saved before evaluation overwrites the display, so that a further equals repeats the
        // last step: 2 + 3 = gives 5, and = again gives 5 + 3 = 8.
        repeatValue_ = displayValue_.value();
        repeatButton_ = buttonForLastOperator();
        // A threshold of 0 is met by any level, so the whole stack is folded, including operations
        // inside parentheses still open.
        std::string result = evaluateStackToPrecedenceWithNumber(0, displayValue_.value());
        // An unchanged text would look as if the key had done nothing, so the delegate is asked to
        // flash. The flag is raised for this one notice only.
        shouldFlashDisplay_ = result == displayValue_.value();
        show(std::move(result));
        shouldFlashDisplay_ = false;
    } else if (repeatButton_ != CalculatorButton::None) {
        // A repeated binary key reuses the saved right operand; a unary one is applied again to
        // the result, so 3 squared gives 9 and equals then gives 81.
        if (auto op = binaryOperatorOf(repeatButton_))
            show(calculatorEvaluateOperator(*op, displayValue_.value(), repeatValue_));
        else
            unaryOperatorButtonPressed(repeatButton_);
    }
    lastOperator_.reset();
    hasActiveOperator_ = false;
    equalsKeyPressed_ = true;
    enteringDecimal_ = false;
}

void CalculatorModel::advancedButtonPressed(CalculatorButton button)
{
    const std::string& text = displayValue_.value();
    switch (button.code()) {
    case CalculatorButton::Rad:
    case CalculatorButton::Deg:
        // The angle mode never ends an entry.
        isUsingRadians_ = !isUsingRadians_;
        notifyAlternate(isUsingRadians_, CalculatorButton::Rad);
        return;
    case CalculatorButton::OpenParenthesis:
        ++openParenthesisCount_;
        openParenthesisPressed_ = true;
        break;
    case CalculatorButton::CloseParenthesis:
        // Folds what was pushed since the matching opening: with one parenthesis open the
        // threshold is 3 * 1 + 1 = 4, which leaves outer operations alone. The count drops only
        // afterwards, because the threshold needs the old one. An unmatched closing key evaluates
        // nothing.
        if (openParenthesisCount_ > 0) {
            show(evaluateStackToPrecedenceWithNumber(kMaximumPrecedence * openParenthesisCount_ + kMinimumPrecedence,
                                                     text));
            --openParenthesisCount_;
        }
        break;
    case CalculatorButton::Reciprocal:
        show(calculatorEvaluateOperator(BinaryOperator(BinaryOperator::Divide), "1", text));
        break;
    case CalculatorButton::Factorial: {
        // Zero with a minus sign is treated as plain zero; other negative values give "NaN"
        // without asking the library.
        std::string value = text == "-0" ? std::string(kZeroValue) : text;
        if (lenientDouble(value) < 0)
            show("NaN");
        else
            show(calculatorEvaluateExpression(value + "!"));
        break;
    }
    default: return;
    }
    endLikeResultKey();
}

void CalculatorModel::unaryOperatorButtonPressed(CalculatorButton button)
{
    // Copied, because the display changes before this handler ends.
    const std::string text = displayValue_.value();
    const BinaryOperator power = BinaryOperator::Power;
    const BinaryOperator root = BinaryOperator::Root;
    bool recordsItself = false;
    std::optional<std::string> result;
    switch (button.code()) {
    case CalculatorButton::XSquared: result = calculatorEvaluateOperator(power, text, "2"); recordsItself = true; break;
    case CalculatorButton::XCubed: result = calculatorEvaluateOperator(power, text, "3"); recordsItself = true; break;
    case CalculatorButton::SquareRoot: result = calculatorEvaluateOperator(root, text, "2"); recordsItself = true; break;
    case CalculatorButton::CubeRoot: result = calculatorEvaluateOperator(root, text, "3"); recordsItself = true; break;
    case CalculatorButton::EToX: result = calculatorEvaluateExpression("exp(" + text + ")"); break;
    case CalculatorButton::TenToX: result = calculatorEvaluateExpression("pow(10, " + text + ")"); break;
    case CalculatorButton::TwoToX: result = calculatorEvaluateExpression("pow(2, " + text + ")"); break;
    case CalculatorButton::Ln: result = calculatorEvaluateExpression("ln(" + text + ")"); break;
    // A quotient of logarithms gives the wanted base whatever base log itself uses: log(8)/log(2)
    // is 3.
    case CalculatorButton::Log10: result = calculatorEvaluateExpression("log(" + text + ")/log(10)"); break;
    case CalculatorButton::Log2: result = calculatorEvaluateExpression("log(" + text + ")/log(2)"); break;
    default: break;
    }
    if (result)
        show(std::move(*result));
    // Only the power and root keys can be repeated by equals; the exponentials and logarithms
    // leave the previous repeat step in place.
    if (recordsItself)
        repeatButton_ = button;
    endLikeResultKey();
}

void CalculatorModel::trigonometricButtonPressed(CalculatorButton button)
{
    const std::string& text = displayValue_.value();
    std::optional<std::string> expression;
    switch (button.code()) {
    case CalculatorButton::Sin:
    case CalculatorButton::Cos:
    case CalculatorButton::Tan:
    case CalculatorButton::Asin:
    case CalculatorButton::Acos:
    case CalculatorButton::Atan:
        // Degrees are chosen by a "d" after the function name, so the name sin gives "sind(30)" in
        // degree mode and "sin(30)" in radians. The hyperbolic functions below take no angle and
        // ignore the mode.
        expression = *button.stringValue() + (isUsingRadians_ ? "" : "d") + "(" + text + ")";
        break;
    case CalculatorButton::Sinh:
    case CalculatorButton::Cosh:
    case CalculatorButton::Tanh:
    case CalculatorButton::Asinh:
    case CalculatorButton::Acosh:
    case CalculatorButton::Atanh:
        expression = *button.stringValue() + "(" + text + ")";
        break;
    default: break;
    }
    // A key without a function, such as None, leaves the display as it is but still ends the
    // entry.
    if (expression)
        show(calculatorEvaluateExpression(expression));
    endLikeResultKey();
}

// Memory, clearing, pasted values and saved state

void CalculatorModel::memoryButtonPressed(CalculatorButton button)
{
    switch (button.code()) {
    case CalculatorButton::MemoryAdd:
    case CalculatorButton::MemorySubtract: {
        const BinaryOperator op = button == CalculatorButton::MemoryAdd ? BinaryOperator::Add : BinaryOperator::Subtract;
        memoryValue_ = calculatorEvaluateOperator(op, memoryValue_, displayValue_.value());
        notifyActive(true, CalculatorButton::MemoryRecall);
        break;
    }
    case CalculatorButton::MemoryClear:
        memoryValue_ = std::string(kZeroValue);
        notifyActive(false, CalculatorButton::MemoryRecall);
        break;
    case CalculatorButton::MemoryRecall:
        showTyped(memoryValue_);
        // The recalled number now stands as the right operand. With the flag still set, the next
        // operator key would restore the backup and discard it.
        hasActiveOperator_ = false;
        break;
    default: return;
    }
    endLikeResultKey();
}

void CalculatorModel::clearButtonPressed()
{
    // Clearing has two stages. The first press zeroes only the current entry, keeps the stack and
    // the pending operator, and relights that operator's key; a second press with no entry between
    // them clears the calculation too.
    if (isAllClearActive_) {
        clearAll();
        return;
    }
    isAllClearActive_ = true;
    show(std::string(kZeroValue));
    resetEntry();
    notifyActive(true, buttonForLastOperator());
    notifyAlternate(true, CalculatorButton::Clear);
}

void CalculatorModel::clearAll()
{
    stack_->popAll();
    backupStack_->popAll();
    backupValue_ = std::string(kZeroValue);
    show(std::string(kZeroValue));
    resetEntry();
    // Must come before lastOperator_ is emptied, or the key to darken would no longer be known.
    // Memory and the angle mode survive this call.
    notifyActive(false, buttonForLastOperator());
    lastOperator_.reset();
    repeatButton_ = CalculatorButton::None;
    hasActiveOperator_ = false;
    equalsKeyPressed_ = false;
}

void CalculatorModel::clearIfOperatorOrEqualsKeyPressed()
{
    if (hasActiveOperator_ || equalsKeyPressed_) {
        // Keeps the number about to vanish as the left operand for percent. After 2 + 3 + the
        // display holds 5, so this replaces the 3 that the operator key had saved.
        backupValue_ = displayValue_.value();
        show(std::string(kZeroValue));
        resetEntry();
        notifyActive(false, buttonForLastOperator());
    }
    if (isAllClearActive_)
        notifyAlternate(false, CalculatorButton::Clear);
    hasActiveOperator_ = false;
    equalsKeyPressed_ = false;
    isAllClearActive_ = false;
}

void CalculatorModel::setDisplayValueFromPasteboard(const std::string& text)
{
    showTyped(text);
    isAllClearActive_ = false;
    notifyAlternate(false, CalculatorButton::Clear);
}

void CalculatorModel::loadData()
{
    // Seeds the generator behind the Random key from the clock, in whole seconds.
    srand48(static_cast<long>(std::floor(KQDate::now().timeIntervalSince1970())));

    auto defaults = KQUserDefaults::standardUserDefaults();
    KQValue display = defaults->objectForKey(kDisplayValueKey);
    // A missing entry or one of another type falls back to zero, as do the memory and angle mode
    // below, which become "0" and degrees.
    std::string displayText = display.isString() ? display.stringValue() : std::string(kZeroValue);
    show(displayText);
    if (displayText == kZeroValue)
        isAllClearActive_ = true;

    KQValue memory = defaults->objectForKey(kMemoryValueKey);
    memoryValue_ = memory.isString() ? memory.stringValue() : std::string(kZeroValue);
    notifyActive(memoryValue_ != kZeroValue, CalculatorButton::MemoryRecall);

    KQValue radians = defaults->objectForKey(kTrigonometricModeKey);
    isUsingRadians_ = radians.isBool() && radians.boolValue();
    notifyAlternate(isUsingRadians_, CalculatorButton::Rad);
}

void CalculatorModel::saveData()
{
    auto defaults = KQUserDefaults::standardUserDefaults();
    defaults->setObjectForKey(KQValue(displayValue_.value()), kDisplayValueKey);
    // Zero memory is stored as no entry at all, which loadData reads back as zero.
    if (memoryValue_ == kZeroValue)
        defaults->removeObjectForKey(kMemoryValueKey);
    else
        defaults->setObjectForKey(KQValue(memoryValue_), kMemoryValueKey);
    defaults->setObjectForKey(KQValue(isUsingRadians_), kTrigonometricModeKey);
    defaults->synchronize();
}
