#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/proto/WPCodable.h"
#include "registry/devicelink/wire/VXPBSwitchRecord.h"

// Switch records in list order.
class VXPBSwitchRecordCollection : public WPCodable {
    KQ_CLASS(VXPBSwitchRecordCollection, WPCodable)
    WP_MESSAGE_FACTORIES(VXPBSwitchRecordCollection)

    void clearRecords() { _records.clear(); }
    void addRecords(std::shared_ptr<VXPBSwitchRecord> v) { _records.push_back(std::move(v)); }
    size_t recordsCount() const { return _records.size(); }
    const std::shared_ptr<VXPBSwitchRecord>& recordsAtIndex(size_t index) const { return _records.at(index); }
    static const KQClass* recordsType() { return VXPBSwitchRecord::kqClass(); }

    const WPFieldTable& fieldTable() const override;

    const std::vector<std::shared_ptr<VXPBSwitchRecord>>& records() const { return _records; }
    void setRecords(std::vector<std::shared_ptr<VXPBSwitchRecord>> v) { _records = std::move(v); }

protected:
    VXPBSwitchRecordCollection() = default;

private:
    std::vector<std::shared_ptr<VXPBSwitchRecord>> _records;
};
