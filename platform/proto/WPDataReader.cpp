/*
 * Decodes protobuf values by moving one position forward toward a limit, and also checks UTF-8.
 * The reads share the position, the limit and an error flag, and rely on the position never
 * passing the limit, so that limit minus position cannot wrap. Length-delimited reads take their
 * length through readVarint, then test it against what is left. placeMark narrows the limit for a
 * nested message and recallMark widens it again, so the two are paired, innermost first.
 */
#include "platform/proto/WPDataReader.h"

#include <bit>
#include <cstring>

WPDataReader::WPDataReader(std::vector<uint8_t> bytes)
    : _owned(std::move(bytes)), _data(_owned.data()), _length(_owned.size()) {}

WPDataReader::WPDataReader(const uint8_t* bytes, size_t count) : _data(bytes), _length(count) {}

WPDataReader::WPDataReader(const WPDataReader& other) { *this = other; }

WPDataReader& WPDataReader::operator=(const WPDataReader& other) {
    if (this == &other) return *this;
    // A copy of an owning reader must point into its own vector, or it would dangle once the other
    // reader is gone. A reader over the caller's bytes just shares the pointer.
    const bool owned = other._data == other._owned.data() && !other._owned.empty();
    _owned = other._owned;
    _data = owned ? _owned.data() : other._data;
    _position = other._position;
    _length = other._length;
    _depth = other._depth;
    _error = other._error;
    return *this;
}

bool WPDataReader::take(size_t count, const uint8_t*& out) {
    // Compared by subtraction, since position plus count could wrap for a huge count.
    if (count > _length - _position) {
        // Moving to the limit makes hasMoreData false, so a loop that tests only that still ends.
        _position = _length;
        _error = true;
        return false;
    }
    out = _data + _position;
    _position += count;
    return true;
}

uint64_t WPDataReader::readLongVarint() {
    uint64_t value = 0;
    for (int i = 0; i < 10; ++i) {
        if (_position >= _length) {
            _error = true;
            return 0;
        }
        uint8_t byte = _data[_position++];
        // The lowest seven bits come first: AC 02 gives 0x2C + (2 << 7) = 300. The tenth byte is
        // shifted by 63, so only its lowest bit survives.
        value |= static_cast<uint64_t>(byte & 0x7F) << (7 * i);
        if ((byte & 0x80) == 0) return value;
    }
    return 0;
}

uint32_t WPDataReader::readFixed32() {
    const uint8_t* p = nullptr;
    if (!take(4, p)) return 0;
    uint32_t v = 0;
    // The encoding is little-endian, so the bytes can be copied as they are; memcpy also allows an
    // unaligned position.
    if constexpr (std::endian::native == std::endian::little) std::memcpy(&v, p, 4);
    else for (int i = 3; i >= 0; --i) v = (v << 8) | p[i];
    return v;
}

uint64_t WPDataReader::readFixed64() {
    const uint8_t* p = nullptr;
    if (!take(8, p)) return 0;
    uint64_t v = 0;
    if constexpr (std::endian::native == std::endian::little) std::memcpy(&v, p, 8);
    else for (int i = 7; i >= 0; --i) v = (v << 8) | p[i];
    return v;
}

double WPDataReader::readDouble() {
    uint64_t bits = readFixed64();
    double d;
    std::memcpy(&d, &bits, sizeof d);
    return d;
}

float WPDataReader::readFloat() {
    uint32_t bits = readFixed32();
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

bool WPDataReader::readLengthDelimitedView(const uint8_t*& bytes, size_t& count) {
    uint64_t length = readVarint();
    if (_error) return false;
    // Tested in 64 bits before the cast, so a length too big for size_t is not cut down to one
    // that fits.
    if (length > _length - _position) {
        _position = _length;
        _error = true;
        return false;
    }
    bytes = _data + _position;
    count = static_cast<size_t>(length);
    _position += count;
    return true;
}

std::vector<uint8_t> WPDataReader::readLengthDelimited() {
    const uint8_t* p = nullptr;
    size_t count = 0;
    if (!readLengthDelimitedView(p, count)) return {};
    return std::vector<uint8_t>(p, p + count);
}

std::string WPDataReader::readString() {
    const uint8_t* p = nullptr;
    size_t count = 0;
    if (!readLengthDelimitedView(p, count)) return {};
    return std::string(reinterpret_cast<const char*>(p), count);
}

bool WPDataReader::skip(uint8_t wireType) {
    const uint8_t* p = nullptr;
    switch (static_cast<WPWireType>(wireType)) {
    case WPWireType::Varint:
        readVarint();
        return !_error;
    case WPWireType::Fixed64:
        return take(8, p);
    case WPWireType::Fixed32:
        return take(4, p);
    case WPWireType::LengthDelimited: {
        uint64_t count = readVarint();
        if (_error) return false;
        if (count > _length - _position) {
            _position = _length;
            _error = true;
            return false;
        }
        _position += static_cast<size_t>(count);
        return true;
    }
    case WPWireType::StartGroup: {
        // Iterative, so nested groups from outside cannot exhaust the stack.
        uint64_t depth = 1;
        // The outer start tag is already read. The bytes 13 14 0C then take depth from 1 to 2, 1
        // and 0. Start tags never reach the inner skip call, so it goes no deeper.
        while (depth > 0) {
            uint64_t tag = readVarint();
            if (_error) return false;
            uint8_t inner = tag & 7;
            if (inner == 3) {
                ++depth;
            } else if (inner == 4) {
                --depth;
            } else if (!skip(inner)) {
                return false;
            }
        }
        return true;
    }
    default:
        break;
    }
    // An end tag without an open group lands here, as do the undefined types 6 and 7.
    _error = true;
    return false;
}

bool WPDataReader::placeMark(uint64_t nestedLength, Mark& saved) {
    if (_error || nestedLength > _length - _position || _depth >= kMaxNestingDepth) {
        _error = true;
        return false;
    }
    saved.length = _length;
    // At position 10 with limit 50, a nested length of 20 makes the limit 30; recallMark later
    // restores 50 and continues from 30.
    saved.end = _position + static_cast<size_t>(nestedLength);
    _length = saved.end;
    ++_depth;
    return true;
}

void WPDataReader::recallMark(const Mark& saved) {
    _length = saved.length;
    if (_position < saved.end) _position = saved.end;
    if (_depth > 0) --_depth;
}

namespace kq::detail {

bool isValidUTF8(const uint8_t* s, size_t n) {
    size_t i = 0;
    while (i < n) {
        // Plain ASCII eight bytes at a time.
        if (n - i >= 8) {
            uint64_t word;
            std::memcpy(&word, s + i, 8);
            // A clear top bit in all eight bytes means ASCII, whatever the byte order.
            if ((word & 0x8080808080808080ull) == 0) {
                i += 8;
                continue;
            }
        }
        uint8_t c = s[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        size_t extra;
        uint32_t cp;
        if ((c & 0xE0) == 0xC0) {
            extra = 1;
            cp = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            extra = 2;
            cp = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            extra = 3;
            cp = c & 0x07;
        } else {
            return false;
        }
        // The lead byte and its continuation bytes must all lie within the input.
        if (n - i <= extra) return false;
        for (size_t k = 1; k <= extra; ++k) {
            if ((s[i + k] & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (s[i + k] & 0x3F);
        }
        static const uint32_t minimum[] = {0, 0x80, 0x800, 0x10000};
        // Rejects overlong forms (C0 80 decodes to 0, below 0x80), surrogates and values past the
        // Unicode range.
        if (cp < minimum[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
        i += extra + 1;
    }
    return true;
}

}  // namespace kq::detail
