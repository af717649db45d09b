#include "registry/store/VXMetricReport.h"

#include "platform/kits/registry/VXDevice.h"

#include <cmath>
#include <limits>

uint64_t VXMetricNanoseconds(double seconds) {
    const double product = seconds * 1000000000.0;
    if (std::isnan(product) || product <= 0) return 0;
    // 2^64 is exact as a double; anything from there up does not fit.
    if (product >= 18446744073709551616.0) return std::numeric_limits<uint64_t>::max();
    return static_cast<uint64_t>(product);
}

std::optional<std::string> VXMetricDeviceString(const VXDevice* device, std::string_view property) {
    if (!device) return std::nullopt;
    KQValue value = device->valueForProperty(property);
    if (!value.isString()) return std::nullopt;
    return value.stringValue();
}
