/*
 * Makes, reads and writes 16-byte identifiers. New ones come from one process-wide generator,
 * seeded on first use, with a few fixed bits set afterwards. Parsing and formatting follow the
 * same grouped layout, so they undo each other apart from letter case.
 */
#include "platform/core/KQUUID.h"

#include <cstring>
#include <mutex>
#include <random>

namespace {

// The engine itself isn't thread-safe; random() calls it while holding its mutex.
std::mt19937_64& generator() {
    static std::mt19937_64 gen([] {
        std::random_device device;  // reads the kernel's random source
        std::seed_seq seed{device(), device(), device(), device(), device(), device(), device(), device()};
        return std::mt19937_64(seed);
    }());
    return gen;
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

KQUUID KQUUID::random() {
    static std::mutex mutex;
    Bytes b;
    {
        std::lock_guard<std::mutex> lock(mutex);
        uint64_t hi = generator()();
        uint64_t lo = generator()();
        std::memcpy(b.data(), &hi, 8);
        std::memcpy(b.data() + 8, &lo, 8);
    }
    // These two lines replace 6 of the 128 random bits, so the third group of the text starts with
    // 4 and the fourth with 8, 9, A or B.
    b[6] = static_cast<uint8_t>((b[6] & 0x0F) | 0x40);  // version 4
    b[8] = static_cast<uint8_t>((b[8] & 0x3F) | 0x80);  // variant 10
    return KQUUID(b);
}

std::optional<KQUUID> KQUUID::initWithUUIDString(std::string_view text) {
    // With the length fixed, text[i + 1] stays in range and the 32 hex digits fill exactly 16
    // bytes.
    if (text.size() != 36) return std::nullopt;
    Bytes b{};
    size_t out = 0;
    for (size_t i = 0; i < 36;) {
        if (i == 8 || i == 13 || i == 18 || i == 23) {
            if (text[i] != '-') return std::nullopt;
            ++i;
            continue;
        }
        int hi = hexDigit(text[i]);
        int lo = hexDigit(text[i + 1]);
        if (hi < 0 || lo < 0) return std::nullopt;
        b[out++] = static_cast<uint8_t>(hi << 4 | lo);
        i += 2;
    }
    return KQUUID(b);
}

// The caller must supply 16 readable bytes; the length isn't checked.
KQUUID KQUUID::fromBytes(const uint8_t* sixteenBytes) {
    Bytes b;
    std::memcpy(b.data(), sixteenBytes, 16);
    return KQUUID(b);
}

std::string KQUUID::UUIDString() const {
    static const char* digits = "0123456789ABCDEF";
    std::string s;
    s.reserve(36);
    for (size_t i = 0; i < 16; ++i) {
        // Hyphens before these bytes land at text positions 8, 13, 18 and 23, where the parser
        // expects them.
        if (i == 4 || i == 6 || i == 8 || i == 10) s.push_back('-');
        s.push_back(digits[bytes_[i] >> 4]);
        s.push_back(digits[bytes_[i] & 0xF]);
    }
    return s;
}

void KQUUID::getUUIDBytes(uint8_t* out) const { std::memcpy(out, bytes_.data(), 16); }

bool KQUUID::isZero() const {
    for (uint8_t b : bytes_)
        if (b) return false;
    return true;
}

uint64_t KQUUID::hash() const {
    uint64_t h = 0xcbf29ce484222325ULL;
    for (uint8_t b : bytes_) {
        h ^= b;
        h *= 0x100000001b3ULL;
    }
    return h;
}
