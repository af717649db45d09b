#include "platform/kits/healthinterface/charts/XJInteractiveChartDataFormatter.h"

KQ_REGISTER_CLASS(XJInteractiveChartDataFormatter)

std::shared_ptr<XJInteractiveChartDataFormatter> XJInteractiveChartDataFormatter::init() {
    return std::shared_ptr<XJInteractiveChartDataFormatter>(new XJInteractiveChartDataFormatter());
}
