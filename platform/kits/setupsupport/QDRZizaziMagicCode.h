#pragma once

// The pairing code a waiting watch shows as its pattern: components joined by
// QDRZizaziDividerComponent, each percent-encoded where it holds '%', the
// divider or a byte outside printable ASCII. Seven components (format
// version, pairing version, advertised name, out-of-band key as hex,
// material, size, OS version), or the older QDRMagicCodePayloadCountPreMarrel
// without the OS version. At most QDRZizaziMagicCodeMaxBytes UTF-8 bytes: the
// pattern carries no more.

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/KQValue.h"

inline constexpr const char QDRZizaziDividerComponent[] = "~";
inline constexpr size_t QDRMagicCodePayloadCountPreMarrel = 6;
inline constexpr size_t QDRZizaziMagicCodeMaxBytes = 110;
// The registry's out-of-band pairing key: 16 bytes, the key a waiting watch shows.
inline constexpr size_t QDRZizaziOOBKeyLength = 16;

// The code of those components; none when it would be longer than the pattern carries.
std::optional<std::string> QDRZizaziMagicCodeString(const std::vector<std::string>& components);

class QDRZizaziMagicCodeDecoder {
public:
    // The components of a code; empty for text over the size limit or with a
    // broken escape.
    static std::vector<std::string> componentsOfCode(const std::string& code);
};

// The bytes of a hex key; none for an odd length, a non-hex digit or another
// size than the registry's pairing key.
std::optional<KQData> QDROOBDataFromHexString(const std::string& hex);

// Whether an advertised name may name a pairing target, an asset pull or a
// metadata query: 1 to 64 bytes, no control character, no path separator.
bool QDRZizaziIsUsableSetupName(const std::string& name);

// An internal build of the phone.
bool QDRIsInternalInstall();
// Whether setup timings are recorded (the performance monitor's switch).
bool QDRLogPerformanceMetrics();
inline constexpr const char QDRZizaziTrovikPairingActivityName[] = "TrovikPairing";
