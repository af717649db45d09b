/*
 * Plays one voicemail asset at a time through a media player that is made on the first load and
 * reused until a reset. Loading records the item and attaches the observers tied to it; play()
 * then takes the audio session, hands the item to the player and starts at once, or waits when the
 * receiver is the picked route. The player's status and rate changes come back through observers,
 * which update the state here and post it as notifications. A reset drops the player, the item and
 * their observers, so nothing plays again until the next load.
 */
#include "phone/Voicemail/PHVoicemailPlayerController.h"

#include "phone/incall/PHAudioDeviceController.h"
#include "phone/shared/PHPreferences.h"
#include "platform/core/KQFormat.h"
#include "platform/core/KQShared.h"
#include "platform/log/KQLog.h"
#include "platform/media/MDAudioSession.h"
#include "platform/stores/telephony/WXTelephonyUtilities.h"
#include "platform/ui/UXScreen.h"

namespace {

void post(const char* name) { KQNotificationCenter::defaultCenter().postNotificationName(name); }

// Rounds down to a whole second, so 7/2 gives 3. A zero timescale, as in the empty time that
// currentTime() gives without a player, counts as 0 and avoids a division by zero.
int64_t wholeSeconds(MDTime time) { return time.timescale == 0 ? 0 : time.value / time.timescale; }

}  // namespace

std::shared_ptr<PHVoicemailPlayerController> PHVoicemailPlayerController::sharedPlayerController()
{
    return KQShared<PHVoicemailPlayerController>::get([] { return init(); });
}

std::shared_ptr<PHVoicemailPlayerController> PHVoicemailPlayerController::init()
{
    auto controller = std::shared_ptr<PHVoicemailPlayerController>(new PHVoicemailPlayerController());
    // The notification centre keeps the block until the destructor removes it, so a strong
    // reference here would keep the controller alive for good.
    std::weak_ptr<PHVoicemailPlayerController> weak = controller;
    controller->routeChange_ = KQNotificationCenter::defaultCenter().addObserverForName(
        MDAudioSessionRouteChangeNotification, nullptr, nullptr, [weak](const KQNotification& n) {
            if (auto self = weak.lock()) self->handleAudioSessionRouteChangeNotification(n);
        });
    return controller;
}

PHVoicemailPlayerController::~PHVoicemailPlayerController()
{
    // This runs while the object is being destroyed, so nothing reached from resetAudioPlayer()
    // may call shared_from_this().
    resetAudioPlayer();
    auto& center = KQNotificationCenter::defaultCenter();
    center.removeObserver(routeChange_);
    center.removeObserver(proximity_);
}

MDTime PHVoicemailPlayerController::duration() const
{
    std::lock_guard lock(durationMutex_);
    return duration_;
}

void PHVoicemailPlayerController::setDuration(MDTime duration)
{
    std::lock_guard lock(durationMutex_);
    duration_ = duration;
}

void PHVoicemailPlayerController::loadAudioWithObserverForIntervalUsingBlock(MDAssetRef asset, MDTime interval,
                                                                             std::function<void(MDTime)> block)
{
    // Without an asset the earlier item, its observers and its status all stay as they were.
    if (!asset) return;
    KQLogDefault(PHDefaultLog(), "PHVoicemailPlayerController: Loading voicemail asset: %@", asset->URL().absoluteString());
    playerItem_ = MDPlayerItem::playerItemWithAsset(asset);
    // The item has to be set first, because a new player is built around it. A reused player keeps
    // its old item until play() swaps it.
    if (!audioPlayer_) _createMDPlayer();
    // Indefinite marks the length as not yet known. It is the state in which
    // currentAssetDurationWithBlock() asks the asset, and it keeps the last message's length from
    // being given for this one.
    setDuration(kMDTimeIndefinite);
    audioPlayer_->seekToTime(kMDTimeZero);
    // The player outlives a load, so the former periodic observer must come off or the blocks of
    // both loads would run.
    if (timeObserver_) audioPlayer_->removeTimeObserver(timeObserver_);
    timeObserver_ = audioPlayer_->addPeriodicTimeObserverForIntervalQueueUsingBlock(interval, KQQueue::main(), std::move(block));
    auto& center = KQNotificationCenter::defaultCenter();
    if (didEnd_) center.removeObserver(didEnd_);
    std::weak_ptr<PHVoicemailPlayerController> weak = std::static_pointer_cast<PHVoicemailPlayerController>(shared_from_this());
    // Bound to this one item, which is why it is registered anew for each load. Reaching the end
    // gives the audio session back, while a pause keeps it.
    didEnd_ = center.addObserverForName(MDPlayerItemDidPlayToEndTimeNotification, playerItem_.get(), nullptr,
                                        [weak](const KQNotification&) {
                                            post(kPHVoicemailPlayerControllerDidPlayToEndNotification);
                                            if (auto self = weak.lock()) {
                                                self->updateProximityMonitoring();
                                                self->endInterruption();
                                            }
                                        });
    // A load reports 1 at once, the same value that playerStatusChanged() gives for a ready
    // player.
    status_ = 1;
    post(kPHVoicemailPlayerControllerStatusChangedNotification);
}

