#include "health/InteractiveCharts/QVInteractiveChartsMonthViewController.h"

#include "health/QVProfile.h"

KQ_REGISTER_CLASS(QVInteractiveChartsMonthViewController)

std::shared_ptr<QVInteractiveChartsMonthViewController> QVInteractiveChartsMonthViewController::initWithProfileDate(
    std::shared_ptr<QVProfile> profile, KQDate date) {
    std::shared_ptr<QVInteractiveChartsMonthViewController> made(new QVInteractiveChartsMonthViewController());
    made->_initWithLayoutNameBundle(std::nullopt, nullptr);
    made->profile_ = std::move(profile);
    made->date_ = date;
    return made;
}

void QVInteractiveChartsMonthViewController::_selectDate(const KQDate& date) {
    if (auto d = delegate()) d->monthViewControllerDidSelectDate(*this, date);
}
