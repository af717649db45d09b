#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/proto/WPDataReader.h"

// Appends the protobuf encoding to a growing buffer.
class WPDataWriter {
public:
    WPDataWriter() = default;

    const std::vector<uint8_t>& bytes() const { return _bytes; }
    std::vector<uint8_t> takeBytes() { return std::move(_bytes); }
    size_t length() const { return _bytes.size(); }

    void writeTag(uint64_t fieldNumber, WPWireType wireType);
    void writeVarint(uint64_t value);
    // Negative values sign-extend, so they take ten bytes.
    void writeInt32(int32_t value) { writeVarint(static_cast<uint64_t>(static_cast<int64_t>(value))); }
    void writeSInt32(int32_t value) { writeVarint(kq::detail::zigZagEncode32(value)); }
    void writeSInt64(int64_t value) { writeVarint(kq::detail::zigZagEncode64(value)); }
    void writeFixed32(uint32_t value);
    void writeFixed64(uint64_t value);
    void writeDouble(double value);
    void writeFloat(float value);
    void writeLengthDelimited(const uint8_t* bytes, size_t count);
    void writeLengthDelimited(std::string_view text) {
        writeLengthDelimited(reinterpret_cast<const uint8_t*>(text.data()), text.size());
    }
    void writeRaw(const uint8_t* bytes, size_t count) { _bytes.insert(_bytes.end(), bytes, bytes + count); }

private:
    std::vector<uint8_t> _bytes;
};
