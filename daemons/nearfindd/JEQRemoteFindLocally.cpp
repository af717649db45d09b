/*
 * Serves finding in both directions from one shared object. Requests from the watch and
 * system-wide notifications end in the same ping and torch routines, but only the watch is sent a
 * reply. Local clients pass an entitlement check and a waiting limit, then have their requests
 * sent on to the watch; its replies are handed back by request type, in the order of asking.
 * Connections are added and removed on the main queue and requests to the watch are sent from it,
 * so neither the connection map nor the asker lists have a lock. Closures that call back into the
 * object hold it weakly.
 */
#include "daemons/nearfindd/JEQRemoteFindLocally.h"

#include <algorithm>
#include <mutex>

#include "platform/devicelink/QLXSocketLink.h"
#include "platform/ipc/KQCallerLines.h"
#include "platform/dispatch/KQClock.h"
#include "platform/launch/KQDaemonRuntime.h"
#include "platform/fs/KQBundle.h"
#include "platform/launch/KQHomeScreenService.h"
#include "platform/launch/KQSpawn.h"
#include "platform/log/KQLog.h"
#include "platform/notify/KQKelpra.h"
#include "platform/stores/telephony/WXCallCenter.h"

namespace {

KQ_LOG_HANDLE(findLog, "com.orvane.seekwell", "service")

constexpr double kUnixEpochOffset = 978307200;  // 1970 to 2001

// Used both to stamp outgoing requests and to work out the age of incoming ones, so both sides
// count from 1970. A wall reading of 100 becomes 978307300.
double secondsSince1970() { return KQClock::now(KQClockKind::Wall) + kUnixEpochOffset; }

// One per connection: holds the daemon weakly (a connection must not keep
// it) and knows which client it serves. Its calls run on the connection's
// queue, which targets the main queue.
class ClientController : public JEQSeekwellController {
public:
    // The pid is fixed when the connection is accepted, so a client cannot name another one as the
    // asker. If the daemon object is gone, a call ends without effect.
    ClientController(std::weak_ptr<JEQRemoteFindLocally> target, int32_t pid) : target_(std::move(target)), pid_(pid) {}
    void playSoundRemotely() override {
        if (auto t = target_.lock()) t->askWatch(JEQPlaySoundMessageType, pid_);
    }
    void playSoundAndFlashRemotely() override {
        if (auto t = target_.lock()) t->askWatch(JEQPlaySoundAndFlashMessageType, pid_);
    }

private:
    std::weak_ptr<JEQRemoteFindLocally> target_;
    int32_t pid_;
};

// The requests of one client that found its bound of waiting calls full: each is answered didPlay NO,
// neither on the main queue nor on the link's thread (which only counts them), so what is owed is a
// count, never a queue.
class RefusedRequests : public std::enable_shared_from_this<RefusedRequests> {
public:
    RefusedRequests(std::weak_ptr<KQQIPCConnection> connection, int32_t pid) : connection_(std::move(connection)), pid_(pid) {}

