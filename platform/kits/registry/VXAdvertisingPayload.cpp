#include "platform/kits/registry/VXAdvertisingPayload.h"

#include <limits>
#include <string>

#include "platform/core/KQString.h"
#include "platform/kits/registry/VXRegistryFunctions.h"
#include "platform/log/KQLog.h"

namespace {

constexpr std::string_view kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz1234567890";
constexpr size_t kPayloadLength = 8;
constexpr size_t kDigits = 3;
constexpr int64_t kNotFound = std::numeric_limits<int64_t>::max();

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
    // Positions 6-8 are the last three UTF-16 units. When one of the last
    // three bytes is not ASCII, one of those units is not a one-byte
    // character, so it is no digit; the whole name counts as the first part then.
    const size_t split = name.size() - kDigits;
    bool ascii = true;
    for (size_t i = split; i < name.size(); ++i) ascii = ascii && static_cast<unsigned char>(name[i]) < 0x80;
    int64_t values[kDigits] = {kNotFound, kNotFound, kNotFound};
    std::string first(name);
    if (ascii) {
        first = std::string(name.substr(0, split));
        for (size_t i = 0; i < kDigits; ++i) values[i] = VXAdvertisingPayloadDigit(name.substr(split + i, 1));
    }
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
