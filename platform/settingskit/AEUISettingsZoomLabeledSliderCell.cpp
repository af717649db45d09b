/*
 * Builds a slider between two zoom labels on the first refresh and resets its position on each
 * later one. Value changes are passed on to a subclass hook only when the slider is no longer
 * being tracked.
 */
#include "platform/settingskit/AEUISettingsZoomLabeledSliderCell.h"

#include "platform/core/KQFormat.h"

UXColorRef AEUISettingsZoomLabeledSliderCell::labelTextColor() { return UXColor::blackColor(); }

// Must not run from a constructor: it needs shared_from_this and calls the virtual labelTextColor.
void AEUISettingsZoomLabeledSliderCell::build() {
    slider_ = UXSlider::init();
    slider_->setMinimumValue(AEZoomMinimumZoomLevel);
    slider_->setMaximumValue(AEZoomMaximumZoomLevel);
    // The cell owns the slider and the slider owns this action, so a strong pointer here would
    // keep both alive for good.
    std::weak_ptr<AEUISettingsZoomLabeledSliderCell> weak =
        std::static_pointer_cast<AEUISettingsZoomLabeledSliderCell>(shared_from_this());
    slider_->addActionForControlEvents(
        [weak](UXControl& control) {
            auto self = weak.lock();
            auto slider = dynamic_cast<UXSlider*>(&control);
            // A change while the finger is still down is part of the drag.
            if (self && slider && !slider->isTracking()) self->handleSliderDidFinishDrag(*slider);
        },
        UXControlEvents::ValueChanged);
    auto label = [this](float level) {
        auto made = UXLabel::initWithFrame(GRRect());
        // One decimal is always shown, so the ends read 1.2× and 15.0×.
        made->setText(KQFormat("%.1f\u00d7", double(level)));
        made->setTextColor(labelTextColor());
        return made;
    };
    minimumLabel_ = label(AEZoomMinimumZoomLevel);
    maximumLabel_ = label(AEZoomMaximumZoomLevel);
    contentView()->addSubview(minimumLabel_);
    contentView()->addSubview(slider_);
    contentView()->addSubview(maximumLabel_);
    setAccessoryView(slider_);
}

void AEUISettingsZoomLabeledSliderCell::refreshCellContentsWithSpecifier(const XTSpecifierRef& specifier, const KQValue& value) {
    XTTableCell::refreshCellContentsWithSpecifier(specifier, value);
    if (!slider_) build();
    slider_->setValueAnimated(initialValue(), false);
}
