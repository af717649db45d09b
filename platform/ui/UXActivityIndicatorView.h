#pragma once

// A spinning activity indicator: shown while animating unless told otherwise.

#include "platform/ui/UXView.h"

// The platform's styles; data only.
enum class UXActivityIndicatorViewStyle : int64_t { WhiteLarge = 0, White = 1, Gray = 2 };

class UXActivityIndicatorView : public UXView {
    KQ_CLASS(UXActivityIndicatorView, UXView)

public:
    static std::shared_ptr<UXActivityIndicatorView> initWithFrame(GRRect frame);
    // With hidesWhenStopped, stopping hides the view and starting shows it.
    void startAnimating() {
        animating_ = true;
        if (hidesWhenStopped_) setHidden(false);
    }
    void stopAnimating() {
        animating_ = false;
        if (hidesWhenStopped_) setHidden(true);
    }
    bool isAnimating() const { return animating_; }
    bool hidesWhenStopped() const { return hidesWhenStopped_; }
    void setHidesWhenStopped(bool hides) { hidesWhenStopped_ = hides; }
    UXActivityIndicatorViewStyle activityIndicatorViewStyle() const { return style_; }
    void setActivityIndicatorViewStyle(UXActivityIndicatorViewStyle style) { style_ = style; }
    // 20 points square, 37 large.
    std::optional<GRSize> _layoutContentSize() const override {
        const double side = style_ == UXActivityIndicatorViewStyle::WhiteLarge ? 37 : 20;
        return GRSize(side, side);
    }
    // Pictures: twelve spokes fading round the centre, grey or white by style.
    void _drawAppearanceInContext(UXGraphicsContext& context) override;

protected:
    UXActivityIndicatorView() = default;

private:
    bool animating_ = false;
    bool hidesWhenStopped_ = false;
    UXActivityIndicatorViewStyle style_ = UXActivityIndicatorViewStyle::White;
};
