/*
 * Declares the calculator's model, the display value it publishes, the delegate it reports to and
 * the record it stacks for postponed operations. Raw key codes enter through buttonPressed, and
 * results leave as delegate calls that carry the new DisplayValue or the state of a key. Set the
 * delegate and the maximum digit count before use: without a delegate the notices are dropped, and
 * with the initial maximum of 0 no digit is accepted. Call loadData after setting the delegate, so
 * that the restored display, memory and angle mode reach it.
 */
#pragma once

#include "calculator/engine/CalculatorButton.h"
#include "calculator/engine/Operand.h"
#include "calculator/engine/Operator.h"
#include "calculator/engine/Stack.h"
#include "platform/core/KQObject.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

inline constexpr std::string_view kDefaultDecimalSeparator = ".";
inline constexpr std::string_view kCommaDecimalSeparator = ",";
inline constexpr std::string_view kZeroValue = "0";
inline constexpr uint64_t kMinimumPrecedence = 1;
// Also the step added to an operator's level for each open parenthesis, so no operator level may
// exceed it, or an outer operation could outrank an inner one.
inline constexpr uint64_t kMaximumPrecedence = 3;
// Keys of the saved state in the app's standard preferences.
inline constexpr const char* kDisplayValueKey = "DisplayValue";
inline constexpr const char* kMemoryValueKey = "MemoryValue";
inline constexpr const char* kTrigonometricModeKey = "TrigonometricModeKey";

// The displayed number as text, and whether the user typed it.
class DisplayValue {
public:
    explicit DisplayValue(std::string value) : DisplayValue(std::move(value), false) {}
    DisplayValue(std::string value, bool userEntered) : value_(std::move(value)), userEntered_(userEntered) {}

    const std::string& value() const { return value_; }
    bool userEntered() const { return userEntered_; }
    Operand operand() const { return Operand(value_, userEntered_); }

    // Compares the typed mark as well as the text, so a typed "5" and a computed "5" are
    // different. Texts are compared as written: "1.0" is not "1".
    friend bool operator==(const DisplayValue&, const DisplayValue&) = default;

private:
    std::string value_;
    bool userEntered_;
};

class CalculatorModel;

// Called synchronously from inside the model's operations; key codes are
// CalculatorButton codes and may be None.
class CalculatorModelDelegate {
public:
    virtual ~CalculatorModelDelegate() = default;
    virtual void calculatorModelDidUpdateDisplayValueShouldFlashDisplay(CalculatorModel& model,
                                                                        const DisplayValue& displayValue,
                                                                        bool shouldFlashDisplay) = 0;
    virtual void calculatorModelDidUpdateActiveStateForButton(CalculatorModel& model, bool active,
                                                              int64_t button) = 0;
    virtual void calculatorModelDidUpdateAlternateForButton(CalculatorModel& model, bool alternate,
                                                            int64_t button) = 0;
};

// One deferred two-operand operation; precedence includes the parenthesis offset.
struct CalculatorStackItem {
    // The left operand; the right one is whatever number is current when the item is evaluated.
    // Pressing 2 + stores "2" with the plus operator.
    std::string operand;
    BinaryOperator op;
    uint64_t precedence;
};

// The calculator's input state machine. Numbers stay text; every calculation
// goes through the expression library. Used from the interface thread only.
class CalculatorModel : public KQObject {
    KQ_CLASS(CalculatorModel, KQObject)

public:
    static std::shared_ptr<CalculatorModel> init();

    // Any integer is accepted; codes outside the key range name no function.
    void buttonPressed(int64_t button);
    // The caller has already checked the text; the model takes it as typed.
    void setDisplayValueFromPasteboard(const std::string& text);
    void loadData();
    void saveData();

