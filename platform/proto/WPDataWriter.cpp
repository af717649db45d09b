/*
 * Handles the writer's slower cases: enlarging the buffer, and closing a length-delimited value
 * whose length misses the reserved width or takes four or more bytes.
 */
#include "platform/proto/WPDataWriter.h"

#include <algorithm>

void WPDataWriter::grow(size_t count) {
    _buffer.resize(std::max({_buffer.size() * 2, _size + count, size_t(64)}));
}

void WPDataWriter::moveLengthDelimited(Open open) {
    const size_t start = open.start;
    const size_t reserved = open.reserved;
    const size_t content = _size - start;
    uint8_t buffer[10];
    size_t n = 0;
    uint64_t length = content;
    while (length >= 0x80) {
        buffer[n++] = static_cast<uint8_t>(length | 0x80);
        length >>= 7;
    }
    buffer[n++] = static_cast<uint8_t>(length);
    _lengthWidth = n;
    const size_t lengthAt = start - reserved;
    // A content of 200 needs C8 01: with one byte reserved, it moves up by one. room may
    // reallocate, so pointers are taken after it.
    if (n != reserved) {
        if (n > reserved) room(n - reserved);
        std::memmove(_buffer.data() + lengthAt + n, _buffer.data() + start, content);
        _size = lengthAt + n + content;
    }
    std::memcpy(_buffer.data() + lengthAt, buffer, n);
}
