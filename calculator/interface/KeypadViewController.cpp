/*
 * Keeps a basic and a scientific keypad and has one of them fill the root view, chosen by whether
 * the view is wider than tall. loadView builds both, the first layout pass picks one, and later
 * changes of shape go through the size transition, which swaps them. Key states and the delegate
 * go to both keypads, so the hidden one is up to date when it comes in. The two frame helpers
 * compute where each keypad must stand for their shared columns to line up during the swap.
 */
#include "calculator/interface/KeypadViewController.h"

#include <algorithm>

#include "calculator/interface/CalculatorGeometry.h"

std::shared_ptr<KeypadViewController> KeypadViewController::init() { return initWithLayoutNameBundle(std::nullopt, nullptr); }

std::shared_ptr<KeypadViewController> KeypadViewController::initWithLayoutNameBundle(std::optional<std::string> layoutName,
                                                                                 std::shared_ptr<KQObject> bundle)
{
    auto controller = std::shared_ptr<KeypadViewController>(new KeypadViewController());
    controller->_initWithLayoutNameBundle(std::move(layoutName), std::move(bundle));
    return controller;
}

// Returns null until loadView has created the keypads, which preferredHeightFor answers with 0.
const std::shared_ptr<CalculatorKeypadView>& KeypadViewController::activeKeypad() const
{
    return showingScientificKeypad_ ? scientificKeypad_ : basicKeypad_;
}

void KeypadViewController::setKeypadDelegate(const std::weak_ptr<CalculatorKeypadViewDelegate>& delegate)
{
    // Kept here as well, because loadView hands it to the keypads when it creates them.
    keypadDelegate_ = delegate;
    if (basicKeypad_) basicKeypad_->setDelegate(delegate);
    if (scientificKeypad_) scientificKeypad_->setDelegate(delegate);
}

void KeypadViewController::setUsingCommaForDecimal(bool usingComma)
{
    usingCommaForDecimal_ = usingComma;
    setShowingAlternateForButton(usingComma, CalculatorButton::Decimal);
}

void KeypadViewController::setKeypadInteractionEnabled(bool enabled)
{
    keypadInteractionEnabled_ = enabled;
    if (basicKeypad_) basicKeypad_->setUserInteractionEnabled(enabled);
    if (scientificKeypad_) scientificKeypad_->setUserInteractionEnabled(enabled);
}

double KeypadViewController::preferredHeightFor(double width) const
{
    const auto& keypad = activeKeypad();
    return keypad ? keypad->preferredHeightFor(width) : 0;
}

void KeypadViewController::setShowingActiveForButton(bool active, CalculatorButton button)
{
    if (basicKeypad_) basicKeypad_->setShowingActiveButton(active, button);
    if (scientificKeypad_) scientificKeypad_->setShowingActiveButton(active, button);
}

void KeypadViewController::setShowingAlternateForButton(bool alternate, CalculatorButton button)
{
    if (basicKeypad_) basicKeypad_->setShowingAlternateButton(alternate, button);
    if (scientificKeypad_) scientificKeypad_->setShowingAlternateButton(alternate, button);
}

// Columns split the full width, but a row is never taller than a column is wide. Say 800 by 300
// with 10 columns and 5 rows, against 4 and 5: columns are 80 wide, rows min(60, 80) = 60 high,
// and the basic keypad lies at x 480, 320 wide and 300 high. The first size plays no part, so
// callers pass an empty one. Both keypads must exist.
GRRect KeypadViewController::basicKeypadTransitionFrame(GRSize, GRSize scientific) const
{
    double c = scientific.width / static_cast<double>(scientificKeypad_->numberOfColumns());
    double cell = std::min(scientific.height / static_cast<double>(scientificKeypad_->numberOfRows()), c);
    auto basicColumns = static_cast<double>(basicKeypad_->numberOfColumns());
    return {scientific.width - c * basicColumns, 0, c * basicColumns,
            cell * static_cast<double>(basicKeypad_->numberOfRows())};
}

GRRect KeypadViewController::scientificKeypadTransitionFrame(GRSize basic, GRSize scientific) const
{
    // The width that the basic keypad's columns take up inside the scientific one. For a basic
    // size of 400 by 500 and a scientific size of 800 by 300 with 4 of 10 columns, p is 320, f is
    // 1.25, the stretched width is 1000 and x is -600, so the last 400 points cover the basic
    // keypad.
    double p = static_cast<double>(basicKeypad_->numberOfColumns()) * scientific.width /
               static_cast<double>(scientificKeypad_->numberOfColumns());
    double f = basic.width / p;
    double stretchedWidth = f * scientific.width;
    double stretchedHeight = (basic.height / scientific.height) * scientific.height;
    double x = basic.width - stretchedWidth;
    // Edges are rounded outward to whole pixels, so the frame never falls short of the area it has
    // to cover.
    double x0 = floorToScreenScale(x), y0 = floorToScreenScale(0);
    double x1 = ceilToScreenScale(x + stretchedWidth), y1 = ceilToScreenScale(stretchedHeight);
    return {x0, y0, x1 - x0, y1 - y0};
}

