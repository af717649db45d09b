#pragma once

// The round call-action button: a disc of its configuration's colour with
// the icon centred and the title below, darkened while held, opaque while
// selected and ghosted while disabled (for answer, decline and end).

#include <cstdint>
#include <memory>

#include "phone/incall/PHBottomBarButtonConfiguration.h"
#include "phone/incall/PHRingHighlightView.h"
#include "phone/shared/UXView+BottomBarAdditions.h"
#include "platform/ui/UXButton.h"
#include "platform/ui/UXFont.h"
#include "platform/ui/UXVisualEffectView.h"

class PHBottomBarButton : public UXButton {
    KQ_CLASS(PHBottomBarButton, UXButton)

public:
    // A missing configuration (a refused action) gives the empty look: no diameter, no title.
    static std::shared_ptr<PHBottomBarButton> initWithConfiguration(
        const std::shared_ptr<PHBottomBarButtonConfiguration>& configuration);

    GRSize intrinsicContentSize() const { return {diameter_, diameter_}; }
    // The layout resolver sizes the button by its diameter.
    std::optional<GRSize> _layoutContentSize() const override { return intrinsicContentSize(); }
    void setOrientation(int64_t orientation);
    void setUsesSmallerFontSize(bool smaller);
    GRRect imageRectForContentRect(GRRect contentRect) const override;
    GRRect titleRectForContentRect(GRRect contentRect) const override;
    static double titleRectYOffset();
    std::shared_ptr<UXView> newOverlayView();
    void setEnabled(bool enabled) override;
    void _performSetEnabled(bool enabled);
    void setHighlighted(bool highlighted) override;
    void _performSetHighlighted(bool highlighted);
    void setSelected(bool selected) override;
    void _performSetSelected(bool selected);
    void refreshForCallState(int64_t callState);
    static UXFontRef defaultFont();

    int64_t action() const { return UXViewBottomBarAdditions::action(*this); }
    int64_t orientation() const { return orientation_; }
    bool usesSmallerFontSize() const { return usesSmallerFontSize_; }
    const UXColorRef& originalBackgroundColor() const { return originalBackgroundColor_; }
    void setOriginalBackgroundColor(UXColorRef color) { originalBackgroundColor_ = std::move(color); }
    GRSize buttonSize() const { return buttonSize_; }
    void setButtonSize(GRSize size) { buttonSize_ = size; }
    const std::shared_ptr<UXVisualEffectView>& effectView() const { return effectView_; }
    void setEffectView(std::shared_ptr<UXVisualEffectView> view) { effectView_ = std::move(view); }
    double diameter() const { return diameter_; }
    void setDiameter(double diameter) { diameter_ = diameter; }
    const std::shared_ptr<UXView>& overlayView() const { return overlayView_; }
    void setOverlayView(std::shared_ptr<UXView> view) { overlayView_ = std::move(view); }
    const std::shared_ptr<PHRingHighlightView>& ringView() const { return ringView_; }
    void setRingView(std::shared_ptr<PHRingHighlightView> view) { ringView_ = std::move(view); }

protected:
    PHBottomBarButton() = default;

private:
    bool usesSmallerFontSize_ = false;
    int64_t orientation_ = 0;
    UXColorRef originalBackgroundColor_;
    std::shared_ptr<UXVisualEffectView> effectView_;
    double diameter_ = 0;
    std::shared_ptr<UXView> overlayView_;
    std::shared_ptr<PHRingHighlightView> ringView_;
    GRSize buttonSize_;
};
