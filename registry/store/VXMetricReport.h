#pragma once

// What the registry's metric records share beyond the protobuf runtime:
// durations in whole nanoseconds, device facts, and submission off the
// caller's queue. Their schemas include it for the types their builders take.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/core/KQError.h"
#include "platform/core/KQUUID.h"
#include "registry/devicelink/VXQueue.h"

class VXDevice;
class VXDeviceCollectionHistory;
class VXRegistryServer;

// Quality of service of the queue that submits metric records (background).
inline constexpr long VXMetricSubmissionQoS = 9;

// Seconds as whole nanoseconds, toward zero. A negative or NaN product gives
// 0 and one beyond the range the largest value.
uint64_t VXMetricNanoseconds(double seconds);

// A string property of the device; none when the device or the value is missing.
std::optional<std::string> VXMetricDeviceString(const VXDevice* device, std::string_view property);

// Sends `submitMetric` to the record later on the background global queue;
// a null record is dropped there.
template <class Record>
void VXSubmitMetricRecordLater(std::shared_ptr<Record> record) {
    VXQueue::globalQueueWithIdentifier(VXMetricSubmissionQoS)->dispatchAsync([record = std::move(record)] {
        if (record) record->submitMetric();
    });
}
