#pragma once

// The companion settings kit's warning before a watch is unpaired while it
// holds payment value stored on the watch itself (transit balances), which
// cannot be reached offline afterwards. Whether a watch holds such value is
// scripted by the test face (none by default). Main queue only.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/kits/registry/VXPairedDeviceRegistry.h"

class UXViewController;

class XKTOrvanePayLocallyStoredValueManager {
public:
    // Without stored value the completion gets YES at once; with it, an alert
    // in `controller` asks, and the completion gets YES to go on, NO to cancel.
    static void presentOrvanePayLocallyStoredValueOfflineWarningIfNeededInControllerForPairedDeviceWithCompletion(
        const std::shared_ptr<UXViewController>& controller, const VXPairedDeviceRegistry::DeviceRef& device,
        std::function<void(bool)> completion);
};

namespace XKTOrvanePayLocallyStoredValueTesting {
// Pairing IDs (UUID texts) of the watches asked about, in order.
std::vector<std::string> askedDevices();
void setHoldsStoredValue(bool holds);
void reset();
}  // namespace XKTOrvanePayLocallyStoredValueTesting
