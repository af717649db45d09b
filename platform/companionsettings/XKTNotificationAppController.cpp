/*
 * Builds the rows of a watch app's notification pane and keeps its mirror choice and bulletin
 * section. That state is loaded once, on first use, into mirror_ and section_; row edits change it
 * in memory, and writeSectionState then stores and pushes it. The mirror choice decides which rows
 * exist, so changing it also reloads the list. Ordinary preference rows bypass this state and read
 * and write a synced domain directly. The capability tests here stand apart from the pane and work
 * on any given watch.
 */
#include "platform/companionsettings/XKTNotificationAppController.h"

#include <algorithm>
#include <string_view>
#include <utility>

#include "platform/companionsettings/XKTCompanionSettingsStrings.h"
#include "platform/core/KQConstantTable.h"
#include "platform/fs/KQBundle.h"
#include "platform/kits/registry/VXPairedDeviceRegistry.h"
#include "platform/log/KQLog.h"

// The switches made in baseSpecifiers refer to these operations by text, so the names registered
// here and the ones given there must stay identical.
KQ_REGISTER_CLASS(XKTNotificationAppController)
KQ_REGISTER_METHOD(XKTNotificationAppController, "alertRowValue:", [](XKTNotificationAppController& self,
                                                                       const KQArray& args) {
    return self._alertRowValue(args.get(0).objectAs<XTSpecifier>());
})
KQ_REGISTER_METHOD(XKTNotificationAppController, "setAlertRowValue:specifier:", [](XKTNotificationAppController& self,
                                                                                    const KQArray& args) {
    self._setAlertRowValue(args.get(0), args.get(1).objectAs<XTSpecifier>());
})

namespace {

KQ_LOG_HANDLE(paneLog, "com.kq.companionsettings", "notifications")

}  // namespace

UXColorRef XKTZizaziBackgroundColor() { return UXColor::blackColor(); }
UXColorRef XKTZizaziCellBackgroundColor() { return UXColor::colorWithWhiteAlpha(0.11, 1); }
UXColorRef XKTZizaziTextColor() { return UXColor::whiteColor(); }
UXColorRef XKTZizaziSeparatorColor() { return UXColor::colorWithWhiteAlpha(0.2, 1); }

// Translates a known name to its UUID and lets any other text through as a possible UUID. The
// table holds only views of constant text, so it has no destructor that could run at exit while
// another thread is still reading it.
bool XKTDeviceHasCapabilityForString(const VXPairedDeviceRegistry::DeviceRef& device, const std::string& capability) {
    // Registry changes ask this on the registry's threads, which may run while the process exits.
    static constexpr std::pair<std::string_view, std::string_view> uuids[] = {
        {"wheelchair", "E5E86144-6C47-4545-8F52-A5D468C1DA85"},
        {"telephony", "4AA3FF3B-3224-42E6-995E-481F49AE9260"},
        {"syncedMusic", "784ED593-AE41-4087-B276-8C42AA1B9C36"},
        {XKTHasQELCustomizationCapabilityKey, XKTQELCustomizationCapabilityUUID},
        {XKTCellularDataCapabilityKey, XKTCellularDataCapabilityUUID},
        {XKTTessanCapabilityKey, XKTTessanCapabilityUUID},
        {"breatheApp", "A1B6C7D2-4E3F-4B8A-9C1D-2E5F6A7B8C91"},
        {"backlightAwakeExtend", "C3D4E5F6-1A2B-4C3D-8E9F-0A1B2C3D4E5F"},
        {"appStickinessBehavior", "D4E5F6A7-2B3C-4D5E-9F0A-1B2C3D4E5F60"},
    };
    const std::string_view* known = kqConstantLookup(uuids, capability);
    const std::string uuid = known ? std::string(*known) : capability;
    // Text that is neither a known name nor a well-formed UUID ends here as "not supported" and
    // never reaches the registry's query.
    if (!KQUUID::initWithUUIDString(uuid)) return false;
    return VXDeviceSupportsCapability(device, uuid);
}

// An empty list sets no condition, so two empty lists give true even without a watch. An entry
// that is not text counts as a capability the watch lacks: it fails the test in `required` and has
// no effect in `forbidden`.
bool XKTDeviceHasAllCapabilitiesForStrings(const KQArray& required, const KQArray& forbidden,
                                           const VXPairedDeviceRegistry::DeviceRef& device) {
    auto has = [&device](const KQValue& capability) {
        return capability.isString() && XKTDeviceHasCapabilityForString(device, capability.stringValue());
    };
    return std::all_of(required.begin(), required.end(), has) && std::none_of(forbidden.begin(), forbidden.end(), has);
}

