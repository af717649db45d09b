#pragma once

// The contacts daemon's own compact binary encoding of one contact record:
// little-endian, one pass each way, labels and keys the table knows as one
// byte. Bytes come from the watch, so the reader checks every count against
// what is left before it allocates or copies anything.

#include <cstdint>
#include <optional>
#include <string>

#include "platform/core/KQValue.h"
#include "platform/stores/contacts/PCContact.h"

// The record must have every key the writer reads.
KQData PCFSSerialize(const PCContact& contact);
// Raises KQInvalidUnarchiveOperationException with the reason on malformed input.
PCMutableContactRef PCFSDeserialize(const KQData& data);

namespace kq::detail {
inline constexpr uint8_t kPCFSEndMarker = 254;
inline constexpr uint8_t kPCFSStringFollows = 255;
inline constexpr size_t kPCFSCannedCount = 103;

// Code 1-103 for a text the table knows, else 255.
uint8_t cannedStringCode(const std::optional<std::string>& text);
// The table's text for 1-103, else none.
std::optional<std::string> cannedString(uint8_t code);
// 0 when the table lacks the identifier (or none is given).
uint8_t calendarCodeForIdentifier(const std::optional<std::string>& identifier);
// None for 0; raises for a code above 16.
std::optional<std::string> calendarIdentifierForCode(int code);
}  // namespace kq::detail

// Key and service names the contact record uses for its compound values; the
// archive's table holds them (codes 74-103), so both ends must agree on them.
namespace PCFSKeys {
inline constexpr const char PostalStreet[] = "street";
inline constexpr const char PostalCity[] = "city";
inline constexpr const char PostalState[] = "state";
inline constexpr const char PostalCode[] = "postalCode";
inline constexpr const char PostalCountry[] = "country";
inline constexpr const char PostalISOCountryCode[] = "ISOCountryCode";
inline constexpr const char SocialURLString[] = "urlString";
inline constexpr const char SocialUsername[] = "username";
inline constexpr const char SocialUserIdentifier[] = "identifier";
inline constexpr const char SocialService[] = "service";
inline constexpr const char PostalSubLocality[] = "subLocality";
inline constexpr const char PostalSubAdministrativeArea[] = "subAdministrativeArea";
// The instant-message keys share the social-profile names, so they travel as one byte.
inline constexpr const char InstantMessageUsername[] = "username";
inline constexpr const char InstantMessageService[] = "service";
}  // namespace PCFSKeys

// Writes the dictionary as a binary property list (version 1.0) in one step:
// the file is replaced whole or left as it was. False on failure.
bool JYWWriteToBinaryFile(const KQDictionary& dictionary, const std::string& path);
