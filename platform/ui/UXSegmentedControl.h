#pragma once

// A row of equal segments of which one is selected, and the equal-slot
// arithmetic that such rows share. A finger lifted over another segment
// selects it and sends value-changed; setting the index from code sends
// nothing. Main thread only.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/UXButton.h"
#include "platform/ui/UXControls.h"
#include "platform/ui/UXFont.h"

// The centre x of each of `count` equal slots across `width`.
std::vector<double> UXEqualSlotCentres(double width, size_t count);
// The slot that x falls in, clamped to the row; -1 for an empty row.
int64_t UXEqualSlotIndexAt(double x, double width, size_t count);

class UXSegmentedControl : public UXControl {
    KQ_CLASS(UXSegmentedControl, UXControl)

public:
    static constexpr int64_t kNoSegment = -1;

    // The first segment is not selected until asked.
    static std::shared_ptr<UXSegmentedControl> initWithItems(std::vector<std::string> items);
    size_t numberOfSegments() const { return titles_.size(); }
    std::string titleForSegmentAtIndex(size_t index) const { return index < titles_.size() ? titles_[index] : std::string(); }
    // Out of range changes nothing.
    void setTitleForSegmentAtIndex(std::string title, size_t index);
    int64_t selectedSegmentIndex() const { return selected_; }
    // Out of range selects no segment.
    void setSelectedSegmentIndex(int64_t index);

    // What a tap on a segment does: select it and send value-changed; out of range does nothing.
    void _selectSegmentAsUser(int64_t index);

    void touchesEndedWithEvent(const UXTouchSet& touches, const UXEvent* event) override;

    // The titles' font of a state (normal and selected); the system font of 13 when none was set.
    UXFontRef titleFontForState(UXControlState state) const;
    void setTitleFontForState(UXFontRef font, UXControlState state);
    // Every segment as wide as the widest title in the normal font plus 12
    // points a side; height 28 or the font's line height plus 8, the larger.
    GRSize sizeThatFits(GRSize size) const override;
    // Pictures: the tinted outline, the selected segment filled, each title centred in its segment.
    void _drawAppearanceInContext(UXGraphicsContext& context) override;

protected:
    UXSegmentedControl() = default;

private:
    std::vector<std::string> titles_;
    int64_t selected_ = kNoSegment;
    std::map<UXControlState, UXFontRef> titleFonts_;
};