// Needs playerItem_ to be set. The observers added here belong to the player and last across
// loads, unlike the periodic and end observers, which are replaced by each load.
void PHVoicemailPlayerController::_createMDPlayer()
{
    audioPlayer_ = MDPlayer::playerWithPlayerItem(playerItem_);
    audioPlayer_->setActionAtItemEnd(MDPlayerActionAtItemEnd::Pause);
    std::weak_ptr<PHVoicemailPlayerController> weak = std::static_pointer_cast<PHVoicemailPlayerController>(shared_from_this());
    playerTokens_.push_back(audioPlayer_->statusObservable().addObserver(nullptr, [weak](const int64_t&, const int64_t&, void*) {
        if (auto self = weak.lock()) self->playerStatusChanged();
    }));
    playerTokens_.push_back(audioPlayer_->rateObservable().addObserver(nullptr, [weak](const float&, const float&, void*) {
        if (auto self = weak.lock()) self->playerRateChanged();
    }));
    // The start is announced when playback passes a third of a second, not when play() is called.
    // Resuming from a later position does not cross that point.
    didStart_ = audioPlayer_->addBoundaryTimeObserverForTimesQueueUsingBlock(
        {MDTimeMake(1, 3)}, KQQueue::main(), [] { post(kPHVoicemailPlayerControllerDidStartPlayingNotification); });
}

void PHVoicemailPlayerController::playerStatusChanged()
{
    // The local reference keeps the player alive through this method, since the reset below
    // empties the member.
    auto player = audioPlayer_;
    if (!player) return;
    switch (player->status()) {
    case MDPlayerStatus::Unknown:
        status_ = 0;
        break;
    case MDPlayerStatus::ReadyToPlay:
        status_ = 1;
        break;
    case MDPlayerStatus::Failed: {
        auto error = player->error();
        KQLogError(PHDefaultLog(), "PHVoicemailPlayerController encountered an error while loading: %@", error);
        if (error && error->is(MDErrorDomain, int64_t(MDErrorCode::MediaServicesWereReset))) {
            KQLogDefault(PHDefaultLog(), "PHVoicemailPlayerController: media services failed; resetting the player");
            // The reset sets the status to 0, so 2 has to be stored after it. Listeners then get
            // the media services notification, followed by the status change.
            resetAudioPlayer();
            status_ = 2;
            post(PHVoicemailPlayerControllerMediaServicesResetNotification);
        }
        break;
    }
    default:
        KQLogDefault(PHDefaultLog(),
                     "[WARN] PHVoicemailPlayerController encountered an MDPlayerStatus that is not known: %ld. Setting "
                     "status to unknown.",
                     int64_t(player->status()));
        status_ = 0;
        break;
    }
    post(kPHVoicemailPlayerControllerStatusChangedNotification);
}

// A rate change is how a start or a pause shows itself, so the proximity sensor is switched here
// to match.
void PHVoicemailPlayerController::playerRateChanged()
{
    updateProximityMonitoring();
    post(kPHVoicemailPlayerControllerRateChangedNotification);
}

