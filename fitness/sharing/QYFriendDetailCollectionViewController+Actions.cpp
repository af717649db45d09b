// What the friend detail does when acted on: the navigation bar buttons
// (share my rings; the contact card and messages) and the action rows (mute,
// hide or show, remove, competition request, accept and rules). A row that starts a sharing call stays disabled until the
// answer; a failed answer shows an alert over the root.

#include "fitness/sharing/QYFriendDetailCollectionViewController.h"

#include "fitness/sharing/QYFriendDetailActionCell.h"
#include "fitness/sharing/SharingAlerts.h"
#include "fitness/shell/FitnessOWDReporter.h"
#include "fitness/shell/FitnessShareImages.h"
#include "fitness/shell/FitnessTextHelpers.h"
#include "platform/core/KQFormat.h"
#include "platform/contactsinterface/PCContactStyle.h"
#include "platform/contactsinterface/PCContactViewController.h"
#include "platform/kits/fitnessinterface/KVUIFitnessServices.h"
#include "platform/kits/messages/QCMessagesFramework.h"
#include "platform/stores/contacts/PCContactStore.h"
#include "platform/kits/sharing/KSConstants.h"
#include "platform/ui/UXActivityViewController.h"
#include "platform/ui/UXAlertController.h"
#include "platform/ui/UXButton.h"
#include "platform/ui/UXNavigationController.h"

namespace {

std::string appText(const std::string& key) { return qy::detail::localizedAppString(key); }

std::shared_ptr<UXAlertController> alert(std::optional<std::string> title, std::optional<std::string> message) {
    return UXAlertController::alertControllerWithTitleMessagePreferredStyle(std::move(title), std::move(message), UXAlertControllerStyle::Alert);
}

// The OK action carries no handler, so nothing runs after the alert is closed.
std::shared_ptr<UXAlertController> okAlert(std::optional<std::string> title, std::optional<std::string> message) {
    auto shown = alert(std::move(title), std::move(message));
    shown->addAction(UXAlertAction::actionWithTitleStyleHandler(appText("OK"), UXAlertActionStyle::Default, nullptr));
    return shown;
}

// Used in log lines only; a call that answers without an error logs "(null)".
std::string errorText(const KQErrorRef& error) { return error ? error->description() : std::string("(null)"); }

// Does nothing when there is no shared reporter. The action numbers passed in are 2 for a removal,
// 3 for hiding and 4 for showing my activity.
void reportFriendChange(int32_t action, const KSFriend& record) {
    if (auto reporter = FitnessOWDReporter::sharedOWDReporter())
        reporter->reportFriendChangeActionRelationshipStartDate(action, record.dateForLatestRelationshipStart());
}

// Closes the contact card when it reports completion.
struct ContactCardCloser : PCContactViewControllerDelegate {
    // Weak because the screen keeps this object in contactDelegate_; a strong reference back would
    // keep both alive for good.
    std::weak_ptr<QYFriendDetailCollectionViewController> screen;
    void contactViewControllerDidCompleteWithContact(PCContactViewController& card, const PCContactRef&) override {
        if (auto shown = screen.lock()) shown->contactViewControllerDidComplete(card);
    }
};

}  // namespace

// Made on first use and then kept by the screen, so cards opened later get the same delegate
// object.
std::shared_ptr<PCContactViewControllerDelegate> QYFriendDetailCollectionViewController::contactDelegate() {
    if (!contactDelegate_) {
        auto closer = std::make_shared<ContactCardCloser>();
        closer->screen = self();
        contactDelegate_ = closer;
    }
    return contactDelegate_;
}

