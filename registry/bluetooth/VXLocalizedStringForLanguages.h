#pragma once

// The text of a localisation key in a language the caller chooses (the
// phone's preferred languages), not in the daemon's own: the registry's user
// alerts follow the user's language although the daemon runs without one.

#include <memory>
#include <string>
#include <vector>

class KQBundle;

// The key's text in `table` of the best localisation of `bundle` for
// `languages`; the bundle's ordinary lookup (no default, so a missing key
// answers itself) when the key, the table or the language list is empty, or
// the chosen table lacks the key.
std::string VXLocalizedStringForLanguages(const std::string& key, const std::string& table,
                                          const std::shared_ptr<KQBundle>& bundle,
                                          const std::vector<std::string>& languages);
