#include "platform/kits/registry/VXAdvertisingPayload.h"

#include <limits>
#include <string>

#include "platform/core/KQString.h"
#include "platform/core/KQUTF8.h"
#include "platform/kits/registry/VXRegistryFunctions.h"
#include "platform/log/KQLog.h"

namespace {

constexpr std::string_view kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz1234567890";
constexpr size_t kPayloadLength = 8;
constexpr size_t kDigits = 3;
constexpr int64_t kNotFound = std::numeric_limits<int64_t>::max();
constexpr std::string_view kHalf = "\xEF\xBF\xBD";

}  // namespace

int64_t VXAdvertisingPayloadDigit(std::string_view character) {
    if (KQString::utf16Length(character) != 1) {
        KQLogError(vx_daemon_log(), "Tried to get rep of string rather than string-character");
        return kNotFound;
    }
    // Every member of the alphabet is one byte; a longer character is none of them.
    if (character.size() != 1) return kNotFound;
    const size_t index = kAlphabet.find(character[0]);
    return index == std::string_view::npos ? kNotFound : static_cast<int64_t>(index);
}

std::optional<KQDictionary> VXAdvertisingInfoFromPayload(std::string_view name) {
    if (KQString::utf16Length(name) != kPayloadLength) {
        KQLogError(vx_daemon_log(), "Invalid Advertising Payload %@", std::string(name));
        return std::nullopt;
    }
    constexpr size_t kFirst = kPayloadLength - kDigits;
    std::string first;
    std::string digits[kDigits];
    size_t unit = 0;
    auto place = [&](std::string_view piece) {
        if (unit < kFirst) first += piece;
        else digits[unit - kFirst] = piece;
        ++unit;
    };
    for (size_t at = 0; at < name.size();) {
        const KQUTF8Character c = KQUTF8CharacterAt(name, at);
        const std::string_view bytes = name.substr(at, c.bytes);
        at += c.bytes;
        if (c.value < 0x10000) {
            place(bytes);
        } else if (unit + 1 < kFirst) {
            first += bytes;
            unit += 2;
        } else {
            // A character beyond the basic plane takes two positions; cut at position 5, each half alone
            // reads as the replacement character, so neither is a digit.
            place(kHalf);
            place(kHalf);
        }
    }
    int64_t values[kDigits];
    for (size_t i = 0; i < kDigits; ++i) values[i] = VXAdvertisingPayloadDigit(digits[i]);
    if (values[0] == kNotFound || values[1] == kNotFound || values[2] == kNotFound) {
        KQLogError(vx_daemon_log(), "Invalid Advertising Payload %@ - %@ %@ %@ %@", std::string(name), first,
                   KQValue(values[0]), KQValue(values[1]), KQValue(values[2]));
        return std::nullopt;
    }
    return KQDictionary{{"n", first}, {"v", values[0]}, {"m", values[1]}, {"s", values[2]}};
}

int64_t VXAdvertisingPairingVersion(std::string_view name) {
    auto info = VXAdvertisingInfoFromPayload(name);
    return info ? info->get("v").integerValue() : 0;
}
