#include "companion/accounts/ZEBOrvaneIDLoginViewController.h"

#include "companion/shell/ZEBLog.h"
#include "platform/fs/KQBundle.h"
#include "platform/kits/authkit/OAAuthentication.h"
#include "platform/log/KQLog.h"
#include "platform/settingskit/XTRadioSettingsDetails.h"
#include "platform/stores/accounts/ATPairedDeviceAccounts.h"
#include "platform/ui/UXAlertController.h"

namespace {

std::string text(const std::string& key) { return KQBundle::mainBundle()->localizedStringForKey(key, "", "OrvaneID"); }

void present(const std::shared_ptr<UXViewController>& presenter, const std::shared_ptr<UXAlertController>& alert) {
    if (presenter) presenter->presentViewControllerAnimatedCompletion(alert, true, nullptr);
}

}  // namespace

bool ZEBOrvaneIDLoginViewController::showAlertIfLackingConnectivityAndPresentAlertWithPresentingViewController(
    const std::shared_ptr<UXViewController>& presenter) {
    if (!XTAirplaneModeSettingsDetail::isEnabled() || XTWiFiSettingsDetail::isEnabled()) return false;
    auto alert = UXAlertController::alertControllerWithTitleMessagePreferredStyle(
        text("ORVANEID_AIRPLANE_TITLE_WIFI"), std::nullopt, UXAlertControllerStyle::Alert);
    alert->addAction(UXAlertAction::actionWithTitleStyleHandler(text("ORVANEID_AIRPLANE_OK"), UXAlertActionStyle::Cancel,
                                                                [](UXAlertAction&) {
                                                                    KQLogDefault(zeb_log(), "Not connected alert- user selected 'OK'");
                                                                }));
    alert->addAction(UXAlertAction::actionWithTitleStyleHandler(
        text("ORVANEID_AIRPLANE_TURN_OFF"), UXAlertActionStyle::Default, [](UXAlertAction&) {
            KQLogDefault(zeb_log(), "Not connected alert- user selected 'TURN OFF'");
            XTAirplaneModeSettingsDetail::setEnabled(false);
        }));
    present(presenter, alert);
    return true;
}

void ZEBOrvaneIDLoginViewController::showAlertForLoginFailureWithErrorPresentingViewController(
    const KQErrorRef& error, const std::shared_ptr<UXViewController>& presenter) {
    if (error && error->domain() == OAAuthenticationErrorDomain && error->code() == OAAuthenticationErrorUserCancelled) return;
    std::shared_ptr<UXAlertController> alert;
    if (error && error->domain() == ATErrorDomain && error->code() == 10) {
        KQLogDefault(zeb_log(), "Presenting 'access denied' alert");
        alert = UXAlertController::alertControllerWithTitleMessagePreferredStyle(text("CANT_LOGIN_GENERIC_TITLE"), std::nullopt,
                                                                                 UXAlertControllerStyle::Alert);
        alert->addAction(UXAlertAction::actionWithTitleStyleHandler(text("ORVANEID_ERROR_UNLOCK_MESSAGE"),
                                                                    UXAlertActionStyle::Default, nullptr));
    } else {
        KQLogDefault(zeb_log(), "Presenting 'login failure' alert with server payload");
        std::string message = error ? error->localizedDescription() : std::string();
        if (message.empty()) message = text("CANT_LOGIN_UNKNOWN_ERROR");
        alert = UXAlertController::alertControllerWithTitleMessagePreferredStyle(text("CANT_LOGIN_GENERIC_TITLE"), message,
                                                                                 UXAlertControllerStyle::Alert);
        alert->addAction(UXAlertAction::actionWithTitleStyleHandler(text("OK"), UXAlertActionStyle::Cancel, nullptr));
    }
    present(presenter, alert);
}
