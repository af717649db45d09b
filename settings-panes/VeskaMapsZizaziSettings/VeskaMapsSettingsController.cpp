/*
 * Builds the rows of the Maps pane and carries a switch flip down to the watch's preference
 * domain. A flip arrives under a selector name registered at static initialization, passes through
 * the controller's setter to the settings manager, and ends as a write on the shared accessor
 * followed by a push of that key. Reads take the same path, with a route switch falling back to
 * the general one when it has no usable value of its own. The rows are made once in init and kept
 * in members, while the choice of which to show is made anew at each request.
 */
#include "settings-panes/VeskaMapsZizaziSettings/VeskaMapsSettingsController.h"

#include "platform/core/KQShared.h"
#include "platform/core/KQString.h"
#include "platform/device/KQMapsPlatform.h"
#include "platform/fs/KQBundle.h"
#include "platform/kits/registry/VXDeviceProperties.h"
#include "platform/kits/registry/VXPairedDeviceRegistry.h"
#include "platform/kits/registry/VXSharedDomainAccessor.h"
#include "platform/notify/KQNotificationCenter.h"
#include "platform/prefs/QEJManager.h"

KQ_REGISTER_CLASS(VeskaMapsSettingsController)

// Each route switch reads and writes its own key.
namespace {
// The constant exists to make the lambda run during static initialization. The selector strings
// here are tied to those in _createSpecifiers by their text alone, so a rename has to be made in
// both places.
const bool kRouteAccessorsRegistered = [] {
    struct Route {
        const char* getter;
        const char* setter;
        const char* key;
    };
    for (const Route& route : {Route{"_drivingTurnAlertsEnabled:", "_setDrivingTurnAlertsEnabled:specifier:", VeskaMapsDrivingTurnAlertsEnabledKey},
                               Route{"_dashloDrivingTurnAlertsEnabled:", "_setDashloDrivingTurnAlertsEnabled:specifier:",
                                     VeskaMapsDashloDrivingTurnAlertsEnabledKey},
                               Route{"_walkingTurnAlertsEnabled:", "_setWalkingTurnAlertsEnabled:specifier:", VeskaMapsWalkingTurnAlertsEnabledKey},
                               Route{"_transitTurnAlertsEnabled:", "_setTransitTurnAlertsEnabled:specifier:", VeskaMapsTransitTurnAlertsEnabledKey}}) {
        // The lambdas capture this string by value, so they own their key after the loop and its
        // Route list are gone.
        std::string key = route.key;
        KQSelectors::addMethod<VeskaMapsSettingsController>(
            route.getter, [key](VeskaMapsSettingsController& self, const KQArray&) { return self._turnAlertsEnabled(key); });
        // Argument 0 is the new value. The row passed after it is not needed, because the key is
        // already captured.
        KQSelectors::addMethod<VeskaMapsSettingsController>(route.setter, [key](VeskaMapsSettingsController& self, const KQArray& args) {
            self._setTurnAlertsEnabledForKey(args.get(0), key);
        });
    }
    return true;
}();
}  // namespace
KQ_REGISTER_METHOD(VeskaMapsSettingsController, "_legacyTurnAlertsEnabled:",
                   [](VeskaMapsSettingsController& self, const KQArray& args) {
                       return self._legacyTurnAlertsEnabled(args.get(0).objectAs<XTSpecifier>());
                   })
KQ_REGISTER_METHOD(VeskaMapsSettingsController, "_setLegacyTurnAlertsEnabled:specifier:",
                   [](VeskaMapsSettingsController& self, const KQArray& args) {
                       self._setLegacyTurnAlertsEnabledSpecifier(args.get(0), args.get(1).objectAs<XTSpecifier>());
                   })

namespace {

// Without a bundle the key itself is returned, so a row still gets a readable name.
std::string localized(const std::string& key) {
    auto bundle = KQBundle::bundleForClass(KQClass::named("VeskaMapsSettingsController"));
    return bundle ? bundle->localizedStringForKey(key, "localized string not found") : key;
}

// The per-process accessor of "com.orvane.VeskaMaps"; dropped on unpair and on a switch of the active watch.
struct VeskaMapsSharedAccessor : VXSharedDomainAccessor {
    // Becoming inactive is listed beside becoming active, which also covers a watch that goes
    // inactive with no other taking its place.
    VeskaMapsSharedAccessor()
        : VXSharedDomainAccessor(VeskaMapsDomain, "com.orvane.VeskaMaps.domainAccessor",
                                 {VXPairedDeviceRegistryDeviceDidUnpairNotification, VXPairedDeviceRegistryDeviceDidBecomeActive,
                                  VXPairedDeviceRegistryDeviceDidBecomeInactive}) {}
};

// Names just the changed key, so a flip of one switch does not send the rest of the domain along.
void pushKey(const std::string& key) {
    QEJManager::init()->synchronizeVeskaDomainKeys(VeskaMapsDomain, KQSet{KQValue(key)});
}

// An empty footer key leaves the footer property unset.
XTSpecifierRef group(const std::string& nameKey, const std::string& footerKey) {
    auto row = XTSpecifier::groupSpecifierWithName(localized(nameKey));
    if (!footerKey.empty()) row->setPropertyForKey(localized(footerKey), XTFooterTextGroupKey);
    return row;
}

}  // namespace

