#pragma once

// The fixed values the sealed-payload format shares with the watch. None of
// them is a secret: the secrecy is the migration key's alone. A peer that
// opens what this phone seals uses the same counter block and the two pads
// with their roles swapped (it seals with our opening pad).

#include <array>
#include <cstdint>

namespace KWMigrationKeyConstants {

// Appended to the salt when this phone seals.
inline constexpr const char* kSealingPad = "5B0E3C9A-2F71-4D8E-A6B4-19C7E2D05F83";
// Appended to the salt when this phone opens what the peer sealed.
inline constexpr const char* kOpeningPad = "C1D84F27-6A3E-4B95-8F0C-7E2A91B364D5";

// Initial counter block of the stream cipher: "kw.migration" and a zero count.
inline constexpr std::array<uint8_t, 16> kInitialCounterBlock = {0x6b, 0x77, 0x2e, 0x6d, 0x69, 0x67, 0x72, 0x61,
                                                                 0x74, 0x69, 0x6f, 0x6e, 0x00, 0x00, 0x00, 0x00};

// The keychain sync view the key items are hinted to.
inline constexpr const char* kKeychainSyncView = "VeskaRegistry";

}  // namespace KWMigrationKeyConstants
