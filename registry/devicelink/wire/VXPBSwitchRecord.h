#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/proto/WPCodable.h"

// One switch of the active watch.
class VXPBSwitchRecord : public WPCodable {
    KQ_CLASS(VXPBSwitchRecord, WPCodable)
    WP_MESSAGE_FACTORIES(VXPBSwitchRecord)

    bool hasDeviceIDBytes() const { return _deviceIDBytes.has_value(); }
    void setDateTimeInterval(double v) { _dateTimeInterval.set(v); }
    void setHasDateTimeInterval(bool v) { _dateTimeInterval.has = v; }
    bool hasDateTimeInterval() const { return _dateTimeInterval.has; }
    void setSwitchIndex(int32_t v) { _switchIndex.set(v); }
    void setHasSwitchIndex(bool v) { _switchIndex.has = v; }
    bool hasSwitchIndex() const { return _switchIndex.has; }

    const WPFieldTable& fieldTable() const override;

    const std::optional<KQData>& deviceIDBytes() const { return _deviceIDBytes; }
    void setDeviceIDBytes(std::optional<KQData> v) { _deviceIDBytes = std::move(v); }
    double dateTimeInterval() const { return _dateTimeInterval.value; }
    int32_t switchIndex() const { return _switchIndex.value; }

protected:
    VXPBSwitchRecord() = default;

private:
    std::optional<KQData> _deviceIDBytes;
    WPOptional<double> _dateTimeInterval;
    WPOptional<int32_t> _switchIndex;
};
