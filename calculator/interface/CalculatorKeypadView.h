#pragma once

// The calculator's keypad: one CalculatorKeypadButton per grid cell, laid
// out for the keypad type (basic 5 x 4, scientific 5 x 10), with alternate
// faces and active keys, touch tracking that reports key presses to its
// delegate, and typed text mapped to keys.

#include <memory>
#include <optional>
#include <unordered_set>
#include <utility>
#include <vector>

#include "calculator/engine/CalculatorButton.h"
#include "calculator/interface/ButtonFontConfiguration.h"
#include "calculator/interface/CalculatorKeypadButton.h"
#include "platform/notify/KQNotificationCenter.h"
#include "platform/ui/UXView.h"

enum class CalculatorKeypadType : int64_t { basic = 0, scientific = 1 };

// Absent outside 0 and 1.
std::optional<CalculatorKeypadType> CalculatorKeypadTypeFromInteger(int64_t value);

class CalculatorKeypadView;

class CalculatorKeypadViewDelegate {
public:
    virtual ~CalculatorKeypadViewDelegate() = default;
    // A touch has landed on a key.
    virtual void touchDown(CalculatorKeypadView& keypad) = 0;
    // A key was released or typed; None for a release outside every key.
    virtual void touchUp(CalculatorKeypadView& keypad, CalculatorButton button) = 0;
};

// Layout constants, in points.
inline constexpr int64_t kBasicKeypadRows = 5;
inline constexpr int64_t kBasicKeypadColumns = 4;
inline constexpr int64_t kScientificKeypadRows = 5;
inline constexpr int64_t kScientificKeypadColumns = 6;
inline constexpr double kBasicSidePadding = 16;
inline constexpr double kBasicBottomPadding = 16;
inline constexpr double kBasicInteritemSpacing = 14;
inline constexpr double kBasicCompactSidePadding = 10;
inline constexpr double kBasicCompactBottomPadding = 10;
inline constexpr double kBasicCompactInteritemSpacing = 10;
inline constexpr double kScientificSidePadding = 8;
inline constexpr double kScientificBottomPadding = 8;
inline constexpr double kScientificInteritemSpacing = 10;
inline constexpr double kAlternateBasicBottomPadding = 40;
inline constexpr double kAlternateScientificBottomPadding = 0;

// Row-major key grids, built once.
const std::vector<std::vector<CalculatorButton>>& kBasicButtons();
const std::vector<std::vector<CalculatorButton>>& kScientificButtons();

class CalculatorKeypadView : public UXView, public UXKeyInput {
    KQ_CLASS(CalculatorKeypadView, UXView)

public:
    using ButtonRef = std::shared_ptr<CalculatorKeypadButton>;

    // The only constructor: frame-only and archive construction are not offered.
    static std::shared_ptr<CalculatorKeypadView> initWithFrameKeypadType(GRRect frame, CalculatorKeypadType keypadType);
    ~CalculatorKeypadView() override;

    std::shared_ptr<CalculatorKeypadViewDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::weak_ptr<CalculatorKeypadViewDelegate>& delegate) { delegate_ = delegate; }

    CalculatorKeypadType keypadType() const { return keypadType_; }
    int64_t numberOfRows() const;
    int64_t numberOfColumns() const;
    // The wide zero key's two cells (row, column).
    std::vector<std::pair<int64_t, int64_t>> zeroButtonPositions() const;
    double preferredHeightFor(double width) const;

    // Every cell's button, row-major; the zero key's button at both of its cells.
    const std::vector<ButtonRef>& buttons() const { return buttons_; }
    void setButtons(std::vector<ButtonRef> buttons) { buttons_ = std::move(buttons); }
    const std::unordered_set<CalculatorButton>& activeButtons() const { return activeButtons_; }
    void setActiveButtons(std::unordered_set<CalculatorButton> keys) { activeButtons_ = std::move(keys); }
    const std::unordered_set<CalculatorButton>& alternateButtons() const { return alternateButtons_; }
    const std::vector<ButtonRef>& highlightedButtons() const { return highlightedButtons_; }
    ButtonRef zeroButton() const { return zeroButton_; }
    const ButtonFontConfiguration& fontConfiguration() const { return *fontConfiguration_; }
    double topPadding() const { return topPadding_; }

    // True when it made the buttons, false (changing nothing) when they exist.
    bool createButtonsIfNecessary();
    // Takes every highlight off at once.
    void restoreButtonsDefaultState();
    // Stops the program outside the grid.
    CalculatorButton buttonIDForRow(int64_t row, int64_t column) const;
    void setShowingAlternateButton(bool show, CalculatorButton key);
    void preservePreviousActiveButtons(const std::unordered_set<CalculatorButton>& newActiveButtons);
    void setShowingActiveButton(bool active, CalculatorButton key);

    double sidePadding() const;
    double bottomPadding() const;
    double interitemSpacing() const;
    GRRect frameForButton(int64_t row, int64_t column) const;
    // The first button whose frame holds the point (left and top edges in, right and bottom out).
    ButtonRef buttonAtPoint(GRPoint point) const;

    // Stores the frame, then lays the view out at once.
    void setFrame(GRRect frame) override;
    void layoutSubviews() override;

    void touchesBeganWithEvent(const UXTouchSet& touches, const UXEvent* event) override;
    void touchesMovedWithEvent(const UXTouchSet& touches, const UXEvent* event) override;
    void touchesEndedWithEvent(const UXTouchSet& touches, const UXEvent* event) override;
    void touchesCancelledWithEvent(const UXTouchSet& touches, const UXEvent* event) override;

    // Key input: the whole text through CalculatorButton::fromString; delete is AllClear.
    bool hasText() const override { return true; }
    void insertText(const std::string& text) override;
    void deleteBackward() override;
    bool canBecomeFirstResponder() const override { return true; }
    bool canResignFirstResponder() const override { return false; }

    void didMoveToWindow() override;
    void tellaroStatusChanged();

protected:
    CalculatorKeypadView() = default;

private:
    // The cell's frame and label frame by the zero-key rule; false for the second zero cell.
    bool cellLayout(int64_t row, int64_t column, GRRect& frame, std::optional<GRRect>& labelFrame) const;
    bool isFirstZeroCell(int64_t row, int64_t column) const;
    bool isSecondZeroCell(int64_t row, int64_t column) const;
    ButtonRef touchedButton(const UXTouchSet& touches) const;
    void removeHighlighted(const ButtonRef& button);
    void hookKeyboard();

    CalculatorKeypadType keypadType_ = CalculatorKeypadType::basic;
    std::weak_ptr<CalculatorKeypadViewDelegate> delegate_;
    std::vector<ButtonRef> buttons_;
    std::unordered_set<CalculatorButton> activeButtons_;
    std::vector<ButtonRef> highlightedButtons_;  // a set by identity, in the order added
    ButtonRef zeroButton_;
    std::unordered_set<CalculatorButton> alternateButtons_;
    const ButtonFontConfiguration* fontConfiguration_ = nullptr;
    double topPadding_ = 0;
    KQObserverToken screenReaderObserver_;
};