    std::shared_ptr<CalculatorModelDelegate> delegate() const { return delegate_.lock(); }
    // The model does not keep the delegate alive. Its owner must, and once it is gone the notices
    // simply stop.
    void setDelegate(const std::shared_ptr<CalculatorModelDelegate>& delegate) { delegate_ = delegate; }
    uint64_t maximumDigitCount() const { return maximumDigitCount_; }
    void setMaximumDigitCount(uint64_t count) { maximumDigitCount_ = count; }
    bool isAllClearActive() const { return isAllClearActive_; }
    // Sets the flag without a notice, as do the setters for memory and angle mode below, so the
    // caller must refresh the keys itself.
    void setAllClearActive(bool active) { isAllClearActive_ = active; }
    const DisplayValue& displayValue() const { return displayValue_; }
    // Notifies the delegate.
    void setDisplayValue(DisplayValue value);
    const std::string& memoryValue() const { return memoryValue_; }
    void setMemoryValue(std::string value) { memoryValue_ = std::move(value); }
    bool isUsingRadians() const { return isUsingRadians_; }
    void setUsingRadians(bool usingRadians) { isUsingRadians_ = usingRadians; }

protected:
    CalculatorModel();

private:
    void show(std::string text);
    void showTyped(std::string text);
    void notifyActive(bool active, CalculatorButton button);
    void notifyAlternate(bool alternate, CalculatorButton button);
    CalculatorButton buttonForLastOperator() const;
    void endLikeResultKey();
    void resetEntry();

    void clearButtonPressed();
    void clearAll();
    void clearIfOperatorOrEqualsKeyPressed();
    void basicButtonPressed(CalculatorButton button);
    void digitPressed(CalculatorButton button);
    void decimalPressed();
    void deletePressed();
    void negatePressed();
    void percentPressed();
    void secondPressed();
    void operatorButtonPressed(CalculatorButton button);
    void equalsButtonPressed();
    void advancedButtonPressed(CalculatorButton button);
    void memoryButtonPressed(CalculatorButton button);
    void unaryOperatorButtonPressed(CalculatorButton button);
    void constantButtonPressed(CalculatorButton button);
    void trigonometricButtonPressed(CalculatorButton button);
    std::string evaluateStackToPrecedenceWithNumber(uint64_t precedence, std::string number);

    std::weak_ptr<CalculatorModelDelegate> delegate_;
    // Limits integer and fraction digits together; the sign and the separator are not counted.
    uint64_t maximumDigitCount_ = 0;
    // True when the next clear key press wipes the whole calculation and not just the entry.
    bool isAllClearActive_ = true;
    DisplayValue displayValue_{std::string(kZeroValue)};
    std::string memoryValue_{kZeroValue};
    bool isUsingRadians_ = false;
    // The operator awaiting its right operand. It stays set while that operand is typed, and
    // equals or a full clear empties it.
    std::optional<BinaryOperator> lastOperator_;
    // True only between an operator key and the start of the right operand. Another operator key
    // pressed in that span replaces the pending one.
    bool hasActiveOperator_ = false;
    bool enteringDecimal_ = false;
    // Starts true, so the first digit replaces the initial or restored number instead of being
    // appended to it.
    bool equalsKeyPressed_ = true;
    bool shouldFlashDisplay_ = false;
    bool isShifted_ = false;
    // Counters for the number being typed; enteringDecimal_ decides which one a digit or delete
    // key changes.
    uint64_t integerDigitCount_ = 0;
    uint64_t fractionDigitCount_ = 0;
    uint64_t openParenthesisCount_ = 0;
    // Set by the opening parenthesis and dropped by the next operator key, which skips evaluation
    // once because of it.
    bool openParenthesisPressed_ = false;
    std::shared_ptr<Stack<CalculatorStackItem>> stack_;
    // The stack as it was before the latest operator key, paired with the number saved in
    // backupValue_. The two are restored together when that operator is replaced.
    std::shared_ptr<Stack<CalculatorStackItem>> backupStack_;
    // Serves two purposes: the number to bring back when an operator is replaced, and the left
    // operand that percent works from.
    std::string backupValue_{kZeroValue};
    // The step that equals repeats when no operator is pending; None means there is nothing to
    // repeat. repeatValue_ is its right operand and is read only for binary keys.
    CalculatorButton repeatButton_ = CalculatorButton::None;
    std::string repeatValue_{kZeroValue};
};
