/*
 * Turns plain calls into launches, rotations, touches, keys and layout passes that reach the
 * application and its key window. One finger is kept in a shared DriverTouch between calls, so
 * touchDown comes before touchMove, and touchUp or touchCancel ends the sequence; their phases
 * pass through send, which can drop them. Several-finger taps and pinches skip that state and
 * speak to the gesture recognisers directly. Typing looks up its receiver on each call and wraps
 * an editing text field in an adapter. Hit tests come after a layout, since they depend on current
 * frames.
 */
#include "platform/ui/UXTestDriver.h"

#include <mutex>

#include "platform/core/KQAssert.h"
#include "platform/core/KQShared.h"
#include "platform/dispatch/KQClock.h"
#include "platform/notify/KQNotificationCenter.h"
#include "platform/ui/UXAccessibility.h"
#include "platform/core/KQObject.h"
#include "platform/ui/UXGestureRecognizer.h"
#include "platform/ui/UXApplication.h"
#include "platform/ui/UXControls.h"
#include "platform/ui/UXViewController.h"

namespace kq::detail {
std::mutex& screenMutex();
std::shared_ptr<UXTextField> windowlessEditingTextField();

namespace {

// The finger; dropped between tests with the other shared instances.
struct DriverTouch {
    // Null while no finger is down; the asserts in the touch calls and isTouchDown read it that
    // way.
    std::shared_ptr<UXTouch> touch;
    // It went down while the application ignored interaction events: none of its phases is delivered.
    bool ignored = false;
};

std::shared_ptr<DriverTouch> driverTouch()
{
    return KQShared<DriverTouch>::get([] { return std::make_shared<DriverTouch>(); });
}

double touchTime() { return KQClock::now(KQClockKind::Uptime); }

void send(const std::shared_ptr<UXTouch>& touch)
{
    auto state = driverTouch();
    // Sampled at Began alone, so the whole sequence shares one fate: a finger that landed before
    // interaction was ignored still delivers its later phases, and one that landed during it stays
    // silent even if events resume.
    if (touch->phase() == UXTouchPhase::Began) state->ignored = UXApplication::sharedApplication()->isIgnoringInteractionEvents();
    if (state->ignored) return;
    if (auto window = touch->window()) window->sendEvent(*UXEvent::_initWithTouches({touch}, touch->timestamp()));
}

// Keys reach a text field as the keyboard's edits do: the selection replaced, through the delegate.
class TextFieldKeys : public KQObject, public UXKeyInput {
public:
    explicit TextFieldKeys(std::shared_ptr<UXTextField> field) : field_(std::move(field)) {}
    bool hasText() const override { return !field_->text().empty(); }
    void insertText(const std::string& text) override { replaceSelection(text); }
    // Deletes the selection, or with a bare caret the character before it; at the start of the
    // text nothing happens and no change is posted.
    void deleteBackward() override
    {
        std::string text = field_->text();
        UXTextRange range = field_->selectedRange();
        if (range.length == 0) {
            if (range.location == 0) return;
            // Offsets are bytes, so step back over UTF-8 continuation bytes to remove a whole
            // character. With the caret at 3 after "aé" (one byte, then two), start goes from 2 to
            // 1 and the range becomes {1, 2}.
            size_t start = range.location - 1;
            while (start > 0 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) --start;
            range = {start, range.location - start};
        }
        // replaceSelection reads the range back from the field, so the widened range has to be
        // stored there first.
        field_->setSelectedRange(range);
        replaceSelection("");
    }

private:
    // Edits a copy of the text and offers the result to the field; the notification is posted only
    // if the field accepts it. The selection must lie inside the text, as std::string::replace
    // throws when the location is past the end.
    void replaceSelection(const std::string& replacement)
    {
        std::string text = field_->text();
        const UXTextRange range = field_->selectedRange();
        text.replace(range.location, range.length, replacement);
        // As a keyboard's edit: the field's actions, then the change notification its observers wait for.
        if (field_->_userReplaceText(text))
            KQNotificationCenter::defaultCenter().postNotificationName(UXTextFieldTextDidChangeNotification, field_.get());
    }
    std::shared_ptr<UXTextField> field_;
};

// Tries the key window's first responder, then the keyboard's delegate, then a field being edited
// outside a window, and returns the first that takes keys, or null. The raw pointer points into
// the object held by `keep`, so the caller must keep that alive while using it.
UXKeyInput* keyInputReceiver(std::shared_ptr<KQObject>& keep)
{
    // An editing field is swapped for its adapter before the cast; a field that is not editing is
    // cast as it stands.
    auto asInput = [&keep]() -> UXKeyInput* {
        if (auto field = std::dynamic_pointer_cast<UXTextField>(keep); field && field->isEditing())
            keep = std::make_shared<TextFieldKeys>(field);
        return dynamic_cast<UXKeyInput*>(keep.get());
    };
    if (auto window = UXApplication::sharedApplication()->keyWindow()) {
        keep = window->firstResponder();
        if (auto* input = asInput()) return input;
    }
    keep = UXKeyboardImplementation::sharedInstance()->delegate();
    if (auto* input = asInput()) return input;
    keep = windowlessEditingTextField();
    return asInput();
}

}  // namespace
}  // namespace kq::detail

