/*
 * Shows one voicemail message and drives the audio player it shares with the rest of the app.
 * setRepresentedVoicemail fills the labels, loads the audio and registers for the player's
 * notifications; from then on a periodic callback feeds updateProgress on the main queue, while
 * the notifications keep the play button's image in step. Playback starts at the first appearance
 * and is paused when the screen goes away or the app enters the background. The audio object is
 * fetched again at each use and may be missing, so each use tests it first.
 */
#include "phone/carscreen/PHDashloVoicemailPlayerViewController.h"

#include <cmath>

#include "phone/carscreen/PHDashloContainers.h"
#include "phone/carscreen/PHDashloHardwareControlsBroadcaster.h"
#include "phone/carscreen/PHDashloVoicemailAudio.h"
#include "phone/carscreen/PHDashloVoicemailViewController.h"
#include "phone/shared/PHApplicationServices.h"
#include "phone/shared/PHPreferences.h"
#include "phone/shared/UXImage+CallwrightAdditions.h"
#include "platform/core/KQFormat.h"
#include "platform/intl/KQDateFormatter.h"
#include "platform/stores/telephony/WXDialRequest.h"
#include "platform/stores/telephony/WXHandle.h"
#include "platform/ui/UXApplication.h"
#include "platform/ui/UXCarPalette.h"
#include "platform/ui/UXFont.h"
#include "platform/ui/UXLayoutConstraint.h"

KQ_REGISTER_CLASS(PHDashloVoicemailPlayerViewController)

namespace {
std::shared_ptr<UXButton> playerButton(const char* image) {
    auto button = UXButton::initWithFrame({});
    button->_setButtonType(UXButtonType::System);
    button->setImageForState(UXImageCallwrightAdditions::phDashloImageNamed(image), UXControlState::Normal);
    // Left on, the autoresizing mask would add constraints of its own that compete with those made
    // in loadView.
    button->setTranslatesAutoresizingMaskIntoConstraints(false);
    return button;
}

std::shared_ptr<UXLabel> playerLabel(const UXFontRef& font) {
    auto label = UXLabel::initWithFrame({});
    label->setTranslatesAutoresizingMaskIntoConstraints(false);
    label->setFont(font);
    label->setTextColor(UXColor::whiteColor());
    label->setTextAlignment(UXTextAlignment::Center);
    label->setText("");
    label->setBackgroundColor(UXCarExtraDarkGrayColor());
    return label;
}

// "%02d:%02d" of whole seconds, truncated toward zero.
std::string clock(double seconds) {
    // 75.9 seconds become 75 and read 01:15. Minutes do not roll over into hours, so 3700 seconds
    // read 61:40.
    const auto whole = static_cast<int64_t>(seconds);
    return KQFormat("%02d:%02d", static_cast<int>(whole / 60), static_cast<int>(whole % 60));
}
}  // namespace

std::shared_ptr<PHDashloVoicemailPlayerViewController> PHDashloVoicemailPlayerViewController::init() {
    auto made = std::shared_ptr<PHDashloVoicemailPlayerViewController>(new PHDashloVoicemailPlayerViewController());
    made->_initDashloController();
    made->firstAppearanceEvent_ = true;
    return made;
}

PHDashloVoicemailPlayerViewController::~PHDashloVoicemailPlayerViewController() {
    // These are the registrations for the message set last, since setRepresentedVoicemail clears
    // the list before filling it again.
    for (const auto& token : playerObservers_) KQNotificationCenter::defaultCenter().removeObserver(token);
}

