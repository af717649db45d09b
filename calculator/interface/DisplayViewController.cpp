/*
 * Feeds one display view and turns touches on it into delegate calls or the copy and paste menu.
 * Setters go straight to the display view, which is created on demand, so they work before the
 * view loads; loadView then installs that same view and attaches gestures and observers. A long
 * press or double tap opens the menu and raises the highlight, and the menu's hide notification
 * takes the highlight down. Pasteboard text passes through one parser both when Paste is offered
 * and when it is performed.
 */
#include "calculator/interface/DisplayViewController.h"

#include <charconv>
#include <cmath>

#include "calculator/interface/CalculatorGeometry.h"
#include "platform/core/KQString.h"
#include "platform/intl/KQLocale.h"
#include "platform/intl/KQNumberScanner.h"
#include "platform/ui/UXApplication.h"
#include "platform/ui/UXMenuController.h"

// The comparison is strict: 812 by 375 gives Compact, while a square such as 400 by 400 gives
// Large. Regular is never chosen here.
CalculationViewStyle displayStyleForFrame(GRRect frame)
{
    return frame.height() < frame.width() ? CalculationViewStyle::Compact : CalculationViewStyle::Large;
}

std::shared_ptr<DisplayViewController> DisplayViewController::init() { return initWithLayoutNameBundle(std::nullopt, nullptr); }

std::shared_ptr<DisplayViewController> DisplayViewController::initWithLayoutNameBundle(std::optional<std::string> layoutName,
                                                                                    std::shared_ptr<KQObject> bundle)
{
    auto controller = std::shared_ptr<DisplayViewController>(new DisplayViewController());
    // Written to the field directly, because the setter would already create the display view.
    controller->maximumResultDigits_ = kDefaultMaximumResultDigits;
    controller->_initWithLayoutNameBundle(std::move(layoutName), std::move(bundle));
    return controller;
}

// Undoes the two registrations made in loadView. If the view never loaded, the tokens still have
// their default values.
DisplayViewController::~DisplayViewController()
{
    KQNotificationCenter::defaultCenter().removeObserver(menuObserver_);
    KQNotificationCenter::defaultCenter().removeObserver(textSizeObserver_);
}

// The view starts with an empty frame and is kept for the controller's lifetime, so values set
// before loadView are still there when it becomes the root view.
const std::shared_ptr<DisplayView>& DisplayViewController::displayView()
{
    if (!displayView_) displayView_ = DisplayView::initWithFrame({});
    return displayView_;
}

void DisplayViewController::setMaximumResultDigits(int64_t digits)
{
    maximumResultDigits_ = digits;
    displayView()->setMaximumResultDigits(digits);
}

std::optional<std::string> DisplayViewController::modeLabelText() { return displayView()->modeLabelText(); }

void DisplayViewController::setModeLabelText(std::optional<std::string> text)
{
    displayView()->setModeLabelText(std::move(text));
}

void DisplayViewController::setDisplayedOperand(const Operand& operand) { displayView()->setOperand(operand); }

void DisplayViewController::flashDisplay() { displayView()->flashValue(); }

