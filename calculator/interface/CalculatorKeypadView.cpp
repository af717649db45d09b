/*
 * Builds and lays out a grid of calculator keys and turns touches and typed text into key reports
 * for a weakly held delegate. Layout, face changes and touch tracking share one row-major button
 * vector, in which a cell's index is row times columns plus column. That vector stays empty until
 * createButtonsIfNecessary runs; alternate faces chosen earlier are remembered and applied then.
 * Touches find a key by its frame, highlight it and report it on release, while typed text goes
 * straight to the same release report.
 */
#include "calculator/interface/CalculatorKeypadView.h"

#include <algorithm>

#include "calculator/interface/CalculatorAppearance.h"
#include "calculator/interface/CalculatorGeometry.h"
#include "calculator/interface/SystemHooks.h"
#include "platform/core/KQAssert.h"
#include "platform/dispatch/KQQueue.h"
#include "platform/ui/UXAccessibility.h"
#include "platform/ui/UXApplication.h"
#include "platform/ui/UXScreen.h"

namespace kq::detail {
namespace {

using B = CalculatorButton;

// Where the tall-screen bottom margins start (upright height in points).
constexpr double kTallScreenHeight = 736;
// Scientific keys narrower than this ratio of their height are widened to it.
constexpr double kScientificMinimumAspect = 1.16;

// The comparison is strict, so a screen of exactly 736 points keeps the ordinary bottom margins.
bool isTallScreen() { return UXScreen::mainScreen()->referenceBounds().size.height > kTallScreenHeight; }

// Compares raw values, so it holds only while the operators' values run together from Divide to
// Add; a key numbered between them would count as an operator too.
bool isArithmeticOperator(CalculatorButton key) { return key.rawValue() >= B::Divide && key.rawValue() <= B::Add; }

// A key, or a key whose alternate face is it.
bool showsKey(const CalculatorKeypadButton& button, CalculatorButton key)
{
    // The second test lets a caller name the alternate face while the button still shows its first
    // one.
    return button.calculatorButtonID() == key || button.calculatorButtonID().alternateButton() == key;
}

}  // namespace
}  // namespace kq::detail

std::optional<CalculatorKeypadType> CalculatorKeypadTypeFromInteger(int64_t value)
{
    if (value == 0) return CalculatorKeypadType::basic;
    if (value == 1) return CalculatorKeypadType::scientific;
    return std::nullopt;
}

const std::vector<std::vector<CalculatorButton>>& kBasicButtons()
{
    using B = CalculatorButton;
    // Allocated once and never freed, so the returned reference stays valid even while other
    // statics are destroyed at exit. None fills the cell that the wide zero key also covers, which
    // keeps each row at four entries.
    static const auto* grid = new std::vector<std::vector<CalculatorButton>>{
        {B::Clear, B::Negate, B::Percent, B::Divide},
        {B::Digit7, B::Digit8, B::Digit9, B::Multiply},
        {B::Digit4, B::Digit5, B::Digit6, B::Subtract},
        {B::Digit1, B::Digit2, B::Digit3, B::Add},
        {B::Digit0, B::None, B::Decimal, B::Equals},
    };
    return *grid;
}

const std::vector<std::vector<CalculatorButton>>& kScientificButtons()
{
    using B = CalculatorButton;
    // These six columns stand to the left of the basic ones, and both grids are read with the same
    // row index, so this one needs the same number of rows as kBasicButtons.
    static const auto* grid = new std::vector<std::vector<CalculatorButton>>{
        {B::OpenParenthesis, B::CloseParenthesis, B::MemoryClear, B::MemoryAdd, B::MemorySubtract, B::MemoryRecall},
        {B::Second, B::XSquared, B::XCubed, B::XToY, B::EToX, B::TenToX},
        {B::Reciprocal, B::SquareRoot, B::CubeRoot, B::YRoot, B::Ln, B::Log10},
        {B::Factorial, B::Sin, B::Cos, B::Tan, B::Euler, B::EE},
        {B::Rad, B::Sinh, B::Cosh, B::Tanh, B::Pi, B::Random},
    };
    return *grid;
}

// MARK: - Construction