    // On the link's thread.
    void refuse(const std::string& selector) {
        // Decided under the lock and acted on after it. Only the refusal that turns `answering_`
        // from false to true starts a drain; later ones just add to the counts. Three quick
        // refusals can therefore cost one block on the global queue that owes three answers.
        bool drain = false;
        {
            std::lock_guard lock(mutex_);
            // Any selector other than the flash one counts as a plain sound request and is
            // answered through playedSound.
            ++(selector == "playSoundAndFlashRemotely" ? owedFlashes_ : owedSounds_);
            drain = !answering_;
            answering_ = true;
        }
        // Counted with every other refusal of its kind: a client that keeps asking cannot fill the log.
        KQCallerLogError(findLog(), "Refused a request of process ID %d: %d of its requests were waiting already",
                         int64_t(pid_), JEQClientWaitingLimit);
        // The block holds a strong reference, so the counts outlive the connection's handler until
        // the drain has finished.
        if (drain) KQQueue::global()->async([self = shared_from_this()] { self->answerOwed(); });
    }

private:
    void answerOwed() {
        // Each pass takes both counts, leaves zeros behind and answers outside the lock, so
        // refuse() never waits for a client proxy. Refusals that arrive meanwhile are picked up by
        // the next pass.
        for (;;) {
            uint64_t sounds = 0, flashes = 0;
            {
                std::lock_guard lock(mutex_);
                sounds = std::exchange(owedSounds_, 0);
                flashes = std::exchange(owedFlashes_, 0);
                // Cleared in the same locked section that finds nothing owed. Cleared any later, a
                // refusal could slip in between, see `answering_` still true and start no drain,
                // and its answer would stay owed until another refusal came.
                if (sounds + flashes == 0) answering_ = false;
            }
            if (sounds + flashes == 0) return;
            // If the connection has gone, the counts already taken are dropped, since nobody is
            // left to answer. The next pass then finds zeros and ends the loop.
            auto connection = connection_.lock();
            auto client = connection ? connection->remoteObjectProxy<JEQWhereIsMyCompanionConnectionProtocol>() : nullptr;
            for (; client && sounds > 0; --sounds) client->playedSound(false);
            for (; client && flashes > 0; --flashes) client->playedSoundAndLED(false);
        }
    }
    // Weak because the connection's waiting-limit handler owns this object; a strong reference
    // back would keep both alive for good.
    std::weak_ptr<KQQIPCConnection> connection_;
    int32_t pid_;
    // Guards the two counts and `answering_`, which the link's thread and the draining block
    // share.
    std::mutex mutex_;
    uint64_t owedSounds_ = 0, owedFlashes_ = 0;
    bool answering_ = false;
};

}  // namespace

// Two steps, because setUp() calls shared_from_this(), which works only once a shared_ptr owns the
// object. Doing that work in the constructor would throw.
std::shared_ptr<JEQRemoteFindLocally> JEQRemoteFindLocally::init() {
    auto self = std::shared_ptr<JEQRemoteFindLocally>(new JEQRemoteFindLocally());
    self->setUp();
    return self;
}

// Takes back what was registered outside the object. Weak references no longer lock at this point,
// so an invalidation handler set off by the last line finds no finder to update and leaves the map
// being walked alone.
JEQRemoteFindLocally::~JEQRemoteFindLocally() {
    for (const auto& token : wxObservers_) KQNotificationCenter::defaultCenter().removeObserver(token);
    stopObservingPlayer();
    for (int token : systemTokens_) KQKelpra::cancel(token);
    if (flashScheduler_) flashScheduler_->cancel();
    if (trovikService_) trovikService_->removeDelegate(this);
    if (localListener_) localListener_->invalidate();
    for (const auto& [pid, connection] : localConnections_) connection->invalidate();
}

