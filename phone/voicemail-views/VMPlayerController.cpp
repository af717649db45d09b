/*
 * Wraps one media player so that playback, its audio session and the proximity sensor move
 * together. Construction funnels through initWithPlayer, which mirrors the player's state and
 * registers observers that hold the controller weakly. Player changes then flow into the setters
 * and out to the delegate, while system notifications pass through handle() to a private worker on
 * the main queue. audioSessionActive_ is the shared gate: playback starts only when it is true,
 * session notifications are observed only while it is set, and proximity monitoring is wanted only
 * under it. It must therefore be updated before updateProximityMonitoring reads it.
 */
#include "phone/voicemail-views/VMPlayerController.h"

#include <cmath>
#include <limits>

#include "phone/voicemail-views/MDAudioSession+VoicemailUI.h"
#include "platform/core/KQFormat.h"
#include "platform/kits/voicemail/VMVoicemail.h"
#include "platform/log/KQLog.h"
#include "platform/media/MDAudioSession.h"
#include "platform/ui/UXAccessibility.h"
#include "platform/ui/UXScreen.h"

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

std::string urlText(const std::optional<KQURL>& url) { return url ? url->absoluteString() : std::string("(null)"); }

}  // namespace

std::shared_ptr<VMPlayerController> VMPlayerController::initWithURL(const KQURL& url)
{
    // The shared construction path knows only the item, so the URL is recorded afterwards. Here
    // the item already matches it, which is why setURL is not used.
    auto controller = initWithPlayerItem(MDPlayerItem::playerItemWithURL(url));
    controller->url_ = url;
    return controller;
}

std::shared_ptr<VMPlayerController> VMPlayerController::initWithPlayerItem(MDPlayerItemRef item)
{
    auto player = MDPlayer::playerWithPlayerItem(std::move(item));
    // At the end of an item the player pauses in place; itemEnded then calls stop, which rewinds
    // to 0 and gives up the session.
    player->setActionAtItemEnd(MDPlayerActionAtItemEnd::Pause);
    player->setAllowsExternalPlayback(false);
    return initWithPlayer(player);
}

std::shared_ptr<VMPlayerController> VMPlayerController::initWithPlayer(MDPlayerRef player)
{
    // The constructor is protected, so make_shared cannot reach it. The object must be owned by a
    // shared_ptr before the observing calls below, because they use shared_from_this.
    auto controller = std::shared_ptr<VMPlayerController>(new VMPlayerController());
    controller->player_ = player;
    std::weak_ptr<VMPlayerController> weak = controller;
    if (player) {
        // The mirrors are seeded directly, with no delegate calls. The setters compare against
        // these values, so a later callback that reports the same value is dropped.
        controller->rate_ = player->rate();
        controller->status_ = int64_t(player->status());
        controller->timeControlStatus_ = int64_t(player->timeControlStatus());
        // Ticks are asked for every 1/100 of a second on the main queue. The time passed to the
        // block is ignored, and the delegate gets a fresh currentTime() instead.
        controller->timeObserver_ = player->addPeriodicTimeObserverForIntervalQueueUsingBlock(
            MDTimeMake(1, 100), KQQueue::main(), [weak](MDTime) {
                auto self = weak.lock();
                if (!self) return;
                if (auto delegate = self->delegate()) delegate->playerControllerDidChangeToCurrentTime(*self, self->currentTime());
            });
        // A raw pointer keeps the player from being owned by its own observers. It is read only
        // after weak.lock() succeeds, and a live controller holds the same player in player_,
        // which is not reassigned after construction.
        MDPlayer* raw = player.get();
        controller->playerTokens_.push_back(player->rateObservable().addObserver(
            nullptr, [weak, raw](const float&, const float&, void*) {
                if (auto self = weak.lock()) self->setRate(raw->rate());
            }));
        controller->playerTokens_.push_back(player->statusObservable().addObserver(
            nullptr, [weak, raw](const int64_t&, const int64_t&, void*) {
                if (auto self = weak.lock()) self->setStatus(int64_t(raw->status()));
            }));
        controller->playerTokens_.push_back(player->timeControlStatusObservable().addObserver(
            nullptr, [weak, raw](const int64_t&, const int64_t&, void*) {
                if (auto self = weak.lock()) self->setTimeControlStatus(int64_t(raw->timeControlStatus()));
            }));
        controller->observeCurrentItemDuration();
    }
    // A null sender means that the end and failure of any item arrive here, including items of
    // other players. This survives a replaced item without registering again, but itemEnded and
    // itemFailed must compare the sender with the current item.
    controller->observe(controller->itemNotifications_, MDPlayerItemDidPlayToEndTimeNotification, nullptr,
                        &VMPlayerController::handlePlayerItemDidPlayToEndTimeNotification);
    controller->observe(controller->itemNotifications_, MDPlayerItemFailedToPlayToEndTimeNotification, nullptr,
                        &VMPlayerController::handlePlayerItemFailedToPlayToEndTimeNotification);
    return controller;
}

