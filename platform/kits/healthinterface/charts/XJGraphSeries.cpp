#include "platform/kits/healthinterface/charts/XJGraphSeries.h"

KQ_REGISTER_CLASS(XJGraphSeries)

std::shared_ptr<XJGraphSeries> XJGraphSeries::init() { return std::shared_ptr<XJGraphSeries>(new XJGraphSeries()); }