void JEQRemoteFindLocally::setUp() {
    std::weak_ptr<JEQRemoteFindLocally> weak = shared_from_this();
    beginObservingWXChanges();

    // The rows hold captureless functions taking the object as an argument, so the table itself
    // keeps nothing alive. Whether the ping played is ignored here, as a notification has no one
    // to answer.
    const std::pair<const char*, void (*)(JEQRemoteFindLocally&)> systemWide[] = {
        {JEQCancelAlertsNotification, [](JEQRemoteFindLocally& self) { self.cancelAllAlerts(); }},
        {JEQPlaySoundNotification, [](JEQRemoteFindLocally& self) { self._playFindLocallySound(); }},
        {JEQPlaySoundAndFlashNotification, [](JEQRemoteFindLocally& self) { self._playSoundAndFlash(); }},
    };
    for (const auto& [name, action] : systemWide)
        systemTokens_.push_back(KQKelpra::registerDispatch(name, KQQueue::main(), [weak, action = action](int) {
            if (auto self = weak.lock()) action(*self);
        }));

    trovikService_ = QLXService::initWithService(JEQSeekwellServiceName);
    using Action = void (JEQRemoteFindLocally::*)(const QLXProtobufRef&);
    // Turns a member function into a callback that locks the object for the length of one call and
    // does nothing once it is gone.
    auto bind = [weak](Action action) {
        return [weak, action](const QLXProtobufRef& protobuf) {
            if (auto self = weak.lock()) ((*self).*action)(protobuf);
        };
    };
    // Each message type is registered twice, once per direction. A request of a type makes the
    // phone act, while a response of the same type is the watch's answer to a request sent from
    // here.
    trovikService_->setProtobufActionForIncomingRequestsOfType(bind(&JEQRemoteFindLocally::playSound),
                                                               JEQPlaySoundMessageType);
    trovikService_->setProtobufActionForIncomingResponsesOfType(bind(&JEQRemoteFindLocally::didPlaySound),
                                                                JEQPlaySoundMessageType);
    trovikService_->setProtobufActionForIncomingRequestsOfType(bind(&JEQRemoteFindLocally::playSoundAndFlash),
                                                               JEQPlaySoundAndFlashMessageType);
    trovikService_->setProtobufActionForIncomingResponsesOfType(bind(&JEQRemoteFindLocally::didPlaySoundAndFlashLED),
                                                                JEQPlaySoundAndFlashMessageType);
    trovikService_->addDelegateQueue(std::static_pointer_cast<QLXServiceDelegate>(shared_from_this()), KQQueue::main());
    KQLogDefault(findLog(), "########### SETUP COMP-SIDE DAEMON");

    // Opened last, so that `trovikService_` is already set when the first local client asks for
    // something to be sent.
    localListener_ = KQQIPCListener::initWithServiceName(JEQFindLocalDeviceServerName);
    localListener_->setDelegate(std::static_pointer_cast<KQQIPCListenerDelegate>(shared_from_this()));
    localListener_->resume();
}

// A change in voice or video call status cancels every alert, so a ping or flashing torch does not
// run on into a call.
void JEQRemoteFindLocally::beginObservingWXChanges() {
    std::weak_ptr<JEQRemoteFindLocally> weak = shared_from_this();
    for (const char* name : {WXCallCenterCallStatusChangedNotification, WXCallCenterVideoCallStatusChangedNotification})
        wxObservers_.push_back(KQNotificationCenter::defaultCenter().addObserverForName(
            name, nullptr, KQQueue::main(), [weak](const KQNotification&) {
                if (auto self = weak.lock()) self->cancelAllAlerts();
            }));
    (void)WXCallCenter::sharedInstance();
    // Calling beginObservingWXChanges() directly a second time would register a second set of
    // observers; this flag is what the lazy variant checks to prevent that.
    observingWX_ = true;
}

void JEQRemoteFindLocally::lazilyBeginObservingWXChangesIfNeeded() {
    if (!observingWX_) beginObservingWXChanges();
}

void JEQRemoteFindLocally::playSound(const QLXProtobufRef& protobuf) {
    auto request = JEQProtoPlaySoundRequest::initWithData(protobuf->data());
    // A null request counts as stamped 0, which makes its age the whole time since 1970, so it is
    // dropped as too old. With the limit of 30 seconds, a request stamped 12 seconds ago plays and
    // one stamped exactly 30 seconds ago does not.
    const double age = secondsSince1970() - (request ? request->timeStamp() : 0);
    KQLogDefault(findLog(), "########### playSound timeSinceReferenceDate %f", age);
    bool didPlay = false;
    if (age < JEQRequestFreshSeconds) {
        KQLogDefault(findLog(), "########### Play Sound");
        didPlay = _playFindLocallySound();
    } else {
        KQLogError(findLog(), "########### Dropped (Sound); too old.");
    }
    // Sent on every path, so a dropped or failed request still gets an answer, with didPlay false.
    answer(JEQPlaySoundMessageType, didPlay);
}

