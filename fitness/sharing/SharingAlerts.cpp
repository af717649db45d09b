/*
 * Builds the sharing alerts and runs the accept flow for a competition request. Tapping accept
 * leads to accept(), directly or through an unhide confirmation; accept() sends the answer and
 * confirms at once, and a failure brings up a further alert later. Follow-up questions come from
 * the original presenter, held weakly, while results go over the window's root and so do not need
 * that presenter. The file keeps no state: what a later step needs travels in the handlers'
 * captures.
 */
#include "fitness/sharing/SharingAlerts.h"

#include "fitness/shell/FitnessTextHelpers.h"
#include "platform/core/KQFormat.h"
#include "platform/kits/fitnessinterface/KVUIFitnessServices.h"
#include "platform/kits/sharing/KSConstants.h"
#include "platform/stores/health/XJFrameworkStrings.h"
#include "platform/ui/UXApplication.h"

namespace {

std::string appText(const std::string& key) { return qy::detail::localizedAppString(key); }

std::shared_ptr<UXAlertController> alert(const std::string& title, const std::string& message) {
    return UXAlertController::alertControllerWithTitleMessagePreferredStyle(title, message, UXAlertControllerStyle::Alert);
}

// The null handler means that tapping such an action runs no code of ours.
std::shared_ptr<UXAlertAction> dismissing(const std::string& title, UXAlertActionStyle style) {
    return UXAlertAction::actionWithTitleStyleHandler(title, style, nullptr);
}

// Expects a non-null record and friend manager, which PresentCompetitionRequestAlert has checked.
// The closures copy the record handle, as the caller's reference may be gone when the reply comes.
void accept(const KSFriendRef& record, const std::shared_ptr<QYFriendManager>& friendManager) {
    KQLogDefault(KSLogDefault(), "Accepting competition request from friend: %@{public}@ - %@", record->UUID().UUIDString(), *record);
    friendManager->acceptCompetitionRequestFromFriendCompletion(*record, [record](bool success, KQErrorRef error) {
        KQLogDefault(KSLogDefault(), "Accept competition request completion with success: %d, error: %{public}@", success,
                     error ? error->description() : std::string("(null)"));
        // Alerts have to be presented on the main thread, and the completion may arrive on
        // another. If the confirmation is still up by then, the climb in
        // PresentAlertOverRootViewController reaches it and the failure appears on top.
        KQQueue::main()->async([record, success, error] {
            // Success alone is not enough: a reply with success true and an error set still shows
            // the failure alert.
            if (success && !error) return;
            auto failure = alert(KSLocalizedString("COMPETITION_ERROR_TITLE"), record->ks_competitionAcceptErrorMessage());
            failure->addAction(dismissing(appText("OK"), UXAlertActionStyle::Default));
            PresentAlertOverRootViewController(failure);
        });
    });
    // Shown before the answer, as the request reads as accepted at once.
    auto confirmation = alert(record->ks_competitionAcceptConfirmationTitle(),
                              record->ks_competitionAcceptConfirmationMessageForCompetition(record->competitionPendingAcceptance()));
    confirmation->addAction(dismissing(appText("OK"), UXAlertActionStyle::Default));
    PresentAlertOverRootViewController(confirmation);
}

}  // namespace

std::shared_ptr<UXAlertController> FriendLimitAlert() {
    const std::string title = XJFrameworkLocalizedString("ACTIVITY_SHARING_FRIEND_LIMIT_MESSAGE_TITLE");
    // The translated text is itself the format string, so each translation must keep a placeholder
    // that fits the number.
    const std::string message = KQFormat(XJFrameworkLocalizedString("ACTIVITY_SHARING_FRIEND_LIMIT_MESSAGE_BODY"), kKSMaxNumberOfFriends);
    auto limit = alert(title, message);
    limit->addAction(dismissing(appText("OK"), UXAlertActionStyle::Default));
    return limit;
}