std::shared_ptr<CalculatorKeypadView> CalculatorKeypadView::initWithFrameKeypadType(GRRect frame,
                                                                                   CalculatorKeypadType keypadType)
{
    auto view = std::shared_ptr<CalculatorKeypadView>(new CalculatorKeypadView());
    view->keypadType_ = keypadType;
    bool scientific = keypadType == CalculatorKeypadType::scientific;
    // fontConfiguration_ starts null and is later dereferenced without a check, so every branch
    // has to set it. Plus size is tested first and wins for both types; the compact fonts are used
    // only for a basic keypad on a device that is not plus size.
    if (isPlusSizeDevice())
        view->fontConfiguration_ = scientific ? &ButtonFontConfiguration::scientificPlusKeypadFontConfiguration()
                                              : &ButtonFontConfiguration::basicPlusSizeFontConfiguration();
    else if (scientific)
        view->fontConfiguration_ = &ButtonFontConfiguration::scientificKeypadFontConfiguration();
    else if (isCompactDevice())
        view->fontConfiguration_ = &ButtonFontConfiguration::basicCompactKeypadFontConfiguration();
    else
        view->fontConfiguration_ = &ButtonFontConfiguration::basicKeypadFontConfiguration();
    view->_initWithFrame(frame);
    view->_accessibilitySetInterfaceStyleIntent(2);
    // The observer gets only a weak reference, so the registration does not keep the view alive
    // and the destructor can run and remove it.
    view->screenReaderObserver_ = KQNotificationCenter::defaultCenter().addObserver<CalculatorKeypadView>(
        kq::weakSelf(view.get()), UXAccessibilityScreenReaderStatusDidChangeNotification, nullptr, KQQueue::main(),
        [](CalculatorKeypadView& self, const KQNotification&) { self.tellaroStatusChanged(); });
    return view;
}

CalculatorKeypadView::~CalculatorKeypadView()
{
    KQNotificationCenter::defaultCenter().removeObserver(screenReaderObserver_);
}

// MARK: - Grid

int64_t CalculatorKeypadView::numberOfRows() const { return kBasicKeypadRows; }

int64_t CalculatorKeypadView::numberOfColumns() const
{
    return keypadType_ == CalculatorKeypadType::basic ? kBasicKeypadColumns
                                                      : kScientificKeypadColumns + kBasicKeypadColumns;
}

std::vector<std::pair<int64_t, int64_t>> CalculatorKeypadView::zeroButtonPositions() const
{
    // Counted from the right edge, because the basic columns come last in both layouts: with 4
    // columns the cells are (4, 0) and (4, 1), with 10 they are (4, 6) and (4, 7).
    int64_t rows = numberOfRows(), columns = numberOfColumns();
    return {{rows - 1, columns - 4}, {rows - 1, columns - 3}};
}

bool CalculatorKeypadView::isFirstZeroCell(int64_t row, int64_t column) const
{
    return std::make_pair(row, column) == zeroButtonPositions()[0];
}

bool CalculatorKeypadView::isSecondZeroCell(int64_t row, int64_t column) const
{
    return std::make_pair(row, column) == zeroButtonPositions()[1];
}

// Gives the key the grid assigns to a cell, whatever face its button shows at the moment. On the
// scientific keypad, columns 6 to 9 map to basic columns 0 to 3, so (0, 9) is Divide. The second
// zero cell gives None.
CalculatorButton CalculatorKeypadView::buttonIDForRow(int64_t row, int64_t column) const
{
    KQ_ASSERT_MSG(row >= 0 && row < numberOfRows() && column >= 0 && column < numberOfColumns(),
                  "cell (%lld, %lld) lies outside the keypad", static_cast<long long>(row),
                  static_cast<long long>(column));
    auto r = static_cast<size_t>(row), c = static_cast<size_t>(column);
    if (keypadType_ == CalculatorKeypadType::basic) return kBasicButtons()[r][c];
    if (column < kScientificKeypadColumns) return kScientificButtons()[r][c];
    return kBasicButtons()[r][c - kScientificKeypadColumns];
}

// MARK: - Layout

double CalculatorKeypadView::sidePadding() const
{
    if (keypadType_ == CalculatorKeypadType::scientific) return kScientificSidePadding;
    return isCompactDevice() ? kBasicCompactSidePadding : kBasicSidePadding;
}

double CalculatorKeypadView::interitemSpacing() const
{
    if (keypadType_ == CalculatorKeypadType::scientific) return kScientificInteritemSpacing;
    return isCompactDevice() ? kBasicCompactInteritemSpacing : kBasicInteritemSpacing;
}