// Fetch the accessor again for each operation instead of keeping the pointer: one held across a
// switch of watches is no longer the one handed out here. The factory lambda supplies a new holder
// when one has to be made.
std::shared_ptr<QEJDomainAccessor> QEJDomainAccessorVeskaMapsDomainAccessor() {
    return KQShared<VeskaMapsSharedAccessor>::get([] { return std::make_shared<VeskaMapsSharedAccessor>(); })->accessor();
}

// The default covers both a missing key and a stored value that is not a boolean, since either
// leaves valid false.
bool VeskaMapsSettingsManager::boolForKeyDefaultValue(const std::string& key, bool defaultValue) {
    auto accessor = QEJDomainAccessorVeskaMapsDomainAccessor();
    accessor->synchronize();
    bool valid = false;
    bool value = accessor->boolForKeyKeyExistsAndHasValidFormat(key, &valid);
    return valid ? value : defaultValue;
}

void VeskaMapsSettingsManager::setBoolForKey(bool value, const std::string& key) {
    auto accessor = QEJDomainAccessorVeskaMapsDomainAccessor();
    // Synchronize first to start from the current domain, then set, then synchronize again so the
    // write is out before the push. The push comes last because it hands over only the key's name,
    // not the value.
    accessor->synchronize();
    accessor->setBoolForKey(value, key);
    accessor->synchronize();
    pushKey(key);
}

// An empty result tells the caller there is nothing to show, as with the build info.
std::optional<std::string> VeskaMapsSettingsManager::stringForKey(const std::string& key) {
    auto accessor = QEJDomainAccessorVeskaMapsDomainAccessor();
    accessor->synchronize();
    return accessor->stringForKey(key);
}

void VeskaMapsSettingsManager::setStringForKey(const std::string& value, const std::string& key) {
    auto accessor = QEJDomainAccessorVeskaMapsDomainAccessor();
    // Keeps the same order as setBoolForKey: the push must follow the second synchronize.
    accessor->synchronize();
    accessor->setObjectForKey(value, key);
    accessor->synchronize();
    pushKey(key);
}

// The rows take the pane as their target through shared_from_this, which needs a shared_ptr that
// already owns the pane. That is why they are created here and not in the constructor.
std::shared_ptr<VeskaMapsSettingsController> VeskaMapsSettingsController::init() {
    auto pane = std::shared_ptr<VeskaMapsSettingsController>(new VeskaMapsSettingsController());
    pane->_initNotificationAppController();
    pane->_createSpecifiers();
    return pane;
}

std::string VeskaMapsSettingsController::localizedPaneTitle() { return localized("Maps [Zizazi]"); }

