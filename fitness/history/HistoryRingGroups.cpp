#include "fitness/history/HistoryRingGroups.h"

#include <cmath>

#include "fitness/shell/FitnessConstants.h"
#include "platform/kits/fitnessinterface/KVUIFitnessServices.h"

namespace {

// Stand, exercise and move, the rings' order from the inside out.
std::vector<std::shared_ptr<const KVUIMetricColors>> ringColors() {
    return {KVUIMetricColors::sedentaryColors(), KVUIMetricColors::briskColors(), KVUIMetricColors::energyColors()};
}

// A day without a summary (one still to come, one before any was kept) draws no ring at all, not even the
// dim track under an empty one: the rings view draws a track wherever a ring has a colour.
void colourRings(XJRingGroupController& group, bool shown) {
    const auto colors = ringColors();
    for (int64_t k = 0; k < kRingsPerGroup; ++k)
        group.setTopColorBottomColorOfRingAtIndex(shown ? colors[size_t(k)]->gradientDarkColor() : nullptr,
                                                  shown ? colors[size_t(k)]->gradientLightColor() : nullptr, k);
}

}  // namespace

std::vector<XJRingGroupControllerRef> HistoryMakeRingGroups(int64_t count) {
    std::vector<XJRingGroupControllerRef> groups;
    for (int64_t i = 0; i < count; ++i) {
        auto group = XJRingGroupController::initWithNumberOfRings(kRingsPerGroup);
        group->setGroupDiameter(kLargeRingsDiameter);
        group->setInterspacing(kSmallRingInterspacing);
        group->setThickness(std::floor(kLargeRingsDiameter * 0.1));
        HistoryFillRingGroup(*group, nullptr);
        groups.push_back(group);
    }
    return groups;
}

void HistoryFillRingGroup(XJRingGroupController& group, const XJActivitySummaryRef& summary) {
    colourRings(group, summary != nullptr);
    group.setPercentageOfRingAtIndexAnimated(summary ? summary->_activeEnergyCompletionPercentage() : XJRingPercentageValueNoRing, 2, false);
    group.setPercentageOfRingAtIndexAnimated(summary ? summary->_exerciseTimeCompletionPercentage() : XJRingPercentageValueNoRing, 1, false);
    group.setPercentageOfRingAtIndexAnimated(summary ? summary->_standHoursCompletionPercentage() : XJRingPercentageValueNoRing, 0, false);
}
