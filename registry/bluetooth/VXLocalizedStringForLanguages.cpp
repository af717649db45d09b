/*
 * Looks the key up by hand in the strings table of the localisation that best fits the caller's
 * languages, and falls back to the bundle's own lookup whenever a step on that path yields
 * nothing.
 */
#include "registry/bluetooth/VXLocalizedStringForLanguages.h"

#include "platform/fs/KQBundle.h"

std::string VXLocalizedStringForLanguages(const std::string& key, const std::string& table,
                                          const std::shared_ptr<KQBundle>& bundle,
                                          const std::vector<std::string>& languages) {
    if (!bundle) return {};
    if (!key.empty() && !table.empty() && !languages.empty()) {
        const auto matches =
            KQBundle::preferredLocalizationsFromArrayForPreferences(bundle->localizations(), languages);
        if (!matches.empty()) {
            if (auto path = bundle->pathForResourceOfTypeForLocalization(table, "strings", matches.front())) {
                if (auto strings = KQBundle::dictionaryWithContentsOfFile(*path)) {
                    // A value that is not a string counts as missing too and falls through to the
                    // ordinary lookup.
                    if (KQValue text = strings->get(key); text.isString()) return text.stringValue();
                }
            }
        }
    }
    return bundle->localizedStringForKey(key, std::string(), table);
}
