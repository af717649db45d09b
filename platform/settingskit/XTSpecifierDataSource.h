#pragma once

// Row files: a property list whose "items" array holds one dictionary per
// row, keyed by the XT…Key names ("cell", "label", "id", "key", "defaults",
// "default", "detail", "get", "set", "action", "validTitles",
// "validValues", "footerText", …); every other key is kept as a property.
// "label", "footerText" and "validTitles" are localisation keys of the
// strings table given (the file's own name when loaded by name). Rows naming
// watch capabilities pass through XTSetCustomWatchCapabilityCheck.

#include <memory>
#include <string>
#include <vector>

#include "platform/settingskit/XTSpecifier.h"

class KQBundle;

// The rows of a row-file dictionary.
std::vector<XTSpecifierRef> SpecifiersFromPlist(const KQDictionary& plist, const std::shared_ptr<KQObject>& target,
                                                const std::shared_ptr<KQBundle>& bundle, const std::string& stringsTable);

class XTSpecifierDataSource {
public:
    // "<name>.plist" of the bundle; empty (logged) when missing or malformed.
    static std::vector<XTSpecifierRef> loadSpecifiersFromPlistInBundleTargetStringsTable(
        const std::string& name, const std::shared_ptr<KQBundle>& bundle, const std::shared_ptr<KQObject>& target,
        const std::string& stringsTable);
};