VMPlayerController::~VMPlayerController()
{
    // Inline, because the weak handle to this controller is already gone.
    if (audioSessionActive_) {
        KQLogInfo(VMInterfaceLog(), "%@ is dectivating an audio session.", description());
        // The flag is cleared only if the deactivation reports success, as in
        // deactivateAudioSession.
        audioSessionActive_ = !deactivateVoicemailAudioSession(*MDAudioSession::sharedInstance());
    }
    auto device = UXDevice::currentDevice();
    // proximityNotification_ is set only when this controller switched monitoring on, so
    // monitoring enabled by someone else is left alone here.
    if (proximityNotification_ && device->isProximityMonitoringEnabled()) device->setProximityMonitoringEnabled(false);
    playerTokens_.clear();
    durationToken_.invalidate();
    removeAll(itemNotifications_);
    removeAll(sessionNotifications_);
    KQNotificationCenter::defaultCenter().removeObserver(proximityNotification_);
}

// Adds one notification observer and appends its token to the given list, so that a group can be
// dropped together by removeAll. The block captures the controller weakly and does nothing once it
// is gone; the caller must keep the token to be able to unregister.
void VMPlayerController::observe(std::vector<KQObserverToken>& into, const char* name, const KQObject* sender,
                                 void (VMPlayerController::*handler)(const KQNotification&))
{
    std::weak_ptr<VMPlayerController> weak = std::static_pointer_cast<VMPlayerController>(shared_from_this());
    into.push_back(KQNotificationCenter::defaultCenter().addObserverForName(
        name, sender, nullptr, [weak, handler](const KQNotification& n) {
            if (auto self = weak.lock()) ((*self).*handler)(n);
        }));
}

void VMPlayerController::removeAll(std::vector<KQObserverToken>& tokens)
{
    for (const auto& token : tokens) KQNotificationCenter::defaultCenter().removeObserver(token);
    tokens.clear();
}

// Follows the duration of whichever item is current now. The observation belongs to one item, so
// this must run again after each replacement; the old token is dropped first, even when there is
// no new item to follow.
void VMPlayerController::observeCurrentItemDuration()
{
    durationToken_.invalidate();
    auto item = player_ ? player_->currentItem() : nullptr;
    if (!item) return;
    std::weak_ptr<VMPlayerController> weak = std::static_pointer_cast<VMPlayerController>(shared_from_this());
    durationToken_ = item->durationObservable().addObserver(nullptr, [weak](const MDTime&, const MDTime&, void*) {
        auto self = weak.lock();
        if (!self) return;
        if (auto delegate = self->delegate()) delegate->playerControllerDidChangeToDuration(*self, self->duration());
    });
}

// The not-a-number result compares unequal to everything, itself included, so callers have to test
// for it with isnan rather than with ==.
float VMPlayerController::currentTime() const
{
    if (!player_) return kNaN;
    return static_cast<float>(MDTimeGetSeconds(player_->currentTime()));
}

double VMPlayerController::duration() const
{
    auto item = player_ ? player_->currentItem() : nullptr;
    return MDTimeGetSeconds(item ? item->duration() : kMDTimeIndefinite);
}

