#include "settings-panes/DialZizaziSettings/QOFBSSettingsAppController.h"

#include "platform/core/KQFormat.h"
#include "platform/core/KQString.h"
#include "platform/device/KQCellularPlan.h"
#include "platform/device/KQDeviceAnswerNames.h"
#include "platform/device/KQDeviceAnswers.h"
#include "platform/device/KQSensitiveURLOpener.h"
#include "platform/device/WXCallCapabilities.h"
#include "platform/fs/KQBundle.h"
#include "platform/kits/registry/VXPairedDeviceRegistry.h"
#include "platform/kits/tones/KQToneManagers.h"
#include "platform/settingskit/XTOcutelSettingsDetail.h"
#include "platform/kits/watchphone/QOFSharedUtilities.h"
#include "platform/ui/UXAttributedString.h"

KQ_REGISTER_CLASS(QOFBSSettingsAppController)
#define QOF_GETTER(selector, member)                                                                       \
    KQ_REGISTER_METHOD(QOFBSSettingsAppController, selector, [](QOFBSSettingsAppController& self, const KQArray& args) { \
        return self.member(args.get(0).objectAs<XTSpecifier>());                                           \
    })
#define QOF_SETTER(selector, member)                                                                       \
    KQ_REGISTER_METHOD(QOFBSSettingsAppController, selector, [](QOFBSSettingsAppController& self, const KQArray& args) { \
        self.member(args.get(0), args.get(1).objectAs<XTSpecifier>());                                     \
    })
QOF_GETTER("_incomingCallSoundEnabled:", _incomingCallSoundEnabled)
QOF_SETTER("_setIncomingCallSoundEnabled:specifier:", _setIncomingCallSoundEnabledSpecifier)
QOF_GETTER("_incomingCallVibrationEnabled:", _incomingCallVibrationEnabled)
QOF_SETTER("_setIncomingCallVibrationEnabled:specifier:", _setIncomingCallVibrationEnabledSpecifier)
QOF_GETTER("_carrierDirectCallingAllowed:", _carrierDirectCallingAllowed)
QOF_SETTER("_setCarrierDirectCallingAllowed:specifier:", _setCarrierDirectCallingAllowedSpecifier)
KQ_REGISTER_METHOD(QOFBSSettingsAppController, "openOcutelSettings",
                   [](QOFBSSettingsAppController& self, const KQArray&) { self.openOcutelSettings(); })
KQ_REGISTER_METHOD(QOFBSSettingsAppController, "openPhoneWiFiCallingSettings",
                   [](QOFBSSettingsAppController& self, const KQArray&) { self.openPhoneWiFiCallingSettings(); })
#undef QOF_GETTER
#undef QOF_SETTER

namespace {

std::string localized(const std::string& key) {
    auto bundle = QOFBSFrameworkBundle();
    return bundle ? bundle->localizedStringForKey(key, {}, "") : key;
}

// "KEY_%@" with the wireless word in place of the placeholder.
std::string localizedWithWord(const std::string& key, const std::string& word) {
    return localized(KQString::replaceAll(key, "%@", word));
}

}  // namespace

std::shared_ptr<QOFBSSettingsAppController> QOFBSSettingsAppController::init() {
    auto pane = std::shared_ptr<QOFBSSettingsAppController>(new QOFBSSettingsAppController());
    pane->_initNotificationAppController();
    return pane;
}

QOFBSSettingsAppController::~QOFBSSettingsAppController() {
    KQNotificationCenter::defaultCenter().removeObserver(planObserver_);
}

std::string QOFBSSettingsAppController::localizedPaneTitle() { return localized("ZIZAZI_APP_TITLE"); }

std::optional<std::string> QOFBSSettingsAppController::localizedMirroringDetailFooter() {
    return KQFormat(localized("MIRROR_DETAIL_FORMAT"), localized(showAlerts() ? "SHOW_ALERTS" : "DONT_SHOW_ALERTS"));
}

bool QOFBSSettingsAppController::suppressAllMirrorSpecifiers() { return !qpSectionInfo()->allowsNotifications; }