void PHDashloVoicemailPlayerViewController::loadView() {
    // No title of its own: the bar's back button already names the Voicemail tab it returns to, and the
    // screen names the caller.
    auto root = UXView::initWithFrame({0, 0, 400, 240});
    root->setBackgroundColor(UXCarExtraDarkGrayColor());
    setView(root);
    // shared_from_this needs an object already owned by a shared_ptr. init creates that owner
    // before it does anything else, so the view must not be loaded from the constructor.
    auto self = std::static_pointer_cast<PHDashloVoicemailPlayerViewController>(shared_from_this());
    progressView_ = PHDashloProgressView::initWithFrame({0, 0, 50, 20});
    progressView_->setTranslatesAutoresizingMaskIntoConstraints(false);
    callBackButton_ = playerButton("dashlo_voicemail_callback");
    callBackButton_->addTargetActionForControlEvents(self, &PHDashloVoicemailPlayerViewController::callBackButtonTapped,
                                                     UXControlEvents::TouchUpInside);
    rewindButton_ = playerButton("dashlo_voicemail_15back");
    rewindButton_->addTargetActionForControlEvents(self, &PHDashloVoicemailPlayerViewController::rewindButtonTapped,
                                                   UXControlEvents::TouchUpInside);
    playPauseButton_ = playerButton("dashlo_voicemail_play");
    playPauseButton_->addTargetActionForControlEvents(self, &PHDashloVoicemailPlayerViewController::playPauseButtonTapped,
                                                      UXControlEvents::TouchUpInside);
    nameLabel_ = playerLabel(UXFont::systemFontOfSizeWeight(16, UXFontWeight::Bold));
    detailLabel_ = playerLabel(UXFont::systemFontOfSize(16));
    for (const std::shared_ptr<UXView>& v :
         {std::shared_ptr<UXView>(progressView_), std::shared_ptr<UXView>(callBackButton_), std::shared_ptr<UXView>(rewindButton_),
          std::shared_ptr<UXView>(playPauseButton_), std::shared_ptr<UXView>(nameLabel_), std::shared_ptr<UXView>(detailLabel_)})
        root->addSubview(v);
    // The chain hangs from the top edge and has no pin at the bottom, so extra height ends up
    // below the buttons.
    auto constraints = UXLayoutConstraint::constraintsWithVisualFormat(
        "V:|-8.5-[nameLabel]-2-[progressView]-4.5-[detailLabel]-32-[playPauseButton]", {},
        {{"playPauseButton", playPauseButton_}, {"progressView", progressView_}, {"nameLabel", nameLabel_},
         {"detailLabel", detailLabel_}, {"callBackButton", callBackButton_}});
    // Only the views of the vertical chain are centered. The other two buttons take their place
    // from the play button and move with it.
    for (const std::shared_ptr<UXView>& v : {std::shared_ptr<UXView>(nameLabel_), std::shared_ptr<UXView>(detailLabel_),
                                             std::shared_ptr<UXView>(playPauseButton_), std::shared_ptr<UXView>(progressView_)})
        constraints.push_back(v->centerXAnchor().constraintEqualToAnchor(root->centerXAnchor()));
    constraints.push_back(callBackButton_->centerYAnchor().constraintEqualToAnchor(playPauseButton_->centerYAnchor()));
    constraints.push_back(rewindButton_->centerYAnchor().constraintEqualToAnchor(playPauseButton_->centerYAnchor()));
    // With three buttons of 105 and two gaps of 8.5 the row is 332 wide, which fits the initial
    // width of 400.
    constraints.push_back(callBackButton_->leftAnchor().constraintEqualToAnchor(playPauseButton_->rightAnchor(), 8.5));
    // The constant is negative because the rewind button's right edge lies to the left of the play
    // button's left edge.
    constraints.push_back(rewindButton_->rightAnchor().constraintEqualToAnchor(playPauseButton_->leftAnchor(), -8.5));
    for (const auto& button : {rewindButton_, playPauseButton_, callBackButton_}) {
        // With no second anchor the constant alone sets the size, so the buttons keep 105 by 43.5
        // whatever their image measures.
        constraints.push_back(UXLayoutConstraint::constraintWithAnchors(button->widthAnchor(), UXLayoutRelation::Equal, std::nullopt, 1, 105));
        constraints.push_back(UXLayoutConstraint::constraintWithAnchors(button->heightAnchor(), UXLayoutRelation::Equal, std::nullopt, 1, 43.5));
    }
    UXLayoutConstraint::activateConstraints(constraints);
}

