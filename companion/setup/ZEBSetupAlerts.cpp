// The setup engine's pairing-failure alerts.

#include "companion/setup/ZEBSetupController.h"
#include "companion/shell/ZEBLog.h"
#include "companion/shell/ZEBRegistryDispatcher.h"
#include "platform/device/KQDeviceAnswers.h"
#include "platform/fs/KQBundle.h"
#include "platform/kits/registry/VXRegistryConstants.h"
#include "platform/ui/UXAlertController.h"
#include "platform/ui/UXNavigationController.h"

namespace {

std::string localized(const std::string& key) {
    return KQBundle::mainBundle()->localizedStringForKey(key, {}, "Localizable");
}

// The eSIM of the watch stays with it when it is unpaired this way.
constexpr const char kPreserveESIMUnpairOption[] = "BDE85C67-0FDD-4A95-A9B9-3CB5DD0C06A2";
// In seconds, counted from the tap on the unpair button. When the time runs out, nothing is
// unpaired but the completion still runs.
constexpr double kAlreadyPairedRegistryTimeout = 25;

// Follows the chain of presented pages to its end, because the alert must come from a page that
// presents nothing itself. If the navigation controller presents M and M presents S, the host
// moves from M to S and the alert goes on S.
void presentOnVisiblePage(const std::shared_ptr<ZEBPathmateNavigationController>& navigation,
                          const std::shared_ptr<UXAlertController>& alert) {
    // The visible page: what the navigation controller presents, else its top page, and then what that
    // page presents in turn (the camera page presents the manual flow over itself).
    std::shared_ptr<UXViewController> host;
    if (navigation) host = navigation->presentedViewController() ? navigation->presentedViewController() : navigation->topViewController();
    // An empty stack leaves the navigation controller itself as host. If that is null as well, no
    // alert appears and none of its handlers run, so a caller's completion is not called either.
    if (!host) host = navigation;
    while (host && host->presentedViewController()) host = host->presentedViewController();
    if (host) host->presentViewControllerAnimatedCompletion(alert, true, nullptr);
}

}  // namespace

std::string ZEBSetupController::_alertMessageForReason(uint64_t reason) const {
    // Reason 1 has a text of its own and returns before the internal-install addition; the other
    // reasons share the generic body, which may get it.
    if (reason == 1) return localized("PIN_INCORRECT_PAIRING_FAILURE_ALERT_BODY");
    std::string body = localized("GENERIC_PAIRING_FAILURE_ALERT_BODY");
    if (KQDeviceAnswers::isInternalInstall())
        body += "\n\nPlease file a snagbook using the Tap-to-Snagbook button on the pairing screen.\n\n"
                "Doing so will gather Orvane Watch and Telvar logs to include in the snagbook.";
    return body;
}

void ZEBSetupController::displayPairingFailureAlertForReasonWithCompletion(uint64_t reason,
                                                                           std::function<void()> completion) {
    KQLogDefault(zeb_setup_log(), "Presenting 'pairing failed try again' alert");
    auto alert = UXAlertController::alertControllerWithTitleMessagePreferredStyle(
        localized("GENERIC_PAIRING_FAILURE_ALERT_TITLE"), _alertMessageForReason(reason), UXAlertControllerStyle::Alert);
    // The one button is what runs the completion, so the caller goes on when the user taps and not
    // when the alert appears. An empty completion is allowed.
    alert->addAction(UXAlertAction::actionWithTitleStyleHandler(
        localized("GENERIC_PAIRING_FAILURE_ALERT_START_OVER"), UXAlertActionStyle::Default,
        [completion](UXAlertAction&) {
            if (completion) completion();
        }));
    presentOnVisiblePage(navigationController_, alert);
}

void ZEBSetupController::displayPairingFailureWatchAlreadyPairedToCompanionCompletion(const std::string& pairingID,
                                                                                     std::function<void()> completion) {
    KQLogDefault(zeb_setup_log(), "Presenting 'watch already paired' alert");
    std::weak_ptr<ZEBSetupController> weak = std::static_pointer_cast<ZEBSetupController>(shared_from_this());
    // Both buttons end here: Cancel at once with false, Unpair once the registry has answered. The
    // engine is held weakly and used just for the log line, so unpairing and completion work
    // without it.
    auto finish = [weak, pairingID, completion](bool shouldUnpair) {
        auto self = weak.lock();
        auto registry = VXPairedDeviceRegistry::sharedInstance();
        // A pairing ID that is no valid UUID, or that matches no device, gives a null device; the
        // completion then runs without an unpairing, whatever the user chose.
        auto uuid = KQUUID::initWithUUIDString(pairingID);
        auto device = uuid ? registry->deviceForPairingID(*uuid) : nullptr;
        KQLogDefault(zeb_setup_log(), "Already paired: unpair %d; scanned %@, found %@", int(shouldUnpair),
                     self && self->scannedDevice_ ? self->scannedDevice_->description() : std::string("(null)"),
                     device ? device->description() : std::string("(null)"));
        if (!shouldUnpair || !device) {
            if (completion) completion();
            return;
        }
        // The completion waits for the registry's answer and runs on failure too. The error is
        // logged but not passed on, so the caller cannot tell a failed unpairing from a successful
        // one.
        registry->unpairWithDeviceWithOptionsOperationHasBegun(
            device, {{VXUnpairOptionObliterate, false}, {kPreserveESIMUnpairOption, true}},
            [device, completion](KQErrorRef error) {
                KQLogDefault(zeb_setup_log(),
                             "User opted to unpair Watch which was already paired to this companion: %@ (Error: %@)",
                             device->description(), error ? error->description() : std::string("(null)"));
                if (completion) completion();
            });
    };
    auto alert = UXAlertController::alertControllerWithTitleMessagePreferredStyle(
        localized("ALREADY_PAIRED_TITLE"), localized("ALREADY_PAIRED_BODY"), UXAlertControllerStyle::Alert);
    alert->addAction(UXAlertAction::actionWithTitleStyleHandler(localized("ALREADY_PAIRED_CANCEL"), UXAlertActionStyle::Cancel,
                                                                [finish](UXAlertAction&) { finish(false); }));
    alert->addAction(UXAlertAction::actionWithTitleStyleHandler(
        localized("ALREADY_PAIRED_UNPAIR"), UXAlertActionStyle::Default, [weak, finish](UXAlertAction&) {
            auto self = weak.lock();
            if (!self) return;
            // The dispatcher can answer twice (ready after its time-out); only its first answer counts.
            auto answered = std::make_shared<bool>(false);
            // The callback needs the dispatcher, which does not exist until the call below
            // returns; this box is filled afterwards. The pointer in it is weak, since a strong
            // one would make the dispatcher own itself through its callback. An answer that came
            // before the box was filled would just skip the invalidate.
            auto dispatcher = std::make_shared<std::weak_ptr<ZEBRegistryDispatcher>>();
            auto made = ZEBRegistryDispatcher::initWithBecameReadyCompletionAndTimeout(
                [answered, dispatcher, finish](bool timedOut) {
                    if (*answered) return;
                    *answered = true;
                    if (auto d = dispatcher->lock()) d->invalidate();
                    finish(!timedOut);
                },
                kAlreadyPairedRegistryTimeout);
            *dispatcher = made;
            // The member is what keeps the dispatcher alive during the wait, as the box refers to
            // it weakly. invalidateState() invalidates and drops it.
            self->alreadyPairedDispatcher_ = made;
        }));
    presentOnVisiblePage(navigationController_, alert);
}
