#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/proto/WPCodable.h"

// A number property value. isShortOrChar present and YES marks a short, present and NO a char,
// absent a full 32-bit int; isUnsigned reinterprets the stored integer.
class VXPBNumber : public WPCodable {
    KQ_CLASS(VXPBNumber, WPCodable)
    WP_MESSAGE_FACTORIES(VXPBNumber)

    void setInt32Value(int32_t v) { _int32Value.set(v); }
    void setHasInt32Value(bool v) { _int32Value.has = v; }
    bool hasInt32Value() const { return _int32Value.has; }
    void setInt64Value(int64_t v) { _int64Value.set(v); }
    void setHasInt64Value(bool v) { _int64Value.has = v; }
    bool hasInt64Value() const { return _int64Value.has; }
    void setIsUnsigned(bool v) { _isUnsigned.set(v); }
    void setHasIsUnsigned(bool v) { _isUnsigned.has = v; }
    bool hasIsUnsigned() const { return _isUnsigned.has; }
    void setIsShortOrChar(bool v) { _isShortOrChar.set(v); }
    void setHasIsShortOrChar(bool v) { _isShortOrChar.has = v; }
    bool hasIsShortOrChar() const { return _isShortOrChar.has; }
    void setBoolValue(bool v) { _boolValue.set(v); }
    void setHasBoolValue(bool v) { _boolValue.has = v; }
    bool hasBoolValue() const { return _boolValue.has; }
    void setFloatValue(float v) { _floatValue.set(v); }
    void setHasFloatValue(bool v) { _floatValue.has = v; }
    bool hasFloatValue() const { return _floatValue.has; }
    void setDoubleValue(double v) { _doubleValue.set(v); }
    void setHasDoubleValue(bool v) { _doubleValue.has = v; }
    bool hasDoubleValue() const { return _doubleValue.has; }

    const WPFieldTable& fieldTable() const override;

    int32_t int32Value() const { return _int32Value.value; }
    int64_t int64Value() const { return _int64Value.value; }
    bool isUnsigned() const { return _isUnsigned.value; }
    bool isShortOrChar() const { return _isShortOrChar.value; }
    bool boolValue() const { return _boolValue.value; }
    float floatValue() const { return _floatValue.value; }
    double doubleValue() const { return _doubleValue.value; }

protected:
    VXPBNumber() = default;

private:
    WPOptional<int32_t> _int32Value;
    WPOptional<int64_t> _int64Value;
    WPOptional<bool> _isUnsigned;
    WPOptional<bool> _isShortOrChar;
    WPOptional<bool> _boolValue;
    WPOptional<float> _floatValue;
    WPOptional<double> _doubleValue;
};