// Called from viewDidLoad, once isMe_ is set. My own screen gets a single share button; a friend's
// gets the info button and, where the device can send text, a message button. The handlers hold
// the screen weakly, since the screen's navigation item holds the buttons and with them the
// handlers.
void QYFriendDetailCollectionViewController::installBarButtons() {
    std::weak_ptr<QYFriendDetailCollectionViewController> weak = self();
    if (isMe_) {
        navigationItem()->setRightBarButtonItemAnimated(
            UXBarButtonItem::initWithBarButtonSystemItemAction(UXBarButtonSystemItem::Action, [weak](UXBarButtonItem&) {
                if (auto screen = weak.lock()) screen->_showShareOptions();
            }),
            false);
        return;
    }
    auto info = UXButton::initWithFrame({});
    info->_setButtonType(UXButtonType::InfoDark);
    // The bar shows a custom view at its own size.
    info->sizeToFit();
    info->addActionForControlEvents(
        [weak](UXControl&) {
            if (auto screen = weak.lock()) screen->_infoButtonTapped();
        },
        UXControlEvents::TouchUpInside);
    std::vector<std::shared_ptr<UXBarButtonItem>> items{UXBarButtonItem::initWithCustomView(info)};
    if (QCMessageComposeViewController::canSendText()) {
        auto message = UXBarButtonItem::initWithTitleStyleAction("", UXBarButtonItemStyle::Plain, [weak](UXBarButtonItem&) {
            if (auto screen = weak.lock()) screen->_sendMessageButtonTapped();
        });
        message->setImage(UXImage::imageWithRenderingMode(UXImage::imageNamedInBundleScale("Activity-Sharing-Bubble", nullptr, 0), 0));
        items.push_back(message);
    }
    navigationItem()->setRightBarButtonItemsAnimated(std::move(items), false);
}

// Answers whether a finger may highlight the item, and hands the row the separator of the row
// above before didHighlightItem sets the highlight. For the first row item - 1 is -1, itemView
// returns null and no separator is passed.
bool QYFriendDetailCollectionViewController::shouldHighlightItem(int64_t section, int64_t item) {
    if (section != SectionActions) return false;
    auto row = std::dynamic_pointer_cast<QYFriendDetailActionCell>(itemView(section, item));
    auto above = std::dynamic_pointer_cast<QYFriendDetailActionCell>(itemView(section, item - 1));
    if (row && above) row->setPreviousCellSeparator(above->separatorView());
    return true;
}

// Passes !highlighted as the animated flag, so a press changes the row at once and a release is
// animated.
void QYFriendDetailCollectionViewController::didHighlightItem(int64_t section, int64_t item, bool highlighted) {
    if (section != SectionActions) return;
    if (auto row = std::dynamic_pointer_cast<QYFriendDetailActionCell>(itemView(section, item)))
        row->setHighlightedAnimated(highlighted, !highlighted);
}

void QYFriendDetailCollectionViewController::didSelectItem(int64_t section, int64_t item) {
    if (section != SectionActions || !friend_) return;
    auto row = std::dynamic_pointer_cast<QYFriendDetailActionCell>(itemView(section, item));
    // A disabled row has a call still running, so a second tap is dropped here instead of sending
    // the same request twice.
    if (!row || !row->isUserInteractionEnabled()) return;
    // The numbers are the ones _setupCells gives to addRow, so a new row needs the same number in
    // both places. Example: the "REMOVE_FRIEND" row is built with 2 and lands in confirmRemoval.
    switch (row->actionType()) {
    case 0: toggleMute(row); break;
    case 1: toggleActivityVisibility(row); break;
    case 2: confirmRemoval(row); break;
    case 3: confirmCompetitionRequest(row); break;
    case 4: PresentCompetitionRequestAlert(self(), friend_, services_.friendManager); break;
    case 5: presentViewControllerAnimatedCompletion(okAlert(friend_->ks_competitionLearnMoreTitle(), friend_->ks_competitionLearnMoreFullDescription()),
                                                    true, nullptr);
        break;
    default: break;
    }
}

