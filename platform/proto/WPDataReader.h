#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

// Wire types of the protobuf encoding.
enum class WPWireType : uint8_t {
    Varint = 0,
    Fixed64 = 1,
    LengthDelimited = 2,
    StartGroup = 3,
    EndGroup = 4,
    Fixed32 = 5,
};

// A cursor over encoded bytes. Reads never go past the current limit (the
// whole buffer, or the innermost placed mark): a read that would sets the
// error flag and yields 0 or empty. The flag stays set once raised.
class WPDataReader {
public:
    // Saved outer limit; hand it back to recallMark.
    struct Mark {
        size_t length = 0;
        size_t end = 0;
    };

    // Nested messages deeper than this fail the read instead of the stack.
    static constexpr int kMaxNestingDepth = 100;

    // Owns its bytes.
    explicit WPDataReader(std::vector<uint8_t> bytes);
    // Reads the caller's bytes in place: they must outlive the reader.
    WPDataReader(const uint8_t* bytes, size_t count);
    WPDataReader(const WPDataReader& other);
    WPDataReader& operator=(const WPDataReader& other);

    size_t position() const { return _position; }
    // The current read limit: the buffer size, or the end of the innermost mark.
    size_t length() const { return _length; }
    bool hasError() const { return _error; }
    void setError() { _error = true; }
    bool hasMoreData() const { return _position < _length; }

    // At most ten bytes. Overlong (tenth byte still continues) reads 0 without
    // error; running into the limit sets the error flag and reads 0.
    uint64_t readVarint() {
        if (_position < _length && _data[_position] < 0x80) return _data[_position++];
        return readLongVarint();
    }
    uint32_t readFixed32();
    uint64_t readFixed64();
    double readDouble();
    float readFloat();
    // Length varint, then that many bytes; a length beyond the limit is an error.
    std::vector<uint8_t> readLengthDelimited();
    std::string readString();
    // The same, as a view into the reader's bytes (valid while they are);
    // false (and the error flag) as readLengthDelimited fails.
    bool readLengthDelimitedView(const uint8_t*& bytes, size_t& count);

    // Skips one value of the given wire type; a group is skipped to its end
    // tag. False (and the error flag) when the value cannot be skipped.
    bool skip(uint8_t wireType);

    // Limits reading to the next `nestedLength` bytes. False (and the error
    // flag) when they are not all there or nesting is too deep.
    bool placeMark(uint64_t nestedLength, Mark& saved);
    // Restores the outer limit and moves past the nested bytes, so a nested
    // read that stopped early never leaks its rest into the outer message.
    void recallMark(const Mark& saved);

private:
    bool take(size_t count, const uint8_t*& out);
    uint64_t readLongVarint();

    std::vector<uint8_t> _owned;
    const uint8_t* _data = nullptr;
    size_t _position = 0;
    size_t _length = 0;
    int _depth = 0;
    bool _error = false;
};

namespace kq::detail {
inline uint32_t zigZagEncode32(int32_t v) { return (static_cast<uint32_t>(v) << 1) ^ static_cast<uint32_t>(v >> 31); }
inline uint64_t zigZagEncode64(int64_t v) { return (static_cast<uint64_t>(v) << 1) ^ static_cast<uint64_t>(v >> 63); }
inline int32_t zigZagDecode32(uint32_t v) { return static_cast<int32_t>((v >> 1) ^ (~(v & 1) + 1)); }
inline int64_t zigZagDecode64(uint64_t v) { return static_cast<int64_t>((v >> 1) ^ (~(v & 1) + 1)); }
bool isValidUTF8(const uint8_t* bytes, size_t count);
}  // namespace kq::detail
