#include "platform/kits/healthinterface/XJActivityTodayWidgetView.h"

#include "platform/kits/healthinterface/XJHealthInterfaceFormatters.h"

KQ_REGISTER_CLASS(XJActivityTodayWidgetView)

std::shared_ptr<XJActivityTodayWidgetView> XJActivityTodayWidgetView::initWithFrameActiveEnergyUnitBasalEnergyUnit(GRRect frame,
                                                                                                                  XJUnitRef active,
                                                                                                                  XJUnitRef basal) {
    auto view = std::shared_ptr<XJActivityTodayWidgetView>(new XJActivityTodayWidgetView());
    view->_initWithFrame(frame);
    view->active_ = std::move(active);
    view->basal_ = std::move(basal);
    view->rings_ = XJRingsView::ringsViewConfiguredForThreeRingsOnCompanion();
    view->addSubview(view->rings_);
    return view;
}

void XJActivityTodayWidgetView::setActivitySummaryAnimated(XJActivitySummaryRef summary, bool animated) {
    summary_ = std::move(summary);
    animated_ = animated;
    ++updates_;
    const auto& group = rings_->ringGroups().front();
    group->setPercentageOfRingAtIndexAnimated(summary_ ? summary_->_activeEnergyCompletionPercentage() : XJRingPercentageValueNoRing, 0, animated);
    group->setPercentageOfRingAtIndexAnimated(summary_ ? summary_->_exerciseTimeCompletionPercentage() : XJRingPercentageValueNoRing, 1, animated);
    group->setPercentageOfRingAtIndexAnimated(summary_ ? summary_->_standHoursCompletionPercentage() : XJRingPercentageValueNoRing, 2, animated);
    setNeedsDisplay();
}

void XJActivityTodayWidgetView::setIsWheelchairUser(bool wheelchair) {
    wheelchair_ = wheelchair;
    ++updates_;
    setNeedsDisplay();
}

UXColorRef XJActivityCardGradientTopColor() { return UXColor::colorWithRedGreenBlueAlpha(0.16, 0.16, 0.17, 1); }
UXColorRef XJActivityCardGradientBottomColor() { return UXColor::colorWithRedGreenBlueAlpha(0.08, 0.08, 0.09, 1); }
UXColorRef XJActivityCardGrayColor() { return UXColor::colorWithWhiteAlpha(0.56, 1); }

std::string XJDateStringWithTemplateNumber(const KQDate& date, int64_t dateTemplate) {
    return XJDateStringWithTemplate(date, dateTemplate == 7 ? "EEEEMMMMd" : "yMMMd");
}