double CalculatorKeypadView::bottomPadding() const
{
    // Screen height is tested before compactness, so a tall screen gets the alternate margin even
    // on a compact device.
    bool tall = kq::detail::isTallScreen();
    if (keypadType_ == CalculatorKeypadType::scientific)
        return tall ? kAlternateScientificBottomPadding : kScientificBottomPadding;
    if (tall) return kAlternateBasicBottomPadding;
    return isCompactDevice() ? kBasicCompactBottomPadding : kBasicBottomPadding;
}

GRRect CalculatorKeypadView::frameForButton(int64_t row, int64_t column) const
{
    GRRect b = bounds();
    auto columns = static_cast<double>(numberOfColumns()), rows = static_cast<double>(numberOfRows());
    double s = interitemSpacing(), p = sidePadding();
    // Sizes are rounded down to whole screen pixels so the keys and gaps together cannot exceed
    // the space. A basic key 390 points wide in total gives (390 - 32 - 42) / 4 = 79 for each key.
    double w = floorToScreenScale((b.width() - 2 * p - (columns - 1) * s) / columns);
    double h = floorToScreenScale((b.height() - bottomPadding() - (rows - 1) * s) / rows);
    double g = s;
    // Widening the keys takes the room from the horizontal gaps, and the side padding stays. With
    // bounds of 666 x 298 and a bottom margin of 8, w is 56 and h is 50, a ratio of 1.12; w
    // becomes 58 and g becomes (666 - 16 - 580) / 9, about 7.8. Row spacing still uses s.
    if (keypadType_ == CalculatorKeypadType::scientific && w / h < kq::detail::kScientificMinimumAspect) {
        w = h * kq::detail::kScientificMinimumAspect;
        g = (b.width() - 2 * p - columns * w) / (columns - 1);
    }
    double x = floorToScreenScale(static_cast<double>(column) * (w + g) + p);
    double y = floorToScreenScale(static_cast<double>(row) * (h + s) + topPadding_);
    return {x, y, w, h};
}

bool CalculatorKeypadView::cellLayout(int64_t row, int64_t column, GRRect& frame,
                                      std::optional<GRRect>& labelFrame) const
{
    if (isSecondZeroCell(row, column)) return false;
    frame = frameForButton(row, column);
    labelFrame.reset();
    if (isFirstZeroCell(row, column)) {
        auto [row2, column2] = zeroButtonPositions()[1];
        GRRect second = frameForButton(row2, column2);
        // The label keeps the width of a single cell, so the zero lines up with the column above
        // instead of sitting in the middle of the wide key. With 79-point keys and 14-point gaps
        // the button is 172 wide and its label frame 79.
        labelFrame = GRRect{0, 0, frame.width(), frame.height()};
        frame = {frame.x(), frame.y(), second.maxX() - frame.x(), frame.height()};
    }
    return true;
}

double CalculatorKeypadView::preferredHeightFor(double width) const
{
    // Gives 0 for the scientific keypad, for which no height is worked out from the width.
    if (keypadType_ == CalculatorKeypadType::scientific) return 0;
    if (isCompactDevice()) {
        double key = floorToScreenScale((width - 20 - 30) * 0.25);
        return bottomPadding() + 5 * key + 40;
    }
    // Inverts frameForButton for square keys, so the literals must follow the basic constants: 32
    // is two side paddings, 42 three gaps and 56 the four gaps between rows. A width of 390 gives
    // 79-point keys and 5 * 79 + 56 = 451 plus the bottom margin. The compact branch does the same
    // with 10-point paddings and gaps.
    double key = floorToScreenScale((width - 32 - 42) * 0.25);
    return bottomPadding() + 5 * key + 56;
}

bool CalculatorKeypadView::createButtonsIfNecessary()
{
    if (!buttons_.empty()) return false;
    bool launchImage = UXApplication::shouldMakeUIForDefaultPNG();
    for (int64_t row = 0; row < numberOfRows(); ++row) {
        for (int64_t column = 0; column < numberOfColumns(); ++column) {
            GRRect frame;
            std::optional<GRRect> labelFrame;
            if (!cellLayout(row, column, frame, labelFrame)) continue;
            CalculatorButton key = buttonIDForRow(row, column);
            // Applies faces that setShowingAlternateButton recorded before there were any buttons.
            if (alternateButtons_.count(key)) key = key.alternateButton();
            auto button = CalculatorKeypadButton::initWithFrameCalculatorButtonID(frame, key);
            // Keys drawn for the launch picture carry no text.
            if (!launchImage) button->setAttributedText(attributedStringValue(key, *fontConfiguration_));
            button->setLabelFrame(labelFrame);
            button->setNeedsLayout();
            addSubview(button);
            buttons_.push_back(button);
            if (isFirstZeroCell(row, column)) {
                zeroButton_ = button;
                // The second entry stands for the cell that cellLayout skips. Without it, every
                // later index would be one short of row * columns + column.
                buttons_.push_back(button);
            }
        }
    }
    setNeedsLayout();
    return true;
}