// Flips the mute state. The old state and the name are read once before the call, so the error
// texts match what was tried even if the record changes meanwhile. The completion captures the row
// and not the screen, so it still works after a pop or a rebuild of the rows. The row's title is
// not touched here; _setupCells chooses it from isMuted() on the next build.
void QYFriendDetailCollectionViewController::toggleMute(const std::shared_ptr<QYFriendDetailActionCell>& row) {
    row->setUserInteractionEnabled(false);
    const bool wasMuted = friend_->isMuted();
    const std::string name = friend_->displayName();
    KQLogDefault(KSLogDefault(), "Setting mute status to %d for friend: %{public}@ - %@", !wasMuted, friend_->UUID().UUIDString(),
                 friend_->description());
    services_.friendManager->setMuteEnabledForFriendCompletion(!wasMuted, *friend_, [row, wasMuted, name](bool success, KQErrorRef error) {
        KQLogDefault(KSLogDefault(), "SetMuteEnabled result: %d/%{public}@", success, errorText(error));
        // The row and the alert are user interface, so the answer is taken to the main queue
        // before either is touched.
        KQQueue::main()->async([row, wasMuted, name, success, error] {
            row->setUserInteractionEnabled(true);
            // An error counts as a failure even when success is true.
            if (success && !error) return;
            // wasMuted being true means the attempt was to unmute, so the alert takes that
            // action's title and error text.
            PresentAlertOverRootViewController(okAlert(appText(wasMuted ? "UNMUTE_NOTIFICATIONS" : "MUTE_NOTIFICATIONS"),
                                                       KQFormat(appText(wasMuted ? "SHARING_UNMUTING_ERROR_%@" : "SHARING_MUTING_ERROR_%@"), name)));
        });
    });
}

// Showing is never refused here, but hiding is: while a competition runs or my own request is
// pending, the method shows an alert and returns without making a call.
void QYFriendDetailCollectionViewController::toggleActivityVisibility(const std::shared_ptr<QYFriendDetailActionCell>& row) {
    const bool hidden = friend_->isMyActivityDataCurrentlyHidden();
    if (!hidden) {
        std::optional<std::string> key;
        // The running competition is tested first, so it is the reason given when both conditions
        // hold.
        if (friend_->isCompetitionActive()) key = "COMPETITION_IN_PROGRESS_HIDING_NOT_ALLOWED";
        else if (friend_->hasPendingCompetitionRequestFromMe()) key = "COMPETITION_SENT_HIDING_NOT_ALLOWED";
        if (key) {
            const std::string message = KQFormat(appText(*key), friend_->displayName(), friend_->displayName());
            KQLogDefault(KSLogDefault(), "Hiding not allowed, showing alert with message: %@", message);
            presentViewControllerAnimatedCompletion(okAlert(appText("COMPETITION_HIDING_NOT_ALLOWED_TITLE"), message), true, nullptr);
            return;
        }
    }
    // The new state is the opposite of the current one, and visible is the opposite of hidden, so
    // the value carries over unchanged. Example: hidden is false, visible becomes false, the call
    // hides my data, a failure shows SHARING_HIDING_ERROR and action 3 is reported.
    const bool visible = hidden;
    const std::string name = friend_->displayName();
    KQLogDefault(KSLogDefault(), "Setting hiding status to %d for friend: %{public}@ - %@", visible, friend_->UUID().UUIDString(),
                 friend_->description());
    // Disabled only after the refusals above, since those paths have no answer that would enable
    // the row again.
    row->setUserInteractionEnabled(false);
    services_.friendManager->setActivityDataVisibleToFriendCompletion(visible, *friend_, [row, visible, name](bool success, KQErrorRef error) {
        KQLogDefault(KSLogDefault(), "SetActivityDataVisible result: %d/%{public}@", success, errorText(error));
        KQQueue::main()->async([row, visible, name, success, error] {
            row->setUserInteractionEnabled(true);
            if (success && !error) return;
            PresentAlertOverRootViewController(
                okAlert(appText("SHARE_ACTIVITY"), KQFormat(appText(visible ? "SHARING_SHOWING_ERROR" : "SHARING_HIDING_ERROR"), name)));
        });
    });
    // Counted when the call is issued, not when it answers.
    reportFriendChange(visible ? 4 : 3, *friend_);
}

