#pragma once

// A one-line horizontal flow whose scrolling comes to rest on an item's
// leading edge when it snaps to item boundaries.

#include <memory>

#include "platform/ui/UXCollectionViewFlowLayout.h"

class XJHorizontalFlowLayout : public UXCollectionViewFlowLayout {
    KQ_CLASS(XJHorizontalFlowLayout, UXCollectionViewFlowLayout)

public:
    static std::shared_ptr<XJHorizontalFlowLayout> init();
    bool snapToItemBoundaries() const { return snaps_; }
    void setSnapToItemBoundaries(bool snaps) { snaps_ = snaps; }
    // Where a scroll that would end at `offset` rests: the nearest item start when snapping.
    double targetContentOffsetForProposedOffset(double offset) const;
    bool flipsHorizontallyInOppositeLayoutDirection() const override { return true; }

protected:
    XJHorizontalFlowLayout() = default;

private:
    bool snaps_ = false;
};