void PHDashloVoicemailPlayerViewController::viewWillDisappear(bool animated) {
    PHDashloGenericViewController::viewWillDisappear(animated);
    // The player does not belong to this screen, so without the pause the message would go on
    // sounding after the screen has gone.
    if (auto audio = PHDashloSharedVoicemailAudio()) {
        audio->pause();
        audio->endInterruption();
    }
}

void PHDashloVoicemailPlayerViewController::viewDidAppear(bool animated) {
    PHDashloGenericViewController::viewDidAppear(animated);
    // Only the first appearance starts playback. When the screen comes back after being covered,
    // the message stays paused until the user taps play.
    if (!firstAppearanceEvent_) return;
    if (auto audio = PHDashloSharedVoicemailAudio()) audio->play();
    // Cleared even when there was no audio object, so a later appearance does not start playback
    // unexpectedly.
    firstAppearanceEvent_ = false;
}

void PHDashloVoicemailPlayerViewController::showPlayPauseImage(const char* name) {
    // The name is recorded even while there is no button yet, so playPauseImageName() can be read
    // before the view has loaded.
    playPauseImageName_ = name;
    if (playPauseButton_) playPauseButton_->setImageForState(UXImageCallwrightAdditions::phDashloImageNamed(name), UXControlState::Normal);
}

void PHDashloVoicemailPlayerViewController::updatePlayPauseButton() {
    auto audio = PHDashloSharedVoicemailAudio();
    // A missing player counts as not playing and shows the play image.
    showPlayPauseImage(audio && audio->isPlaying() ? "dashlo_voicemail_pause" : "dashlo_voicemail_play");
}

void PHDashloVoicemailPlayerViewController::playPauseButtonTapped(UXControl&) {
    auto audio = PHDashloSharedVoicemailAudio();
    if (!audio) return;
    // The image follows the command at once instead of waiting for the player. The start and rate
    // notifications later run updatePlayPauseButton, which sets it again from the player's real
    // state.
    if (audio->isPlaying()) {
        audio->pause();
        showPlayPauseImage("dashlo_voicemail_play");
    } else {
        audio->play();
        showPlayPauseImage("dashlo_voicemail_pause");
    }
}

void PHDashloVoicemailPlayerViewController::rewindButtonTapped(UXControl&) {
    auto audio = PHDashloSharedVoicemailAudio();
    if (!audio) return;
    // A player that has no current time yet counts as being at the start.
    const float elapsed = static_cast<float>(audio->currentTime().value_or(0));
    // At 42.8 seconds the target is 27.8, cut to 27. At 9 seconds the difference is negative, so
    // playback returns to 0.
    const float target = std::max(0.0f, elapsed - 15.0f);
    audio->seekToTime(std::trunc(target));
}

void PHDashloVoicemailPlayerViewController::callBackButtonTapped(UXControl&) {
    // Pausing comes before the checks, so the message falls silent even when no call can be made
    // afterwards.
    if (auto audio = PHDashloSharedVoicemailAudio()) audio->pause();
    if (!voicemail_) return;
    // The message's callback number takes precedence, and the sender's number serves only when
    // that one is empty.
    const std::string number =
        !voicemail_->callbackDestinationID().empty() ? voicemail_->callbackDestinationID() : voicemail_->senderDestinationID();
    auto manager = XNApplicationServices::sharedInstance()->callProviderManager();
    auto provider = manager ? manager->telephonyProvider() : nullptr;
    // The manager and its provider can each be missing. Both cases end here, before a request is
    // built on a null provider.
    if (!provider) {
        KQLogError(PHDefaultLog(), "Could not initiate dial request, the telephone call provider is nil.");
        return;
    }
    auto request = WXDialRequest::initWithProvider(provider);
    request->setHandle(WXHandle::initWithTypeValue(WXHandleType::PhoneNumber, number));
    // An invalid request is not asked for its URL. That case and a valid request without a URL
    // share the error path below.
    auto url = request->isValid() ? request->URL() : std::nullopt;
    if (!url) {
        KQLogError(PHDefaultLog(), "Could not dial the specified telephone number (%{private}@), invalid dial request (%{private}@)",
                   number, request->description());
        return;
    }
    UXApplication::sharedApplication()->openURLOptionsCompletionHandler(*url, {});
}

