#pragma once

// A backdrop view with its blur settings: radius and a grayscale tint (level
// and alpha). Recorded only: the blur itself is not drawn.

#include "platform/ui/UXVisualEffectView.h"

struct UXBackdropBlurSettings {
    double blurRadius = 0;
    double grayscaleTintLevel = 0;
    double grayscaleTintAlpha = 0;
};

class UXBlurredBackdropView : public UXBackdropView {
    KQ_CLASS(UXBlurredBackdropView, UXBackdropView)

public:
    static std::shared_ptr<UXBlurredBackdropView> initWithFrameStyleSettings(GRRect frame, int64_t style,
                                                                           UXBackdropBlurSettings settings) {
        auto view = std::shared_ptr<UXBlurredBackdropView>(new UXBlurredBackdropView());
        view->_initWithFrame(frame);
        view->transitionToPrivateStyle(style);
        view->settings_ = settings;
        return view;
    }
    const UXBackdropBlurSettings& settings() const { return settings_; }

protected:
    UXBlurredBackdropView() = default;

private:
    UXBackdropBlurSettings settings_;
};
