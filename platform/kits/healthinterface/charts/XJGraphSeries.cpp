#include "platform/kits/healthinterface/charts/XJGraphSeries.h"

KQ_REGISTER_CLASS(XJGraphSeries)

std::shared_ptr<XJGraphSeries> XJGraphSeries::init() { return std::shared_ptr<XJGraphSeries>(new XJGraphSeries()); }

KQ_REGISTER_CLASS(XJLineSeries)
KQ_REGISTER_CLASS(XJBarSeries)

std::shared_ptr<XJLineSeries> XJLineSeries::init() { return std::shared_ptr<XJLineSeries>(new XJLineSeries()); }
std::shared_ptr<XJBarSeries> XJBarSeries::init() { return std::shared_ptr<XJBarSeries>(new XJBarSeries()); }