// ---- item

void VMPlayerController::setURL(const std::optional<KQURL>& url)
{
    // An equal URL is a no-op, with one exception: an empty URL still goes on when the player has
    // an item. For example, a controller made from an item has no url_, yet setURL(nullopt) must
    // still remove that item.
    if (url == url_ && (url || !player_ || !player_->currentItem())) return;
    url_ = url;
    setPlayerItem(url ? MDPlayerItem::playerItemWithURL(*url) : nullptr);
}

void VMPlayerController::setPlayerItem(MDPlayerItemRef item)
{
    // Without a player the item is simply dropped. The same item again is ignored, so its position
    // is not disturbed.
    if (!player_ || item == player_->currentItem()) return;
    // The old duration observation ends before the swap, so the delegate hears nothing more about
    // the outgoing item.
    durationToken_.invalidate();
    player_->replaceCurrentItemWithPlayerItem(std::move(item));
    observeCurrentItemDuration();
}

// ---- mirrors

void VMPlayerController::setRate(float rate)
{
    if (rate == rate_) return;
    if (auto d = delegate()) d->playerControllerWillChangeToRate(*this, rate);
    rate_ = rate;
    if (auto d = delegate()) d->playerControllerDidChangeToRate(*this, rate);
}

void VMPlayerController::setStatus(int64_t status)
{
    if (status == status_) return;
    if (auto d = delegate()) d->playerControllerWillChangeToStatus(*this, status);
    status_ = status;
    if (auto d = delegate()) d->playerControllerDidChangeToStatus(*this, status);
}

void VMPlayerController::setTimeControlStatus(int64_t status)
{
    if (status == timeControlStatus_) return;
    if (auto d = delegate()) d->playerControllerWillChangeToTimeControlStatus(*this, status);
    timeControlStatus_ = status;
    if (auto d = delegate()) d->playerControllerDidChangeToTimeControlStatus(*this, status);
}

// ---- playback

void VMPlayerController::play()
{
    KQLogInfo(VMInterfaceLog(), "Play requested for item at %@", urlText(url_));
    // The session must be active before the player starts. If activation fails the flag stays
    // false and the next line leaves the player untouched, so a caller cannot assume that play()
    // leads to sound.
    if (!audioSessionActive_) activateAudioSession();
    if (audioSessionActive_ && player_) player_->play();
}

void VMPlayerController::pause()
{
    KQLogInfo(VMInterfaceLog(), "Pause requested for item at %@", urlText(url_));
    if (player_) player_->pause();
}

// Pausing comes first so that nothing is playing when the session is released, and the seek to 0
// makes the next play start from the beginning. Use pause() to keep both the position and the
// session.
void VMPlayerController::stop()
{
    KQLogInfo(VMInterfaceLog(), "Stop requested for item at %@", urlText(url_));
    pause();
    seekToTime(0);
    if (audioSessionActive_) deactivateAudioSession();
}

void VMPlayerController::playURL(const std::optional<KQURL>& url)
{
    // With the URL already held, the item and its position stay, so this resumes rather than
    // restarts.
    setURL(url);
    play();
}

void VMPlayerController::seekToTime(float seconds)
{
    // Both delegate calls are made even when there is no player to seek.
    if (auto d = delegate()) d->playerControllerWillSeekToTime(*this, seconds);
    if (player_) player_->seekToTime(MDTimeMakeWithSeconds(seconds, 1));
    if (auto d = delegate()) d->playerControllerDidSeekToTime(*this, seconds);
}

// ---- audio session

void VMPlayerController::activateAudioSession()
{
    if (audioSessionActive_) return;
    KQLogInfo(VMInterfaceLog(), "%@ is activating an audio session.", description());
    // A failed activation passes false, which equals the current flag, so no observers are added.
    setAudioSessionActive(activateVoicemailAudioSession(*MDAudioSession::sharedInstance()));
    updateProximityMonitoring();
}