bool XKTDeviceHasCapabilityForString(const std::string& capability) {
    return XKTDeviceHasCapabilityForString(VXPairedDeviceRegistry::sharedInstance()->getActivePairedDevice(), capability);
}

std::shared_ptr<XKTNotificationAppController> XKTNotificationAppController::init() {
    auto pane = std::shared_ptr<XKTNotificationAppController>(new XKTNotificationAppController());
    pane->_initNotificationAppController();
    return pane;
}

const std::shared_ptr<QEJManager>& XKTNotificationAppController::syncManager() {
    if (!syncManager_) syncManager_ = QEJManager::init();
    return syncManager_;
}

const std::shared_ptr<QEJDomainAccessor>& XKTNotificationAppController::domainAccessor() {
    // A null result is not final: the next call tries again. Once an accessor exists, it is kept
    // for the life of the pane.
    if (!domainAccessor_) domainAccessor_ = QEJDomainAccessor::initWithDomainOrNoWatch(applicationBundleIdentifier());
    return domainAccessor_;
}

std::shared_ptr<QEJDomainAccessor> XKTNotificationAppController::stateAccessor() {
    if (!stateAccessor_) stateAccessor_ = QEJDomainAccessor::initWithDomainOrNoWatch(XKTBulletinSettingsDomain);
    return stateAccessor_;
}

// The fallback to a fresh section lets alertingMode and loadState use the result without a null
// test.
std::shared_ptr<KQBulletinSectionInfo> XKTNotificationAppController::qpSectionInfo() {
    auto info = KQBulletinStore::sharedInstance()->sectionInfoForSectionID(applicationBundleIdentifier());
    return info ? info : KQBulletinSectionInfo::initWithSectionID(applicationBundleIdentifier());
}

void XKTNotificationAppController::loadState() {
    if (stateLoaded_) return;
    // Set before anything is read, so the load runs once even when there is no accessor. In that
    // case mirroring stays on and the phone's section is used until something changes them.
    stateLoaded_ = true;
    auto accessor = stateAccessor();
    if (accessor) accessor->synchronize();
    KQDictionary stored = accessor ? accessor->dictionaryForKey(applicationBundleIdentifier()) : KQDictionary();
    // A missing or non-numeric entry means mirroring, the same default as the member's.
    mirror_ = stored.get("mirror").isNumber() ? stored.get("mirror").boolValue() : true;
    section_ = KQBulletinSectionInfo::initWithDictionary(stored.get("section").dictionaryValue());
    // Reached when the stored entry gives no section, as for an app whose state was never written.
    // From here on section_ is what the rows read and edit.
    if (!section_) section_ = qpSectionInfo();
}

bool XKTNotificationAppController::mirrorSettings() {
    loadState();
    // A pane without the mirror choice is always in custom mode, so its alerting follows the watch's section.
    return mirror_ && !suppressMirrorOption();
}

void XKTNotificationAppController::setMirrorSettings(bool mirror) {
    // Load first: otherwise the first load would come later and overwrite the value set here.
    loadState();
    // Changes memory only; the choice is lost with the pane unless writeSectionState follows.
    mirror_ = mirror;
}

std::shared_ptr<KQBulletinSectionInfo> XKTNotificationAppController::sectionInfo() {
    loadState();
    return section_;
}

bool XKTNotificationAppController::showAlerts() { return sectionInfo()->allowsNotifications; }

// While mirroring, neither the watch's section nor the alertType hook counts: if the phone's
// section disallows notifications the result is 0, even when the watch's section allows them.
int64_t XKTNotificationAppController::alertingMode() {
    if (mirrorSettings()) {
        auto phone = qpSectionInfo();
        return phone->allowsNotifications ? static_cast<int64_t>(phone->alertType) : 0;
    }
    return showAlerts() ? alertType() : 0;
}

void XKTNotificationAppController::writeSectionState() {
    // Makes sure section_ is set before it is dereferenced below, and that a write without an
    // earlier read does not replace the stored state with the initial members.
    loadState();
    std::string key = applicationBundleIdentifier();
    auto accessor = stateAccessor();
    // Without a bundle identifier there is no key to store under, and without an accessor nowhere
    // to store. The edit then lasts only as long as this pane.
    if (key.empty() || !accessor) return;
    // Both halves share one key and are written together, so a change to either must carry the
    // current value of the other.
    accessor->setObjectForKey(KQDictionary{{"mirror", mirror_}, {"section", section_->dictionaryRepresentation()}}, key);
    accessor->synchronize();
    // The push comes after synchronize, so the new value is already stored when the key is
    // announced.
    syncManager()->synchronizeVeskaDomainKeys(XKTBulletinSettingsDomain, KQSet{key});
}

