/*
 * Builds heartbeat points, gathers them by section in a data object, and lets a chart controller
 * collect such objects together with the style each is to have.
 */
#include "platform/kits/healthinterface/charts/XJHeartbeatSequenceChart.h"

#include "platform/ui/UXView.h"

KQ_REGISTER_CLASS(XJHeartbeatSequencePoint)
KQ_REGISTER_CLASS(XJHeartbeatSequenceChartData)
KQ_REGISTER_CLASS(XJHeartbeatSequenceChartViewController)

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
    // The index operator creates a section on its first point, so section numbers may come in any
    // order and with gaps. Points keep the order in which they were added; nothing sorts them by
    // time.
    sections_[section].push_back(std::move(point));
}

size_t XJHeartbeatSequenceChartData::pointCount() const {
    size_t count = 0;
    for (const auto& [section, points] : sections_) count += points.size();
    return count;
}

std::shared_ptr<XJHeartbeatSequenceChartViewController> XJHeartbeatSequenceChartViewController::init() {
    auto controller = std::shared_ptr<XJHeartbeatSequenceChartViewController>(new XJHeartbeatSequenceChartViewController());
    // The base initialiser runs on the finished object, with neither a layout name nor a bundle.
    controller->_initWithLayoutNameBundle(std::nullopt, nullptr);
    return controller;
}

void XJHeartbeatSequenceChartViewController::addSequenceDataColorLineWidthMarkerRadiusDashStyleAnnotate(
    XJHeartbeatSequenceChartDataRef data, UXColorRef color, double lineWidth, double markerRadius, int64_t dashStyle, bool annotate) {
    // The braces fill Sequence in the order its fields are declared. Line width and marker radius
    // are both doubles, so swapping those fields would compile and silently exchange them.
    sequences_.push_back({std::move(data), std::move(color), lineWidth, markerRadius, dashStyle, annotate});
}