void DisplayViewController::loadView()
{
    auto view = displayView();
    setView(view);
    view->_accessibilitySetInterfaceStyleIntent(2);
    view->setBackgroundColor(UXColor::blackColor());
    // The controller owns the view and the view is given the recognizers, so a strong capture in
    // their actions could form a cycle that keeps the controller alive.
    std::weak_ptr<DisplayViewController> weak = kq::weakSelf(this);
    auto swipe = UXSwipeGestureRecognizer::initWithAction([weak](UXGestureRecognizer& r) {
        if (auto self = weak.lock()) self->swipe(r);
    });
    // The directions are bit flags, so one recognizer handles both and reports them alike.
    swipe->setDirection(static_cast<uint64_t>(UXSwipeGestureRecognizerDirection::Right) |
                        static_cast<uint64_t>(UXSwipeGestureRecognizerDirection::Left));
    view->addGestureRecognizer(swipe);
    auto press = UXLongPressGestureRecognizer::initWithAction([weak](UXGestureRecognizer& r) {
        if (auto self = weak.lock()) self->longPress(r);
    });
    press->setMinimumPressDuration(0.2);
    press->setAllowableMovement(10);
    press->setDelaysTouchesBegan(false);
    view->addGestureRecognizer(press);
    auto tap = UXTapGestureRecognizer::initWithAction([weak](UXGestureRecognizer& r) {
        if (auto self = weak.lock()) self->doubleTap(r);
    });
    tap->setNumberOfTapsRequired(2);
    view->addGestureRecognizer(tap);
    auto& center = KQNotificationCenter::defaultCenter();
    menuObserver_ = center.addObserver<DisplayViewController>(
        weak, UXMenuControllerDidHideMenuNotification, nullptr, KQQueue::main(),
        [](DisplayViewController& self, const KQNotification&) { self.menuDidHide(); });
    textSizeObserver_ = center.addObserver<DisplayViewController>(
        weak, UXContentSizeCategoryDidChangeNotification, nullptr, KQQueue::main(),
        [](DisplayViewController& self, const KQNotification&) { self.preferredTextSizeDidChange(); });
}

void DisplayViewController::didMoveToParentViewController(const std::shared_ptr<UXViewController>& parent)
{
    UXViewController::didMoveToParentViewController(parent);
    // A null parent means removal, and the display then keeps its last style. Otherwise the
    // parent's shape decides, not that of the display itself.
    if (!parent) return;
    displayView()->setStyle(displayStyleForFrame(parent->view()->frame()));
}

void DisplayViewController::viewWillTransitionToSizeWithTransitionCoordinator(
    GRSize size, const UXTransitionCoordinatorRef& coordinator)
{
    UXViewController::viewWillTransitionToSizeWithTransitionCoordinator(size, coordinator);
    auto view = displayView();
    // Must run before the animation block, so that the picture is taken while the text still has
    // its old size and font.
    view->prepareForSizeTransition();
    // Both blocks hold the view itself and not the controller, so the label is shown again even if
    // the controller is gone by then.
    coordinator->animateAlongsideTransitionCompletion(
        [view, size](const UXViewControllerTransitionCoordinator& context) {
            // The style goes first because it sets the result font, on which the text's new place
            // depends. Without a container view the current style stays.
            if (auto container = context.containerView()) view->setStyle(displayStyleForFrame(container->frame()));
            view->animateTransitionToSize(size);
        },
        [view](const UXViewControllerTransitionCoordinator&) { view->completeSizeTransition(); });
}

void DisplayViewController::swipe(UXGestureRecognizer& recognizer)
{
    if (recognizer.state() != UXGestureRecognizerStateRecognized) return;
    if (auto delegate = displayViewDelegate()) delegate->displayViewSwiped();
}

void DisplayViewController::longPress(UXGestureRecognizer& recognizer)
{
    // A long press goes on reporting states while the finger moves and lifts. Reacting to Began
    // alone opens the menu once, with the finger still down.
    if (recognizer.state() == UXGestureRecognizerState::Began) showCalloutBar();
}

void DisplayViewController::doubleTap(UXGestureRecognizer& recognizer)
{
    if (recognizer.state() == UXGestureRecognizerStateRecognized) showCalloutBar();
}

void DisplayViewController::showCalloutBar()
{
    // The keypad may hold first responder and never resigns: the menu then
    // still opens, asking the keypad's chain for its items.
    (void)becomeFirstResponder();
    auto menu = UXMenuController::sharedMenuController();
    // The rectangle is in the display's own coordinates, so the display must be passed as the view
    // it refers to.
    menu->setTargetRectInView(displayView()->effectiveValueFrame(), displayView());
    menu->setMenuVisibleAnimated(true, true);
}

void DisplayViewController::menuDidHide() { setHighlighted(false); }

void DisplayViewController::preferredTextSizeDidChange() { displayView()->configureValueLabel(); }

