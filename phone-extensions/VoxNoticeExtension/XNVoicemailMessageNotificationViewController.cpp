/*
 * Shows the voicemail a notification refers to and ties its player to the notification host. The
 * identifier in the notification's userInfo selects the message, and later steps work on that
 * shown message. The host starts and pauses playback through the media methods, and the state of
 * the player controls travels back to the host through an observer set up in viewDidLoad. Playback
 * time decides when the message is marked read. A response to the notification calls back or
 * trashes the message, and its completion gets the dismiss option on every path.
 */
#include "phone-extensions/VoxNoticeExtension/XNVoicemailMessageNotificationViewController.h"

#include "phone/shared/PHPreferences.h"
#include "phone/voicemail-views/PHVoicemailFormatting.h"
#include "platform/core/KQFormat.h"
#include "platform/log/KQLog.h"
#include "platform/stores/contacts/PCFavorites.h"
#include "platform/stores/telephony/WXDialRequest.h"

KQ_REGISTER_CLASS(XNVoicemailMessageNotificationViewController)

std::shared_ptr<XNVoicemailMessageNotificationViewController> XNVoicemailMessageNotificationViewController::init()
{
    // Stays null without authorisation, and the controller is still made: the base class then gets
    // no store instead of the extension failing to load.
    PCContactStoreRef store;
    if (PCContactStoreAuthorizationStatusForEntityType(PCEntityType::Contacts) == PCAuthorizationStatus::Authorized)
        store = PCContactStore::init();
    else
        KQLogError(PHDefaultLog(), "The extension is not authorized to access contact data.");
    // The constructor is protected, so std::make_shared could not call it. The store is handed
    // over in a second step, once a shared_ptr owns the object.
    auto controller = std::shared_ptr<XNVoicemailMessageNotificationViewController>(
        new XNVoicemailMessageNotificationViewController());
    controller->_initWithContactStore(std::move(store));
    return controller;
}

void XNVoicemailMessageNotificationViewController::viewDidLoad()
{
    VMMessageViewController::viewDidLoad();
    auto self = kq::as<XNVoicemailMessageNotificationViewController>(shared_from_this());
    // As the player's delegate this object receives the time reports on which marking as read
    // depends.
    playerControlsViewController()->playerController()->setDelegate(std::shared_ptr<VMPlayerControllerDelegate>(self));
    auto controls = playerControlsView();
    // The host supplies the play button. This one is hidden but kept in place, because
    // mediaPlayPauseButtonFrame() still reads its image's frame and its superview.
    controls->playPauseButton->setHidden(true);
    // The observation token is a member of this object, so a strong pointer in the callback could
    // keep the controller alive through its own observer. The raw view pointer only tells
    // controlsStateChanged() which controls sent the change.
    std::weak_ptr<XNVoicemailMessageNotificationViewController> weak = self;
    VMPlayerControlsView* watched = controls.get();
    stateToken_ = controls->stateObservable().addObserver(nullptr, [weak, watched](const int64_t&, const int64_t&, void*) {
        if (auto self = weak.lock()) self->controlsStateChanged(*watched);
    });
}

std::shared_ptr<VMPlayerControlsView> XNVoicemailMessageNotificationViewController::playerControlsView()
{
    return playerControlsViewController()->playerControlsView();
}

void XNVoicemailMessageNotificationViewController::controlsStateChanged(VMPlayerControlsView& controls)
{
    KQLogInfo(PHDefaultLog(), "Received a key-value observing notification for key path (%@) object (%@).", "state",
              controls.description());
    // A change from controls other than the current ones is logged but not passed on, so the host
    // follows only the player on screen.
    if (&controls != playerControlsView().get()) return;
    auto context = extensionContext();
    // Stopped and paused both reach the host as paused, so a message that plays to its end also
    // ends the host's playing state. Any other state is not reported.
    if (controls.state() == VMPlayerControlsStatePlaying)
        context->mediaPlayingStarted();
    else if (controls.state() == VMPlayerControlsStateStopped || controls.state() == VMPlayerControlsStatePaused)
        context->mediaPlayingPaused();
}

void XNVoicemailMessageNotificationViewController::playerControllerDidChangeToCurrentTime(VMPlayerController& controller,
                                                                                         float time)
{
    VMMessageViewController::playerControllerDidChangeToCurrentTime(controller, time);
    const auto& message = voicemailMessage();
    // Runs at each time report, and nothing here remembers that the message was marked. Sending a
    // single request depends on this check and the manager. A message already read is not marked,
    // however long it plays.
    if (!message || !VMVoicemailVoicemailUI::shouldMarkAsReadForPlaybackCurrentTime(*message, time)) return;
    KQLogDefault(PHDefaultLog(), "Marking current voicemail as read %@", VMVoicemailLogText(message));
    voicemailManager()->markVoicemailAsRead(message);
}