void PHDashloVoicemailPlayerViewController::hardwareControlEventNotification(const KQNotification& notification) {
    KQLogDefault(PHDefaultLog(), "PHDashlokVoicemailPlayerController received hardware control event notification: %@",
                 KQValue(notification.userInfo).description());
    // The loaded view is also what makes callBackButton_ valid for the dereference at the end,
    // since loadView creates it.
    if (!isViewLoaded() || UXApplication::sharedApplication()->isSuspended()) return;
    const std::string button = notification.userInfo.get(kPHDashloHardwareControlButtonNameKey).stringValue();
    // The green and the white telephone button both mean call back here; other hardware buttons
    // are ignored.
    if (button != kPHDashloHardwareControlButtonGreenTelephone && button != kPHDashloHardwareControlButtonWhiteTelephone) return;
    callBackButtonTapped(*callBackButton_);
}

std::string PHDashloVoicemailPlayerViewController::detailStringForVoicemail(const VMVoicemail& voicemail) {
    auto store = XNApplicationServices::sharedInstance()->suggestedContactStore();
    // Without a contact store there is no label, and the detail text falls back to the date alone.
    auto label = store ? PHDashloVoicemailDisplayLabel(voicemail, store) : std::nullopt;
    auto formatter = KQDateFormatter::init();
    formatter->setDateStyle(KQDateFormatterStyle::Short);
    formatter->setTimeStyle(KQDateFormatterStyle::None);
    // Days close to the present are written as words where the language has them. With the label
    // "mobile" and the date text "Yesterday" the line reads "mobile — Yesterday".
    formatter->setDoesRelativeDateFormatting(true);
    const std::string date = formatter->stringFromDate(voicemail.date()).value_or("");
    if (label && !label->empty()) return *label + " \u2014 " + date;
    return date;
}

void PHDashloVoicemailPlayerViewController::setRepresentedVoicemail(VMVoicemailRef voicemail) {
    // The list calls this before it pushes the screen, so the view may not exist yet. The labels
    // and the progress view filled below are created in loadView.
    loadViewIfNeeded();
    voicemail_ = std::move(voicemail);
    if (!voicemail_) return;
    auto store = XNApplicationServices::sharedInstance()->suggestedContactStore();
    // The name is empty without a contact store as well as for a message without a sender number;
    // both are shown as UNKNOWN.
    std::string name = store ? PHDashloVoicemailDisplayName(*voicemail_, store) : std::string();
    nameLabel_->setText(name.empty() ? PHDashloLocalizedString("UNKNOWN") : name);
    detailLabel_->setText(detailStringForVoicemail(*voicemail_));
    // The timeline gives the message's length from the start, before its audio has loaded.
    updateProgress(0, voicemail_->duration());
    auto self = std::static_pointer_cast<PHDashloVoicemailPlayerViewController>(shared_from_this());
    // A message without a data URL still gets its texts and its timeline, but no audio is loaded
    // for it.
    if (auto audio = PHDashloSharedVoicemailAudio(); audio && voicemail_->dataURL()) {
        // The periodic callback holds the screen, as the shared player keeps it until the next message loads.
        std::weak_ptr<PHDashloVoicemailAudio> weakAudio = audio;
        audio->loadAudioWithObserverForInterval(voicemail_->dataURL()->path(), 0.01, [self, weakAudio](double elapsed) {
            // The callback holds the audio object weakly because the player keeps the callback; a
            // strong reference would make the player keep itself alive.
            auto audio = weakAudio.lock();
            if (!audio) return;
            audio->currentAssetDurationWithBlock([self, elapsed](double duration) {
                // The labels and the progress view belong to the main queue, so the update is sent
                // there whichever thread delivers the duration.
                KQQueue::main()->async([self, elapsed, duration] { self->updateProgress(elapsed, duration); });
            });
        });
    }
    auto& center = KQNotificationCenter::defaultCenter();
    // The old registrations go first. Otherwise a second message on the same screen would make
    // every handler run twice for each notification.
    for (const auto& token : playerObservers_) center.removeObserver(token);
    playerObservers_.clear();
    // Unlike the periodic callback, these registrations do not hold the screen.
    std::weak_ptr<PHDashloVoicemailPlayerViewController> weak = self;
    auto observe = [&](const char* name, void (PHDashloVoicemailPlayerViewController::*handler)(const KQNotification&)) {
        playerObservers_.push_back(center.addObserver<PHDashloVoicemailPlayerViewController>(
            weak, name, nullptr, nullptr, [handler](PHDashloVoicemailPlayerViewController& me, const KQNotification& n) { (me.*handler)(n); }));
    };
    // updatePlayPauseButton takes no notification, so it does not fit the member pointer that
    // observe expects and gets its own adapter.
    auto update = [](PHDashloVoicemailPlayerViewController& me, const KQNotification&) { me.updatePlayPauseButton(); };
    for (const char* name : {kPHVoicemailPlayerControllerDidStartPlayingNotification, kPHVoicemailPlayerControllerRateChangedNotification})
        playerObservers_.push_back(center.addObserver<PHDashloVoicemailPlayerViewController>(weak, name, nullptr, nullptr, update));
    observe(kPHVoicemailPlayerControllerDidPlayToEndNotification, &PHDashloVoicemailPlayerViewController::_handleVoicemailPlayerDidPlayToEnd);
    observe(UXApplicationDidEnterBackgroundNotification, &PHDashloVoicemailPlayerViewController::_handleApplicationDidEnterBackgroundNotification);
}