void PHVoicemailPlayerController::play()
{
    // An item comes with a player, as loading sets both and a reset clears both. The code below
    // relies on that when it uses the player unchecked.
    if (!playerItem_) return;
    if (!interrupted_) beginInterruption();
    KQLogDefault(PHDefaultLog(), "PHVoicemailPlayerController: Starting voicemail playback");
    // Swapped only when it differs, so playing again after a pause goes on from the same position.
    if (audioPlayer_->currentItem() != playerItem_) audioPlayer_->replaceCurrentItemWithPlayerItem(playerItem_);
    if (!PHAudioDeviceController::sharedAudioDeviceController()->receiverRouteIsPicked()) {
        _play();
        return;
    }
    waitingForProximity_ = true;
    auto device = UXDevice::currentDevice();
    device->setProximityMonitoringEnabled(true);
    std::weak_ptr<PHVoicemailPlayerController> weak = std::static_pointer_cast<PHVoicemailPlayerController>(shared_from_this());
    // Each wait has its own number. If this play() makes it 5, the timer keeps 5; a pause raises
    // the counter to 6, and the timer then finds no match and does nothing. A second play() in the
    // meantime outdates the first timer in the same way.
    uint64_t generation = ++delayedPlay_;
    KQQueue::main()->after(2.0, [weak, generation] {
        auto self = weak.lock();
        if (self && self->delayedPlay_ == generation) self->_play();
    });
    // Drops the observer of an earlier wait, so that one at most is registered.
    stopObservingProximity();
    proximity_ = KQNotificationCenter::defaultCenter().addObserverForName(
        UXDeviceProximityStateDidChangeNotification, device.get(), nullptr, [weak](const KQNotification& n) {
            if (auto self = weak.lock()) self->_proximityStateChanged(n);
        });
}

void PHVoicemailPlayerController::_proximityStateChanged(const KQNotification&)
{
    // Only the phone coming near starts playback; moving away is ignored and the timer keeps
    // running.
    if (UXDevice::currentDevice()->proximityState()) _play();
}

// The immediate start, the proximity change and the timer all end here. Whichever comes first
// cancels the others.
void PHVoicemailPlayerController::_play()
{
    waitingForProximity_ = false;
    stopObservingProximity();
    // A start already under way drops the delayed one, so it cannot restart what a pause stopped.
    ++delayedPlay_;
    if (audioPlayer_) audioPlayer_->play();
}

void PHVoicemailPlayerController::pause()
{
    KQLogDefault(PHDefaultLog(), "PHVoicemailPlayerController: Pausing voicemail playback");
    std::weak_ptr<PHVoicemailPlayerController> weak = std::static_pointer_cast<PHVoicemailPlayerController>(shared_from_this());
    WXDispatchMainIfNecessary([weak] {
        if (auto self = weak.lock()) self->_pause();
    });
}

// Also ends a wait that has not yet led to playback, by removing the proximity observer and
// outdating the timer. The audio session stays held.
void PHVoicemailPlayerController::_pause()
{
    waitingForProximity_ = false;
    stopObservingProximity();
    ++delayedPlay_;
    if (audioPlayer_) audioPlayer_->pause();
}

void PHVoicemailPlayerController::stopObservingProximity()
{
    KQNotificationCenter::defaultCenter().removeObserver(proximity_);
    proximity_ = nullptr;
}

void PHVoicemailPlayerController::seekToTime(MDTime time)
{
    KQLogDefault(PHDefaultLog(), "PHVoicemailPlayerController: Seeking to time: %@",
                 KQFormat("{%lld/%d}", time.value, time.timescale));
    if (audioPlayer_) audioPlayer_->seekToTime(time);
}

MDTime PHVoicemailPlayerController::currentTime() const { return audioPlayer_ ? audioPlayer_->currentTime() : MDTime{}; }

bool PHVoicemailPlayerController::isPlaying() const
{
    // The rate must be exactly 1, so a player running at another speed does not count as playing.
    return audioPlayer_ && audioPlayer_->rate() == 1 && audioPlayer_->status() == MDPlayerStatus::ReadyToPlay;
}

// Compares whole seconds, so the last fraction counts as the end: 9.7 s of 9.9 s gives 9 >= 9,
// which is true. The length is the stored one, which currentAssetDurationWithBlock() fills in once
// it has loaded.
bool PHVoicemailPlayerController::isAtEnd() const { return wholeSeconds(currentTime()) >= wholeSeconds(duration()); }

MDAssetRef PHVoicemailPlayerController::currentAsset() const { return playerItem_ ? playerItem_->asset() : nullptr; }