std::vector<XTSpecifierRef> XKTNotificationAppController::specifiers() {
    // Rows are built once and then reused, so they show the state as it was when built. Code that
    // changes which rows belong here has to reload them, as the mirror choice does.
    if (!hasSpecifiers()) mutableSpecifiers() = baseSpecifiers();
    return mutableSpecifiers();
}

std::vector<XTSpecifierRef> XKTNotificationAppController::baseSpecifiers() {
    // Runs before the other hooks that supply rows, so a pane can prepare here what those hooks
    // use.
    prepareSpecifiersMetadata();
    // shared_from_this needs the pane to be owned by a shared_ptr already, which init sees to;
    // rows cannot be built from a constructor.
    auto self = std::static_pointer_cast<XKTNotificationAppController>(shared_from_this());
    std::vector<XTSpecifierRef> rows;
    auto append = [&rows](const std::optional<std::vector<XTSpecifierRef>>& more) {
        if (more) rows.insert(rows.end(), more->begin(), more->end());
    };
    // Without the mirror option the pane is in custom mode, whatever was stored, and there is nothing to choose:
    // a watch-only app's pane shows no mirror choice at all.
    const bool mirrorChoice = !suppressAllMirrorSpecifiers() && !suppressMirrorOption();
    // suppressMirrorOption already forces this to false, but suppressAllMirrorSpecifiers merely
    // hides the choice and leaves the stored flag in effect. The test for custom mode below
    // therefore looks at both values.
    const bool mirroring = mirrorSettings();
    if (mirrorChoice) {
        auto group = XTSpecifier::groupSpecifierWithID(XKTMirrorGroupID);
        group->setPropertyForKey(true, XTIsRadioGroupKey);
        // The footer tells what mirroring gives, so it stands only under a checked mirror option.
        if (mirroring)
            if (auto footer = localizedMirroringDetailFooter()) group->setPropertyForKey(*footer, XTFooterTextGroupKey);
        rows.push_back(group);
        auto option = [&](const char* id, bool value) {
            // The group's words are the framework's own, not the pane's.
            auto item = XTSpecifier::preferenceSpecifierNamedTargetSetGetDetailCellEdit(XKTCompanionSettingsLocalizedString(id), self, {},
                                                                                      {}, nullptr, XTCellType::ListItem, nullptr);
            item->setIdentifier(id);
            item->setPropertyForKey(value, XTValueKey);
            // The group points at the checked row itself, not at its identifier. Of the two calls
            // below exactly one matches the current mode, so one option is always checked.
            if (mirroring == value) group->setPropertyForKey(KQValue(item), XTRadioGroupCheckedSpecifierKey);
            rows.push_back(item);
        };
        option(XKTMirrorOptionID, true);
        option(XKTCustomOptionID, false);
    }
    // With the choice hidden the custom rows appear even if the stored flag says mirror; with it
    // shown they appear only under the custom option.
    bool custom = !mirrorChoice || !mirroring;
    if (custom) {
        if (auto own = notificationApplicationSpecifiers()) {
            // An empty list from the pane still replaces the standard alert rows; only nullopt
            // brings them in.
            append(own);
        } else if (!suppressAlertSpecifiers()) {
            rows.push_back(XTSpecifier::groupSpecifierWithID(XKTAlertsGroupID));
            auto alertSwitch = [&](const std::string& name, const std::string& id) {
                auto row = XTSpecifier::preferenceSpecifierNamedTargetSetGetDetailCellEdit(
                    name, self, "setAlertRowValue:specifier:", "alertRowValue:", nullptr, XTCellType::Switch, nullptr);
                row->setIdentifier(id);
                rows.push_back(row);
                return row;
            };
            alertSwitch(XKTCompanionSettingsLocalizedString("SHOW_ALERTS"), XKTVeskaBulletinShowsAlerts);
            if (!suppressSendToNotificationCenterOption())
                alertSwitch(XKTCompanionSettingsLocalizedString("SEND_TO_NOTIFICATION_CENTER"), XKTSendToNotificationCenterID);
            if (caresAboutSubsections())
                for (const auto& sub : sectionInfo()->subsections) {
                    auto row = alertSwitch(sub->displayName, sub->subsectionID);
                    // This property, not the identifier, makes the shared getter and setter act on
                    // the subsection instead of the whole section.
                    row->setPropertyForKey(sub->subsectionID, XKTVeskaBulletinSubsectionId);
                }
        }
        append(mirroredApplicationGroupSpecifiers());
    }
    if (settingsMode_ != 1) append(applicationGroupSpecifiers());
    return rows;
}

