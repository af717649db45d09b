#pragma once

// The call fields of a user activity, read from its user information, and
// the character set of the Unicode directional marks that the keypad's
// number displays strip. A continued activity comes from outside: every
// value is type-checked and used only as data.

#include <cstdint>
#include <optional>
#include <string>

#include "platform/core/KQCharacterSet.h"
#include "platform/stores/telephony/WXHandle.h"
#include "platform/ui/UXUserActivity.h"

namespace UXUserActivityRingset {

// The provider identifier when it is a string.
std::optional<std::string> callProviderIdentifier(const UXUserActivity& activity);
// The service when it is an integer number, else 0.
int64_t callService(const UXUserActivity& activity);
// From the handle's dictionary; a missing or unusable one falls back to the
// destination ID (a non-empty string). None when neither gives a handle.
WXHandleRef handle(const UXUserActivity& activity);

}  // namespace UXUserActivityRingset

namespace KQCharacterSetUnicodeDirectionalFormatting {
// U+202A to U+202D: left-to-right and right-to-left embedding, pop directional formatting, left-to-right override.
KQCharacterSetRef unicodeDirectionalCharactersSet();
}  // namespace KQCharacterSetUnicodeDirectionalFormatting
