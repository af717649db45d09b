#include "platform/settingskit/XTSpecifierDataSource.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>

#include "platform/core/KQShared.h"
#include "platform/fs/KQBundle.h"
#include "platform/fs/KQRoot.h"
#include "platform/settingskit/XTLinkCell.h"
#include "platform/settingskit/XTSpecifierUpdates.h"
#include "platform/log/KQLog.h"
#include "platform/settingskit/XTListController.h"
#include "platform/ui/UXGraphics.h"
#include "platform/ui/UXScreen.h"

KQ_REGISTER_METHOD(XTSpecifierDataSource, "setPreferenceValue:specifier:",
                   [](XTSpecifierDataSource& self, const KQArray& args) {
                       self.setPreferenceValueSpecifier(args.get(0), args.get(1).objectAs<XTSpecifier>());
                   })
KQ_REGISTER_METHOD(XTSpecifierDataSource, "readPreferenceValue:", [](XTSpecifierDataSource& self, const KQArray& args) {
    return self.readPreferenceValue(args.get(0).objectAs<XTSpecifier>());
})

namespace kq::settingskit {
bool keepsRowForWatchCapabilities(const XTSpecifierRef& row);
KQLogHandle log();
}  // namespace kq::settingskit

namespace {

std::string localized(const std::shared_ptr<KQBundle>& bundle, const std::string& key, const std::string& table) {
    if (key.empty() || !bundle) return key;
    return bundle->localizedStringForKey(key, {}, table);
}

const KQClass* classNamed(const std::shared_ptr<KQBundle>& bundle, const std::string& name) {
    if (name.empty()) return nullptr;
    return bundle ? bundle->classNamed(name) : KQClass::named(name);
}

// The icon of a row made from `item`. A row that opens a pane bundle with an icon ("hasIcon") shows
// the image "icon" that pane ships; another the image its item names under "icon", from the row
// file's bundle (a name it lacks gives the toolkit's logged placeholder). None leaves the row to its
// lazy icon, when it has one.
UXImageRef iconOfItem(const KQDictionary& item, const std::shared_ptr<KQBundle>& bundle) {
    if (const KQValue pane = item.get(XTBundlePathKey); item.get(XTBundleHasIconKey).boolValue() && pane.isString()) {
        const int scale = static_cast<int>(std::lround(UXScreen::mainScreen()->scale()));
        for (const auto& folder : XTListController::bundleFolders()) {
            auto path = KQRoot::joinConfined(KQRoot::resolve(folder), pane.stringValue() + ".bundle");
            auto found = path ? KQBundle::bundleWithPath(*path) : nullptr;
            if (!found) continue;
            // Only the pane's own file: the lookup would go on to the app's.
            auto file = KQBundle::pathForImageNamed("icon", found, scale);
            if (!file || file->rfind(found->resourcePath() + "/", 0) != 0) return nullptr;
            return UXImage::imageFileNamedInBundleScale("icon", found, 0);
        }
        return nullptr;
    }
    const KQValue named = item.get(XTIconKey);
    if (!named.isString() || named.stringValue().empty()) return nullptr;
    return UXImage::imageNamedInBundleScale(named.stringValue(), bundle, 0);
}

XTSpecifierRef rowFromItem(const KQDictionary& item, const std::shared_ptr<KQObject>& target,
                           const std::shared_ptr<KQBundle>& bundle, const std::string& table) {
    auto row = XTSpecifier::init();
    row->setTarget(target);
    row->setCellType(XTCellTypeFromString(item.get(XTCellTypeKey).stringValue()));
    row->setName(localized(bundle, item.get(XTTitleKey).stringValue(), table));
    row->setGetter(item.get(XTGetterKey).stringValue());
    row->setSetter(item.get(XTSetterKey).stringValue());
    row->setButtonAction(item.get(XTActionKey).stringValue());
    if (auto detail = item.get(XTDetailClassKey); detail.isString()) row->setDetailControllerClass(classNamed(bundle, detail.stringValue()));
    for (const auto& [key, value] : item) {
        std::string k = key.stringValue();
        if (k == XTTitleKey || k == XTCellTypeKey || k == XTGetterKey || k == XTSetterKey || k == XTActionKey) continue;
        if (k == XTFooterTextGroupKey && value.isString()) {
            row->setPropertyForKey(localized(bundle, value.stringValue(), table), k);
            continue;
        }
        row->setPropertyForKey(value, k);
    }
    if (auto icon = iconOfItem(item, bundle)) row->setPropertyForKey(KQValue(std::static_pointer_cast<const KQObject>(icon)), XTIconImageKey);
    KQValue titles = item.get(XTValidTitlesKey);
    if (titles.isArray()) {
        KQArray localizedTitles;
        for (const auto& t : titles.arrayValue()) localizedTitles.add(localized(bundle, t.stringValue(), table));
        row->setValuesTitles(item.get(XTValidValuesKey).arrayValue(), localizedTitles);
    }
    return row;
}

}  // namespace

std::vector<XTSpecifierRef> SpecifiersFromPlist(const KQDictionary& plist, const std::shared_ptr<KQObject>& target,
                                                const std::shared_ptr<KQBundle>& bundle, const std::string& stringsTable) {
    std::vector<XTSpecifierRef> rows;
    for (const auto& item : plist.get("items").arrayValue()) {
        if (!item.isDictionary()) continue;
        auto row = rowFromItem(item.dictionaryValue(), target, bundle, stringsTable);
        if (kq::settingskit::keepsRowForWatchCapabilities(row)) rows.push_back(row);
    }
    return rows;
}

