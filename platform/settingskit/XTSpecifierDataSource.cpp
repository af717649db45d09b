#include "platform/settingskit/XTSpecifierDataSource.h"

#include "platform/fs/KQBundle.h"
#include "platform/log/KQLog.h"
#include "platform/settingskit/XTListController.h"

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
}

void XTSpecifierDataSource::setPreferenceValueSpecifier(const KQValue& value, const XTSpecifierRef& specifier) {
    XTWritePreferenceValueForSpecifier(value, specifier);
}

KQValue XTSpecifierDataSource::readPreferenceValue(const XTSpecifierRef& specifier) {
    return XTReadPreferenceValueForSpecifier(specifier);
}
