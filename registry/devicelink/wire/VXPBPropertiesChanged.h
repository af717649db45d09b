#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/proto/WPCodable.h"
#include "registry/devicelink/wire/VXPBProperty.h"

// Property values of the sender: all of them, or only the changed ones. bornOn is the sender's
// clock when it packed the message, in seconds since 2001-01-01 UTC.
class VXPBPropertiesChanged : public WPCodable {
    KQ_CLASS(VXPBPropertiesChanged, WPCodable)
    WP_MESSAGE_FACTORIES(VXPBPropertiesChanged)

    void clearProperties() { _properties.clear(); }
    void addProperties(std::shared_ptr<VXPBProperty> v) { _properties.push_back(std::move(v)); }
    size_t propertiesCount() const { return _properties.size(); }
    const std::shared_ptr<VXPBProperty>& propertiesAtIndex(size_t index) const { return _properties.at(index); }
    static const KQClass* propertiesType() { return VXPBProperty::kqClass(); }
    void setBornOn(double v) { _bornOn.set(v); }
    void setHasBornOn(bool v) { _bornOn.has = v; }
    bool hasBornOn() const { return _bornOn.has; }

    const WPFieldTable& fieldTable() const override;

    bool thisIsAllOfThem() const { return _thisIsAllOfThem; }
    void setThisIsAllOfThem(bool v) { _thisIsAllOfThem = v; }
    const std::vector<std::shared_ptr<VXPBProperty>>& properties() const { return _properties; }
    void setProperties(std::vector<std::shared_ptr<VXPBProperty>> v) { _properties = std::move(v); }
    double bornOn() const { return _bornOn.value; }

protected:
    VXPBPropertiesChanged() = default;

private:
    bool _thisIsAllOfThem = false;
    std::vector<std::shared_ptr<VXPBProperty>> _properties;
    WPOptional<double> _bornOn;
};
