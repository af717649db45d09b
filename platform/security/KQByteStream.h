#pragma once

// Byte streams over memory, for code written against streams (ciphers that
// run chunk by chunk). Reads and writes answer the bytes moved, 0 at the end
// of the input or when the output takes nothing, -1 on an error.

#include <cstddef>
#include <cstdint>
#include <optional>

#include "platform/core/KQValue.h"

class KQInputStream {
public:
    virtual ~KQInputStream() = default;
    virtual long read(uint8_t* buffer, size_t maxLength) = 0;
};

class KQOutputStream {
public:
    virtual ~KQOutputStream() = default;
    virtual long write(const uint8_t* bytes, size_t length) = 0;
};

class KQDataInputStream : public KQInputStream {
public:
    explicit KQDataInputStream(KQData data) : data_(std::move(data)) {}
    long read(uint8_t* buffer, size_t maxLength) override;

private:
    KQData data_;
    size_t offset_ = 0;
};

// Collects what is written. A limit makes every write take at most that many
// bytes (a partial write); a limit of 0 makes the stream accept nothing.
class KQDataOutputStream : public KQOutputStream {
public:
    KQDataOutputStream() = default;
    explicit KQDataOutputStream(std::optional<size_t> maxPerWrite) : maxPerWrite_(maxPerWrite) {}
    long write(const uint8_t* bytes, size_t length) override;
    const KQData& data() const { return data_; }

private:
    KQData data_;
    std::optional<size_t> maxPerWrite_;
};