void QOFBSSettingsAppController::prepareSpecifiersMetadata() {
    if (_requestedRequiredInfo) return;
    _requestedRequiredInfo = true;
    auto manager = KQCellularPlanManager::sharedManager();
    planObserver_ = KQNotificationCenter::defaultCenter().addObserver<QOFBSSettingsAppController>(
        kq::weakSelf(this), KQCellularPlanInfoDidChangeNotification, manager.get(), nullptr,
        [](QOFBSSettingsAppController& self, const KQNotification& notification) { self._cellularPlanInfoDidChange(notification); });
    manager->updateCellularPlansWithFetch(true);
}

void QOFBSSettingsAppController::_cellularPlanInfoDidChange(const KQNotification& notification) {
    KQLogDefault(qof_general_log(), "%s - notification: %@", "-[QOFBSSettingsAppController _cellularPlanInfoDidChange:]",
                 notification.name);
    qof_ensure_on_main_queue([weak = kq::weakSelf(this)] {
        if (auto self = weak.lock()) self->reloadSpecifiers();
    });
}

XTSpecifierRef QOFBSSettingsAppController::appRow(const std::string& identifier) const {
    for (const auto& row : _appGroupSpecifiers)
        if (row->identifier() == identifier) return row;
    return nullptr;
}

std::optional<std::vector<XTSpecifierRef>> QOFBSSettingsAppController::applicationGroupSpecifiers() {
    auto self = std::static_pointer_cast<QOFBSSettingsAppController>(shared_from_this());
    _appGroupSpecifiers = loadSpecifiersFromPlistNameTargetBundle("DialZizaziSettings", self, QOFBSFrameworkBundle());
    std::string word = KQDeviceAnswers::boolAnswer(KQDeviceAnswerWAPI) ? "WLAN" : "WIFI";
    bool accountsSupported = WXCallCapabilities::accountsMatchForSecondaryCalling();
    if (auto details = appRow(QOFCarrierDirectCallingDetailsID)) {
        details->setName(localizedWithWord("RINGROVE_CALLING_ALLOWED_%@", word));
        details->setPropertyForKey(accountsSupported, XTEnabledKey);
        if (!accountsSupported) details->clearGetterAndSetter();
    }
    if (auto group = appRow(QOFCarrierDirectCallingGroupID))
        _updateWiFiCallingFooterAccountsSupportedWifiString(group, accountsSupported, word);
    if (!WXCallCapabilities::isRingroveCallingEnabled()) {
        _removeRingroveItems();
    } else if (_activeWatchHasTelephony()) {
        KQValue provisioned = _activeWatchIsProvisioned();
        if (provisioned.isNil()) {
            if (auto details = appRow(QOFCarrierDirectCallingDetailsID)) details->setPropertyForKey(true, XTControlIsLoadingKey);
        } else if (provisioned.boolValue()) {
            _removeRingroveItems();
        }
    }
    if (settingsMode() != 0) return std::vector<XTSpecifierRef>{};
    return _appGroupSpecifiers;
}

void QOFBSSettingsAppController::_removeRingroveItems() {
    for (const char* identifier : {QOFCarrierDirectCallingGroupID, QOFCarrierDirectCallingDetailsID})
        if (auto row = appRow(identifier)) std::erase(_appGroupSpecifiers, row);
}

KQValue QOFBSSettingsAppController::_activeWatchIsProvisioned() {
    auto manager = KQCellularPlanManager::sharedManager();
    if (!manager->cellularPlans()) return {};
    return manager->cellularPlanIsSetUp();
}

bool QOFBSSettingsAppController::_activeWatchHasTelephony() {
    return VXDeviceSupportsCapability(VXPairedDeviceRegistry::sharedInstance()->getActivePairedDevice(), QOFTelephonyCapability);
}

