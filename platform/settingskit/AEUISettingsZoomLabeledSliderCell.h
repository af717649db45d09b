#pragma once

// The accessibility interface library's zoom slider row: a slider from the
// smallest to the largest zoom level with a label at each end. Subclasses
// give the starting value and the labels' colour, and hear when the user
// lets go of the slider (positions during a drag are not reported).

#include <memory>
#include <string>

#include "platform/settingskit/XTTableCell.h"
#include "platform/ui/UXControls.h"
#include "platform/ui/UXLabel.h"

inline constexpr float AEZoomMinimumZoomLevel = 1.2f;
inline constexpr float AEZoomMaximumZoomLevel = 15.0f;
inline constexpr float AEZoomDefaultUserPreferredMaximumZoomLevel = 5.0f;

class AEUISettingsZoomLabeledSliderCell : public XTTableCell {
    KQ_CLASS(AEUISettingsZoomLabeledSliderCell, XTTableCell)

public:
    void refreshCellContentsWithSpecifier(const XTSpecifierRef& specifier, const KQValue& value) override;

    virtual float initialValue() { return AEZoomDefaultUserPreferredMaximumZoomLevel; }
    virtual UXColorRef labelTextColor();
    virtual void handleSliderDidFinishDrag(UXSlider&) {}

    const std::shared_ptr<UXSlider>& slider() const { return slider_; }
    const std::shared_ptr<UXLabel>& minimumLabel() const { return minimumLabel_; }
    const std::shared_ptr<UXLabel>& maximumLabel() const { return maximumLabel_; }

protected:
    AEUISettingsZoomLabeledSliderCell() = default;

private:
    void build();
    std::shared_ptr<UXSlider> slider_;
    std::shared_ptr<UXLabel> minimumLabel_, maximumLabel_;
};