// One getter serves all alert switches: the subsection property is tested first, then the
// notification centre identifier, and any other row falls through to the section's own switch. A
// subsection the section no longer holds reads as off.
KQValue XKTNotificationAppController::_alertRowValue(const XTSpecifierRef& row) {
    if (!row) return {};
    auto section = sectionInfo();
    KQValue sub = row->propertyForKey(XKTVeskaBulletinSubsectionId);
    if (sub.isString()) {
        auto info = section->subsectionWithID(sub.stringValue());
        return info ? info->allowsNotifications : false;
    }
    if (row->identifier() == XKTSendToNotificationCenterID) return section->showsInNotificationCenter;
    return section->allowsNotifications;
}

// Picks its target in the same order as _alertRowValue, and the two must stay in step or a switch
// would show one setting and change another.
void XKTNotificationAppController::_setAlertRowValue(const KQValue& value, const XTSpecifierRef& row) {
    if (!row) return;
    auto section = sectionInfo();
    KQValue sub = row->propertyForKey(XKTVeskaBulletinSubsectionId);
    if (sub.isString()) {
        if (auto info = section->subsectionWithID(sub.stringValue())) info->allowsNotifications = value.boolValue();
    } else if (row->identifier() == XKTSendToNotificationCenterID) {
        section->showsInNotificationCenter = value.boolValue();
    } else {
        section->allowsNotifications = value.boolValue();
    }
    // Each edit is stored and pushed at once, with no separate save step. An unknown subsection
    // changes nothing, yet the state is still written.
    writeSectionState();
}

void XKTNotificationAppController::setPreferenceValueSpecifier(const KQValue& value, const XTSpecifierRef& specifier) {
    if (!specifier) return;
    std::string key = specifier->propertyForKey(XTKeyNameKey).stringValue();
    std::string domain = specifier->propertyForKey(XTDefaultsKey).stringValue();
    // A row that names no domain belongs to the app's own, both here and in readPreferenceValue,
    // so a value is read back from where it was written.
    if (domain.empty()) domain = applicationBundleIdentifier();
    if (key.empty()) {
        KQLogError(paneLog(), "Row %{public}@ names no key", specifier->identifier());
        return;
    }
    // The app's own domain reuses the cached accessor; a row with another domain gets a new one on
    // every call.
    auto accessor = domain == applicationBundleIdentifier() ? domainAccessor() : QEJDomainAccessor::initWithDomainOrNoWatch(domain);
    if (!accessor) return;
    accessor->setObjectForKey(value, key);
    accessor->synchronize();
    syncManager()->synchronizeVeskaDomainKeys(domain, KQSet{key});
}

KQValue XKTNotificationAppController::readPreferenceValue(const XTSpecifierRef& specifier) {
    if (!specifier) return {};
    std::string key = specifier->propertyForKey(XTKeyNameKey).stringValue();
    std::string domain = specifier->propertyForKey(XTDefaultsKey).stringValue();
    if (domain.empty()) domain = applicationBundleIdentifier();
    auto accessor = domain == applicationBundleIdentifier() ? domainAccessor() : QEJDomainAccessor::initWithDomainOrNoWatch(domain);
    KQValue value;
    if (accessor && !key.empty()) {
        // Synchronizes before reading, so that the row shows the domain's current value and not an
        // earlier one.
        accessor->synchronize();
        value = accessor->objectForKey(key);
    }
    // The row's default also covers the cases with no accessor or no key, so a row still has a
    // value to show when nothing can be read.
    return value.isNil() ? specifier->propertyForKey(XTDefaultValueKey) : value;
}

void XKTNotificationAppController::tableViewDidSelectRowAtIndexPath(UXTableView& table, UXIndexPath path) {
    auto row = specifierAtIndex(indexForIndexPath(path));
    auto group = row ? groupSpecifierForSpecifier(row) : nullptr;
    // Only rows in the mirror group are handled here. Every other tap, including one that finds no
    // row, goes to the base class, which also takes care of its deselection.
    if (!group || group->identifier() != XKTMirrorGroupID) {
        XTListController::tableViewDidSelectRowAtIndexPath(table, path);
        return;
    }
    table.deselectRowAtIndexPathAnimated(path, true);
    bool mirror = row->propertyForKey(XTValueKey).boolValue();
    // Tapping the option already in force stops here, which spares a write, a push and a reload.
    if (mirror == mirrorSettings()) return;
    setMirrorSettings(mirror);
    writeSectionState();
    // The hook runs after the choice is stored and before the rows are rebuilt, so whatever a pane
    // changes in it shows up in the new rows.
    mirrorSettingsChanged(mirror);
    reloadSpecifiers();
}