void CalculatorKeypadView::setFrame(GRRect frame)
{
    UXView::setFrame(frame);
    layoutIfNeeded();
}

void CalculatorKeypadView::layoutSubviews()
{
    UXView::layoutSubviews();
    if (buttons_.empty()) return;
    int64_t columns = numberOfColumns();
    for (int64_t row = 0; row < numberOfRows(); ++row) {
        for (int64_t column = 0; column < columns; ++column) {
            GRRect frame;
            std::optional<GRRect> labelFrame;
            // The second zero cell shares the first one's button, so giving it a frame of its own
            // would undo the wide frame just set.
            if (!cellLayout(row, column, frame, labelFrame)) continue;
            // The index is not range-checked, so a vector passed to setButtons must also hold one
            // entry per cell, with the zero key twice.
            const auto& button = buttons_[static_cast<size_t>(row * columns + column)];
            button->setFrame(frame);
            button->setLabelFrame(labelFrame);
            button->setNeedsLayout();
        }
    }
}

// MARK: - Faces and active keys

void CalculatorKeypadView::setShowingAlternateButton(bool show, CalculatorButton key)
{
    // The choice is stored before the check for buttons, so it survives until they are created.
    // The key must be the one in the grid, not its alternate, because the search below compares it
    // with buttonIDForRow.
    if (show)
        alternateButtons_.insert(key);
    else
        alternateButtons_.erase(key);
    if (buttons_.empty()) return;
    CalculatorButton face = show ? key.alternateButton() : key;
    UXAttributedStringRef label = attributedStringValue(face, *fontConfiguration_);
    bool launchImage = UXApplication::shouldMakeUIForDefaultPNG();
    int64_t columns = numberOfColumns();
    for (int64_t row = 0; row < numberOfRows(); ++row) {
        for (int64_t column = 0; column < columns; ++column) {
            if (buttonIDForRow(row, column) != key) continue;
            const auto& button = buttons_[static_cast<size_t>(row * columns + column)];
            if (!launchImage) button->setAttributedText(label);
            // The button takes the new face as its ID, so a later touch reports the alternate key
            // rather than the grid's.
            button->setCalculatorButtonID(face);
            break;
        }
    }
}

void CalculatorKeypadView::setShowingActiveButton(bool active, CalculatorButton key)
{
    // Before the buttons exist the request is dropped, not remembered, unlike a change of face.
    // Afterwards activeButtons_ changes only if some button shows the key, and it stores the key
    // as the caller named it.
    if (buttons_.empty()) return;
    for (const auto& button : buttons_) {
        if (!kq::detail::showsKey(*button, key)) continue;
        button->setActiveAnimated(active, true);
        if (active)
            activeButtons_.insert(key);
        else
            activeButtons_.erase(key);
    }
}

void CalculatorKeypadView::preservePreviousActiveButtons(const std::unordered_set<CalculatorButton>& newActiveButtons)
{
    // Clears every active look without animation before setting the new ones, so a key absent from
    // the new set cannot stay lit.
    for (const auto& button : buttons_) button->setActiveAnimated(false, false);
    if (newActiveButtons.empty()) return;
    for (CalculatorButton key : newActiveButtons)
        for (const auto& button : buttons_)
            if (kq::detail::showsKey(*button, key)) button->setActiveAnimated(true, false);
    activeButtons_ = newActiveButtons;
}

// MARK: - Touches

CalculatorKeypadView::ButtonRef CalculatorKeypadView::buttonAtPoint(GRPoint point) const
{
    // A point in a gap between keys finds nothing, but the gap between the two zero cells belongs
    // to the wide key. The whole rectangular frame counts, including the corners outside the
    // rounded shape.
    for (const auto& button : buttons_) {
        GRRect f = button->frame();
        if (point.x >= f.x() && point.y >= f.y() && point.x < f.maxX() && point.y < f.maxY()) return button;
    }
    return nullptr;
}

