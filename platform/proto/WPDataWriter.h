#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

#include "platform/proto/WPDataReader.h"

// Appends the protobuf encoding to a growing buffer. While writing, the
// buffer runs ahead of the content (so each value is a few stores, with one
// room check); bytes() and takeBytes() give exactly the content.
class WPDataWriter {
public:
    WPDataWriter() = default;

    const std::vector<uint8_t>& bytes() const {
        _buffer.resize(_size);
        return _buffer;
    }
    std::vector<uint8_t> takeBytes() {
        _buffer.resize(_size);
        _size = 0;
        return std::move(_buffer);
    }
    const uint8_t* data() const { return _buffer.data(); }
    size_t length() const { return _size; }
    void reserve(size_t count) {
        if (_buffer.size() < count) _buffer.resize(count);
    }
    // Empties the content and keeps the buffer.
    void clear() { _size = 0; }
    size_t capacity() const { return _buffer.capacity(); }

    void writeTag(uint64_t fieldNumber, WPWireType wireType) {
        writeVarint((fieldNumber << 3) | static_cast<uint64_t>(wireType));
    }
    void writeVarint(uint64_t value) {
        uint8_t* p = putVarint(room(10), value);
        _size = static_cast<size_t>(p - _buffer.data());
    }
    // Negative values sign-extend, so they take ten bytes.
    void writeInt32(int32_t value) { writeVarint(static_cast<uint64_t>(static_cast<int64_t>(value))); }
    void writeSInt32(int32_t value) { writeVarint(kq::detail::zigZagEncode32(value)); }
    void writeSInt64(int64_t value) { writeVarint(kq::detail::zigZagEncode64(value)); }
    void writeFixed32(uint32_t value) {
        uint8_t* p = room(4);
        for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(value >> (8 * i));
        _size += 4;
    }
    void writeFixed64(uint64_t value) {
        uint8_t* p = room(8);
        for (int i = 0; i < 8; ++i) p[i] = static_cast<uint8_t>(value >> (8 * i));
        _size += 8;
    }
    void writeDouble(double value) {
        uint64_t bits;
        std::memcpy(&bits, &value, sizeof bits);
        writeFixed64(bits);
    }
    void writeFloat(float value) {
        uint32_t bits;
        std::memcpy(&bits, &value, sizeof bits);
        writeFixed32(bits);
    }
    void writeLengthDelimited(const uint8_t* bytes, size_t count) {
        writeVarint(count);
        writeRaw(bytes, count);
    }
    void writeLengthDelimited(std::string_view text) {
        writeLengthDelimited(reinterpret_cast<const uint8_t*>(text.data()), text.size());
    }
    // Tag, length and bytes with one room check.
    void writeTaggedLengthDelimited(uint64_t fieldNumber, const uint8_t* bytes, size_t count) {
        uint8_t* p = room(20 + count);
        p = putVarint(p, (fieldNumber << 3) | static_cast<uint64_t>(WPWireType::LengthDelimited));
        p = putVarint(p, count);
        putBytes(p, bytes, count);
        _size = static_cast<size_t>(p - _buffer.data()) + count;
    }
    void writeRaw(const uint8_t* bytes, size_t count) {
        if (count == 0) return;
        std::memcpy(room(count), bytes, count);
        _size += count;
    }

    // A length-delimited value written in place: its content goes straight
    // after room for the length, as wide as the last one's (siblings tend to
    // be alike); endLengthDelimited moves the content when the guess is off.
    struct Open {
        size_t start;
        size_t reserved;
    };
    Open beginLengthDelimited() {
        const size_t width = _lengthWidth;
        room(width);  // the length itself is stored by endLengthDelimited
        _size += width;
        return {_size, width};
    }
    void endLengthDelimited(Open open) {
        const uint64_t content = _size - open.start;
        const size_t width = content < (1u << 7) ? 1 : content < (1u << 14) ? 2 : content < (1u << 21) ? 3 : 0;
        if (width == 0 || width != open.reserved) return moveLengthDelimited(open);
        _lengthWidth = width;
        putVarint(_buffer.data() + open.start - width, content);
    }

    // Raw access for encoders that write several values with one room check:
    // cursor(count) gives where up to `count` bytes go, commit(end) keeps what
    // was written up to `end`.
    uint8_t* cursor(size_t count) { return room(count); }
    void commit(const uint8_t* end) { _size = static_cast<size_t>(end - _buffer.data()); }
    static uint8_t* putVarint(uint8_t* p, uint64_t value) {
        while (value >= 0x80) {
            *p++ = static_cast<uint8_t>(value | 0x80);
            value >>= 7;
        }
        *p++ = static_cast<uint8_t>(value);
        return p;
    }
    // Short runs (the usual names and identifiers) are copied inline, as two
    // overlapping moves, instead of by a call.
    static void putBytes(uint8_t* p, const uint8_t* bytes, size_t count) {
        if (count > 32) {
            std::memcpy(p, bytes, count);
        } else if (count >= 16) {
            copyOverlapping<16>(p, bytes, count);
        } else if (count >= 8) {
            copyOverlapping<8>(p, bytes, count);
        } else if (count >= 4) {
            copyOverlapping<4>(p, bytes, count);
        } else {
            for (size_t i = 0; i < count; ++i) p[i] = bytes[i];
        }
    }
    static uint8_t* putFixed32(uint8_t* p, uint32_t value) {
        for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(value >> (8 * i));
        return p + 4;
    }
    static uint8_t* putFixed64(uint8_t* p, uint64_t value) {
        for (int i = 0; i < 8; ++i) p[i] = static_cast<uint8_t>(value >> (8 * i));
        return p + 8;
    }

private:
    template <size_t N>
    static void copyOverlapping(uint8_t* p, const uint8_t* bytes, size_t count) {
        uint8_t head[N];
        uint8_t tail[N];
        std::memcpy(head, bytes, N);
        std::memcpy(tail, bytes + count - N, N);
        std::memcpy(p, head, N);
        std::memcpy(p + count - N, tail, N);
    }
    // Where the next `count` bytes go; the buffer grows when they do not fit.
    uint8_t* room(size_t count) {
        if (_buffer.size() - _size < count) grow(count);
        return _buffer.data() + _size;
    }
    void grow(size_t count);
    // The guessed room for the length was not its width: the content moves.
    void moveLengthDelimited(Open open);

    mutable std::vector<uint8_t> _buffer;
    size_t _size = 0;
    size_t _lengthWidth = 1;
};