void VMPlayerController::deactivateAudioSession()
{
    if (!audioSessionActive_) return;
    KQLogInfo(VMInterfaceLog(), "%@ is dectivating an audio session.", description());
    // The result is inverted: a successful deactivation passes false and drops the session
    // observers, while a failed one passes true and leaves the flag and observers as they were.
    setAudioSessionActive(!deactivateVoicemailAudioSession(*MDAudioSession::sharedInstance()));
    updateProximityMonitoring();
}

// Records the flag and matches the session observers to it; it does not touch the audio session
// itself. The early return on an unchanged value prevents a second set of observers, which would
// run every handler twice.
void VMPlayerController::setAudioSessionActive(bool active)
{
    if (active == audioSessionActive_) return;
    audioSessionActive_ = active;
    if (!active) {
        removeAll(sessionNotifications_);
        return;
    }
    observe(sessionNotifications_, MDAudioSessionInterruptionNotification, nullptr,
            &VMPlayerController::handleAudioSessionInterruptionNotification);
    observe(sessionNotifications_, MDAudioSessionRouteChangeNotification, nullptr,
            &VMPlayerController::handleAudioSessionRouteChangeNotification);
    observe(sessionNotifications_, MDAudioSessionMediaServicesWereLostNotification, nullptr,
            &VMPlayerController::handleAudioSessionMediaServicesWereLostNotification);
    observe(sessionNotifications_, MDAudioSessionMediaServicesWereResetNotification, nullptr,
            &VMPlayerController::handleAudioSessionMediaServicesWereResetNotification);
}

// ---- proximity

bool VMPlayerController::shouldEnableProximityMonitoring() const
{
    if (!audioSessionActive_) return false;
    for (const auto& port : MDAudioSession::sharedInstance()->currentRoute().outputs) {
        if (port.portType == MDAudioSessionPortBuiltInReceiver) return true;
        if (port.portType == MDAudioSessionPortBuiltInSpeaker && UXAccessibility::isScreenReaderRunning()) return true;
    }
    return false;
}

bool VMPlayerController::updateProximityMonitoring()
{
    auto device = UXDevice::currentDevice();
    bool wanted = shouldEnableProximityMonitoring();
    // The device is touched only when its setting differs from what is wanted, so repeated calls
    // do not add observers.
    if (device->isProximityMonitoringEnabled() != wanted) {
        device->setProximityMonitoringEnabled(wanted);
        if (wanted) {
            // observe appends to a list, so a temporary one carries the single token over to
            // proximityNotification_.
            std::vector<KQObserverToken> token;
            observe(token, UXDeviceProximityStateDidChangeNotification, device.get(),
                    &VMPlayerController::handleDeviceProximityStateDidChangeNotificationNotification);
            KQNotificationCenter::defaultCenter().removeObserver(proximityNotification_);
            proximityNotification_ = token.front();
        } else {
            KQNotificationCenter::defaultCenter().removeObserver(proximityNotification_);
            proximityNotification_ = nullptr;
        }
    }
    // Reads the device again instead of returning the wanted value, since the device may not have
    // accepted the change.
    return device->isProximityMonitoringEnabled();
}

// ---- notifications

void VMPlayerController::handle(const KQNotification& notification,
                                void (VMPlayerController::*work)(const KQNotification&))
{
    // The block holds the controller strongly and the notification by value, so both outlive this
    // call if the work is queued. When already on the main queue, the work is finished before
    // handle returns.
    auto self = std::static_pointer_cast<VMPlayerController>(shared_from_this());
    auto run = [self, notification, work] {
        KQLogInfo(VMInterfaceLog(), "%@ is handling <%@>", self->description(), notification.name);
        ((*self).*work)(notification);
    };
    if (KQQueue::main()->isCurrent())
        run();
    else
        KQQueue::main()->async(run);
}