CalculatorKeypadView::ButtonRef CalculatorKeypadView::touchedButton(const UXTouchSet& touches) const
{
    // Needs a non-empty set, which the touch handlers check first. Only the front touch is looked
    // at; its location is in this view's coordinates, the same as the buttons' frames.
    return buttonAtPoint(touches.front()->locationInView(this));
}

// Does nothing if the button is not in the list. The argument must not refer to an element of the
// list itself, because erasing shifts the elements while it is still being compared; callers pass
// their own copy.
void CalculatorKeypadView::removeHighlighted(const ButtonRef& button) { std::erase(highlightedButtons_, button); }

void CalculatorKeypadView::touchesBeganWithEvent(const UXTouchSet& touches, const UXEvent*)
{
    if (touches.empty()) return;
    ButtonRef key = touchedButton(touches);
    if (!key) return;
    key->setHighlightedAnimated(true, false);
    if (auto d = delegate()) d->touchDown(*this);
    // The search keeps the list free of duplicates when a second touch lands on a key that is
    // already highlighted.
    if (std::find(highlightedButtons_.begin(), highlightedButtons_.end(), key) == highlightedButtons_.end())
        highlightedButtons_.push_back(key);
}

void CalculatorKeypadView::touchesMovedWithEvent(const UXTouchSet& touches, const UXEvent*)
{
    if (touches.empty()) return;
    ButtonRef key = touchedButton(touches);
    // With no key under the finger, key is null and every highlighted button fades out. The
    // delegate is not told about moves, so sliding from 7 to 8 and lifting reports only the 8.
    for (const auto& button : highlightedButtons_)
        if (button != key) button->setHighlightedAnimated(false, true);
    highlightedButtons_.clear();
    if (!key) return;
    key->setHighlightedAnimated(true, false);
    highlightedButtons_.push_back(key);
}

void CalculatorKeypadView::touchesEndedWithEvent(const UXTouchSet& touches, const UXEvent*)
{
    if (touches.empty()) return;
    ButtonRef key = touchedButton(touches);
    auto d = delegate();
    if (!key) {
        // A release outside the keys is still reported, so the delegate can finish what touchDown
        // started.
        if (d) d->touchUp(*this, CalculatorButton::None);
        return;
    }
    // Arithmetic operators lose the highlight at once and other keys fade. The key under the
    // finger at release is the one reported, even if the touch began on another.
    key->setHighlightedAnimated(false, !kq::detail::isArithmeticOperator(key->calculatorButtonID()));
    if (d) d->touchUp(*this, key->calculatorButtonID());
    removeHighlighted(key);
}

void CalculatorKeypadView::touchesCancelledWithEvent(const UXTouchSet& touches, const UXEvent*)
{
    if (touches.empty()) return;
    ButtonRef key = touchedButton(touches);
    if (!key) return;
    // Cancelling only removes the highlight; the delegate gets no touchUp, so it must not count on
    // one after each touchDown.
    key->setHighlightedAnimated(false, true);
    removeHighlighted(key);
}

void CalculatorKeypadView::restoreButtonsDefaultState()
{
    for (const auto& button : highlightedButtons_) button->setHighlightedAnimated(false, false);
    highlightedButtons_.clear();
}

// MARK: - Key input and the keyboard hook

void CalculatorKeypadView::insertText(const std::string& text)
{
    // Text that matches no key is ignored. A match is reported as a release alone, with no
    // touchDown and no highlight.
    auto key = CalculatorButton::fromString(text);
    if (!key) return;
    if (auto d = delegate()) d->touchUp(*this, *key);
}

void CalculatorKeypadView::deleteBackward()
{
    if (auto d = delegate()) d->touchUp(*this, CalculatorButton::AllClear);
}

void CalculatorKeypadView::hookKeyboard()
{
    // Runs on each window change and each screen reader change, and does nothing while the view is
    // outside a window. shared_from_this needs a shared owner, which the factory provides.
    if (window()) KeyboardImplementation::setDelegate(shared_from_this());
}

void CalculatorKeypadView::didMoveToWindow()
{
    UXView::didMoveToWindow();
    hookKeyboard();
}

void CalculatorKeypadView::tellaroStatusChanged() { hookKeyboard(); }
