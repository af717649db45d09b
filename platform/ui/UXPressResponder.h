#pragma once

// Presses of a car's or remote's buttons travelling the responder chain.
// A responder that answers presses implements UXPressResponder; by default
// it hands them on to its next responder. Presses offered to a view are
// first heard by the press recognisers of that view whose allowed types
// they match (those presses go no further). Presses that reach a window
// end there and are journalled (test face). Main thread only.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/UXGestureRecognizer.h"
#include "platform/ui/UXPress.h"

class UXResponder;
class UXWindow;

enum class UXPressPhase : int64_t { Began = 0, Ended = 1, Cancelled = 2 };

// What a press event carries beyond its presses; opaque here.
struct UXPressesEvent {
    uint64_t identifier = 0;
};

class UXPressResponder {
public:
    virtual ~UXPressResponder() = default;
    virtual void pressesBeganWithEvent(const UXPressSet& presses, const UXPressesEvent* event);
    virtual void pressesEndedWithEvent(const UXPressSet& presses, const UXPressesEvent* event);
    virtual void pressesCancelledWithEvent(const UXPressSet& presses, const UXPressesEvent* event);

protected:
    // The responder this object is, for the chain.
    virtual const UXResponder* pressResponderSelf() const;
};

// Offers `presses` to `responder` and on along its chain.
void UXSendPresses(const std::shared_ptr<UXResponder>& responder, UXPressPhase phase, const UXPressSet& presses,
                   const UXPressesEvent* event);
// To the next responder after `responder`.
void UXSendPressesToNextResponder(const UXResponder& responder, UXPressPhase phase, const UXPressSet& presses,
                                  const UXPressesEvent* event);

// A recogniser fed by presses of the allowed types only.
class UXPressRecognizing {
public:
    virtual ~UXPressRecognizing() = default;
    const std::vector<UXPressType>& allowedPressTypes() const { return allowed_; }
    void setAllowedPressTypes(std::vector<UXPressType> types) { allowed_ = std::move(types); }
    bool allowsPressType(UXPressType type) const;
    // The presses of the allowed types are taken (removed from `presses`); whether any were.
    bool takePresses(UXPressPhase phase, UXPressSet& presses);

protected:
    virtual void pressesArrived(UXPressPhase phase) = 0;

private:
    std::vector<UXPressType> allowed_;
};

// Began at the press (no minimum duration for presses), Ended at its release, Cancelled with it.
class UXPressLongPressGestureRecognizer : public UXLongPressGestureRecognizer, public UXPressRecognizing {
    KQ_CLASS(UXPressLongPressGestureRecognizer, UXLongPressGestureRecognizer)

public:
    static std::shared_ptr<UXPressLongPressGestureRecognizer> initWithAction(Action action);
    // Touches are for the view itself: a press recogniser hears none.
    void touchesBeganWithEvent(const UXTouchSet&, const UXEvent*) override {}
    void touchesMovedWithEvent(const UXTouchSet&, const UXEvent*) override {}
    void touchesEndedWithEvent(const UXTouchSet&, const UXEvent*) override {}
    void touchesCancelledWithEvent(const UXTouchSet&, const UXEvent*) override {}

protected:
    UXPressLongPressGestureRecognizer() = default;
    void pressesArrived(UXPressPhase phase) override;
};

// Recognised at the release of an allowed press.
class UXPressTapGestureRecognizer : public UXTapGestureRecognizer, public UXPressRecognizing {
    KQ_CLASS(UXPressTapGestureRecognizer, UXTapGestureRecognizer)

public:
    static std::shared_ptr<UXPressTapGestureRecognizer> initWithAction(Action action);
    // Touches are for the view itself: a press recogniser hears none.
    void touchesBeganWithEvent(const UXTouchSet&, const UXEvent*) override {}
    void touchesMovedWithEvent(const UXTouchSet&, const UXEvent*) override {}
    void touchesEndedWithEvent(const UXTouchSet&, const UXEvent*) override {}
    void touchesCancelledWithEvent(const UXTouchSet&, const UXEvent*) override {}

protected:
    UXPressTapGestureRecognizer() = default;
    void pressesArrived(UXPressPhase phase) override;
};

struct UXPressTesting {
    struct Arrival {
        std::weak_ptr<UXWindow> window;
        UXPressPhase phase;
        UXPressSet presses;
    };
    // Presses that reached a window, oldest first.
    static std::vector<Arrival> windowArrivals();
    static void reset();
};
