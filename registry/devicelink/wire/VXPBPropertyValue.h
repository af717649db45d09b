#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/proto/WPCodable.h"
#include "registry/devicelink/wire/VXPBNumber.h"
#include "registry/devicelink/wire/VXPBSize.h"

// One property value. The packer sets at most one value field; arrays, sets and dictionaries
// travel as arrayValues, a dictionary's elements each carrying their key in dictionaryKey.
class VXPBPropertyValue : public WPCodable {
    KQ_CLASS(VXPBPropertyValue, WPCodable)
    WP_MESSAGE_FACTORIES(VXPBPropertyValue)

    bool hasNumberValue() const { return _numberValue != nullptr; }
    bool hasSizeValue() const { return _sizeValue != nullptr; }
    bool hasStringValue() const { return _stringValue.has_value(); }
    bool hasUUIDValue() const { return _uUIDValue.has_value(); }
    bool hasDataValue() const { return _dataValue.has_value(); }
    void clearArrayValues() { _arrayValues.clear(); }
    void addArrayValues(std::shared_ptr<VXPBPropertyValue> v) { _arrayValues.push_back(std::move(v)); }
    size_t arrayValuesCount() const { return _arrayValues.size(); }
    const std::shared_ptr<VXPBPropertyValue>& arrayValuesAtIndex(size_t index) const { return _arrayValues.at(index); }
    static const KQClass* arrayValuesType() { return VXPBPropertyValue::kqClass(); }
    void setIsSet(bool v) { _isSet.set(v); }
    void setHasIsSet(bool v) { _isSet.has = v; }
    bool hasIsSet() const { return _isSet.has; }
    bool hasDictionaryKey() const { return _dictionaryKey != nullptr; }

    const WPFieldTable& fieldTable() const override;

    const std::shared_ptr<VXPBNumber>& numberValue() const { return _numberValue; }
    void setNumberValue(std::shared_ptr<VXPBNumber> v) { _numberValue = std::move(v); }
    const std::shared_ptr<VXPBSize>& sizeValue() const { return _sizeValue; }
    void setSizeValue(std::shared_ptr<VXPBSize> v) { _sizeValue = std::move(v); }
    const std::optional<std::string>& stringValue() const { return _stringValue; }
    void setStringValue(std::optional<std::string> v) { _stringValue = std::move(v); }
    const std::optional<KQData>& uUIDValue() const { return _uUIDValue; }
    void setUUIDValue(std::optional<KQData> v) { _uUIDValue = std::move(v); }
    const std::optional<KQData>& dataValue() const { return _dataValue; }
    void setDataValue(std::optional<KQData> v) { _dataValue = std::move(v); }
    const std::vector<std::shared_ptr<VXPBPropertyValue>>& arrayValues() const { return _arrayValues; }
    void setArrayValues(std::vector<std::shared_ptr<VXPBPropertyValue>> v) { _arrayValues = std::move(v); }
    bool isSet() const { return _isSet.value; }
    const std::shared_ptr<VXPBPropertyValue>& dictionaryKey() const { return _dictionaryKey; }
    void setDictionaryKey(std::shared_ptr<VXPBPropertyValue> v) { _dictionaryKey = std::move(v); }

protected:
    VXPBPropertyValue() = default;

private:
    std::shared_ptr<VXPBNumber> _numberValue;
    std::shared_ptr<VXPBSize> _sizeValue;
    std::optional<std::string> _stringValue;
    std::optional<KQData> _uUIDValue;
    std::optional<KQData> _dataValue;
    std::vector<std::shared_ptr<VXPBPropertyValue>> _arrayValues;
    WPOptional<bool> _isSet;
    std::shared_ptr<VXPBPropertyValue> _dictionaryKey;
};