bool UXTestDriver::launch(const std::shared_ptr<UXApplicationDelegate>& delegate, const KQDictionary& options)
{
    auto app = UXApplication::sharedApplication();
    // The delegate has to be in place before launching finishes, since its launch operation
    // supplies the result. The application becomes active even when that result is false.
    app->setDelegate(delegate);
    bool launched = app->_finishLaunching(options);
    app->_becomeActive();
    return launched;
}

void UXTestDriver::enterBackground() { UXApplication::sharedApplication()->_enterBackground(); }

void UXTestDriver::enterForeground()
{
    auto app = UXApplication::sharedApplication();
    app->_enterForeground();
    app->_becomeActive();
}

void UXTestDriver::rotate(UXDeviceOrientation orientation)
{
    auto screen = UXScreen::mainScreen();
    auto device = UXDevice::currentDevice();
    bool turns = false;
    {
        // Held only while the shared device and screen fields change. A std::mutex cannot be
        // locked twice by one thread, so the callbacks further down must run after it is released.
        std::lock_guard<std::mutex> lock(kq::detail::screenMutex());
        bool interface = orientation == UXDeviceOrientation::Portrait ||
                         orientation == UXDeviceOrientation::PortraitUpsideDown ||
                         UXDeviceOrientationIsLandscape(orientation);
        // Compared before the next line overwrites the old orientation. Going from one landscape
        // to the other counts as a turn although the size stays; repeating the current orientation
        // does not.
        turns = interface && orientation != device->orientation_;
        device->orientation_ = orientation;
        // Face up and face down leave the screen's last portrait or landscape state as it was.
        if (interface) screen->landscape_ = UXDeviceOrientationIsLandscape(orientation);
    }
    GRRect bounds = screen->bounds();
    if (turns) UXApplication::sharedApplication()->_setStatusBarOrientation(static_cast<int64_t>(orientation));
    for (auto& window : UXApplication::sharedApplication()->windows()) {
        auto root = window->rootViewController();
        // With no turn, or no root controller to tell, the window takes the bounds at once without
        // a transition.
        if (!turns || !root) {
            window->setFrame(bounds);
            window->layoutIfNeeded();
            window->_traitCollectionMayHaveChanged();
            continue;
        }
        auto coordinator = UXViewControllerTransitionCoordinator::initWithContainerViewDuration(window, kRotationDuration);
        // Called before the window's frame changes, so the controller can still read the old size
        // while it prepares for the new one.
        root->viewWillTransitionToSizeWithTransitionCoordinator(bounds.size, coordinator);
        // The window (the container) and its traits take the new size as the
        // animation starts, so alongside blocks see it; its views follow in
        // the animated layout.
        window->setFrame(bounds);
        window->_traitCollectionMayHaveChanged();
        coordinator->performTransition([&] {
            window->layoutIfNeeded();
        });
    }
    // Posted on every call once all windows are handled, also for face up or an unchanged
    // orientation.
    KQNotificationCenter::defaultCenter().postNotificationName(UXDeviceOrientationDidChangeNotification);
}