// The highlight goes up before the superclass is asked and stays whatever it answers, so it also
// appears when another responder keeps its role.
bool DisplayViewController::becomeFirstResponder()
{
    setHighlighted(true);
    return UXViewController::becomeFirstResponder();
}

void DisplayViewController::setHighlighted(bool highlighted)
{
    highlighted_ = highlighted;
    if (!highlighted) {
        if (highlightOverlayView_) highlightOverlayView_->removeFromSuperview();
        highlightOverlayView_.reset();
        return;
    }
    // Repeated calls keep the existing overlay, so there is never a second one to remove.
    if (highlightOverlayView_) return;
    auto display = displayView();
    bool compact = display->style() == CalculationViewStyle::Compact;
    GRRect r = display->convertRectToView(display->effectiveValueFrame(), view().get());
    // Widens the overlay on both sides but not in height: in Compact, text at x 200 and 150 wide
    // gets an overlay at x 190 and 170 wide.
    double grow = compact ? 10 : 14;
    auto overlay = UXView::initWithFrame({r.x() - grow, r.y(), r.width() + 2 * grow, r.height()});
    overlay->setCornerRadius(compact ? 9 : 13);
    overlay->_setContinuousCorners(true);
    overlay->setBackgroundColor(UXColor::colorWithWhiteAlpha(0.13, 1.0));
    highlightOverlayView_ = overlay;
    // Index 0 puts the overlay behind the root view's other subviews, so the number stays readable
    // on top.
    view()->insertSubviewAtIndex(overlay, 0);
}

bool DisplayViewController::canPerformActionWithSender(const std::string& action,
                                                       const std::shared_ptr<KQObject>& sender) const
{
    // Paste is offered only if the pasteboard's text starts with a usable number. It is parsed
    // afresh on each query, as its content can change at any time.
    if (action == "paste:") {
        auto value = formattedPasteboardValue();
        return value && !value->empty();
    }
    if (action == "copy:") return true;
    return UXViewController::canPerformActionWithSender(action, sender);
}

bool DisplayViewController::performActionWithSender(const std::string& action, const std::shared_ptr<KQObject>&)
{
    if (action == "copy:") copy();
    else if (action == "paste:") paste();
    else return false;
    return true;
}

void DisplayViewController::copy()
{
    if (auto delegate = displayViewDelegate()) delegate->displayViewCopy();
}

void DisplayViewController::paste()
{
    auto delegate = displayViewDelegate();
    if (!delegate) return;
    // The pasteboard is read again here, so the value may differ from the one checked for the
    // menu. A nullopt is passed on and left to the delegate.
    delegate->displayViewPaste(formattedPasteboardValue());
}

std::optional<std::string> DisplayViewController::formattedPasteboardValue() const
{
    auto text = UXPasteboard::generalPasteboard()->string();
    if (!text) return std::nullopt;
    return formattedPastedNumber(*text);
}

std::optional<std::string> formattedPastedNumber(std::string text)
{
    auto locale = KQLocale::currentLocale();
    // Separators must go before the scan, which could otherwise stop at the first one. With "."
    // for grouping and "," for decimals, "1.234,50" becomes "1234,50", reads as 1234.5 and returns
    // "1234.5".
    text = KQString::replaceAll(text, locale->groupingSeparator(), "");
    if (text.empty()) return std::nullopt;
    auto value = KQNumberScanner::scanDouble(text, *locale);
    // An exponent beyond double's range reads as an infinity, which no display shows: no usable number.
    if (!value || !std::isfinite(*value)) return std::nullopt;
    if (*value == 0) value = 0;  // no "-0"
    char buffer[32];
    // Writes the shortest text that reads back as the same double, independent of locale, and
    // possibly with an exponent, as in "1e+21". That takes at most 24 characters, so the buffer
    // suffices. No terminator is written, hence the end pointer below.
    auto result = std::to_chars(buffer, buffer + sizeof buffer, *value);
    return std::string(buffer, result.ptr);
}

KQ_REGISTER_CLASS(DisplayViewController)
