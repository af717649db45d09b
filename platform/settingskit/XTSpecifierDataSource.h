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

class XTSpecifierDataSource;
class XTSpecifierUpdates;

// What a page showing a data source's rows hears from it.
class XTSpecifierDataSourceObserver {
public:
    virtual ~XTSpecifierDataSourceObserver() = default;
    // All rows were built again.
    virtual void dataSourceDidReloadSpecifiers(XTSpecifierDataSource&) {}
    // One row changed in place.
    virtual void dataSourceDidReloadSpecifier(XTSpecifierDataSource&, const XTSpecifierRef&) {}
    // Rows were inserted and removed, to be shown as one batch.
    virtual void dataSourcePerformUpdates(XTSpecifierDataSource&, const XTSpecifierUpdates&) {}
};

// A list's rows kept apart from the list: a subclass builds them once in
// loadSpecifiers; pages that show them observe it and hear of every row,
// full or batch reload. One shared instance per subclass. Main thread.
class XTSpecifierDataSource : public KQObject {
    KQ_CLASS(XTSpecifierDataSource, KQObject)

public:
    // The shared instance of T (one per class).
    template <class T>
    static std::shared_ptr<T> sharedInstance() {
        return std::static_pointer_cast<T>(sharedInstanceOfClass(T::kqClass(), [] { return std::shared_ptr<XTSpecifierDataSource>(T::init()); }));
    }
    // The rows shown below `parent` for an observer, which is remembered weakly when it is of the
    // data source's observer type (any kind when the type is none); nothing for another kind.
    std::vector<XTSpecifierRef> specifiersForSpecifierObserver(const XTSpecifierRef& parent,
                                                               const std::shared_ptr<KQObject>& observer);
    virtual const KQClass* observerType() const { return nullptr; }
    void removeObserver(const KQObject* observer);
    size_t observerCount();
    // The observers still alive, oldest first.
    std::vector<std::shared_ptr<KQObject>> observerObjects();
    // Tells the observers that one row changed.
    void reloadSpecifier(const XTSpecifierRef& specifier);
    // The rows become the updates' rows; the observers get the batch.
    void performUpdates(const XTSpecifierUpdates& updates);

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
    static std::shared_ptr<XTSpecifierDataSource> sharedInstanceOfClass(const KQClass* cls,
                                                                        const std::function<std::shared_ptr<XTSpecifierDataSource>()>& make);
    std::vector<std::shared_ptr<XTSpecifierDataSourceObserver>> liveObservers();
    std::vector<std::weak_ptr<KQObject>> observers_;
    std::vector<XTSpecifierRef> specifiers_;
    bool loaded_ = false;
    std::function<void()> observer_;
};