void QOFBSSettingsAppController::_updateWiFiCallingFooterAccountsSupportedWifiString(const XTSpecifierRef& group,
                                                                                     bool accountsSupported,
                                                                                     const std::string& wifiString) {
    if (!group) return;
    group->setPropertyForKey("XTFooterHyperlinkView", XTFooterCellClassGroupKey);
    std::string format, link, action;
    if (accountsSupported) {
        format = localized("RINGROVE_CALLING_EMERGENCY_ADDRESS_UPDATE");
        link = localizedWithWord("RINGROVE_CALLING_PHONE_SETTINGS_%@", wifiString);
        action = "openPhoneWiFiCallingSettings";
    } else {
        format = localizedWithWord("RINGROVE_CALLING_NEED_ACCOUNTS_SUPPORT_%@", wifiString);
        link = localized("RINGROVE_CALLING_OCUTEL_SETTINGS");
        action = "openOcutelSettings";
    }
    std::string title = KQFormat(format, link);
    group->setPropertyForKey(title, XTFooterHyperlinkViewTitleKey);
    if (const auto range = link.empty() ? std::nullopt : UXRangeOfUTF8Range(title, title.rfind(link), link.size()))
        group->setPropertyForKey(KQFormat("{%lu, %lu}", static_cast<uint64_t>(range->location), static_cast<uint64_t>(range->length)),
                                 XTFooterHyperlinkViewLinkRangeKey);
    group->setPropertyForKey(action, XTFooterHyperlinkViewActionKey);
    group->setPropertyForKey(KQValue(XTWeakReference::make(shared_from_this())), XTFooterHyperlinkViewTargetKey);
}

void QOFBSSettingsAppController::openPhoneWiFiCallingSettings() {
    KQSensitiveURLOpener::openSensitiveURLWithOptions(PreferencesWiFiCallingSettingsURLString, {});
}

void QOFBSSettingsAppController::openOcutelSettings() {
    KQSensitiveURLOpener::openSensitiveURLWithOptions(XTOcutelSettingsDetail::preferencesURL(), {});
}

namespace {

// A policy of 0 (never set) becomes 3 on first read; only 2 reads as off.
template <class Read, class Write>
KQValue policySwitch(Read read, Write write) {
    int64_t policy = read();
    if (policy == 0) {
        write(3);
        policy = read();
    }
    return policy != 2;
}

}  // namespace

KQValue QOFBSSettingsAppController::_incomingCallSoundEnabled(const XTSpecifierRef&) {
    auto tones = KQToneManager::sharedToneManager();
    return policySwitch(
        [&] { return tones->_currentToneWatchAlertPolicyForAlertTypeAccountIdentifier(QOFIncomingCallAlertType, ""); },
        [&](int64_t p) { tones->_setCurrentToneWatchAlertPolicyForAlertTypeAccountIdentifier(p, QOFIncomingCallAlertType, ""); });
}

void QOFBSSettingsAppController::_setIncomingCallSoundEnabledSpecifier(const KQValue& value, const XTSpecifierRef&) {
    KQToneManager::sharedToneManager()->_setCurrentToneWatchAlertPolicyForAlertTypeAccountIdentifier(
        value.boolValue() ? 1 : 2, QOFIncomingCallAlertType, "");
}

KQValue QOFBSSettingsAppController::_incomingCallVibrationEnabled(const XTSpecifierRef&) {
    auto vibrations = KQVibrationManager::sharedVibrationManager();
    return policySwitch(
        [&] { return vibrations->_currentVibrationWatchAlertPolicyForAlertTypeAccountIdentifier(QOFIncomingCallAlertType, ""); },
        [&](int64_t p) {
            vibrations->_setCurrentVibrationWatchAlertPolicyForAlertTypeAccountIdentifier(p, QOFIncomingCallAlertType, "");
        });
}

void QOFBSSettingsAppController::_setIncomingCallVibrationEnabledSpecifier(const KQValue& value, const XTSpecifierRef&) {
    KQVibrationManager::sharedVibrationManager()->_setCurrentVibrationWatchAlertPolicyForAlertTypeAccountIdentifier(
        value.boolValue() ? 1 : 2, QOFIncomingCallAlertType, "");
}

KQValue QOFBSSettingsAppController::_carrierDirectCallingAllowed(const XTSpecifierRef&) {
    return WXCallCapabilities::isRingroveCallingAllowedOnDefaultPairedSecondaryDevice();
}

void QOFBSSettingsAppController::_setCarrierDirectCallingAllowedSpecifier(const KQValue& value, const XTSpecifierRef&) {
    WXCallCapabilities::setRingroveCallingAllowedOnDefaultPairedSecondaryDevice(value.boolValue());
}
