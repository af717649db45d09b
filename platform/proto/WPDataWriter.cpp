#include "platform/proto/WPDataWriter.h"

#include <cstring>

void WPDataWriter::writeTag(uint64_t fieldNumber, WPWireType wireType) {
    writeVarint((fieldNumber << 3) | static_cast<uint64_t>(wireType));
}

void WPDataWriter::writeVarint(uint64_t value) {
    while (value >= 0x80) {
        _bytes.push_back(static_cast<uint8_t>(value | 0x80));
        value >>= 7;
    }
    _bytes.push_back(static_cast<uint8_t>(value));
}

void WPDataWriter::writeFixed32(uint32_t value) {
    for (int i = 0; i < 4; ++i) _bytes.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

void WPDataWriter::writeFixed64(uint64_t value) {
    for (int i = 0; i < 8; ++i) _bytes.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

void WPDataWriter::writeDouble(double value) {
    uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    writeFixed64(bits);
}

void WPDataWriter::writeFloat(float value) {
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    writeFixed32(bits);
}

void WPDataWriter::writeLengthDelimited(const uint8_t* bytes, size_t count) {
    writeVarint(count);
    writeRaw(bytes, count);
}
