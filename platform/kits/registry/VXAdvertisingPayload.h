#pragma once

// The pairing payload in a waiting watch's eight-character advertised name:
// characters 1-5 as "n", then three one-character numbers "v" (the pairing
// version), "m" and "s". Every reader of the name's payload goes through
// VXAdvertisingInfoFromPayload.

#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/core/KQValue.h"

// The value of one payload character (A-Z 0-25, a-z 26-51, 1-9 52-60, 0 61),
// or the largest signed integer for anything else.
int64_t VXAdvertisingPayloadDigit(std::string_view character);

// {"n": string, "v", "m", "s": integers}, or none for a name that carries no payload.
std::optional<KQDictionary> VXAdvertisingInfoFromPayload(std::string_view name);

// "v" of the name's payload; 0 when it carries none.
int64_t VXAdvertisingPairingVersion(std::string_view name);
