/*
 * Looks a locale up in one process-wide list, comparing both sides in the same canonical spelling.
 * The list starts as a copy of the built-in table; the testing functions swap it or put the table
 * back, and one mutex guards its reads and writes.
 */
#include "platform/kits/accessibility/AECharacterVoice.h"

#include <algorithm>
#include <cctype>
#include <mutex>

#include "platform/core/KQShared.h"

namespace {

const std::vector<std::string>& builtIn() {
    static const std::vector<std::string> voices{"de_DE", "en_AU", "en_GB", "en_IE", "en_IN", "en_US", "en_ZA", "es_ES",
                                                 "es_MX", "fr_CA", "fr_FR", "it_IT", "ja_JP", "ko_KR", "nl_NL", "pt_BR",
                                                 "ru_RU", "sv_SE", "zh_CN", "zh_HK", "zh_TW"};
    return voices;
}

struct Voices {
    std::mutex mutex;
    std::vector<std::string> list = builtIn();
};

// Made on first use and never deleted, so the reset hook is added just once. That hook takes the
// mutex, so it must not run on a thread that already holds it.
Voices& voices() {
    static Voices* made = [] {
        kq::detail::addTestResetHook([] { AECharacterVoiceTesting::reset(); });
        return new Voices();
    }();
    return *made;
}

// "en-us" and "en_US" are the same locale.
std::string canonical(const std::string& identifier) {
    std::string out;
    for (char c : identifier) out.push_back(c == '-' ? '_' : char(std::tolower(static_cast<unsigned char>(c))));
    return out;
}

}  // namespace

bool AECharacterVoiceIsSupportedForLocaleIdentifier(const std::string& localeIdentifier) {
    const std::string wanted = canonical(localeIdentifier);
    if (wanted.empty()) return false;
    std::lock_guard lock(voices().mutex);
    // Stored entries are canonicalised as well: an installed "EN-us" and a wanted "en_US" meet as
    // "en_us".
    return std::any_of(voices().list.begin(), voices().list.end(), [&](const std::string& v) { return canonical(v) == wanted; });
}

void AECharacterVoiceTesting::setSupportedLocaleIdentifiers(std::vector<std::string> identifiers) {
    std::lock_guard lock(voices().mutex);
    voices().list = std::move(identifiers);
}

void AECharacterVoiceTesting::reset() { setSupportedLocaleIdentifiers(builtIn()); }
