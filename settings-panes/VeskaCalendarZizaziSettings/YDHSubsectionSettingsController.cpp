#include "settings-panes/VeskaCalendarZizaziSettings/YDHSubsectionSettingsController.h"

#include "platform/kits/tones/KQToneManagers.h"
#include "settings-panes/VeskaCalendarZizaziSettings/YDHSettingsController.h"

KQ_REGISTER_CLASS(YDHSubsectionSettingsController)
KQ_REGISTER_METHOD(YDHSubsectionSettingsController, "_setShowAlerts:withSpecifier:",
                   [](YDHSubsectionSettingsController& self, const KQArray& args) {
                       self._setShowAlertsWithSpecifier(args.get(0), args.get(1).objectAs<XTSpecifier>());
                   })
KQ_REGISTER_METHOD(YDHSubsectionSettingsController, "_showAlerts:",
                   [](YDHSubsectionSettingsController& self, const KQArray& args) {
                       return self._showAlerts(args.get(0).objectAs<XTSpecifier>());
                   })
KQ_REGISTER_METHOD(YDHSubsectionSettingsController, "_setSound:withSpecifier:",
                   [](YDHSubsectionSettingsController& self, const KQArray& args) {
                       self._setSoundWithSpecifier(args.get(0), args.get(1).objectAs<XTSpecifier>());
                   })
KQ_REGISTER_METHOD(YDHSubsectionSettingsController, "_sound:",
                   [](YDHSubsectionSettingsController& self, const KQArray& args) {
                       return self._sound(args.get(0).objectAs<XTSpecifier>());
                   })
KQ_REGISTER_METHOD(YDHSubsectionSettingsController, "_setVibration:withSpecifier:",
                   [](YDHSubsectionSettingsController& self, const KQArray& args) {
                       self._setVibrationWithSpecifier(args.get(0), args.get(1).objectAs<XTSpecifier>());
                   })
KQ_REGISTER_METHOD(YDHSubsectionSettingsController, "_vibration:",
                   [](YDHSubsectionSettingsController& self, const KQArray& args) {
                       return self._vibration(args.get(0).objectAs<XTSpecifier>());
                   })

std::shared_ptr<YDHSubsectionSettingsController> YDHSubsectionSettingsController::init() {
    auto page = std::shared_ptr<YDHSubsectionSettingsController>(new YDHSubsectionSettingsController());
    page->_initListController();
    return page;
}

std::shared_ptr<YDHSettingsController> YDHSubsectionSettingsController::pane() const {
    return kq::as<YDHSettingsController>(parentController());
}

std::string YDHSubsectionSettingsController::_subsectionId() const {
    return specifier() ? specifier()->userInfo().dictionaryValue().get(SpecifierUserInfoSubsectionID).stringValue()
                       : std::string();
}

std::vector<XTSpecifierRef> YDHSubsectionSettingsController::specifiers() {
    if (hasSpecifiers()) return mutableSpecifiers();
    auto self = std::static_pointer_cast<YDHSubsectionSettingsController>(shared_from_this());
    std::string title =
        specifier() ? specifier()->userInfo().dictionaryValue().get(SpecifierUserInfoShowAlertString).stringValue() : "";
    auto toggle = [&](std::string name, const char* set, const char* get) {
        return XTSpecifier::preferenceSpecifierNamedTargetSetGetDetailCellEdit(std::move(name), self, set, get, nullptr,
                                                                             XTCellType::Switch, nullptr);
    };
    auto& rows = mutableSpecifiers();
    rows.push_back(toggle(title, "_setShowAlerts:withSpecifier:", "_showAlerts:"));
    rows.push_back(XTSpecifier::emptyGroupSpecifier());
    if (_showAlerts(nullptr).boolValue()) {
        rows.push_back(toggle(YDHLocalizedString("SOUND"), "_setSound:withSpecifier:", "_sound:"));
        rows.push_back(toggle(YDHLocalizedString("VIBRATION"), "_setVibration:withSpecifier:", "_vibration:"));
    }
    return rows;
}

void YDHSubsectionSettingsController::_setShowAlertsWithSpecifier(const KQValue& value, const XTSpecifierRef&) {
    if (auto parent = pane()) parent->setShowAlertsForSubsectionId(value.boolValue(), _subsectionId());
    reloadSpecifiers();
}

KQValue YDHSubsectionSettingsController::_showAlerts(const XTSpecifierRef&) {
    auto parent = pane();
    return parent && parent->showAlertsForSubsectionId(_subsectionId());
}

void YDHSubsectionSettingsController::_setSoundWithSpecifier(const KQValue& value, const XTSpecifierRef&) {
    KQToneManager::sharedToneManager()->_setCurrentToneWatchAlertPolicyForAlertTypeAccountIdentifier(
        value.boolValue() ? 1 : 2, YDHCalendarAlertType, _subsectionId());
}

KQValue YDHSubsectionSettingsController::_sound(const XTSpecifierRef&) {
    return KQToneManager::sharedToneManager()->_currentToneWatchAlertPolicyForAlertTypeAccountIdentifier(
               YDHCalendarAlertType, _subsectionId()) == 1
               ? 1
               : 0;
}

void YDHSubsectionSettingsController::_setVibrationWithSpecifier(const KQValue& value, const XTSpecifierRef&) {
    KQVibrationManager::sharedVibrationManager()->_setCurrentVibrationWatchAlertPolicyForAlertTypeAccountIdentifier(
        value.boolValue() ? 1 : 2, YDHCalendarAlertType, _subsectionId());
}

KQValue YDHSubsectionSettingsController::_vibration(const XTSpecifierRef&) {
    return KQVibrationManager::sharedVibrationManager()->_currentVibrationWatchAlertPolicyForAlertTypeAccountIdentifier(
               YDHCalendarAlertType, _subsectionId()) == 1
               ? 1
               : 0;
}
