#pragma once

#include <memory>

#include "platform/ui/UXButton.h"

// A button whose touch area is a rectangle of `touchSize` centred on its bounds.
class YBTouchButton : public UXButton {
    KQ_CLASS(YBTouchButton, UXButton)

public:
    static std::shared_ptr<YBTouchButton> initWithFrame(GRRect frame);
    GRSize touchSize() const { return touchSize_; }
    void setTouchSize(GRSize size) { touchSize_ = size; }
    bool pointInsideWithEvent(GRPoint point, const UXEvent* event) const override;

protected:
    YBTouchButton() = default;

private:
    GRSize touchSize_;
};
