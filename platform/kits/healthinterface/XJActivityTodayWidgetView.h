#pragma once

// The activity card's widget: the day's rings and figures drawn from an
// activity summary in the user's energy units, the move ring in minutes
// when the user uses a wheelchair. The rings stand at the leading edge as
// tall as the widget allows, the figures (each ring's name in its colour over
// its value of its goal) beside them. Main thread only.

#include <cstdint>
#include <memory>
#include <string>

#include "platform/core/KQDate.h"
#include "platform/kits/healthinterface/XJRingsView.h"
#include "platform/stores/health/XJObject.h"
#include "platform/stores/health/XJQuantity.h"
#include "platform/ui/UXLabel.h"
#include "platform/ui/UXView.h"

class XJActivityTodayWidgetView : public UXView {
    KQ_CLASS(XJActivityTodayWidgetView, UXView)

public:
    static std::shared_ptr<XJActivityTodayWidgetView> initWithFrameActiveEnergyUnitBasalEnergyUnit(GRRect frame, XJUnitRef active,
                                                                                                   XJUnitRef basal);
    static double preferredHeight() { return 150; }
    const XJUnitRef& activeEnergyUnit() const { return active_; }
    void setActiveEnergyUnit(XJUnitRef unit) { active_ = std::move(unit); }
    const XJUnitRef& basalEnergyUnit() const { return basal_; }
    void setBasalEnergyUnit(XJUnitRef unit) { basal_ = std::move(unit); }
    const XJActivitySummaryRef& activitySummary() const { return summary_; }
    void setActivitySummaryAnimated(XJActivitySummaryRef summary, bool animated);
    bool isWheelchairUser() const { return wheelchair_; }
    void setIsWheelchairUser(bool wheelchair);
    // How often the widget was given a summary or a wheelchair change, and the last animation flag.
    int64_t updateCount() const { return updates_; }
    bool lastUpdateAnimated() const { return animated_; }
    const XJRingsViewRef& ringsView() const { return rings_; }
    // Move, exercise and stand: each ring's name, then its value of its goal ("320/500 kcal"; "--" without a summary).
    const std::vector<std::pair<std::shared_ptr<UXLabel>, std::shared_ptr<UXLabel>>>& figureLabels() const { return figures_; }
    void layoutSubviews() override;

protected:
    XJActivityTodayWidgetView() = default;

private:
    XJUnitRef active_, basal_;
    XJActivitySummaryRef summary_;
    bool wheelchair_ = false, animated_ = false;
    int64_t updates_ = 0;
    XJRingsViewRef rings_;
    std::vector<std::pair<std::shared_ptr<UXLabel>, std::shared_ptr<UXLabel>>> figures_;
    void _updateFigures();
};

// The activity card's colours.
UXColorRef XJActivityCardGradientTopColor();
UXColorRef XJActivityCardGradientBottomColor();
UXColorRef XJActivityCardGrayColor();
// The platform's numbered date templates; 7 is the weekday, month and day ("Monday, December 28").
std::string XJDateStringWithTemplateNumber(const KQDate& date, int64_t dateTemplate);
