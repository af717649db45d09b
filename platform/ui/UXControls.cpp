#include "platform/ui/UXControls.h"

#include <algorithm>

KQ_REGISTER_CLASS(UXSwitch)
KQ_REGISTER_CLASS(UXSlider)
KQ_REGISTER_CLASS(UXTextField)

void UXControl::addActionForControlEvents(Action action, UXControlEvents events) {
    if (action) actions_.emplace_back(events, std::move(action));
}

void UXControl::sendActionsForControlEvents(UXControlEvents events) {
    auto actions = actions_;  // an action may add or remove others
    for (auto& [mask, action] : actions)
        if (static_cast<uint64_t>(mask) & static_cast<uint64_t>(events)) action(*this);
}

std::shared_ptr<UXSwitch> UXSwitch::init() {
    auto s = std::shared_ptr<UXSwitch>(new UXSwitch());
    s->setFrame(GRRect(0, 0, 51, 31));
    return s;
}

void UXSwitch::setOnAnimated(bool on, bool) { on_ = on; }

std::shared_ptr<UXSlider> UXSlider::init() {
    auto s = std::shared_ptr<UXSlider>(new UXSlider());
    s->setFrame(GRRect(0, 0, 200, 31));
    return s;
}

void UXSlider::setValueAnimated(double value, bool) { value_ = std::clamp(value, minimum_, std::max(minimum_, maximum_)); }

void UXSlider::setMinimumValue(double value) {
    minimum_ = value;
    if (maximum_ < minimum_) maximum_ = minimum_;
    setValueAnimated(value_, false);
}

void UXSlider::setMaximumValue(double value) {
    maximum_ = value;
    if (minimum_ > maximum_) minimum_ = maximum_;
    setValueAnimated(value_, false);
}

std::shared_ptr<UXTextField> UXTextField::init() {
    auto f = std::shared_ptr<UXTextField>(new UXTextField());
    f->setFrame(GRRect(0, 0, 200, 31));
    return f;
}

bool UXTextField::canBecomeFirstResponder() const {
    if (!isUserInteractionEnabled()) return false;
    auto d = delegate();
    return !d || d->textFieldShouldBeginEditing(const_cast<UXTextField&>(*this));
}

// Outside a window a field still edits: there is no keyboard to route, only the state.
bool UXTextField::becomeFirstResponder() {
    if (!canBecomeFirstResponder()) return false;
    UXControl::becomeFirstResponder();
    editing_ = true;
    return true;
}

bool UXTextField::resignFirstResponder() {
    const bool was = editing_;
    editing_ = false;
    UXControl::resignFirstResponder();
    if (was) sendActionsForControlEvents(UXControlEvents::EditingDidEnd);
    return true;
}

bool UXTextField::_userReplaceText(const std::string& text) {
    if (!editing_) return false;
    if (auto d = delegate(); d && !d->textFieldShouldChangeCharactersInRangeReplacementString(*this, 0, text_.size(), text)) return false;
    text_ = text;
    sendActionsForControlEvents(UXControlEvents::EditingChanged);
    return true;
}
