#pragma once

// Buttons: a control with an image per state that sends touch-up-inside
// when a touch that went down on it ends inside it. Actions per event come
// from UXControl; a target is held weakly by the action that names it.

#include <map>
#include <memory>

#include "platform/ui/UXControls.h"
#include "platform/ui/UXGraphics.h"

enum class UXControlState : uint64_t { Normal = 0, Highlighted = 1 << 0, Disabled = 1 << 1, Selected = 1 << 2 };

// Custom and system buttons draw what they are given; the contact-add button is the circular plus (22 × 22).
enum class UXButtonType : int64_t { Custom = 0, System = 1, ContactAdd = 5 };

class UXButton : public UXControl {
    KQ_CLASS(UXButton, UXControl)

public:
    static std::shared_ptr<UXButton> initWithFrame(GRRect frame);

    // Runs `action` on `target` for the events while the target lives.
    template <class T>
    void addTargetActionForControlEvents(const std::shared_ptr<T>& target, void (T::*action)(UXControl&),
                                         UXControlEvents events)
    {
        std::weak_ptr<T> weak = target;
        addActionForControlEvents(
            [weak, action](UXControl& sender) {
                if (auto strong = weak.lock()) ((*strong).*action)(sender);
            },
            events);
    }

    // The image of a state, falling back to the normal state's.
    UXImageRef imageForState(UXControlState state) const;
    void setImageForState(UXImageRef image, UXControlState state);
    bool isHighlighted() const { return highlighted_; }
    UXButtonType buttonType() const { return type_; }
    void _setButtonType(UXButtonType type) { type_ = type; }
    GRSize sizeThatFits(GRSize size) const override
    {
        return type_ == UXButtonType::ContactAdd ? GRSize{22, 22} : UXControl::sizeThatFits(size);
    }

    void touchesBeganWithEvent(const UXTouchSet& touches, const UXEvent* event) override;
    void touchesEndedWithEvent(const UXTouchSet& touches, const UXEvent* event) override;
    void touchesCancelledWithEvent(const UXTouchSet& touches, const UXEvent* event) override;

protected:
    UXButton() = default;

private:
    std::map<UXControlState, UXImageRef> images_;
    bool highlighted_ = false;
    UXButtonType type_ = UXButtonType::Custom;
};
