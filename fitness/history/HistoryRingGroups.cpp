#include "fitness/history/HistoryRingGroups.h"

#include <cmath>

#include "fitness/shell/FitnessConstants.h"
#include "platform/kits/fitnessinterface/KVUIFitnessServices.h"

std::vector<XJRingGroupControllerRef> HistoryMakeRingGroups(int64_t count) {
    const auto colors = std::vector{KVUIMetricColors::sedentaryColors(), KVUIMetricColors::briskColors(), KVUIMetricColors::energyColors()};
    std::vector<XJRingGroupControllerRef> groups;
    for (int64_t i = 0; i < count; ++i) {
        auto group = XJRingGroupController::initWithNumberOfRings(kRingsPerGroup);
        group->setGroupDiameter(kLargeRingsDiameter);
        group->setInterspacing(kSmallRingInterspacing);
        group->setThickness(std::floor(kLargeRingsDiameter * 0.1));
        for (int64_t k = 0; k < kRingsPerGroup; ++k) {
            group->setTopColorBottomColorOfRingAtIndex(colors[size_t(k)]->gradientDarkColor(), colors[size_t(k)]->gradientLightColor(), k);
            group->setPercentageOfRingAtIndexAnimated(XJRingPercentageValueNoRing, k, false);
        }
        groups.push_back(group);
    }
    return groups;
}

void HistoryFillRingGroup(XJRingGroupController& group, const XJActivitySummaryRef& summary) {
    group.setPercentageOfRingAtIndexAnimated(summary ? summary->_activeEnergyCompletionPercentage() : XJRingPercentageValueNoRing, 2, false);
    group.setPercentageOfRingAtIndexAnimated(summary ? summary->_exerciseTimeCompletionPercentage() : XJRingPercentageValueNoRing, 1, false);
    group.setPercentageOfRingAtIndexAnimated(summary ? summary->_standHoursCompletionPercentage() : XJRingPercentageValueNoRing, 0, false);
}
