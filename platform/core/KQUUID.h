#pragma once

// 16-byte universally unique identifier; text form is upper-case canonical
// "E621E1F8-C36C-495A-93FC-0C247A3E6E5F".

#include <array>
#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

class KQUUID {
public:
    using Bytes = std::array<uint8_t, 16>;

    // The all-zero UUID.
    constexpr KQUUID() = default;
    constexpr explicit KQUUID(const Bytes& bytes) : bytes_(bytes) {}

    // A new random (version 4) UUID.
    static KQUUID random();
    static KQUUID UUID() { return random(); }
    // Canonical 8-4-4-4-12 hex text, either case; nullopt for anything else.
    static std::optional<KQUUID> initWithUUIDString(std::string_view text);
    static KQUUID fromBytes(const uint8_t* sixteenBytes);

    std::string UUIDString() const;
    const Bytes& bytes() const { return bytes_; }
    void getUUIDBytes(uint8_t* out) const;
    bool isZero() const;
    uint64_t hash() const;

    constexpr auto operator<=>(const KQUUID&) const = default;

private:
    Bytes bytes_{};
};
