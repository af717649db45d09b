#pragma once

// Responders: the next-responder chain, the first responder of a window,
// the can-perform-action question, touches and key input.
//
// Touches: the window sends each touch to the view hit when it went down
// (UXView::hitTestWithEvent); a responder that does not handle a phase
// passes it to its next responder. Touch observers on the hit view and its
// ancestors see every touch first (gesture recognisers join there).
//
// Key input goes to the key window's first responder when it adopts
// UXKeyInput, otherwise to the keyboard implementation's delegate (a view
// that hooks itself to the keyboard while the screen reader runs).

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/KQObject.h"
#include "platform/ui/GRGeometry.h"

class UXView;
class UXWindow;
class UXEvent;

enum class UXTouchPhase : int64_t { Began = 0, Moved = 1, Stationary = 2, Ended = 3, Cancelled = 4 };

class UXTouch : public KQObject {
    KQ_CLASS(UXTouch, KQObject)

public:
    // A touch at a point of `window`'s coordinates, delivered to `view` (may be none).
    static std::shared_ptr<UXTouch> _initInWindow(const std::shared_ptr<UXWindow>& window,
                                                  const std::shared_ptr<UXView>& view, GRPoint windowPoint,
                                                  double timestamp);

    UXTouchPhase phase() const { return phase_; }
    std::shared_ptr<UXView> view() const { return view_.lock(); }
    std::shared_ptr<UXWindow> window() const { return window_.lock(); }
    int64_t tapCount() const { return tapCount_; }
    double timestamp() const { return timestamp_; }
    // In `view`'s coordinates; nullptr gives window coordinates.
    GRPoint locationInView(const UXView* view) const;
    GRPoint previousLocationInView(const UXView* view) const;

    void _setPhase(UXTouchPhase phase) { phase_ = phase; }
    void _moveTo(GRPoint windowPoint, double timestamp);
    // A recogniser took the touch over: its view heard it cancelled and hears nothing more of it.
    bool _isTakenFromView() const { return takenFromView_; }
    void _takeFromView() { takenFromView_ = true; }

protected:
    UXTouch() = default;

private:
    GRPoint convert(GRPoint windowPoint, const UXView* view) const;

    UXTouchPhase phase_ = UXTouchPhase::Began;
    std::weak_ptr<UXView> view_;
    std::weak_ptr<UXWindow> window_;
    GRPoint location_;
    GRPoint previous_;
    int64_t tapCount_ = 1;
    double timestamp_ = 0;
    bool takenFromView_ = false;
};

// The touches of one callback, in the order they were made.
using UXTouchSet = std::vector<std::shared_ptr<UXTouch>>;

class UXEvent : public KQObject {
    KQ_CLASS(UXEvent, KQObject)

public:
    static std::shared_ptr<UXEvent> _initWithTouches(UXTouchSet touches, double timestamp);
    const UXTouchSet& allTouches() const { return touches_; }
    UXTouchSet touchesForView(const UXView* view) const;
    double timestamp() const { return timestamp_; }

protected:
    UXEvent() = default;

private:
    UXTouchSet touches_;
    double timestamp_ = 0;
};

// Sees the touches of a view (and of its subviews) before the view does.
class UXTouchObserver {
public:
    virtual ~UXTouchObserver() = default;
    virtual void touchesBeganWithEvent(const UXTouchSet& touches, const UXEvent* event) = 0;
    virtual void touchesMovedWithEvent(const UXTouchSet& touches, const UXEvent* event) = 0;
    virtual void touchesEndedWithEvent(const UXTouchSet& touches, const UXEvent* event) = 0;
    virtual void touchesCancelledWithEvent(const UXTouchSet& touches, const UXEvent* event) = 0;
};

// Text from a keyboard.
class UXKeyInput {
public:
    virtual ~UXKeyInput() = default;
    virtual bool hasText() const = 0;
    virtual void insertText(const std::string& text) = 0;
    virtual void deleteBackward() = 0;
};

class UXResponder : public KQObject {
    KQ_CLASS(UXResponder, KQObject)

public:
    virtual std::shared_ptr<UXResponder> nextResponder() const { return nullptr; }

    // The first responder is kept per window: a responder outside every window cannot become it.
    virtual bool canBecomeFirstResponder() const { return false; }
    // Fails when this responder cannot become it or the current one refuses to resign.
    virtual bool becomeFirstResponder();
    virtual bool canResignFirstResponder() const { return true; }
    virtual bool resignFirstResponder();
    bool isFirstResponder() const;

    // Whether this responder, or one further up the chain, performs `action`
    // (a selector name such as "copy:"). Responders that implement actions
    // answer for them; the default asks the next responder.
    virtual bool canPerformActionWithSender(const std::string& action, const std::shared_ptr<KQObject>& sender) const;
    // Runs `action` when this responder implements it; false when it does not.
    virtual bool performActionWithSender(const std::string& action, const std::shared_ptr<KQObject>& sender)
    {
        (void)action;
        (void)sender;
        return false;
    }
    // Offers `action` to this responder and then up the chain; false when none performs it.
    bool sendActionUpTheChain(const std::string& action, const std::shared_ptr<KQObject>& sender);

    // Unhandled touches go to the next responder.
    virtual void touchesBeganWithEvent(const UXTouchSet& touches, const UXEvent* event);
    virtual void touchesMovedWithEvent(const UXTouchSet& touches, const UXEvent* event);
    virtual void touchesEndedWithEvent(const UXTouchSet& touches, const UXEvent* event);
    virtual void touchesCancelledWithEvent(const UXTouchSet& touches, const UXEvent* event);

    // The window whose first responder this would be.
    virtual std::shared_ptr<UXWindow> _responderWindow() const { return nullptr; }

protected:
    UXResponder() = default;
};