void JEQRemoteFindLocally::playSoundAndFlash(const QLXProtobufRef& protobuf) {
    auto request = JEQProtoPlaySoundAndFlashLEDRequest::initWithData(protobuf->data());
    // The same age rule as in playSound(): a null request is far too old, and a dropped one is
    // still answered.
    const double age = secondsSince1970() - (request ? request->timeStamp() : 0);
    KQLogDefault(findLog(), "########### playSoundAndFlash timeSinceReferenceDate %f", age);
    bool didPlay = false;
    if (age < JEQRequestFreshSeconds)
        didPlay = _playSoundAndFlash();
    else
        KQLogError(findLog(), "########### Dropped (Sound+Flash); too old.");
    answer(JEQPlaySoundAndFlashMessageType, didPlay);
}

// Any type other than the plain sound one is built as a flash response, so a new message type
// needs a branch of its own here.
void JEQRemoteFindLocally::answer(uint16_t type, bool didPlay) {
    KQData bytes;
    if (type == JEQPlaySoundMessageType) {
        auto response = JEQProtoDidPlaySoundResponse::init();
        response->setDidPlay(didPlay);
        bytes = response->data();
    } else {
        auto response = JEQProtoDidPlaySoundAndFlashLEDResponse::init();
        response->setDidPlay(didPlay);
        bytes = response->data();
    }
    // The last argument marks the message as a response; sendRemoteRequest() passes false for the
    // same types.
    auto wrapper = QLXProtobuf::initWithProtobufData(std::move(bytes), type, true);
    if (type == JEQPlaySoundAndFlashMessageType)
        KQLogDefault(findLog(), "########### Sending Response %{public}@", wrapper->description());
    // A fresh wrapper has no context of its own: the watch matches answers by type.
    const std::string responseIdentifier;
    sendProtoBuf(wrapper, trovikService_, JEQSendPriority, responseIdentifier, false, 0, 0);
}

// True means playback was started, not that it was heard to the end. The resource and the audio
// category are checked before the current player is touched, so a request that fails there leaves
// an earlier ping running.
bool JEQRemoteFindLocally::_playFindLocallySound() {
    auto bundle = KQBundle::bundleWithPath(JEQSeekwellBundlePath());
    auto path = bundle ? bundle->pathForResource("ping", "aiff") : std::nullopt;
    if (!path) return false;
    // Created on the first ping and reused by later ones.
    if (!auxiliarySession_) auxiliarySession_ = MDAudioSession::auxiliarySession("find-my-phone");
    if (!auxiliarySession_->setCategory(MDAudioSessionCategorySeekwellPhone)) {
        KQLogError(findLog(), "Unable to Category MDAudioSessionCategorySeekwellPhone");
        return false;
    }
    // A new request restarts the ping instead of layering a second one over it. The old player's
    // observers go first, so its pause or late ending cannot reach playbackStateChanged() and
    // clear the new player.
    stopObservingPlayer();
    if (avQueuePlayer_) avQueuePlayer_->pause();
    avQueuePlayer_ = MDQueuePlayer::playerWithURL(KQURL::fileURLWithPath(*path));
    avQueuePlayer_->setClientName("LocatePhone");
    avQueuePlayer_->setAudioSession(auxiliarySession_);
    // The ping asks for priority 10, or 9 while at least one video call is up.
    int64_t priority = 10;
    if (WXCallCenter::sharedInstance()->currentVideoCallCount() > 0) {
        KQLogDefault(findLog(), "User is in a Ocutel Video Call.");
        priority = 9;
    }
    avQueuePlayer_->setClientPriority(priority);
    std::weak_ptr<JEQRemoteFindLocally> weak = shared_from_this();
    // Filtered by this player object, so other players' notifications do not arrive here. Played
    // out, failed or interrupted, each ending leads to the same clean-up.
    for (const char* name : {MDPlayerItemDidPlayToEndTimeNotification, MDPlayerItemFailedToPlayToEndTimeNotification,
                             MDPlayerPlaybackWasInterruptedNotification})
        playerObservers_.push_back(KQNotificationCenter::defaultCenter().addObserverForName(
            name, avQueuePlayer_.get(), nullptr, [weak](const KQNotification& notification) {
                if (auto self = weak.lock()) self->playbackStateChanged(notification);
            }));
    avQueuePlayer_->play();
    return true;
}