// Without a key window or a root controller the alert is dropped silently, and the caller is not
// told.
void PresentAlertOverRootViewController(const std::shared_ptr<UXAlertController>& alertController) {
    auto window = UXApplication::sharedApplication()->keyWindow();
    if (!window || !window->rootViewController()) return;
    std::shared_ptr<UXViewController> target = window->rootViewController();
    if (auto presented = target->presentedViewController()) target = presented;
    // Climbs the chain of presentations: if the root presents A and A presents B, the target moves
    // from the root to A and then to B, and the alert is presented from B.
    while (auto next = target->presentedViewController()) {
        if (next->isBeingDismissed()) break;
        target = next;
    }
    target->presentViewControllerAnimatedCompletion(alertController, true, {});
}

void PresentCompetitionRequestAlert(const std::shared_ptr<UXViewController>& presenter, const KSFriendRef& record,
                                    const std::shared_ptr<QYFriendManager>& friendManager) {
    // Any null argument means no alert at all; the handlers below rely on this and do not test the
    // record or the manager again.
    if (!presenter || !record || !friendManager) return;
    auto request = alert(record->ks_competitionReceivedNotificationTitle(), record->ks_competitionReceivedNotificationMessage());
    request->addAction(dismissing(appText("SHARING_CANCEL"), UXAlertActionStyle::Cancel));
    // The handlers live as long as the alert, so a strong capture would let the alert keep its own
    // presenter alive.
    std::weak_ptr<UXViewController> weakPresenter = presenter;
    auto acceptAction = UXAlertAction::actionWithTitleStyleHandler(
        KVUIRandomStringForPrefixInBundle("COMPETITION_RECEIVED_NOTIFICATION_ACCEPT_ACTION", KinloopBundle()), UXAlertActionStyle::Default,
        [weakPresenter, record, friendManager](UXAlertAction&) {
            // Read when the button is tapped, not when the alert is built. With the data visible,
            // accepting works even if the presenter has gone.
            if (!record->isMyActivityDataCurrentlyHidden()) return accept(record, friendManager);
            auto presenter = weakPresenter.lock();
            // With no presenter left the unhide question cannot be asked, so nothing is sent and
            // the request stays unanswered.
            if (!presenter) return;
            KQLogDefault(KSLogDefault(), "My activity data is currently hidden, showing unhide confirmation");
            auto unhide = alert(record->ks_competitionReceivedNotificationTitle(),
                                KQFormat(appText("COMPETITION_ACCEPT_UNHIDE_MESSAGE"), record->displayName()));
            unhide->addAction(dismissing(appText("SHARING_CANCEL"), UXAlertActionStyle::Cancel));
            // Captures no presenter, since accept() shows its alerts over the root.
            unhide->addAction(UXAlertAction::actionWithTitleStyleHandler(
                KSLocalizedString("COMPETITION_RECEIVED_NOTIFICATION_ACCEPT_ACTION_HIDING"), UXAlertActionStyle::Default,
                [record, friendManager](UXAlertAction&) { accept(record, friendManager); }));
            presenter->presentViewControllerAnimatedCompletion(unhide, true, {});
        });
    request->addAction(acceptAction);
    // This alert offers only cancel and does not lead back to the request; to accept after reading
    // it, the request has to be presented again.
    request->addAction(UXAlertAction::actionWithTitleStyleHandler(
        record->ks_competitionLearnMorePopupAction(), UXAlertActionStyle::Default, [weakPresenter, record](UXAlertAction&) {
            auto presenter = weakPresenter.lock();
            if (!presenter) return;
            auto more = alert(record->ks_competitionLearnMoreTitle(), record->ks_competitionLearnMoreFullDescription());
            more->addAction(dismissing(appText("SHARING_CANCEL"), UXAlertActionStyle::Cancel));
            presenter->presentViewControllerAnimatedCompletion(more, true, {});
        }));
    // Needs the very action object added above. Its title is picked at random from a set of
    // strings, so the title could not identify it.
    request->setPreferredAction(acceptAction);
    presenter->presentViewControllerAnimatedCompletion(request, true, {});
}