void XNVoicemailMessageNotificationViewController::didReceiveNotification(const UXNotification& notification)
{
    KQLogInfo(PHDefaultLog(), "Received notification (%@).", notification.identifier);
    KQValue identifier = notification.content.userInfo.get(XNVoicemailIdentifierKey);
    KQLogInfo(PHDefaultLog(), "Retrieving voicemail message matching the specified identifier (%@).",
              identifier.isNumber() ? KQFormat("%llu", static_cast<unsigned long long>(identifier.integerValue()))
                                    : std::string("(null)"));
    // Leaves before the message is set, so a notification with a missing or non-numeric identifier
    // changes nothing on screen.
    if (!identifier.isNumber()) return;
    auto message = voicemailManager()->voicemailWithIdentifier(static_cast<uint64_t>(identifier.integerValue()));
    // The lookup's result is stored without a test here; the playback and delete paths check
    // voicemailMessage() for null themselves.
    setVoicemailMessage(message);
    KQLogInfo(PHDefaultLog(), "Retrieved voicemail message (%@).", VMVoicemailLogText(message));
    reloadData();
}

// Each path must call the completion exactly once. An empty action and an unknown one only
// dismiss, deleting dismisses after the request to trash, and calling back passes the completion
// on.
void XNVoicemailMessageNotificationViewController::didReceiveNotificationResponseCompletionHandler(
    const UXNotificationResponse& response, std::function<void(uint64_t)> completion)
{
    KQLogInfo(PHDefaultLog(), "Received notification response (%@).",
              response.notification.identifier + " " + response.actionIdentifier);
    auto dismiss = [completion] { completion(UXNotificationContentExtensionResponseOptionDismiss); };
    if (response.actionIdentifier.empty()) {
        KQLogInfo(PHDefaultLog(), "Received notification response contains an empty or nil action identifier (%@).",
                  response.notification.identifier);
        dismiss();
        return;
    }
    KQLogInfo(PHDefaultLog(), "Executing action matching the specified identifier (%@).", response.actionIdentifier);
    if (response.actionIdentifier == XNCallPinwallActionIdentifier) {
        callBack(response, completion);
        // Returns without dismissing, since callBack() answers the completion itself, possibly
        // later; falling through would answer it twice.
        return;
    }
    if (response.actionIdentifier == XNVoicemailDeleteMessagePinwallActionIdentifier) {
        // Takes the message on screen, not one looked up from the response. If no message was
        // shown before, the action only logs and dismisses.
        const auto& message = voicemailMessage();
        if (!message) {
            KQLogInfo(PHDefaultLog(), "No voicemail message is shown; nothing to trash.");
        } else {
            KQLogInfo(PHDefaultLog(), "Trashing voicemail message matching the specified identifier (%lu).",
                      message->identifier());
            voicemailManager()->trashVoicemail(message);
        }
    }
    dismiss();
}

void XNVoicemailMessageNotificationViewController::callBack(const UXNotificationResponse& response,
                                                            std::function<void(uint64_t)> completion)
{
    auto dismiss = [completion] { completion(UXNotificationContentExtensionResponseOptionDismiss); };
    const KQDictionary& info = response.notification.content.userInfo;
    KQValue text = info.get(XNDialRequestURLKey);
    // Covers a missing key as well as a value of another type, such as a number.
    if (!text.isString()) {
        KQLogError(PHDefaultLog(), "Could not find a value for key (%@) in the userInfo dictionary (%@).",
                   XNDialRequestURLKey, info);
        dismiss();
        return;
    }
    // The string can hold a phone number, so it is logged as private here and in the lines below.
    KQLogInfo(PHDefaultLog(), "Constructing a URL from the specified string (%{private}@).", text.stringValue());
    auto url = KQURL::URLWithString(text.stringValue());
    // Only a dial request: the notification's data must not open anything else.
    if (!url || url->scheme() != WXDialRequestURLScheme) {
        KQLogError(PHDefaultLog(), "Could not construct a URL from the specified string (%{private}@).", text.stringValue());
        dismiss();
        return;
    }
    KQLogInfo(PHDefaultLog(), "Initiating outgoing call with the specified URL (%{private}@).", url->absoluteString());
    // The completion waits until the open reports back and ignores the outcome, so a refused open
    // also dismisses the notification.
    extensionContext()->openURLCompletionHandler(*url, [dismiss](bool) { dismiss(); });
}

UXNotificationContentExtensionMediaPlayPauseButtonType
XNVoicemailMessageNotificationViewController::mediaPlayPauseButtonType() const
{
    return UXNotificationContentExtensionMediaPlayPauseButtonType::Default;
}

GRRect XNVoicemailMessageNotificationViewController::mediaPlayPauseButtonFrame() const
{
    // playerControlsView() is not const while the host's question is, hence the cast; nothing is
    // changed through it.
    auto self = const_cast<XNVoicemailMessageNotificationViewController*>(this);
    auto controls = self->playerControlsView();
    auto button = controls->playPauseButton;
    auto superview = button->superview();
    auto frame = button->imageView()->frame();
    return superview ? superview->convertRectToView(frame, self->view().get()) : frame;
}

UXColorRef XNVoicemailMessageNotificationViewController::mediaPlayPauseButtonTintColor() const
{
    return UXColor::systemBlueColor();
}

// Neither media method tells the host anything directly. The player's state change comes back
// through controlsStateChanged(), which reports playing or paused.
void XNVoicemailMessageNotificationViewController::mediaPlay() { playerControlsViewController()->play(); }

void XNVoicemailMessageNotificationViewController::mediaPause() { playerControlsViewController()->pause(); }