void VMPlayerController::handleAudioSessionInterruptionNotification(const KQNotification& n)
{
    handle(n, &VMPlayerController::interrupted);
}
void VMPlayerController::handleAudioSessionRouteChangeNotification(const KQNotification& n)
{
    handle(n, &VMPlayerController::routeChanged);
}
void VMPlayerController::handleAudioSessionMediaServicesWereLostNotification(const KQNotification& n)
{
    handle(n, &VMPlayerController::mediaServicesLost);
}
void VMPlayerController::handleAudioSessionMediaServicesWereResetNotification(const KQNotification& n)
{
    handle(n, &VMPlayerController::mediaServicesReset);
}
void VMPlayerController::handlePlayerItemDidPlayToEndTimeNotification(const KQNotification& n)
{
    handle(n, &VMPlayerController::itemEnded);
}
void VMPlayerController::handlePlayerItemFailedToPlayToEndTimeNotification(const KQNotification& n)
{
    handle(n, &VMPlayerController::itemFailed);
}
void VMPlayerController::handleDeviceProximityStateDidChangeNotificationNotification(const KQNotification& n)
{
    handle(n, &VMPlayerController::proximityChanged);
}

void VMPlayerController::interrupted(const KQNotification& n)
{
    KQValue type = n.userInfo.get(MDAudioSessionInterruptionTypeKey);
    // A missing or non-numeric type is ignored.
    if (!type.isNumber()) return;
    if (type.integerValue() == int64_t(MDAudioSessionInterruptionType::Began)) {
        // Pausing instead of stopping keeps the position, since stop would seek to 0.
        pause();
        deactivateAudioSession();
    } else if (type.integerValue() == int64_t(MDAudioSessionInterruptionType::Ended)) {
        KQValue option = n.userInfo.get(MDAudioSessionInterruptionOptionKey);
        if (option.isNumber() && option.integerValue() == int64_t(MDAudioSessionInterruptionOptionShouldResume)) play();
    }
}

void VMPlayerController::routeChanged(const KQNotification& n)
{
    KQValue reason = n.userInfo.get(MDAudioSessionRouteChangeReasonKey);
    // Only reasons 1 to 4 cause a new look at the outputs; 0, 5 or a missing reason leaves
    // monitoring as it is.
    if (reason.isNumber() && reason.integerValue() >= 1 && reason.integerValue() <= 4) updateProximityMonitoring();
}

void VMPlayerController::mediaServicesLost(const KQNotification&) { stop(); }

void VMPlayerController::mediaServicesReset(const KQNotification&)
{
    if (auto d = delegate()) d->playerControllerDidReset(*this);
}

void VMPlayerController::itemEnded(const KQNotification& n)
{
    // The sender is compared by address, because the observer hears every item. A late
    // notification from a replaced item must not stop the new one.
    if (player_ && player_->currentItem() && n.object == player_->currentItem().get()) stop();
}

void VMPlayerController::itemFailed(const KQNotification& n)
{
    if (!player_ || !player_->currentItem() || n.object != player_->currentItem().get()) return;
    // The error is optional and only logged; playback stops with or without it.
    if (auto error = n.userInfo.get(MDPlayerItemFailedToPlayToEndTimeErrorKey).objectAs<const KQError>())
        KQLogError(VMInterfaceLog(), "%@", error);
    stop();
}

void VMPlayerController::proximityChanged(const KQNotification&)
{
    if (!audioSessionActive_) return;
    bool near = UXDevice::currentDevice()->proximityState();
    // Status 2 is what isPlaying tests. Bringing the device near at status 0 or 1 calls play, and
    // moving it away at status 2 pauses. Near while at 2, or away while below 2, changes nothing.
    if (timeControlStatus_ < 2 && near)
        play();
    else if (timeControlStatus_ == 2 && !near)
        pause();
}

// The destructor logs this too, so it must not call shared_from_this, which throws once the last
// owner is gone.
std::string VMPlayerController::description() const
{
    return KQFormat("<%@ %p", className(), static_cast<const void*>(this)) +
           KQFormat(" url=%@", urlText(url_)) +
           KQFormat(" audioSessionActive=%ld", int64_t(audioSessionActive_)) +
           KQFormat(" status=%ld", status_) + KQFormat(" timeControlStatus=%ld", timeControlStatus_) + ">";
}