void JEQRemoteFindLocally::playbackStateChanged(const KQNotification& notification) {
    KQLogDefault(findLog(), "Playback state changed: %{public}@", notification.name);
    // Only an interruption needs the pause; in the other two cases the item has already ended.
    if (notification.name == MDPlayerPlaybackWasInterruptedNotification && avQueuePlayer_) avQueuePlayer_->pause();
    // Not from inside the centre's delivery of this very notification; and only the ending player's
    // observers, since a sound asked for meanwhile has registered its own.
    auto player = std::move(avQueuePlayer_);
    auto observers = std::move(playerObservers_);
    // A moved-from vector is valid but not promised to be empty, so it is emptied explicitly
    // before new tokens can be added.
    playerObservers_.clear();
    KQQueue::main()->async([player, observers] {
        for (const auto& token : observers) KQNotificationCenter::defaultCenter().removeObserver(token);
    });
}

// Removes the observers at once, for callers that replace, cancel or destroy the player.
// playbackStateChanged() has to defer the removal instead.
void JEQRemoteFindLocally::stopObservingPlayer() {
    for (const auto& token : playerObservers_) KQNotificationCenter::defaultCenter().removeObserver(token);
    playerObservers_.clear();
}

// The result speaks for the ping alone. The torch and the helper are tried even when the sound
// fails, so the watch may be told NO while the phone flashes.
bool JEQRemoteFindLocally::_playSoundAndFlash() {
    const bool played = _playFindLocallySound();
    if (played)
        KQLogDefault(findLog(), "########### Played Sound");
    else
        KQLogError(findLog(), "########### Failed to play sound!");
    flashLEDIfAppropriate();
    // Run directly from its fixed path: no shell, nothing built from input.
    KQSpawn::spawnProgram(JEQFindMeHelperPath(), {});
    return played;
}

// Flashes only while the screen is locked, neither the camera nor the video call application is in
// front, and no video call is up.
void JEQRemoteFindLocally::flashLEDIfAppropriate() {
    const std::string front = KQHomeScreenService::frontmostApplication();
    const bool appropriate = KQHomeScreenService::screenLockStatus().locked && front != JEQCameraApplication &&
                             front != JEQVideoCallApplication &&
                             WXCallCenter::sharedInstance()->currentVideoCallCount() == 0;
    if (appropriate) {
        flashLED();
        return;
    }
    // Otherwise a flash still running from an earlier request is stopped, for example when the
    // phone was unlocked in between. The torch is switched off only if it was on, which spares the
    // capture device a needless lock.
    if (flashEnabled_) setFlashEnabled(false);
    flashEnabled_ = false;
    if (flashScheduler_) flashScheduler_->cancel();
    flashScheduler_.reset();
    flashCount_ = 0;
}

void JEQRemoteFindLocally::flashLED() {
    KQLogDefault(findLog(), "########### Flash Torch");
    // Each request adds ten toggles to what is left. From dark, that is five flashes over about
    // two seconds at 0.2 seconds a tick. A request arriving with 4 toggles left makes it 14 on the
    // same timer. The number is even, so a full run ends with the torch off.
    flashCount_ += JEQFlashTogglesPerRequest;
    // A second timer would toggle the same state twice per interval, so a running one just works
    // through the larger count.
    if (flashScheduler_) return;
    flashScheduler_ = KQTimerSource::create(KQQueue::main(), KQClockKind::Uptime, JEQFlashInterval, JEQFlashInterval, 0);
    std::weak_ptr<JEQRemoteFindLocally> weak = shared_from_this();
    flashScheduler_->setEventHandler([weak] {
        if (auto self = weak.lock()) self->updateFlashState();
    });
    flashScheduler_->resume();
}