// Asks first and removes from the alert's Yes action. That handler holds the record and the
// manager themselves, because friend_ may be cleared or replaced while the alert is open. Only the
// pop needs the screen, which is held weakly.
void QYFriendDetailCollectionViewController::confirmRemoval(const std::shared_ptr<QYFriendDetailActionCell>& row) {
    // Logged when the question is asked, before the user has chosen.
    KQLogDefault(KSLogDefault(), "Removing friend: %{public}@ - %@", friend_->UUID().UUIDString(), friend_->description());
    auto confirmation = alert(appText("REMOVE_FRIEND"), appText("REMOVE_FRIEND_CONFIRM"));
    confirmation->addAction(UXAlertAction::actionWithTitleStyleHandler(appText("REMOVE_FRIEND_CANCEL"), UXAlertActionStyle::Cancel, nullptr));
    std::weak_ptr<QYFriendDetailCollectionViewController> weak = self();
    auto record = friend_;
    auto manager = services_.friendManager;
    confirmation->addAction(
        UXAlertAction::actionWithTitleStyleHandler(appText("REMOVE_FRIEND_YES"), UXAlertActionStyle::Destructive, [weak, row, record, manager](UXAlertAction&) {
            row->setUserInteractionEnabled(false);
            const std::string name = record->displayName();
            manager->removeFriendCompletion(*record, [row, name](bool success, KQErrorRef error) {
                KQLogDefault(KSLogDefault(), "Removal completion block called with success: %ld, error: %{public}@", int64_t(success), errorText(error));
                // On success the row stays disabled, because the friend is gone and the screen has
                // already been told to pop.
                if (success && !error) return;
                KQQueue::main()->async([row, name] {
                    row->setUserInteractionEnabled(true);
                    PresentAlertOverRootViewController(okAlert(appText("SHARE_ACTIVITY"), KQFormat(appText("SHARING_REMOVE_ERROR"), name)));
                });
            });
            // Leaves without waiting for the answer, which is why a failure cannot rely on this
            // screen to present its alert.
            if (auto screen = weak.lock())
                if (auto navigation = screen->navigationController()) navigation->popViewControllerAnimated(true);
            reportFriendChange(2, *record);
        }));
    presentViewControllerAnimatedCompletion(confirmation, true, nullptr);
}

// First step of a competition request: this method asks, checkAndSendCompetitionRequest tests the
// friend's side, and sendCompetitionRequest makes the call. The row is only passed along until
// then and stays enabled, so cancelling has nothing to undo.
void QYFriendDetailCollectionViewController::confirmCompetitionRequest(const std::shared_ptr<QYFriendDetailActionCell>& row) {
    const std::string title = friend_->ks_competitionSendConfirmationTitle();
    const std::string name = friend_->displayName();
    // The flag is read when the screen is made, not at the tap.
    if (!pairedWatchSupportsCompetitions_) {
        presentViewControllerAnimatedCompletion(okAlert(title, appText("COMPETITION_SEND_UPGRADE_WATCH")), true, nullptr);
        return;
    }
    std::weak_ptr<QYFriendDetailCollectionViewController> weak = self();
    auto confirmation = alert(title, KQFormat(appText(friend_->ks_competitionSendConfirmationMessage()), name));
    confirmation->addAction(UXAlertAction::actionWithTitleStyleHandler(appText("SHARING_CANCEL"), UXAlertActionStyle::Cancel, nullptr));
    // Kept in a variable because the same action is added to the alert and then named as its
    // preferred one.
    auto send = UXAlertAction::actionWithTitleStyleHandler(
        KQFormat(KSLocalizedString("COMPETITION_SEND_CONFIRMATION_SEND_ACTION"), name), UXAlertActionStyle::Default, [weak, row](UXAlertAction&) {
            if (auto screen = weak.lock()) screen->checkAndSendCompetitionRequest(row);
        });
    confirmation->addAction(send);
    confirmation->addAction(UXAlertAction::actionWithTitleStyleHandler(friend_->ks_competitionLearnMorePopupAction(), UXAlertActionStyle::Default,
                                                                       [weak](UXAlertAction&) {
                                                                           auto screen = weak.lock();
                                                                           // friend_ is looked up again at the tap, as a friend
                                                                           // list change may have cleared it while the alert
                                                                           // was open.
                                                                           if (!screen || !screen->friend_) return;
                                                                           auto more = alert(screen->friend_->ks_competitionLearnMoreTitle(),
                                                                                             screen->friend_->ks_competitionLearnMoreFullDescription());
                                                                           more->addAction(UXAlertAction::actionWithTitleStyleHandler(
                                                                               appText("SHARING_CANCEL"), UXAlertActionStyle::Cancel, nullptr));
                                                                           screen->presentViewControllerAnimatedCompletion(more, true, nullptr);
                                                                       }));
    // The preferred action has to be one of the alert's own actions already, so this comes after
    // addAction.
    confirmation->setPreferredAction(send);
    presentViewControllerAnimatedCompletion(confirmation, true, nullptr);
}