void PHDashloVoicemailPlayerViewController::updateProgress(double elapsedSeconds, double durationSeconds) {
    const float elapsed = static_cast<float>(elapsedSeconds);
    const float duration = static_cast<float>(durationSeconds);
    // An unknown or zero duration gives no ratio: nothing moves and nothing is marked read until it is known.
    if (!std::isfinite(duration) || duration <= 0 || !std::isfinite(elapsed)) return;
    // At 30 of 40 seconds the ratio is 0.75 and the labels read 00:30 and -00:10.
    const float progress = elapsed / duration;
    progressView_->setProgress(progress);
    // A slightly negative time reads 00:00. In the same way, a position past the end leaves the
    // remaining time at -00:00.
    progressView_->elapsedLabel()->setText(clock(std::max(0.0f, elapsed)));
    // Both times are truncated separately, so they need not add up to the length: 10.5 of 20
    // seconds shows 00:10 and -00:09.
    const float remaining = duration - elapsed;
    progressView_->remainingLabel()->setText('-' + clock(std::max(0.0f, remaining)));
    // The comparison is strict: 30 of 40 seconds does not mark the message, 31 seconds (0.775)
    // does. The call is repeated at later updates beyond that point, not made just once on
    // crossing it.
    if (progress > 0.75f && voicemail_)
        if (auto manager = XNApplicationServices::sharedInstance()->voicemailManager()) manager->markVoicemailAsRead(voicemail_);
}

void PHDashloVoicemailPlayerViewController::_handleVoicemailPlayerDidPlayToEnd(const KQNotification&) {
    // Going back to 0 lets the next tap on play start the message from the beginning.
    if (auto audio = PHDashloSharedVoicemailAudio()) {
        audio->pause();
        audio->seekToTime(0);
    }
    // Done after the pause, so that isPlaying() already reports the stopped state and the play
    // image returns.
    updatePlayPauseButton();
}

void PHDashloVoicemailPlayerViewController::_handleApplicationDidEnterBackgroundNotification(const KQNotification& notification) {
    KQLogDefault(PHDefaultLog(), "%@ is handling <%@>", className(), notification.name);
    // A screen that is not in a window leaves the shared player alone, since what is sounding may
    // not be its message.
    if (!isViewLoaded() || !view()->window()) return;
    if (auto audio = PHDashloSharedVoicemailAudio()) {
        audio->pause();
        audio->endInterruption();
    }
}