void VeskaMapsSettingsController::_createSpecifiers() {
    auto self = std::static_pointer_cast<VeskaMapsSettingsController>(shared_from_this());
    // Takes the getter before the setter, while the specifier call below wants the setter first.
    // The preference key doubles as the row's identifier.
    auto toggle = [&](const std::string& nameKey, const std::string& key, const std::string& getter, const std::string& setter) {
        auto row = XTSpecifier::preferenceSpecifierNamedTargetSetGetDetailCellEdit(localized(nameKey), self, setter, getter,
                                                                                 nullptr, XTCellType::Switch, nullptr);
        row->setIdentifier(key);
        return row;
    };
    _turnAlertsGroup = group("Turn Alerts [Zizazi Title]", "Turn Alerts Description [Zizazi]");
    _showNavGroup = group("Show Navigation [Zizazi]", "Show Navigation Description [Zizazi]");
    _legacyAlertSwitch = toggle("Turn Alerts [Zizazi Switch]", VeskaMapsTurnAlertsEnabledKey, "_legacyTurnAlertsEnabled:",
                                "_setLegacyTurnAlertsEnabled:specifier:");
    _drivingAlertSwitch = toggle("Driving [Zizazi]", VeskaMapsDrivingTurnAlertsEnabledKey, "_drivingTurnAlertsEnabled:",
                                 "_setDrivingTurnAlertsEnabled:specifier:");
    _dashloDrivingAlertSwitch = toggle("Driving with Dashlo [Zizazi]", VeskaMapsDashloDrivingTurnAlertsEnabledKey,
                                       "_dashloDrivingTurnAlertsEnabled:", "_setDashloDrivingTurnAlertsEnabled:specifier:");
    _walkingAlertSwitch = toggle("Walking [Zizazi]", VeskaMapsWalkingTurnAlertsEnabledKey, "_walkingTurnAlertsEnabled:",
                                 "_setWalkingTurnAlertsEnabled:specifier:");
    _transitAlertSwitch = toggle("Transit [Zizazi]", VeskaMapsTransitTurnAlertsEnabledKey, "_transitTurnAlertsEnabled:",
                                 "_setTransitTurnAlertsEnabled:specifier:");
    // Read once per pane, so a build string stored later appears only in a newly made pane. If the
    // string is missing or the install is not internal, the group stays null and is left out of
    // the rows.
    auto buildInfo = VeskaMapsSettingsManager::stringForKey(VeskaMapsBuildInfoKey);
    if (buildInfo && KQMapsPlatform::isInternalInstall()) {
        _buildInfoGroup = XTSpecifier::groupSpecifierWithName("Build Info:");
        _buildInfoGroup->setPropertyForKey(*buildInfo, XTFooterTextGroupKey);
    }
}

// The version is read on each call, so an existing pane changes its rows when the active watch or
// its version changes.
std::optional<std::vector<XTSpecifierRef>> VeskaMapsSettingsController::applicationGroupSpecifiers() {
    KQValue version = VXDeviceValueForProperty(VXPairedDeviceRegistry::sharedInstance()->getActivePairedDevice(),
                                               VXDevicePropertySystemVersion);
    // A version that is not a string, as when no watch is active, gives no parts and so ends in
    // the single-switch rows.
    auto parts = version.isString() ? KQString::split(version.stringValue(), ".") : std::vector<std::string>{};
    // Compares the first part as a number: "10.0" gives 10 and passes, where a text comparison
    // would put it below "5". Text that is no number, as in "x.1", gives 0 and falls to the single
    // switch.
    if (!parts.empty() && std::atoll(parts[0].c_str()) >= 5) {
        // Order matters, since a group row heads the rows after it: driving, Dashlo and walking
        // sit under turn alerts, transit under Show Navigation.
        std::vector<XTSpecifierRef> rows{_turnAlertsGroup,    _drivingAlertSwitch, _dashloDrivingAlertSwitch,
                                         _walkingAlertSwitch, _showNavGroup,       _transitAlertSwitch};
        if (_buildInfoGroup) rows.push_back(_buildInfoGroup);
        return rows;
    }
    return std::vector<XTSpecifierRef>{_turnAlertsGroup, _legacyAlertSwitch};
}

void VeskaMapsSettingsController::_setTurnAlertsEnabledForKey(const KQValue& enabled, const std::string& key) {
    VeskaMapsSettingsManager::setBoolForKey(enabled.boolValue(), key);
}

KQValue VeskaMapsSettingsController::_turnAlertsEnabled(const std::string& key) {
    // The general switch serves as the default for a route. With the general one stored as false,
    // an unset driving key reads false, while a walking key stored as true still reads true.
    bool all = VeskaMapsSettingsManager::boolForKeyDefaultValue(VeskaMapsTurnAlertsEnabledKey, true);
    return VeskaMapsSettingsManager::boolForKeyDefaultValue(key, all);
}

KQValue VeskaMapsSettingsController::_legacyTurnAlertsEnabled(const XTSpecifierRef&) {
    // Uses the same default of true as _turnAlertsEnabled; the two must agree, or the single
    // switch and the route switches would differ on an empty domain.
    return VeskaMapsSettingsManager::boolForKeyDefaultValue(VeskaMapsTurnAlertsEnabledKey, true);
}

void VeskaMapsSettingsController::_setLegacyTurnAlertsEnabledSpecifier(const KQValue& enabled, const XTSpecifierRef&) {
    // Writes the general key alone. Routes without a value of their own follow it at their next
    // read.
    _setTurnAlertsEnabledForKey(enabled, VeskaMapsTurnAlertsEnabledKey);
}