// Runs from an alert's action, so friend_ is tested again. The friend's support for competitions
// comes before my hidden data, as there is no use in asking about hidden data for a request that
// cannot be sent.
void QYFriendDetailCollectionViewController::checkAndSendCompetitionRequest(const std::shared_ptr<QYFriendDetailActionCell>& row) {
    if (!friend_) return;
    const std::string title = friend_->ks_competitionSendConfirmationTitle();
    const std::string name = friend_->displayName();
    if (!friend_->values().supportsCompetitions) {
        presentViewControllerAnimatedCompletion(okAlert(title, KQFormat(KSLocalizedString("COMPETITION_SEND_ERROR_FRIEND_VERSION_TOO_LOW"), name)), true,
                                                nullptr);
        return;
    }
    // While my activity is hidden from this friend the user has to confirm once more; accepting
    // goes on to sendCompetitionRequest, cancelling ends here.
    if (friend_->isMyActivityDataCurrentlyHidden()) {
        KQLogDefault(KSLogDefault(), "My activity data is currently hidden, showing unhide confirmation");
        auto confirmation = alert(title, KQFormat(appText("COMPETITION_SEND_CONFIRMATION_HIDING"), name, name));
        confirmation->addAction(UXAlertAction::actionWithTitleStyleHandler(appText("SHARING_CANCEL"), UXAlertActionStyle::Cancel, nullptr));
        std::weak_ptr<QYFriendDetailCollectionViewController> weak = self();
        confirmation->addAction(UXAlertAction::actionWithTitleStyleHandler(KSLocalizedString("COMPETITION_SEND_CONFIRMATION_SEND_ACTION_HIDING"),
                                                                           UXAlertActionStyle::Default, [weak, row](UXAlertAction&) {
                                                                               if (auto screen = weak.lock()) screen->sendCompetitionRequest(row);
                                                                           }));
        presentViewControllerAnimatedCompletion(confirmation, true, nullptr);
        return;
    }
    sendCompetitionRequest(row);
}

// The last step, reached directly or through the hidden data alert. The friend may have gone since
// the earlier check, so friend_ is tested once more before it is dereferenced.
void QYFriendDetailCollectionViewController::sendCompetitionRequest(const std::shared_ptr<QYFriendDetailActionCell>& row) {
    if (!friend_) return;
    // The line keeps its "%@{public}@" as it always read.
    KQLogDefault(KSLogDefault(), "Sending competition request to friend: %@{public}@ - %@", friend_->UUID().UUIDString(), friend_->description());
    row->setUserInteractionEnabled(false);
    const std::string name = friend_->displayName();
    // As in toggleMute, only the row and the name are captured, so the answer is handled whether
    // or not the screen still exists.
    services_.friendManager->sendCompetitionRequestToFriendCompletion(*friend_, [row, name](bool success, KQErrorRef error) {
        KQLogDefault(KSLogDefault(), "Send competition request completion with success: %d, error: %{public}@", success, errorText(error));
        KQQueue::main()->async([row, name, success, error] {
            row->setUserInteractionEnabled(true);
            if (success && !error) return;
            PresentAlertOverRootViewController(
                okAlert(KSLocalizedString("COMPETITION_ERROR_TITLE"), KQFormat(KSLocalizedString("COMPETITION_SEND_ERROR_MESSAGE"), name)));
        });
    });
}

void QYFriendDetailCollectionViewController::_showShareOptions() {
    // The summary is dereferenced below, so an empty one stands in when there is no snapshot.
    const auto summary = snapshot_ ? snapshot_->activitySummary() : XJActivitySummary::init();
    // One entry carries only the image and the other only the title. Both are made from
    // snapshotDateShown_, so picture and text speak of the same day.
    auto sheet = UXActivityViewController::initWithActivityItemsApplicationActivities(
        {{std::nullopt, RingsShareImage(*summary, snapshotDateShown_)}, {RingsShareTitleForDate(snapshotDateShown_), nullptr}});
    sheet->setExcludedActivityTypes(ShareSheetExcludedActivityTypes());
    presentViewControllerAnimatedCompletion(sheet, true, nullptr);
}

