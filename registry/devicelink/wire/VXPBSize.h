#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/proto/WPCodable.h"

// A two-dimensional size property value, narrowed to single precision on the wire.
class VXPBSize : public WPCodable {
    KQ_CLASS(VXPBSize, WPCodable)
    WP_MESSAGE_FACTORIES(VXPBSize)

    void setWidth(float v) { _width.set(v); }
    void setHasWidth(bool v) { _width.has = v; }
    bool hasWidth() const { return _width.has; }
    void setHeight(float v) { _height.set(v); }
    void setHasHeight(bool v) { _height.has = v; }
    bool hasHeight() const { return _height.has; }

    const WPFieldTable& fieldTable() const override;

    float width() const { return _width.value; }
    float height() const { return _height.value; }

protected:
    VXPBSize() = default;

private:
    WPOptional<float> _width;
    WPOptional<float> _height;
};
