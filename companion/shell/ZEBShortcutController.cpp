/*
 * Decides which home-screen quick actions to offer and carries out the one the user picks. The
 * type string joins the two halves: shortcutItems puts it on an item, and issueActionForShortcut
 * compares it to choose the call on the app controller. The list is built anew at each call from
 * the install type and the registry, so it reflects the watches paired at that moment.
 */
#include "companion/shell/ZEBShortcutController.h"

#include "companion/shell/ZEBLog.h"
#include "companion/shell/ZEBPreferencesAppController.h"
#include "companion/shell/ZEBUtilities.h"
#include "platform/fs/KQBundle.h"
#include "platform/device/KQDeviceAnswers.h"

std::shared_ptr<ZEBShortcutController> ZEBShortcutController::sharedController() {
    static const auto shared = std::shared_ptr<ZEBShortcutController>(new ZEBShortcutController());
    return shared;
}

std::vector<std::shared_ptr<UXApplicationShortcutItem>> ZEBShortcutController::shortcutItems() {
    std::vector<std::shared_ptr<UXApplicationShortcutItem>> items;
    if (KQDeviceAnswers::isInternalInstall() && ZEBActiveDeviceSupportsInternalPing())
        items.push_back(UXApplicationShortcutItem::initWithTypeLocalizedTitle(
            ZEBInternalPingShortcutType, "Ping Orvane Watch [Internal-Only]", std::nullopt,
            UXApplicationShortcutIcon::iconWithTemplateImageName("Haptic_up")));
    KQErrorRef error;
    // The error is filled in only on refusal, where the log line below uses its description as the
    // reason.
    if (ZEBCanPairAnotherWatch(&error))
        items.push_back(UXApplicationShortcutItem::initWithTypeLocalizedTitle(
            ZEBPairWatchShortcutType, KQBundle::mainBundle()->localizedStringForKey("PAIR_A_WATCH", {}, "Localizable"),
            std::nullopt, UXApplicationShortcutIcon::iconWithTemplateImageName("UXTabBarMyWatch")));
    else
        KQLogDefault(zeb_log(), "Not offering pairing shortcut: %@", error ? error->description() : std::string("nil"));
    return items;
}

// The result says whether the type was recognised, not whether something happened: a known type
// returns true even when there is no app controller to act on it.
bool ZEBShortcutController::issueActionForShortcut(const UXApplicationShortcutItem& item) {
    auto app = ZEBPreferencesAppController::shared();
    if (item.type() == ZEBPairWatchShortcutType) {
        if (app) app->presentNewPairingFlowIfPossibleWithAnimation(true);
        return true;
    }
    // The install type is checked again here, so on other installs a ping item ends in the log
    // line and false. The watch's ping capability is not checked again.
    if (KQDeviceAnswers::isInternalInstall() && item.type() == ZEBInternalPingShortcutType) {
        if (app) app->pingWatch();
        return true;
    }
    KQLogDefault(zeb_log(), "Unsupported Shortcut action! %@", item.type());
    return false;
}
