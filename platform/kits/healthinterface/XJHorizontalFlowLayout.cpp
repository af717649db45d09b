/*
 * Builds a horizontal flow layout and, once snapping is switched on, moves a proposed scroll end
 * to the nearest item start. Snapping is off until the setter is called, so offsets pass through
 * unchanged by default.
 */
#include "platform/kits/healthinterface/XJHorizontalFlowLayout.h"

#include <cmath>

KQ_REGISTER_CLASS(XJHorizontalFlowLayout)

std::shared_ptr<XJHorizontalFlowLayout> XJHorizontalFlowLayout::init() {
    auto layout = std::shared_ptr<XJHorizontalFlowLayout>(new XJHorizontalFlowLayout());
    layout->horizontal = true;
    return layout;
}

double XJHorizontalFlowLayout::targetContentOffsetForProposedOffset(double offset) const {
    if (!snaps_) return offset;
    // One item plus one gap. With a left inset of 16 and a pitch of 100, offset 170 gives
    // round(1.54) = 2 and rests at 216.
    const double pitch = itemSize.width + minimumInteritemSpacing;
    // Guards the division below: a zero-sized item without spacing has no boundaries to snap to.
    if (pitch <= 0) return offset;
    return sectionInset.left + std::round((offset - sectionInset.left) / pitch) * pitch;
}
