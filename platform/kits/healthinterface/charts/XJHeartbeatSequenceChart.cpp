#include "platform/kits/healthinterface/charts/XJHeartbeatSequenceChart.h"

#include "platform/stores/health/XJObjectType.h"
#include "platform/ui/UXView.h"

KQ_REGISTER_CLASS(XJHeartbeatSequencePoint)
KQ_REGISTER_CLASS(XJHeartbeatSequenceChartData)
KQ_REGISTER_CLASS(XJHeartbeatSequenceChartViewController)
KQ_REGISTER_CLASS(XJHealthChartFactory)

std::shared_ptr<XJHeartbeatSequencePoint> XJHeartbeatSequencePoint::initWithTimeIntervalBeatsPerMinute(double timeInterval,
                                                                                                      double beatsPerMinute) {
    auto point = std::shared_ptr<XJHeartbeatSequencePoint>(new XJHeartbeatSequencePoint());
    point->time_ = timeInterval;
    point->bpm_ = beatsPerMinute;
    return point;
}

std::shared_ptr<XJHeartbeatSequenceChartData> XJHeartbeatSequenceChartData::init() {
    return std::shared_ptr<XJHeartbeatSequenceChartData>(new XJHeartbeatSequenceChartData());
}

void XJHeartbeatSequenceChartData::addSequencePointSection(XJHeartbeatSequencePointRef point, int64_t section) {
    sections_[section].push_back(std::move(point));
}

size_t XJHeartbeatSequenceChartData::pointCount() const {
    size_t count = 0;
    for (const auto& [section, points] : sections_) count += points.size();
    return count;
}

std::shared_ptr<XJHeartbeatSequenceChartViewController> XJHeartbeatSequenceChartViewController::init() {
    auto controller = std::shared_ptr<XJHeartbeatSequenceChartViewController>(new XJHeartbeatSequenceChartViewController());
    controller->_initWithLayoutNameBundle(std::nullopt, nullptr);
    return controller;
}

void XJHeartbeatSequenceChartViewController::addSequenceDataColorLineWidthMarkerRadiusDashStyleAnnotate(
    XJHeartbeatSequenceChartDataRef data, UXColorRef color, double lineWidth, double markerRadius, int64_t dashStyle, bool annotate) {
    sequences_.push_back({std::move(data), std::move(color), lineWidth, markerRadius, dashStyle, annotate});
}

std::shared_ptr<XJHealthChartFactory> XJHealthChartFactory::initWithHealthStore(std::shared_ptr<XJHealthStore> store) {
    auto factory = std::shared_ptr<XJHealthChartFactory>(new XJHealthChartFactory());
    factory->store_ = std::move(store);
    return factory;
}

std::shared_ptr<UXViewController> XJHealthChartFactory::chartForTypeIdentifierDateRangeMinimumSize(const std::string& identifier,
                                                                                                   XJValueRangeRef,
                                                                                                   GRSize minimumSize) const {
    if (!XJObjectType::typeForIdentifier(identifier)) return nullptr;
    auto chart = UXViewController::init();
    chart->view()->setFrame({0, 0, minimumSize.width, minimumSize.height});
    return chart;
}
