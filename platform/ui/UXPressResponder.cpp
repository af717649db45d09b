/*
 * Passes button presses from responder to responder until something takes them or they reach a
 * window. At a view, its enabled press recognisers first remove the types they allow; the rest
 * goes to the responder's own press methods if it has them, otherwise straight to the next
 * responder. UXSendPresses and UXSendPressesToNextResponder call each other, one round for each
 * responder. Presses left at a window are added to a journal behind a mutex, which tests read as a
 * copy.
 */
#include "platform/ui/UXPressResponder.h"

#include <algorithm>
#include <mutex>

#include "platform/core/KQShared.h"

#include "platform/ui/UXView.h"

namespace {

std::mutex& arrivalsMutex() {
    static std::mutex m;
    return m;
}

// Callers hold arrivalsMutex. The reset hook locks that same mutex, which is not recursive, so it
// must not run while the lock is held.
std::vector<UXPressTesting::Arrival>& arrivals() {
    static std::vector<UXPressTesting::Arrival>* list = [] {
        kq::detail::addTestResetHook([] { UXPressTesting::reset(); });
        return new std::vector<UXPressTesting::Arrival>();
    }();
    return *list;
}

void deliver(UXPressResponder& target, UXPressPhase phase, const UXPressSet& presses, const UXPressesEvent* event) {
    switch (phase) {
        case UXPressPhase::Began: target.pressesBeganWithEvent(presses, event); break;
        case UXPressPhase::Ended: target.pressesEndedWithEvent(presses, event); break;
        case UXPressPhase::Cancelled: target.pressesCancelledWithEvent(presses, event); break;
    }
}

}  // namespace

// An override that does not call this default stops the presses at its responder.
void UXPressResponder::pressesBeganWithEvent(const UXPressSet& presses, const UXPressesEvent* event) {
    if (auto self = pressResponderSelf()) UXSendPressesToNextResponder(*self, UXPressPhase::Began, presses, event);
}

void UXPressResponder::pressesEndedWithEvent(const UXPressSet& presses, const UXPressesEvent* event) {
    if (auto self = pressResponderSelf()) UXSendPressesToNextResponder(*self, UXPressPhase::Ended, presses, event);
}

void UXPressResponder::pressesCancelledWithEvent(const UXPressSet& presses, const UXPressesEvent* event) {
    if (auto self = pressResponderSelf()) UXSendPressesToNextResponder(*self, UXPressPhase::Cancelled, presses, event);
}

// UXPressResponder does not derive from UXResponder, so this casts across to the object's other
// base. For an object that is no responder it gives null, and the default methods then drop the
// presses.
const UXResponder* UXPressResponder::pressResponderSelf() const { return dynamic_cast<const UXResponder*>(this); }

void UXSendPresses(const std::shared_ptr<UXResponder>& responder, UXPressPhase phase, const UXPressSet& presses,
                   const UXPressesEvent* event) {
    // A null responder is the end of the chain.
    if (!responder || presses.empty()) return;
    // A copy, because recognisers remove what they take and the caller's set must stay whole.
    UXPressSet left = presses;
    if (auto view = std::dynamic_pointer_cast<UXView>(responder)) {
        // Recognisers are asked in the view's order, and a press taken by one is not offered to
        // the next. With {Select, UpArrow} and a recogniser that allows Select, {UpArrow} is left.
        for (const auto& recognizer : view->gestureRecognizers())
            if (auto pressing = std::dynamic_pointer_cast<UXPressRecognizing>(recognizer);
                pressing && recognizer->isEnabled())
                pressing->takePresses(phase, left);
        if (left.empty()) return;
        // Tested before UXPressResponder, so a window's own press methods are not called from
        // here. Its recognisers have already had their turn, and only what they left is
        // journalled.
        if (auto window = std::dynamic_pointer_cast<UXWindow>(view)) {
            std::lock_guard<std::mutex> lock(arrivalsMutex());
            arrivals().push_back({window, phase, left});
            return;
        }
    }
    // The target now decides whether the presses travel on; sending them on here as well would
    // deliver them twice further up.
    if (auto target = std::dynamic_pointer_cast<UXPressResponder>(responder)) {
        deliver(*target, phase, left, event);
        return;
    }
    UXSendPressesToNextResponder(*responder, phase, left, event);
}

void UXSendPressesToNextResponder(const UXResponder& responder, UXPressPhase phase, const UXPressSet& presses,
                                  const UXPressesEvent* event) {
    UXSendPresses(responder.nextResponder(), phase, presses, event);
}

// The list starts empty and then matches nothing, so a recogniser takes no presses until its types
// are set.
bool UXPressRecognizing::allowsPressType(UXPressType type) const {
    return std::find(allowed_.begin(), allowed_.end(), type) != allowed_.end();
}

bool UXPressRecognizing::takePresses(UXPressPhase phase, UXPressSet& presses) {
    const auto before = presses.size();
    std::erase_if(presses, [this](const UXPress& p) { return allowsPressType(p.type); });
    if (presses.size() == before) return false;
    // Called once for the whole set: if two of three presses are allowed, both are removed and one
    // arrival is reported, with the phase but not the types.
    pressesArrived(phase);
    return true;
}

std::shared_ptr<UXPressLongPressGestureRecognizer> UXPressLongPressGestureRecognizer::initWithAction(Action action) {
    auto made = std::shared_ptr<UXPressLongPressGestureRecognizer>(new UXPressLongPressGestureRecognizer());
    made->addAction(std::move(action));
    made->excludesOnTouch_ = false;
    return made;
}

void UXPressLongPressGestureRecognizer::pressesArrived(UXPressPhase phase) {
    switch (phase) {
        case UXPressPhase::Began: setState(UXGestureRecognizerState::Began); break;
        case UXPressPhase::Ended:
            // A release counts only after a begin this recogniser heard, so one whose press
            // started while it was disabled changes nothing.
            if (state() != UXGestureRecognizerState::Began && state() != UXGestureRecognizerState::Changed) return;
            setState(UXGestureRecognizerState::Ended);
            reset();
            break;
        case UXPressPhase::Cancelled:
            if (state() != UXGestureRecognizerState::Began && state() != UXGestureRecognizerState::Changed) return;
            setState(UXGestureRecognizerState::Cancelled);
            reset();
            break;
    }
}

std::shared_ptr<UXPressTapGestureRecognizer> UXPressTapGestureRecognizer::initWithAction(Action action) {
    auto made = std::shared_ptr<UXPressTapGestureRecognizer>(new UXPressTapGestureRecognizer());
    made->addAction(std::move(action));
    made->excludesOnTouch_ = false;
    return made;
}

void UXPressTapGestureRecognizer::pressesArrived(UXPressPhase phase) {
    // The release alone recognises the tap; a cancelled press leaves the state untouched.
    if (phase != UXPressPhase::Ended) return;
    setState(UXGestureRecognizerState::Ended);
    reset();
}

std::vector<UXPressTesting::Arrival> UXPressTesting::windowArrivals() {
    std::lock_guard<std::mutex> lock(arrivalsMutex());
    return arrivals();
}

void UXPressTesting::reset() {
    std::lock_guard<std::mutex> lock(arrivalsMutex());
    arrivals().clear();
}
