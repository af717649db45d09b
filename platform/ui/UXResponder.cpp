#include "platform/ui/UXResponder.h"

#include "platform/ui/UXView.h"

// MARK: - UXTouch

std::shared_ptr<UXTouch> UXTouch::_initInWindow(const std::shared_ptr<UXWindow>& window,
                                                const std::shared_ptr<UXView>& view, GRPoint windowPoint,
                                                double timestamp)
{
    auto touch = std::shared_ptr<UXTouch>(new UXTouch());
    touch->window_ = window;
    touch->view_ = view;
    touch->location_ = touch->previous_ = windowPoint;
    touch->timestamp_ = timestamp;
    return touch;
}

void UXTouch::_moveTo(GRPoint windowPoint, double timestamp)
{
    previous_ = location_;
    location_ = windowPoint;
    timestamp_ = timestamp;
}

GRPoint UXTouch::convert(GRPoint windowPoint, const UXView* view) const
{
    auto window = window_.lock();
    if (!view || !window) return windowPoint;
    return window->convertPointToView(windowPoint, view);
}

GRPoint UXTouch::locationInView(const UXView* view) const { return convert(location_, view); }
GRPoint UXTouch::previousLocationInView(const UXView* view) const { return convert(previous_, view); }

// MARK: - UXEvent

std::shared_ptr<UXEvent> UXEvent::_initWithTouches(UXTouchSet touches, double timestamp)
{
    auto event = std::shared_ptr<UXEvent>(new UXEvent());
    event->touches_ = std::move(touches);
    event->timestamp_ = timestamp;
    return event;
}

UXTouchSet UXEvent::touchesForView(const UXView* view) const
{
    UXTouchSet out;
    for (const auto& touch : touches_)
        if (touch->view().get() == view) out.push_back(touch);
    return out;
}

// MARK: - UXResponder

bool UXResponder::becomeFirstResponder()
{
    if (!canBecomeFirstResponder()) return false;
    auto window = _responderWindow();
    if (!window) return false;
    auto current = window->firstResponder();
    if (current.get() == this) return true;
    if (current && !current->resignFirstResponder()) return false;
    window->_setFirstResponder(std::static_pointer_cast<UXResponder>(shared_from_this()));
    return true;
}

bool UXResponder::resignFirstResponder()
{
    if (!canResignFirstResponder()) return false;
    if (auto window = _responderWindow(); window && window->firstResponder().get() == this)
        window->_setFirstResponder(nullptr);
    return true;
}

bool UXResponder::isFirstResponder() const
{
    auto window = _responderWindow();
    return window && window->firstResponder().get() == this;
}

bool UXResponder::canPerformActionWithSender(const std::string& action, const std::shared_ptr<KQObject>& sender) const
{
    auto next = nextResponder();
    return next && next->canPerformActionWithSender(action, sender);
}

bool UXResponder::sendActionUpTheChain(const std::string& action, const std::shared_ptr<KQObject>& sender)
{
    for (auto responder = std::static_pointer_cast<UXResponder>(shared_from_this()); responder;
         responder = responder->nextResponder())
        if (responder->performActionWithSender(action, sender)) return true;
    return false;
}

void UXResponder::touchesBeganWithEvent(const UXTouchSet& touches, const UXEvent* event)
{
    if (auto next = nextResponder()) next->touchesBeganWithEvent(touches, event);
}

void UXResponder::touchesMovedWithEvent(const UXTouchSet& touches, const UXEvent* event)
{
    if (auto next = nextResponder()) next->touchesMovedWithEvent(touches, event);
}

void UXResponder::touchesEndedWithEvent(const UXTouchSet& touches, const UXEvent* event)
{
    if (auto next = nextResponder()) next->touchesEndedWithEvent(touches, event);
}

void UXResponder::touchesCancelledWithEvent(const UXTouchSet& touches, const UXEvent* event)
{
    if (auto next = nextResponder()) next->touchesCancelledWithEvent(touches, event);
}
