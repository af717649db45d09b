#pragma once

// Row files: a property list whose "items" array holds one dictionary per
// row, keyed by the XT…Key names ("cell", "label", "id", "key", "defaults",
// "default", "detail", "get", "set", "action", "validTitles",
// "validValues", "footerText", …); every other key is kept as a property.
// "label", "footerText" and "validTitles" are localisation keys of the
// strings table given (the file's own name when loaded by name). Rows naming
// watch capabilities pass through XTSetCustomWatchCapabilityCheck.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/settingskit/XTSpecifier.h"

class KQBundle;

// The rows of a row-file dictionary.
std::vector<XTSpecifierRef> SpecifiersFromPlist(const KQDictionary& plist, const std::shared_ptr<KQObject>& target,
                                                const std::shared_ptr<KQBundle>& bundle, const std::string& stringsTable);

// A list's rows kept apart from the list: a subclass builds them in
// loadSpecifiers; the list that shows them hears of each rebuild. Main thread.
class XTSpecifierDataSource : public KQObject {
    KQ_CLASS(XTSpecifierDataSource, KQObject)

public:
    // "<name>.plist" of the bundle; empty (logged) when missing or malformed.
    static std::vector<XTSpecifierRef> loadSpecifiersFromPlistInBundleTargetStringsTable(
        const std::string& name, const std::shared_ptr<KQBundle>& bundle, const std::shared_ptr<KQObject>& target,
        const std::string& stringsTable);

    // Built on first use.
    const std::vector<XTSpecifierRef>& specifiers();
    // Builds the rows again, then tells the list.
    virtual void reloadSpecifiers();
    void setReloadObserver(std::function<void()> observer) { observer_ = std::move(observer); }

    // A switch row's defaults value, as a list reads and writes it (the
    // write posts the row's XTValueChangedNotificationKey).
    virtual void setPreferenceValueSpecifier(const KQValue& value, const XTSpecifierRef& specifier);
    virtual KQValue readPreferenceValue(const XTSpecifierRef& specifier);

protected:
    XTSpecifierDataSource() = default;
    virtual std::vector<XTSpecifierRef> loadSpecifiers() { return {}; }

private:
    std::vector<XTSpecifierRef> specifiers_;
    bool loaded_ = false;
    std::function<void()> observer_;
};
