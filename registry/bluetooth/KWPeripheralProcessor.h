#pragma once

// Runs a block once for each known peripheral among a list of identifiers as
// soon as the central role is available, then a completion. It keeps itself
// alive until it has run, however long the central takes.

#include <functional>
#include <memory>
#include <vector>

#include "platform/bluetooth/RVCentralManager.h"
#include "platform/core/KQUUID.h"
#include "registry/bluetooth/KWResource.h"

class KWCentralManager;

class KWPeripheralProcessor : public KQObject, public KWResourceOwnerDelegate, public RVCentralManagerDelegate {
    KQ_CLASS(KWPeripheralProcessor, KQObject)

public:
    using Block = std::function<void(const std::shared_ptr<RVPeripheral>&)>;

    // On the engine queue; already started, the caller need not hold it.
    static std::shared_ptr<KWPeripheralProcessor> initWithDeviceIDs(std::vector<KQUUID> deviceIDs, Block block,
                                                                    std::function<void()> completion);

    void update();
    void centralManagerDidUpdateState(const std::shared_ptr<RVCentralManager>&) override { update(); }
    void resourceAvailabilityDidChange(const std::shared_ptr<KWResource>&) override { update(); }

    const std::vector<KQUUID>& deviceIDs() const { return deviceIDs_; }
    bool hasRun() const { return !me_; }

protected:
    KWPeripheralProcessor(std::vector<KQUUID> deviceIDs, Block block, std::function<void()> completion)
        : deviceIDs_(std::move(deviceIDs)), block_(std::move(block)), completion_(std::move(completion)) {}

private:
    std::vector<KQUUID> deviceIDs_;
    Block block_;
    std::function<void()> completion_;
    std::shared_ptr<KWPeripheralProcessor> me_;
    std::shared_ptr<KWCentralManager> centralManager_;
};