void KeypadViewController::loadView()
{
    UXViewController::loadView();
    const auto& root = view();
    basicKeypad_ = CalculatorKeypadView::initWithFrameKeypadType({}, CalculatorKeypadType::basic);
    basicKeypad_->setDelegate(keypadDelegate_);
    root->_accessibilitySetInterfaceStyleIntent(2);
    // Only the basic keypad goes into the view at first; the first layout pass exchanges it if the
    // bounds turn out wide.
    root->addSubview(basicKeypad_);
    scientificKeypad_ = CalculatorKeypadView::initWithFrameKeypadType({}, CalculatorKeypadType::scientific);
    scientificKeypad_->setDelegate(keypadDelegate_);
    basicKeypad_->setTranslatesAutoresizingMaskIntoConstraints(false);
    scientificKeypad_->setTranslatesAutoresizingMaskIntoConstraints(false);
}

void KeypadViewController::viewWillLayoutSubviews()
{
    UXViewController::viewWillLayoutSubviews();
    const auto& root = view();
    // Runs once, as the bounds are not known in loadView. Later passes leave the choice alone, so
    // they do not interfere with a transition that is swapping the keypads.
    if (initialLayout_) {
        GRRect bounds = root->bounds();
        if (bounds.height() < bounds.width()) {
            showingScientificKeypad_ = true;
            root->addSubview(scientificKeypad_);
            basicKeypad_->removeFromSuperview();
        }
        initialLayout_ = false;
    }
    const auto& active = activeKeypad();
    active->setFrame(root->bounds());
    active->createButtonsIfNecessary();
}

void KeypadViewController::viewWillTransitionToSizeWithTransitionCoordinator(GRSize size,
                                                                            const UXTransitionCoordinatorRef& coordinator)
{
    UXViewController::viewWillTransitionToSizeWithTransitionCoordinator(size, coordinator);
    const auto& root = view();
    bool landscape = size.height < size.width;
    bool switching = landscape != showingScientificKeypad_;
    // Taken before the change, as the start frames are worked out from the old size.
    GRSize current = root->bounds().size;
    auto target = landscape ? scientificKeypad_ : basicKeypad_;
    std::shared_ptr<CalculatorKeypadView> outgoing;
    GRRect outgoingEnd;
    GRRect full{0, 0, size.width, size.height};
    if (switching) {
        GRRect start;
        if (landscape) {
            outgoing = basicKeypad_;
            start = scientificKeypadTransitionFrame(current, size);
            outgoingEnd = basicKeypadTransitionFrame({}, size);
            // The basic keypad ends up on top in both directions: here the scientific one goes in
            // beneath it, and below the basic one is added last.
            root->insertSubviewBelowSubview(scientificKeypad_, basicKeypad_);
        } else {
            outgoing = scientificKeypad_;
            start = basicKeypadTransitionFrame({}, current);
            outgoingEnd = scientificKeypadTransitionFrame(size, current);
            root->addSubview(basicKeypad_);
        }
        // Buttons are created and laid out at the final size first; only then does the keypad move
        // to its start frame, from which it animates back to full.
        target->setFrame(full);
        if (target->createButtonsIfNecessary()) target->layoutIfNeeded();
        target->setFrame(start);
        // The outgoing keypad starts opaque and the incoming one transparent. Both are set each
        // time, since the last swap left the removed keypad at 0.
        basicKeypad_->setAlpha(landscape ? 1 : 0);
        scientificKeypad_->setAlpha(landscape ? 0 : 1);
    }
    auto basic = basicKeypad_, scientific = scientificKeypad_;
    std::weak_ptr<KeypadViewController> weakSelf = kq::weakSelf(this);
    coordinator->animateAlongsideTransitionCompletion(
        [weakSelf, landscape, switching, target, outgoing, outgoingEnd, full, basic, scientific](const auto&) {
            // Changed only here, because a layout pass gives the active keypad the full bounds:
            // changed earlier, such a pass could overwrite the incoming keypad's start frame.
            if (auto self = weakSelf.lock()) self->showingScientificKeypad_ = landscape;
            target->setFrame(full);
            if (!switching) return;
            outgoing->setFrame(outgoingEnd);
            UXView::animateWithDuration(0, [landscape, basic, scientific] {
                basic->setAlpha(landscape ? 0 : 1);
                scientific->setAlpha(landscape ? 1 : 0);
            });
        },
        [target, outgoing](const auto&) {
            // There is no outgoing keypad when the shape did not change, and nothing to clean up.
            if (!outgoing) return;
            // The active buttons must be read before the outgoing keypad is reset to its default
            // state, or a highlighted key could be lost in the swap.
            target->preservePreviousActiveButtons(outgoing->activeButtons());
            outgoing->removeFromSuperview();
            outgoing->restoreButtonsDefaultState();
        });
}
