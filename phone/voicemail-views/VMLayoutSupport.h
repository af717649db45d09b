#pragma once

// Small shared pieces of the voicemail views' layout code.

#include <memory>

#include "platform/notify/KQNotificationCenter.h"
#include "platform/ui/UXAccessibility.h"
#include "platform/ui/UXLayoutConstraint.h"

// The constraint, named after the property that keeps it and given a priority.
inline UXLayoutConstraintRef VMNamedConstraint(UXLayoutConstraintRef constraint, const char* identifier,
                                               float priority = 1000)
{
    constraint->setIdentifier(identifier);
    constraint->setPriority(priority);
    return constraint;
}

// The toolkit sends no tint change of its own: the darker-colours setting is the change that matters to these
// views, so they hear it and redraw their greys (`tintColorDidChange`). Held by the view; it stops with it.
class VMTintChangeObserver {
public:
    VMTintChangeObserver() = default;
    VMTintChangeObserver(const VMTintChangeObserver&) = delete;
    VMTintChangeObserver& operator=(const VMTintChangeObserver&) = delete;
    ~VMTintChangeObserver()
    {
        if (token_) KQNotificationCenter::defaultCenter().removeObserver(token_);
    }
    template <class View>
    void observe(const std::shared_ptr<View>& view)
    {
        std::weak_ptr<View> weak = view;
        token_ = KQNotificationCenter::defaultCenter().addObserverForName(
            UXAccessibilityDarkerSystemColorsStatusDidChangeNotification, nullptr, nullptr, [weak](const KQNotification&) {
                if (auto live = weak.lock()) live->tintColorDidChange();
            });
    }

private:
    KQObserverToken token_;
};
