#pragma once

// Whether the speech library has a character voice for a locale identifier
// ("en_US", "fr-CA"; the separator and the case of the region do not matter).
// The known voices are a fixed list; the test face replaces it.

#include <string>
#include <vector>

bool AECharacterVoiceIsSupportedForLocaleIdentifier(const std::string& localeIdentifier);

namespace AECharacterVoiceTesting {
// Locale identifiers with a voice from now on; an empty list: none.
void setSupportedLocaleIdentifiers(std::vector<std::string> identifiers);
void reset();
}  // namespace AECharacterVoiceTesting