void UXTestDriver::touchDown(GRPoint windowPoint)
{
    auto state = kq::detail::driverTouch();
    KQ_ASSERT_MSG(!state->touch, "a touch is already down");
    auto window = UXApplication::sharedApplication()->keyWindow();
    KQ_ASSERT_MSG(window != nullptr, "touches need a key window");
    // Pending layout is settled first, or the hit test would work on stale frames.
    window->layoutIfNeeded();
    auto hit = window->hitTestWithEvent(windowPoint, nullptr);
    state->touch = UXTouch::_initInWindow(window, hit, windowPoint, kq::detail::touchTime());
    kq::detail::send(state->touch);
}

void UXTestDriver::touchMove(GRPoint windowPoint)
{
    auto state = kq::detail::driverTouch();
    KQ_ASSERT_MSG(state->touch != nullptr, "no touch is down");
    state->touch->_moveTo(windowPoint, kq::detail::touchTime());
    state->touch->_setPhase(UXTouchPhase::Moved);
    kq::detail::send(state->touch);
}

void UXTestDriver::touchUp(GRPoint windowPoint)
{
    auto state = kq::detail::driverTouch();
    KQ_ASSERT_MSG(state->touch != nullptr, "no touch is down");
    // The shared slot is emptied before Ended goes out, so a handler it triggers sees no touch
    // down and may start a new one.
    auto touch = std::move(state->touch);
    state->touch.reset();
    touch->_moveTo(windowPoint, kq::detail::touchTime());
    touch->_setPhase(UXTouchPhase::Ended);
    kq::detail::send(touch);
}

// Cancels at the finger's last point: unlike touchUp it moves nothing, but it too empties the slot
// before sending.
void UXTestDriver::touchCancel()
{
    auto state = kq::detail::driverTouch();
    KQ_ASSERT_MSG(state->touch != nullptr, "no touch is down");
    auto touch = std::move(state->touch);
    state->touch.reset();
    touch->_setPhase(UXTouchPhase::Cancelled);
    kq::detail::send(touch);
}

void UXTestDriver::tap(GRPoint windowPoint)
{
    touchDown(windowPoint);
    touchUp(windowPoint);
}

bool UXTestDriver::tapWithTouches(GRPoint windowPoint, int64_t touches)
{
    if (touches == 1) {
        tap(windowPoint);
        return true;
    }
    auto app = UXApplication::sharedApplication();
    auto window = app->keyWindow();
    KQ_ASSERT_MSG(window != nullptr, "touches need a key window");
    if (app->isIgnoringInteractionEvents()) return false;
    window->layoutIfNeeded();
    // Walks from the hit view outwards and stops at the first tap recogniser that accepts. The
    // list is copied because recognising may run an action that adds or removes recognisers.
    for (auto view = window->hitTestWithEvent(windowPoint, nullptr); view; view = view->superview())
        for (const auto& recognizer : std::vector<std::shared_ptr<UXGestureRecognizer>>(view->gestureRecognizers()))
            if (auto tap = std::dynamic_pointer_cast<UXTapGestureRecognizer>(recognizer); tap && tap->_recognizeTapOfTouches(touches))
                return true;
    return false;
}

