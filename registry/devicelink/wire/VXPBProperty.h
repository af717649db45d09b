#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/proto/WPCodable.h"
#include "registry/devicelink/wire/VXPBPropertyValue.h"

// One named device property; an absent value removes the name at the receiver.
class VXPBProperty : public WPCodable {
    KQ_CLASS(VXPBProperty, WPCodable)
    WP_MESSAGE_FACTORIES(VXPBProperty)

    bool hasName() const { return _name.has_value(); }
    bool hasValue() const { return _value != nullptr; }

    const WPFieldTable& fieldTable() const override;

    const std::optional<std::string>& name() const { return _name; }
    void setName(std::optional<std::string> v) { _name = std::move(v); }
    const std::shared_ptr<VXPBPropertyValue>& value() const { return _value; }
    void setValue(std::shared_ptr<VXPBPropertyValue> v) { _value = std::move(v); }

protected:
    VXPBProperty() = default;

private:
    std::optional<std::string> _name;
    std::shared_ptr<VXPBPropertyValue> _value;
};

// Decodes one property in place; false when the bytes are damaged.
bool VXPBPropertyReadFrom(VXPBProperty& record, WPDataReader& reader);
