#pragma once

// A blur with a coloured layer over it that follows the view's bounds.

#include <memory>

#include "platform/ui/UXColor.h"
#include "platform/ui/UXVisualEffectView.h"

class QVVisualEffectView : public UXVisualEffectView {
    KQ_CLASS(QVVisualEffectView, UXVisualEffectView)

public:
    static std::shared_ptr<QVVisualEffectView> tintViewWithBlurEffectStyleColor(UXBlurEffectStyle style, UXColorRef color);
    // The light blur under white at 0.82.
    static std::shared_ptr<QVVisualEffectView> ultraLightTintView();
    static std::shared_ptr<QVVisualEffectView> initWithEffect(std::shared_ptr<UXVisualEffect> effect);

    void layoutSubviews() override;
    const std::shared_ptr<UXView>& tintView() const { return tintView_; }
    void setTintView(std::shared_ptr<UXView> view) { tintView_ = std::move(view); }

protected:
    QVVisualEffectView() = default;

private:
    std::shared_ptr<UXView> tintView_;
};