bool UXTestDriver::pinch(GRPoint windowPoint, const std::vector<double>& scales, bool cancel)
{
    auto app = UXApplication::sharedApplication();
    auto window = app->keyWindow();
    KQ_ASSERT_MSG(window != nullptr, "touches need a key window");
    // The empty check also guards scales.front() below.
    if (scales.empty() || app->isIgnoringInteractionEvents()) return false;
    window->layoutIfNeeded();
    auto hit = window->hitTestWithEvent(windowPoint, nullptr);
    // Gathered before the first report, so a handler that changes views or recognisers midway does
    // not alter who hears the rest.
    std::vector<std::shared_ptr<UXPinchGestureRecognizer>> pinches;
    for (auto view = hit; view; view = view->superview())
        for (const auto& recognizer : view->gestureRecognizers())
            if (auto pinch = kq::as<UXPinchGestureRecognizer>(recognizer); pinch && pinch->isEnabled()) pinches.push_back(pinch);
    if (pinches.empty()) return false;
    auto centre = UXTouch::_initInWindow(window, hit, windowPoint, kq::detail::touchTime());
    // Every recogniser hears one phase before any hears the next. Scales {1.0, 1.5, 2.0} give
    // Began at 1.0, Changed at 1.5 and 2.0, then the end.
    for (const auto& pinch : pinches) pinch->_pinchBegan(centre, scales.front());
    for (size_t i = 1; i < scales.size(); ++i)
        for (const auto& pinch : pinches) pinch->_pinchChanged(scales[i]);
    for (const auto& pinch : pinches) pinch->_pinchEnded(cancel);
    return true;
}

bool UXTestDriver::isTouchDown() { return kq::detail::driverTouch()->touch != nullptr; }

bool UXTestDriver::typeText(const std::string& text)
{
    std::shared_ptr<KQObject> keep;
    UXKeyInput* input = kq::detail::keyInputReceiver(keep);
    // A text field that is first responder takes the keys too, though it is no key input of its own.
    std::shared_ptr<UXTextField> field;
    if (!input)
        if (auto window = UXApplication::sharedApplication()->keyWindow())
            field = std::dynamic_pointer_cast<UXTextField>(window->firstResponder());
    if (!input && !field) return false;
    for (size_t i = 0; i < text.size();) {
        // The lead byte gives the sequence length: "é" starts with 0xC3 and takes 2 bytes, "€"
        // with 0xE2 and takes 3. A stray continuation byte goes out alone.
        size_t length = 1;
        auto lead = static_cast<unsigned char>(text[i]);
        if (lead >= 0xF0) length = 4;
        else if (lead >= 0xE0) length = 3;
        else if (lead >= 0xC0) length = 2;
        // A sequence cut off at the end of the text is sent as the bytes that remain, which keeps
        // the loop from running past the end.
        length = std::min(length, text.size() - i);
        if (input)
            input->insertText(text.substr(i, length));
        else
            field->insertText(text.substr(i, length));
        i += length;
    }
    return true;
}

// True means a receiver was found, even if it had nothing to delete.
bool UXTestDriver::deleteBackward()
{
    std::shared_ptr<KQObject> keep;
    UXKeyInput* input = kq::detail::keyInputReceiver(keep);
    if (input) input->deleteBackward();
    return input != nullptr;
}

void UXTestDriver::layout(UXView& view) { view.layoutIfNeeded(); }

namespace {
void markTree(UXView& view)
{
    view.setNeedsLayout();
    for (const auto& sub : view.subviews()) markTree(*sub);
}
}  // namespace

void UXTestDriver::relayoutWholeTree(UXView& view)
{
    // Marks every view first, so that the single layout pass reaches those that had no pending
    // layout.
    markTree(view);
    view.layoutIfNeeded();
}

namespace {
void displayTree(UXView& view)
{
    view.displayIfNeeded();
    // A copy, because drawing a view may change the subviews being walked.
    auto subviews = view.subviews();
    for (auto& sub : subviews) displayTree(*sub);
}
}  // namespace

void UXTestDriver::display(UXView& view)
{
    // Layout comes first, since drawing depends on the sizes it sets.
    view.layoutIfNeeded();
    displayTree(view);
}
