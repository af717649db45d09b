#pragma once

// The Bluetooth health peripherals the store knows of (heart-rate straps,
// scales), asked for by filter. Answers on the store's queue.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/core/KQError.h"
#include "platform/core/KQObject.h"
#include "platform/core/KQUUID.h"

class XJHealthStore;

// Filter 1: the Bluetooth health peripherals.
inline constexpr int64_t XJHealthPeripheralFilterBluetoothHealth = 1;
// Type 0: a peripheral whose samples are kept under a device of the same
// local identifier (its UUID text).
inline constexpr int64_t XJHealthPeripheralTypeDevice = 0;

class XJHealthPeripheral : public KQObject {
    KQ_CLASS(XJHealthPeripheral, KQObject)
public:
    static std::shared_ptr<const XJHealthPeripheral> initWithIdentifierType(KQUUID identifier, int64_t type);
    const KQUUID& identifier() const { return identifier_; }
    int64_t type() const { return type_; }

protected:
    XJHealthPeripheral() = default;

private:
    KQUUID identifier_;
    int64_t type_ = XJHealthPeripheralTypeDevice;
};
using XJHealthPeripheralRef = std::shared_ptr<const XJHealthPeripheral>;

using XJHealthPeripheralsHandler = std::function<void(std::optional<std::vector<XJHealthPeripheralRef>> peripherals, KQErrorRef error)>;

// An unknown filter answers an empty list.
void healthPeripheralsWithFilterHandler(XJHealthStore& store, int64_t filter, XJHealthPeripheralsHandler handler);
