/*
 * Builds a new marker on each call through init and three setters, so setting a property on one
 * result later doesn't alter another.
 */
#pragma once

#include "platform/kits/healthinterface/charts/XJChartStyles.h"

// A point marker of one colour, radius and style.
inline std::shared_ptr<XJChartSeriesPointMarker> XJChartSeriesPointMarkerWithColorRadiusStyle(UXColorRef color, double radius,
                                                                                              int64_t style) {
    auto made = XJChartSeriesPointMarker::init();
    made->setColor(std::move(color));
    made->setRadius(radius);
    made->setStyle(style);
    return made;
}
