#pragma once

// A circular progress view: a ring whose filled arc shows the progress
// (any scale the caller picks; 0 is empty), drawn in pictures of its window.

#include <memory>

#include "platform/ui/UXView.h"

class UXCircularProgressView : public UXView {
    KQ_CLASS(UXCircularProgressView, UXView)

public:
    static std::shared_ptr<UXCircularProgressView> initWithFrame(GRRect frame);
    double progress() const { return progress_; }
    void setProgressAnimated(double progress, bool animated) {
        progress_ = progress;
        lastChangeAnimated_ = animated;
    }
    bool lastChangeAnimated() const { return lastChangeAnimated_; }
    // Pictures: the ring, its arc from the top clockwise over the progress (a fraction, capped at a whole turn).
    void _drawAppearanceInContext(UXGraphicsContext& context) override;

protected:
    UXCircularProgressView() = default;

private:
    double progress_ = 0;
    bool lastChangeAnimated_ = false;
};
