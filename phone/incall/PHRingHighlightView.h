#pragma once

// The thin glowing ring around a circular call button: two ring layers
// blended over what lies below, two highlight layers and a selection disc,
// whose opacities show the highlighted, selected and enabled looks.

#include <memory>

#include "platform/ui/UXColor.h"
#include "platform/ui/UXGraphics.h"
#include "platform/ui/UXLayer.h"
#include "platform/ui/UXView.h"

class PHRingHighlightView : public UXView {
    KQ_CLASS(PHRingHighlightView, UXView)

public:
    // Each change is one transaction of this duration.
    static constexpr float kStateAnimationDuration = 0.17f;

    static std::shared_ptr<PHRingHighlightView> initWithFrame(GRRect frame);

    void setSelected(bool selected);
    void setHighlighted(bool highlighted);
    void setEnabled(bool enabled);
    GRSize intrinsicContentSize() const { return ringSize(); }

    const std::shared_ptr<UXLayer>& luminanceRingLayer() const { return luminanceRingLayer_; }
    const std::shared_ptr<UXLayer>& dodgeRingLayer() const { return dodgeRingLayer_; }
    const std::shared_ptr<UXLayer>& highlightDodgeLayer() const { return highlightDodgeLayer_; }
    const std::shared_ptr<UXLayer>& highlightLuminanceLayer() const { return highlightLuminanceLayer_; }
    const std::shared_ptr<UXLayer>& selectionLayer() const { return selectionLayer_; }

    // 75 points square; 65 on a phone whose main screen is at most 480 points high.
    static GRSize ringSize();
    static double ringStroke() { return 1.5; }
    static double ringCornerRadius() { return ringSize().width / 2; }
    static UXColorRef colorForLuminance();
    static UXColorRef colorForDodge();
    static UXImageRef ringImageForLuminance();
    static UXImageRef ringImageForDodge();
    static UXImageRef createRingImageWithSizeStrokeWidthColor(GRSize size, double strokeWidth, const UXColorRef& color);

protected:
    PHRingHighlightView() = default;

private:
    std::shared_ptr<UXLayer> luminanceRingLayer_, dodgeRingLayer_, highlightDodgeLayer_, highlightLuminanceLayer_,
        selectionLayer_;
};