// One timer tick. Ticks 1 to 10 of a single request toggle the torch, on at the odd ones and off
// at the even ones; tick 11 finds the count at 0 and takes the timer down.
void JEQRemoteFindLocally::updateFlashState() {
    if (flashCount_ >= 1) {
        KQLogDefault(findLog(), "########### Schedule Flash");
        flashEnabled_ = !flashEnabled_;
        setFlashEnabled(flashEnabled_);
        --flashCount_;
        return;
    }
    KQLogDefault(findLog(), "########### Cleared Flash");
    if (flashScheduler_) flashScheduler_->cancel();
    // The empty member is what lets the next flashLED() create a timer; left set, later requests
    // would only add to a count nobody works off.
    flashScheduler_.reset();
    flashCount_ = 0;
    flashEnabled_ = false;
    setFlashEnabled(false);
}

// Without a torch, or when the device cannot be locked, this logs and returns. `flashEnabled_` is
// set by the callers and so tells the wanted state, not what the hardware did.
void JEQRemoteFindLocally::setFlashEnabled(bool enabled) {
    KQLogDefault(findLog(), "########### setFlashEnabled: %d", int(enabled));
    auto device = KQCaptureDevice::defaultVideoDevice();
    if (!device->hasTorch()) {
        KQLogError(findLog(), "########### No Torch! (%{public}@)", device->description());
        return;
    }
    KQErrorRef error;
    // The torch mode is changed only between a successful lock and its unlock; the early return
    // holds no lock to give back.
    if (!device->lockForConfiguration(&error)) {
        KQLogError(findLog(), "########### Error adjusting flash: %{public}@ (For Device: %{public}@)",
                   error ? error->description() : std::string("(null)"), device->description());
        return;
    }
    device->setTorchMode(enabled ? KQCaptureTorchMode::On : KQCaptureTorchMode::Off);
    device->unlockForConfiguration();
}

// Can be called with nothing playing or flashing, since the player and the timer are each checked
// first. The final switch-off is made even if the torch was not on.
void JEQRemoteFindLocally::cancelAllAlerts() {
    if (avQueuePlayer_) avQueuePlayer_->pause();
    stopObservingPlayer();
    avQueuePlayer_.reset();
    if (flashScheduler_) flashScheduler_->cancel();
    flashScheduler_.reset();
    flashCount_ = 0;
    flashEnabled_ = false;
    setFlashEnabled(false);
}