std::vector<XTSpecifierRef> XTSpecifierDataSource::loadSpecifiersFromPlistInBundleTargetStringsTable(
    const std::string& name, const std::shared_ptr<KQBundle>& bundle, const std::shared_ptr<KQObject>& target,
    const std::string& stringsTable) {
    auto path = bundle ? bundle->pathForResource(name, "plist") : std::nullopt;
    auto plist = path ? KQBundle::dictionaryWithContentsOfFile(*path) : std::nullopt;
    if (!plist) {
        KQLogError(kq::settingskit::log(), "No row file %{public}@ in %{public}@", name,
                   bundle ? bundle->bundlePath() : std::string("no bundle"));
        return {};
    }
    return SpecifiersFromPlist(*plist, target, bundle, stringsTable);
}

const std::vector<XTSpecifierRef>& XTSpecifierDataSource::specifiers() {
    if (!loaded_) {
        specifiers_ = loadSpecifiers();
        loaded_ = true;
    }
    return specifiers_;
}

void XTSpecifierDataSource::reloadSpecifiers() {
    specifiers_ = loadSpecifiers();
    loaded_ = true;
    if (auto observer = observer_) observer();
    for (auto& live : liveObservers()) live->dataSourceDidReloadSpecifiers(*this);
}

namespace {

struct DataSources {
    std::mutex mutex;
    std::map<const KQClass*, std::shared_ptr<XTSpecifierDataSource>> byClass;
};

DataSources& dataSources() {
    static DataSources* made = [] {
        auto* d = new DataSources();
        kq::detail::addTestResetHook([d] {
            std::lock_guard lock(d->mutex);
            d->byClass.clear();
        });
        return d;
    }();
    return *made;
}

}  // namespace

std::shared_ptr<XTSpecifierDataSource> XTSpecifierDataSource::sharedInstanceOfClass(
    const KQClass* cls, const std::function<std::shared_ptr<XTSpecifierDataSource>()>& make) {
    auto& all = dataSources();
    std::unique_lock lock(all.mutex);
    if (auto it = all.byClass.find(cls); it != all.byClass.end()) return it->second;
    lock.unlock();
    // Made outside the lock: a data source may ask for another's rows while it is made.
    auto made = make();
    lock.lock();
    auto& slot = all.byClass[cls];
    if (!slot) slot = made;
    return slot;
}

std::vector<XTSpecifierRef> XTSpecifierDataSource::specifiersForSpecifierObserver(const XTSpecifierRef&,
                                                                                  const std::shared_ptr<KQObject>& observer) {
    if (observer) {
        const KQClass* type = observerType();
        if (type && !observer->isKindOfClass(type)) return {};
        if (!dynamic_cast<XTSpecifierDataSourceObserver*>(observer.get())) return specifiers();
        const bool known = std::any_of(observers_.begin(), observers_.end(),
                                       [&observer](const std::weak_ptr<KQObject>& weak) { return weak.lock() == observer; });
        if (!known) observers_.push_back(observer);
    }
    return specifiers();
}

void XTSpecifierDataSource::removeObserver(const KQObject* observer) {
    std::erase_if(observers_, [observer](const std::weak_ptr<KQObject>& weak) {
        auto live = weak.lock();
        return !live || live.get() == observer;
    });
}

size_t XTSpecifierDataSource::observerCount() { return liveObservers().size(); }

std::vector<std::shared_ptr<KQObject>> XTSpecifierDataSource::observerObjects() {
    std::vector<std::shared_ptr<KQObject>> live;
    for (const auto& weak : observers_)
        if (auto object = weak.lock()) live.push_back(object);
    return live;
}

std::vector<std::shared_ptr<XTSpecifierDataSourceObserver>> XTSpecifierDataSource::liveObservers() {
    std::vector<std::shared_ptr<XTSpecifierDataSourceObserver>> live;
    std::erase_if(observers_, [](const std::weak_ptr<KQObject>& weak) { return weak.expired(); });
    for (const auto& weak : observers_)
        if (auto object = weak.lock())
            if (auto* observer = dynamic_cast<XTSpecifierDataSourceObserver*>(object.get()))
                live.push_back(std::shared_ptr<XTSpecifierDataSourceObserver>(object, observer));
    return live;
}

void XTSpecifierDataSource::reloadSpecifier(const XTSpecifierRef& specifier) {
    for (auto& live : liveObservers()) live->dataSourceDidReloadSpecifier(*this, specifier);
}

void XTSpecifierDataSource::performUpdates(const XTSpecifierUpdates& updates) {
    specifiers_ = updates.currentSpecifiers();
    loaded_ = true;
    for (auto& live : liveObservers()) live->dataSourcePerformUpdates(*this, updates);
}

void XTSpecifierDataSource::setPreferenceValueSpecifier(const KQValue& value, const XTSpecifierRef& specifier) {
    XTWritePreferenceValueForSpecifier(value, specifier);
}

KQValue XTSpecifierDataSource::readPreferenceValue(const XTSpecifierRef& specifier) {
    return XTReadPreferenceValueForSpecifier(specifier);
}