// The card of the linked contact, else of an unknown contact holding the friend's address.
// The card shows in the screen's black and white.
void QYFriendDetailCollectionViewController::_applyDarkContactStyle() {
    auto style = PCContactStyle::defaultStyle();
    const auto white = UXColor::whiteColor();
    const auto grey62 = UXColor::colorWithWhiteAlpha(62.0 / 255.0, 1);
    style->textColor = style->taglineColor = style->notesTextColor = style->highlightedTextColor = white;
    style->usesOpaqueBackground = true;
    style->backgroundColor = style->contactHeaderBackgroundColor = style->sectionBackgroundColor = style->headerBackgroundColor =
        UXColor::blackColor();
    style->contactHeaderDropShadowColor = grey62;
    style->boldTransportButtonBackgroundColor = KVUIMetricColors::energyColors()->nonGradientTextColor();
    style->transportButtonBackgroundColor = UXColor::colorWithWhiteAlpha(45.0 / 255.0, 1);
    style->separatorStyle = 1;
    style->separatorColor = grey62;
    style->selectedCellBackgroundColor = UXColor::colorWithWhiteAlpha(1, 0.3);
    style->barStyle = 1;
    style->usesTranslucentBars = true;
    style->keyboardAppearance = 1;
    style->shouldPresentInCurrentContext = true;
    // This sets the shared current style, not the style of one card, so _infoButtonTapped calls
    // this method before it creates the card.
    PCContactStyle::setCurrentStyle(style);
}

// Tries the linked contact first. A missing identifier and a fetch that returns nothing both leave
// card null, which leads to the unknown contact further down.
void QYFriendDetailCollectionViewController::_infoButtonTapped() {
    auto navigation = navigationController();
    if (!friend_ || !navigation) return;
    _applyDarkContactStyle();
    std::shared_ptr<PCContactViewController> card;
    if (const auto& identifier = friend_->contactIdentifier()) {
        // The error is not read, because a null contact is enough to choose the fallback.
        KQErrorRef ignored;
        auto keys = PCContactViewController::descriptorForRequiredKeys();
        // Mail addresses and phone numbers are asked for on top of the keys the card itself
        // requires, since a fetched contact carries only the properties named in the request.
        keys.insert(keys.begin(), {PCContactEmailAddressesKey, PCContactPhoneNumbersKey});
        if (auto contact = PCContactStore::init()->unifiedContactWithIdentifierKeysToFetchError(*identifier, keys, &ignored))
            card = PCContactViewController::viewControllerForContact(contact);
    }
    if (!card) {
        auto contact = PCMutableContact::init();
        if (auto destination = friend_->primaryDestination()) {
            // An '@' decides the field: name@host is stored as a mail address, 5550100 as a phone
            // number. Without any destination the contact stays empty and is still passed to the
            // card.
            if (destination->find('@') != std::string::npos)
                contact->setEmailAddresses({PCLabeledValue<std::string>::labeledValueWithLabelValue(std::nullopt, *destination)});
            else
                contact->setPhoneNumbers({PCLabeledValue<PCPhoneNumber>::labeledValueWithLabelValue(std::nullopt, PCPhoneNumber{*destination})});
        }
        card = PCContactViewController::viewControllerForUnknownContact(contact);
    }
    if (!card) return;
    card->setContactStore(PCContactStore::initWithOptions(3));
    card->setDelegate(contactDelegate());
    navigation->pushViewControllerAnimated(card, true);
}

void QYFriendDetailCollectionViewController::contactViewControllerDidComplete(UXViewController& card) {
    auto navigation = navigationController();
    // Pops only when this card is the top controller. If the user has already gone back, a pop
    // would close some other screen instead.
    if (navigation && navigation->topViewController().get() == &card) navigation->popViewControllerAnimated(true);
}

void QYFriendDetailCollectionViewController::_sendMessageButtonTapped() {
    KQLogDefault(KSLogDefault(), "Send Message tapped on the phone. Launching to messages app.");
    if (!friend_) return;
    // Without a destination there is nobody to write to, and the tap has no further effect.
    if (auto destination = friend_->primaryDestination()) KSLaunchToMessagesWithRecipients({*destination});
}