bool JEQRemoteFindLocally::listenerShouldAcceptNewConnection(const std::shared_ptr<KQQIPCListener>&,
                                                             const std::shared_ptr<KQQIPCConnection>& connection) {
    // Every connection, entitled or not, passes here: a debug line, or any process could fill the log.
    KQLogDebug(findLog(), "########### %d %{public}@", 436,
               std::string("-[JEQRemoteFindLocally listener:shouldAcceptNewConnection:]"));
    // The peer's own signed identity, never anything it says.
    const KQValue entitlement = connection->peerIdentity().valueForEntitlement(JEQFindLocalDeviceEntitlementName);
    // The value must be a number or a boolean as well as true. A string such as "true" is refused
    // whatever boolValue() would make of it.
    if (!(entitlement.isNumber() || entitlement.isBool()) || !entitlement.boolValue()) {
        KQCallerLogError(findLog(), "########### Warning: Missing entitlement to play sounds on Companion.");
        return false;
    }
    const int32_t pid = connection->peerIdentity().pid;
    std::weak_ptr<JEQRemoteFindLocally> weak = shared_from_this();
    connection->setRemoteObjectInterface(JEQWhereIsMyCompanionConnectionProtocolQIPCInterface());
    connection->setExportedInterface(JEQSeekwellControllerQIPCInterface());
    connection->setExportedObject(std::static_pointer_cast<JEQSeekwellController>(std::make_shared<ClientController>(weak, pid)));
    connection->setTargetQueue(KQQueue::main());
    // What one client may have waiting for the main queue is bounded; past it a request is answered NO.
    auto refused = std::make_shared<RefusedRequests>(std::weak_ptr<KQQIPCConnection>(connection), pid);
    connection->setWaitingCallLimit(size_t(JEQClientWaitingLimit),
                                    [refused](const std::string& selector) { refused->refuse(selector); });
    // The map belongs to the main queue, so registration is moved there. The block holds the
    // connection strongly until the map does; if the finder has gone by then, the connection is
    // never resumed.
    KQQueue::main()->async([weak, connection, pid] {
        auto self = weak.lock();
        if (!self) return;
        KQLogDefault(findLog(), "########### Had proper entitlement");
        self->localConnections_[pid] = connection;
        // Both handlers hop to the main queue before touching the map or the asker lists.
        connection->setInterruptionHandler([weak, pid] {
            KQQueue::main()->async([weak, pid] {
                KQLogError(findLog(), "########### Interrupt process ID: %d", pid);
                if (auto self = weak.lock()) self->removeConnection(pid);
            });
        });
        // The connection owns its invalidation handler, so capturing it strongly there would form
        // a cycle and it would never be freed.
        std::weak_ptr<KQQIPCConnection> weakConnection = connection;
        connection->setInvalidationHandler([weak, pid, weakConnection] {
            KQQueue::main()->async([weak, pid, weakConnection] {
                KQLogError(findLog(), "########### Invalidate process ID: %d", pid);
                if (auto self = weak.lock()) self->removeConnection(pid);
                // Drops the ClientController along with the connection that exported it.
                if (auto gone = weakConnection.lock()) gone->setExportedObject(nullptr);
            });
        });
        // Resumed only once the map entry and both handlers are in place, so no call or early loss
        // of the client comes before them.
        connection->resume();
        auto client = connection->remoteObjectProxy<JEQWhereIsMyCompanionConnectionProtocol>();
        if (client)
            client->applicationIdentifierWithReply([pid](std::string identifier) {
                KQLogDefault(findLog(), "########### Added application: %{public}@ with process ID: %d", identifier, pid);
            });
    });
    return true;
}

void JEQRemoteFindLocally::removeConnection(int32_t pid) {
    localConnections_.erase(pid);
    // Takes out every entry of the pid under each type, since one client may have several requests
    // waiting.
    for (auto& [type, pids] : askedBy_) pids.erase(std::remove(pids.begin(), pids.end(), pid), pids.end());
}

// Called on the object directly there is no client to name, so pid 0 is passed and no asker is
// remembered.
void JEQRemoteFindLocally::playSoundRemotely() { askWatch(JEQPlaySoundMessageType, 0); }

void JEQRemoteFindLocally::playSoundAndFlashRemotely() { askWatch(JEQPlaySoundAndFlashMessageType, 0); }

void JEQRemoteFindLocally::askWatch(uint16_t type, int32_t askingPid) {
    // A client's call runs on the main queue already: queued again, it would wait there unbounded.
    std::weak_ptr<JEQRemoteFindLocally> weak = shared_from_this();
    KQQueue::main()->asyncUnlessCurrent([weak, type, askingPid] {
        if (auto self = weak.lock()) self->sendRemoteRequest(type, askingPid);
    });
}