void PHVoicemailPlayerController::currentAssetDurationWithBlock(std::function<void(MDTime)> block)
{
    MDTime known = duration();
    auto asset = currentAsset();
    // Only a valid but indefinite length with an asset at hand goes on to load. Anything else is
    // answered at once with the stored value, even an invalid one.
    if (!(MDTimeIsValid(known) && MDTimeIsIndefinite(known)) || !asset) {
        if (block) block(known);
        return;
    }
    std::weak_ptr<PHVoicemailPlayerController> weak = std::static_pointer_cast<PHVoicemailPlayerController>(shared_from_this());
    asset->loadValuesAsynchronouslyForKeysCompletionHandler({"duration"}, [weak, asset, block] {
        // If loading fails the block is not called, so a caller cannot count on an answer. On
        // success it may run off the main thread.
        if (asset->statusOfValueForKeyError("duration") != MDKeyValueStatus::Loaded) return;
        MDTime loaded = asset->durationTime();
        if (auto self = weak.lock()) self->setDuration(loaded);
        if (block) block(loaded);
    });
}

bool PHVoicemailPlayerController::beginInterruption()
{
    if (interrupted_) return true;
    KQLogDefault(PHDefaultLog(), "INTERRUPT: PHVoicemailPlayerController: Begin interruption");
    auto session = MDAudioSession::sharedInstance();
    KQErrorRef error;
    if (!session->setCategory(MDAudioSessionCategoryVoiceMail, &error)) {
        KQLogError(PHDefaultLog(), "INTERRUPT: PHVoicemailPlayerController: Failed to set category: %@", error);
        return false;
    }
    if (!session->setActive(true, &error)) {
        KQLogError(PHDefaultLog(), "INTERRUPT: PHVoicemailPlayerController: Failed to begin interruption: %@", error);
        return false;
    }
    KQLogDefault(PHDefaultLog(), "INTERRUPT: PHVoicemailPlayerController: Successful interruption");
    // Set only after both the category and the activation succeed, so the flag means the session
    // is held. After a failure the next play() tries again.
    interrupted_ = true;
    return true;
}

bool PHVoicemailPlayerController::endInterruption()
{
    KQLogDefault(PHDefaultLog(), "INTERRUPT: PHVoicemailPlayerController: End interruption");
    // A session that was not taken here is left alone.
    if (!interrupted_) return false;
    KQErrorRef error;
    bool ok = MDAudioSession::sharedInstance()->setActiveWithOptions(
        false, MDAudioSessionSetActiveOptionNotifyOthersOnDeactivation, &error);
    if (!ok) KQLogError(PHDefaultLog(), "INTERRUPT: PHVoicemailPlayerController: Failed to end interruption: %@", error);
    // Cleared even when the deactivation fails, so the next play() sets up the session afresh.
    interrupted_ = false;
    return ok;
}

void PHVoicemailPlayerController::updateProximityMonitoring()
{
    // During the wait for the ear isPlaying() is still false, which is why play() turns the sensor
    // on directly instead of calling this.
    bool wanted = PHAudioDeviceController::sharedAudioDeviceController()->receiverRouteIsPicked() && isPlaying();
    UXDevice::currentDevice()->setProximityMonitoringEnabled(wanted);
}

void PHVoicemailPlayerController::handleAudioSessionRouteChangeNotification(const KQNotification& notification)
{
    std::weak_ptr<PHVoicemailPlayerController> weak = std::static_pointer_cast<PHVoicemailPlayerController>(shared_from_this());
    // The reason is read out now because the notification may be gone by the time the main thread
    // runs the block.
    KQValue reason = notification.userInfo.get(MDAudioSessionRouteChangeReasonKey);
    WXDispatchMainIfNecessary([weak, reason] {
        auto self = weak.lock();
        if (self && reason.isNumber() && reason.integerValue() >= 1 && reason.integerValue() <= 4)
            self->updateProximityMonitoring();
    });
}

void PHVoicemailPlayerController::resetAudioPlayer()
{
    // Observation ends first, so that taking the player down is not reported back here. The time
    // observers must also be removed while the player is still held.
    playerTokens_.clear();
    if (audioPlayer_ && didStart_) audioPlayer_->removeTimeObserver(didStart_);
    didStart_ = nullptr;
    if (didEnd_) KQNotificationCenter::defaultCenter().removeObserver(didEnd_);
    didEnd_ = nullptr;
    if (audioPlayer_ && timeObserver_) audioPlayer_->removeTimeObserver(timeObserver_);
    timeObserver_ = nullptr;
    endInterruption();
    interrupted_ = false;
    // The player may be reporting the change that led here: it goes once that report is over.
    if (audioPlayer_) KQQueue::main()->async([player = std::move(audioPlayer_)] {});
    audioPlayer_ = nullptr;
    playerItem_ = nullptr;
    // No notification is posted for this change; a caller that wants listeners to know posts one
    // itself, as playerStatusChanged() does.
    status_ = 0;
}
