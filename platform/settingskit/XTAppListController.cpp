#include "platform/settingskit/XTAppListController.h"

#include "platform/fs/KQBundle.h"
#include "platform/settingskit/XTSettingsKitAdditions.h"
#include "platform/settingskit/XTSpecifierDataSource.h"
#include "platform/settingskit/XTTableCell.h"

KQ_REGISTER_CLASS(XTAppListController)

std::shared_ptr<XTAppListController> XTAppListController::init() {
    auto page = std::shared_ptr<XTAppListController>(new XTAppListController());
    page->_initListController();
    return page;
}

std::shared_ptr<KQBundle> XTAppListController::appSettingsBundle() const {
    const KQValue path = specifier() ? specifier()->propertyForKey(XTAppSettingsBundleKey) : KQValue();
    return path.isString() && !path.stringValue().empty() ? KQBundle::bundleWithPath(path.stringValue()) : nullptr;
}

std::vector<XTSpecifierRef> XTAppListController::appSettingsSpecifiers() {
    auto bundle = appSettingsBundle();
    if (!bundle) return {};
    const KQValue named = specifier()->propertyForKey(XTPlistNameKey);
    const std::string name = named.isString() && !named.stringValue().empty() ? named.stringValue() : "Root";
    auto path = bundle->pathForResource(name, "plist");
    auto plist = path ? KQBundle::dictionaryWithContentsOfFile(*path) : std::nullopt;
    if (!plist) return {};
    // Class names of the bundle are never resolved in it: that would load its code.
    constexpr const char childPageMark[] = "_XTAppListChildPage";
    KQArray items;
    for (const KQValue& item : plist->get("items").arrayValue()) {
        if (!item.isDictionary()) continue;
        KQDictionary row = item.dictionaryValue();
        const KQValue detail = row.get(XTDetailClassKey);
        row.remove(XTDetailClassKey);
        row.remove(XTCellClassKey);
        row.remove(childPageMark);
        if (detail.isString() && detail.stringValue() == kqClass()->name()) row.set(childPageMark, true);
        items.add(row);
    }
    KQDictionary sanitized = *plist;
    sanitized.set("items", items);
    auto rows = SpecifiersFromPlist(sanitized, shared_from_this(), bundle, name);
    for (const auto& row : rows) {
        if (!row->propertyForKey(childPageMark).boolValue()) continue;
        row->removePropertyForKey(childPageMark);
        row->setDetailControllerClass(XTAppListController::kqClass());
    }
    return rows;
}

std::vector<XTSpecifierRef> XTAppListController::specifiers() {
    auto rows = XTListController::specifiers();
    if (!rows.empty()) return rows;
    rows = appSettingsSpecifiers();
    setSpecifiers(rows);
    return rows;
}
