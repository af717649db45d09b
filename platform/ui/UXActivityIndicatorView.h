#pragma once

// A spinning activity indicator: shown while animating unless told otherwise.

#include "platform/ui/UXView.h"

class UXActivityIndicatorView : public UXView {
    KQ_CLASS(UXActivityIndicatorView, UXView)

public:
    static std::shared_ptr<UXActivityIndicatorView> initWithFrame(GRRect frame);
    void startAnimating() { animating_ = true; }
    void stopAnimating() { animating_ = false; }
    bool isAnimating() const { return animating_; }

protected:
    UXActivityIndicatorView() = default;

private:
    bool animating_ = false;
};
