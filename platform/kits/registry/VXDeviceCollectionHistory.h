#pragma once

// The registry's device collection with its record of active-device
// switches. Every change of the active device (to another device or to
// none) takes the next switch index and records the new active device and
// when it became so. `nextIndex` counts every change the history took.

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "platform/archive/KQSecureCoding.h"
#include "platform/core/KQDate.h"
#include "platform/core/KQObject.h"
#include "platform/core/KQUUID.h"
#include "platform/kits/registry/VXDeviceCollection.h"

class VXDeviceCollectionHistory : public KQObject, public KQSecureCoding {
    KQ_CLASS(VXDeviceCollectionHistory, KQObject)

public:
    struct SwitchRecord {
        uint32_t switchIndex = 0;
        std::optional<KQUUID> pairingID;  // none: no device became active
        KQDate date;
    };

    static std::shared_ptr<VXDeviceCollectionHistory> init();
    static std::shared_ptr<VXDeviceCollectionHistory> initWithCoder(KQCoder& coder);
    void encodeWithCoder(KQCoder& coder) const override;

    const std::shared_ptr<VXMutableDeviceCollection>& deviceCollection() const { return collection_; }
    // 0 until the first switch.
    uint32_t switchIndex() const { return switchIndex_; }
    uint64_t nextIndex() const { return nextIndex_; }
    // The device that became active at that switch; `date` (when given) is
    // set to when it did, or left alone for an unknown index.
    std::optional<KQUUID> deviceIDAtSwitchIndex(uint32_t index, std::optional<KQDate>* date = nullptr) const;
    const std::vector<SwitchRecord>& switchRecords() const { return switches_; }

    // Applies the diff to the collection, dated now; the changes that took
    // effect, or nullptr when nothing changed.
    std::shared_ptr<VXDeviceCollectionDiff> applyDiff(const VXDeviceCollectionDiff& diff);
    std::shared_ptr<VXDeviceCollectionDiff> applyDiff(const VXDeviceCollectionDiff& diff, const KQDate& date);

    std::string description() const override;
    bool isEqual(const KQObject& other) const override;

protected:
    VXDeviceCollectionHistory() : collection_(VXMutableDeviceCollection::init()) {}

private:
    std::shared_ptr<VXMutableDeviceCollection> collection_;
    uint32_t switchIndex_ = 0;
    uint64_t nextIndex_ = 0;
    std::vector<SwitchRecord> switches_;
};
