#pragma once

#include "platform/proto/WPCodable.h"

#include <cstdint>
#include <memory>

// Diagnostics component of the registry daemon's metrics.
inline constexpr uint32_t VXMetricComponentID = 54;

// Wraps the record in a container of the shared metrics connection and submits it.
// NO when no container could be made or the submission was refused.
bool VXSubmitMetric(uint32_t metricIdentifier, const std::shared_ptr<WPCodable>& record);
