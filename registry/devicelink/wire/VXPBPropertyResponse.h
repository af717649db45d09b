#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/proto/WPCodable.h"
#include "registry/devicelink/wire/VXPBProperty.h"

// The responder's complete set of properties.
class VXPBPropertyResponse : public WPCodable {
    KQ_CLASS(VXPBPropertyResponse, WPCodable)
    WP_MESSAGE_FACTORIES(VXPBPropertyResponse)

    void clearProperties() { _properties.clear(); }
    void addProperties(std::shared_ptr<VXPBProperty> v) { _properties.push_back(std::move(v)); }
    size_t propertiesCount() const { return _properties.size(); }
    const std::shared_ptr<VXPBProperty>& propertiesAtIndex(size_t index) const { return _properties.at(index); }
    static const KQClass* propertiesType() { return VXPBProperty::kqClass(); }

    const WPFieldTable& fieldTable() const override;

    const std::vector<std::shared_ptr<VXPBProperty>>& properties() const { return _properties; }
    void setProperties(std::vector<std::shared_ptr<VXPBProperty>> v) { _properties = std::move(v); }

protected:
    VXPBPropertyResponse() = default;

private:
    std::vector<std::shared_ptr<VXPBProperty>> _properties;
};