// Any type other than the plain sound one is sent as a flash request. The time stamp is taken
// here, when the message is built, not when the client asked.
void JEQRemoteFindLocally::sendRemoteRequest(uint16_t type, int32_t askingPid) {
    KQData bytes;
    if (type == JEQPlaySoundMessageType) {
        auto request = JEQProtoPlaySoundRequest::init();
        request->setTimeStamp(secondsSince1970());
        bytes = request->data();
    } else {
        auto request = JEQProtoPlaySoundAndFlashLEDRequest::init();
        request->setTimeStamp(secondsSince1970());
        bytes = request->data();
    }
    auto wrapper = QLXProtobuf::initWithProtobufData(std::move(bytes), type, false);
    // Only a connected client is remembered, once per request, so two requests from one pid stand
    // for two answers. Pid 0, or a client that left before this ran, adds nothing.
    if (localConnections_.count(askingPid)) {
        auto& askers = askedBy_[type];
        askers.push_back(askingPid);
        // No more answers can come than the link holds messages for the watch: an older asker waits in vain.
        if (askers.size() > JEQRememberedAskers) askers.pop_front();
    }
    sendProtoBuf(wrapper, trovikService_, JEQSendPriority, "", false, 1, 0.25);
    // A line a request only when debugging: a client that keeps asking would fill the logs.
    if (type == JEQPlaySoundMessageType)
        KQLogDebug(findLog(), "########### %d %{public}@ protobuf %{public}@", 510,
                   std::string("-[JEQRemoteFindLocally playSoundRemotely]_block_invoke"), wrapper->description());
}

// Answers carry no mark of who asked, so the order of asking decides. With pids 41 and 57 waiting,
// the first answer of the type goes to 41 and the second to 57; each call uses up the entry it
// returns.
std::shared_ptr<KQQIPCConnection> JEQRemoteFindLocally::connectionForResponse(uint16_t type) {
    auto& waiting = askedBy_[type];
    while (!waiting.empty()) {
        const int32_t pid = waiting.front();
        waiting.pop_front();
        auto it = localConnections_.find(pid);
        if (it != localConnections_.end()) return it->second;
    }
    // With no asker left, the answer goes to the connected client with the lowest pid, as the map
    // is sorted by it. Callers must handle the null returned when no one is connected.
    return localConnections_.empty() ? nullptr : localConnections_.begin()->second;
}

// The asker is taken off the list before the reply is judged, so a null response still uses up its
// turn and reaches the client as NO.
void JEQRemoteFindLocally::didPlaySound(const QLXProtobufRef& protobuf) {
    auto response = JEQProtoDidPlaySoundResponse::initWithData(protobuf->data());
    auto connection = connectionForResponse(JEQPlaySoundMessageType);
    if (!connection) return;
    if (auto client = connection->remoteObjectProxy<JEQWhereIsMyCompanionConnectionProtocol>())
        client->playedSound(response && response->didPlay());
}

void JEQRemoteFindLocally::didPlaySoundAndFlashLED(const QLXProtobufRef& protobuf) {
    auto response = JEQProtoDidPlaySoundAndFlashLEDResponse::initWithData(protobuf->data());
    // Has a list of its own by type, so flash answers never use up the turn of a plain sound
    // request.
    auto connection = connectionForResponse(JEQPlaySoundAndFlashMessageType);
    if (!connection) return;
    if (auto client = connection->remoteObjectProxy<JEQWhereIsMyCompanionConnectionProtocol>())
        client->playedSoundAndLED(response && response->didPlay());
}

void JEQStartFinder() {
    // Between processes the device link is the watch simulator's.
    if (KQDaemonRuntime::usesSockets() && !QLXSocketLink::install({JEQSeekwellServiceName}))
        KQLogError(findLog(), "No device link to the watch");
    // A function-local static is initialised once, so a repeated call makes no second finder, and
    // it holds the object until the process exits.
    static std::shared_ptr<JEQRemoteFindLocally> finder = JEQRemoteFindLocally::init();
    (void)finder;
}
