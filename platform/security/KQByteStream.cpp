/*
 * Copies bytes between caller buffers and memory; the read offset never passes the end, so the
 * remaining count cannot wrap.
 */
#include "platform/security/KQByteStream.h"

#include <algorithm>
#include <cstring>

long KQDataInputStream::read(uint8_t* buffer, size_t maxLength) {
    if (!buffer) return -1;
    size_t count = std::min(maxLength, data_.size() - offset_);
    if (count > 0) std::memcpy(buffer, data_.data() + offset_, count);
    offset_ += count;
    return long(count);
}

long KQDataOutputStream::write(const uint8_t* bytes, size_t length) {
    if (!bytes && length > 0) return -1;
    // With a limit of 4, a 10-byte write stores and answers 4.
    size_t count = maxPerWrite_ ? std::min(length, *maxPerWrite_) : length;
    data_.insert(data_.end(), bytes, bytes + count);
    return long(count);
}
