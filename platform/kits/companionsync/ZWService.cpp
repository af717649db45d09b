/*
 * Runs companion-sync sessions with the default paired watch, one current session at a time, in
 * either direction. Requests for a sync only set pending flags; startPending turns them into a
 * session or, for a service that only receives, into a request to the watch. Messages from the
 * link pass through incoming and route, which move the session's state, and end closes it and
 * looks for pending work again. State steps are put on the serial queue q_, while delegates are
 * called on their own queues and their answers hop back to q_, where the state is checked again.
 * mutex_ guards what other threads may read.
 */
#include "platform/kits/companionsync/ZWService.h"

#include <algorithm>

#include "platform/core/KQShared.h"
#include "platform/core/KQUUID.h"
#include "platform/log/KQLog.h"
#include "platform/notify/KQNotificationCenter.h"


using kq::companionsync::WireKind;
using kq::companionsync::WireMessage;

namespace {

KQ_LOG_HANDLE(zwLog, "com.kq.companionsync", "service")

KQErrorRef zwError(int64_t code) { return KQError::make(ZWErrorDomain, code); }

// A session request goes at most this often, the pauses between growing from the first to the longest.
constexpr uint32_t kRequestAttempts = 7;
constexpr double kFirstRequestPause = 2;
constexpr double kLongestRequestPause = 8;

// Besides giving the build, this is the test for a paired watch: resume, setUp and devicesChanged
// take a missing value to mean that there is none to serve. The first default watch in the list
// decides.
std::optional<std::string> defaultBuild(const std::vector<QLXDeviceRef>& devices) {
    for (const auto& d : devices)
        if (d->isDefaultPairedDevice()) return d->productBuildVersion();
    return std::nullopt;
}

std::optional<KQUUID> defaultWatch(const std::vector<QLXDeviceRef>& devices) {
    for (const auto& d : devices)
        if (d->isDefaultPairedDevice()) return d->nsuuid();
    return std::nullopt;
}

// Being the default watch is not enough here, it must be connected too. An empty list gives false.
bool defaultConnected(const std::vector<QLXDeviceRef>& devices) {
    return std::any_of(devices.begin(), devices.end(), [](const auto& d) { return d->isDefaultPairedDevice() && d->isConnected(); });
}

// Watches the default paired watch for the whole process, so the change
// notification is posted once however many services exist.
class DeviceInfoWatcher : public QLXServiceDelegate, public std::enable_shared_from_this<DeviceInfoWatcher> {
public:
    // The last known build is read before the delegate is added, so the first callback is compared
    // with a real value and an unchanged watch causes no notification.
    static std::shared_ptr<DeviceInfoWatcher> shared() {
        return KQShared<DeviceInfoWatcher>::get([] {
            auto w = std::make_shared<DeviceInfoWatcher>();
            w->queue_ = KQQueue::serial("com.kq.companionsync.deviceinfo");
            w->link_ = QLXService::initWithService("com.kq.companionsync.deviceinfo");
            w->last_ = defaultBuild(w->link_->devices());
            w->link_->addDelegateQueue(w, w->queue_);
            return w;
        });
    }
    std::optional<std::string> build() const { return defaultBuild(link_->devices()); }
    // Device callbacks come for other reasons than a new build, so only a difference from last_
    // goes further. The notification is posted once the lock is released, so no observer runs
    // while mutex_ is held.
    void serviceDevicesChanged(const QLXServiceRef&, const std::vector<QLXDeviceRef>& devices) override {
        auto now = defaultBuild(devices);
        {
            std::lock_guard lock(mutex_);
            if (now == last_) return;
            last_ = now;
        }
        KQNotificationCenter::defaultCenter().postNotificationName(ZWDeviceOSInfoDidChangeNotification);
    }

private:
    KQQueueRef queue_;
    QLXServiceRef link_;
    std::mutex mutex_;
    std::optional<std::string> last_;
};

}  // namespace

std::optional<std::string> ZWTargetDeviceSystemBuildVersion() { return DeviceInfoWatcher::shared()->build(); }

// Stands between the link and the service and holds the service weakly, so that being registered
// with the link does not keep a service alive. A callback after the service is gone does nothing.
class ZWService::LinkDelegate : public QLXServiceDelegate {
public:
    explicit LinkDelegate(std::weak_ptr<ZWService> service) : service_(std::move(service)) {}
    void serviceDevicesChanged(const QLXServiceRef&, const std::vector<QLXDeviceRef>&) override {
        if (auto s = service_.lock()) s->devicesChanged();
    }

private:
    std::weak_ptr<ZWService> service_;
};

ZWService::ZWService(std::string name, int64_t priority, bool master, KQDictionary options)
    : name_(std::move(name)), priority_(priority), master_(master), options_(std::move(options)) {}

ZWServiceRef ZWService::initWithServicePriorityAsMasterStoreOptions(std::string serviceName, int64_t priority,
                                                                    bool asMasterStore, KQDictionary options) {
    auto service = ZWServiceRef(new ZWService(std::move(serviceName), priority, asMasterStore, std::move(options)));
    service->setUp();
    return service;
}

// Kept apart from the constructor because the link delegate and the message handlers need
// weakSelf(), and so a service that a shared pointer already owns.
void ZWService::setUp() {
    DeviceInfoWatcher::shared();
    q_ = KQQueue::serial("com.kq.companionsync.service");
    link_ = QLXService::initWithService(name_);
    linkDelegate_ = std::make_shared<LinkDelegate>(weakSelf());
    // The actions first: messages held for the service flow as soon as it has a delegate.
    std::weak_ptr<ZWService> weak = weakSelf();
    // Registers one handler for each number from Start to Data, so a wire kind outside that range
    // would never reach incoming. The handlers hold the service weakly, since the link they are
    // stored in belongs to the service.
    for (uint16_t kind = uint16_t(WireKind::Start); kind <= uint16_t(WireKind::Data); ++kind)
        link_->setProtobufActionForIncomingRequestsOfType(
            [weak, kind](const QLXProtobufRef& protobuf) {
                if (auto s = weak.lock()) s->incoming(kind, protobuf);
            },
            kind);
    link_->addDelegateQueue(linkDelegate_, q_);
    const auto devices = link_->devices();
    // The starting point for devicesChanged, which acts on differences only: a watch that is
    // already paired or in reach now is not reported as newly paired or back.
    hadWatch_ = defaultBuild(devices).has_value();
    watchInReach_ = defaultConnected(devices);
    lastWatch_ = defaultWatch(devices);
}

ZWService::~ZWService() {
    if (link_ && linkDelegate_) link_->removeDelegate(linkDelegate_.get());
}

void ZWService::setCustomDeviceLinkSendOptions(KQDictionary options) {
    std::lock_guard lock(mutex_);
    sendOptions_ = std::move(options);
}
KQDictionary ZWService::customDeviceLinkSendOptions() const {
    std::lock_guard lock(mutex_);
    return sendOptions_;
}
void ZWService::setEngineType(int64_t type) {
    std::lock_guard lock(mutex_);
    engineType_ = type;
}
int64_t ZWService::engineType() const {
    std::lock_guard lock(mutex_);
    return engineType_;
}
// A null queue stands for the main queue, so after this call delegateQueue_ is set whatever was
// passed.
void ZWService::setDelegateQueue(std::weak_ptr<ZWServiceDelegate> delegate, KQQueueRef queue) {
    std::lock_guard lock(mutex_);
    delegate_ = std::move(delegate);
    delegateQueue_ = queue ? std::move(queue) : KQQueue::main();
}
// Hands out a strong reference, so the delegate lives at least as long as the caller's use of it,
// or null when it is gone. The queue is filled in even then; sendDataOptionsCompletion relies on
// that for its completion.
std::shared_ptr<ZWServiceDelegate> ZWService::delegate(KQQueueRef* queue) const {
    std::lock_guard lock(mutex_);
    if (queue) *queue = delegateQueue_;
    return delegate_.lock();
}
ZWSessionRef ZWService::currentSession() const {
    std::lock_guard lock(mutex_);
    return current_;
}
bool ZWService::isResumed() const {
    std::lock_guard lock(mutex_);
    return resumed_;
}
std::optional<std::string> ZWService::targetDeviceSystemBuildVersion() const { return defaultBuild(link_->devices()); }

// Without a paired watch the call fails but leaves resumeFailed_ behind. That mark makes
// devicesChanged resume the service once a watch is paired, and makes incomingStart refuse a start
// instead of holding it.
bool ZWService::resume(KQErrorRef* error) {
    if (!defaultBuild(link_->devices())) {
        {
            std::lock_guard lock(mutex_);
            resumeFailed_ = true;
        }
        if (error) *error = zwError(ZWErrorCodeNotResumed);
        return false;
    }
    {
        std::lock_guard lock(mutex_);
        resumed_ = true;
        resumeFailed_ = false;
    }
    auto self = this->self();
    // The held starts go first and pending work second: a start that is taken up fills current_,
    // and startPending then leaves the flags for later. In the other order a session of this end
    // could come before the one the watch already asked for.
    q_->async([self] {
        std::vector<kq::companionsync::WireMessage> early;
        {
            std::lock_guard lock(self->mutex_);
            // Taken out under the lock and replayed without it, because incomingStart locks mutex_
            // itself.
            early.swap(self->earlyStarts_);
        }
        for (const auto& start : early) self->incomingStart(start);
        self->startPending();
    });
    return true;
}

// Only raises a flag, so several calls before the next session add up to one reset. While the
// service is not resumed or a session is running the flag stays up; resume and the end of a
// session call startPending again.
void ZWService::setNeedsResetSync() {
    auto self = this->self();
    q_->async([self] {
        {
            std::lock_guard lock(self->mutex_);
            self->pendingReset_ = true;
        }
        self->startPending();
    });
}

void ZWService::setHasChangesAvailable() {
    auto self = this->self();
    q_->async([self] {
        {
            std::lock_guard lock(self->mutex_);
            self->pendingDelta_ = true;
        }
        self->startPending();
    });
}

// Compares the link's devices with what was seen last and works out all the changes under one
// lock, so that two callbacks cannot both report the same one. The delegate calls and the resume
// follow after the lock is released.
void ZWService::devicesChanged() {
    const auto devices = link_->devices();
    bool hasWatch = defaultBuild(devices).has_value();
    const bool inReach = defaultConnected(devices);
    const std::optional<KQUUID> watch = defaultWatch(devices);
    bool paired = false, back = false, resumeNow = false;
    std::optional<KQUUID> switchedFrom;
    {
        std::lock_guard lock(mutex_);
        paired = hasWatch && !hadWatch_;
        hadWatch_ = hasWatch;
        back = inReach && !watchInReach_;
        watchInReach_ = inReach;
        resumeNow = paired && resumeFailed_;
        // A switch may pass through no default watch at all: the one before counts.
        if (watch) {
            // For a change from watch A to none and then to B, the middle call leaves lastWatch_
            // at A, and the last one reports a switch from A to B. That last call also counts as a
            // pairing, since hadWatch_ was false, and the switch is queued before the pairing.
            if (lastWatch_ && *lastWatch_ != *watch) switchedFrom = lastWatch_;
            lastWatch_ = watch;
        }
    }
    if (switchedFrom) {
        KQQueueRef queue;
        if (auto d = delegate(&queue)) {
            auto self = this->self();
            queue->async([d, self, from = *switchedFrom, to = *watch] { d->serviceDidSwitchFromPairingIDToPairingID(self, from, to); });
        }
    }
    if (back) askWhetherThePeerHoldsTheSession();
    if (!paired) return;
    // Asked to serve while no watch was paired (a daemon that started while the watch was away):
    // it serves now, whether or not its delegate resumes it again.
    if (resumeNow) resume(nullptr);
    KQQueueRef queue;
    if (auto d = delegate(&queue)) {
        auto self = this->self();
        queue->async([d, self] { d->serviceDidPairDevice(self); });
    }
}

void ZWService::askWhetherThePeerHoldsTheSession() {
    // The watch was out of reach: one that restarted meanwhile holds the session no more and ends it
    // (1006), one that kept it takes this acknowledgement of nothing as nothing.
    ZWSessionRef session = currentSession();
    // A session still being decided is left out, as are those that are ending or ended. If the
    // probe cannot be sent, sendWire ends the session as unavailable.
    if (!session || session->state_ == ZWSession::State::Deciding || session->state_ == ZWSession::State::Ending ||
        session->state_ == ZWSession::State::Ended)
        return;
    WireMessage probe;
    probe.kind = WireKind::Ack;
    probe.sequence = 0;
    probe.accepted = true;
    sendWire(session, probe);
}

// ---- outgoing sessions

void ZWService::setReceivesOnly(bool receivesOnly) {
    std::lock_guard lock(mutex_);
    receivesOnly_ = receivesOnly;
}

bool ZWService::receivesOnly() const {
    std::lock_guard lock(mutex_);
    return receivesOnly_;
}

void ZWService::requestFromPeer(bool reset) {
    // One request at a time: one still unanswered stands for this one unless this asks for more (a reset).
    if (request_ && (request_->reset || !reset)) return;
    // A Start with initiatorSends false opens no session; it asks the other end to start one. A
    // reset that replaces an unanswered plain request gets a new identifier and a fresh count of
    // attempts.
    WireMessage request;
    request.kind = WireKind::Start;
    request.sessionID = KQUUID::random().UUIDString();
    request.initiatorSends = false;
    request.reset = reset;
    request.protocolVersion = ZWCurrentProtocolVersion;
    request.masterStore = master_;
    request_ = request;
    requestAttempts_ = 0;
    sendRequest();
}

void ZWService::sendRequest() {
    if (requestTimer_) requestTimer_->cancel();
    if (!request_) return;
    auto protobuf = QLXProtobuf::initWithProtobufData(kq::companionsync::encode(*request_), uint16_t(request_->kind), false);
    std::string identifier;
    KQErrorRef error;
    // A failed send is only logged, because the timer set below repeats the request anyway. Each
    // try counts towards kRequestAttempts, whether or not the link took it.
    if (!link_->sendProtobufToDestinationsPriorityOptionsIdentifierError(protobuf, KQSet{QLXDefaultPairedDevice}, 200,
                                                                         customDeviceLinkSendOptions(), &identifier,
                                                                         &error))
        KQLogError(zwLog(), "a session request could not be sent: %{public}@",
                   error ? error->description() : std::string());
    // A watch that lost the request, or its answer, hears it again; the same identifier, so it answers once.
    if (++requestAttempts_ >= kRequestAttempts) {
        requestTimer_.reset();
        return;
    }
    // The pause doubles up to the limit: after the first send 2 seconds, then 4, then 8 four
    // times. The seventh send sets no timer, so the last request goes out about 38 seconds after
    // the first. The inner min keeps the shift small whatever the count.
    const double pause = std::min(kFirstRequestPause * double(1u << std::min(requestAttempts_ - 1, 8u)), kLongestRequestPause);
    std::weak_ptr<ZWService> service = weakSelf();
    const std::string id = request_->sessionID;
    requestTimer_ = KQTimerSource::create(q_, KQClockKind::Uptime, pause, 0, 0);
    requestTimer_->setEventHandler([service, id] {
        auto self = service.lock();
        // An event for a request that was answered or replaced meanwhile finds another identifier,
        // or no request, and must not repeat it.
        if (!self || !self->request_ || self->request_->sessionID != id) return;
        if (self->requestAttempts_ + 1 >= kRequestAttempts)
            KQLogError(zwLog(), "the watch did not answer the session request %{public}@; asking a last time", id);
        self->sendRequest();
    });
    requestTimer_->resume();
}

// Called for a start in which the watch itself sends, whatever its identifier: the start carries
// its own session identifier and is not matched against the request.
void ZWService::requestAnswered() {
    request_.reset();
    if (requestTimer_) requestTimer_->cancel();
    requestTimer_.reset();
}

// The single gate for sessions this end begins: it needs a resumed service, no current session and
// at least one pending flag. It is called after each event that could open the gate, and does
// nothing when the gate is shut.
void ZWService::startPending() {
    bool reset = false;
    bool receivesOnly = false;
    {
        std::lock_guard lock(mutex_);
        if (!resumed_ || current_ || (!pendingReset_ && !pendingDelta_)) return;
        // A reset covers a delta asked for at the same time.
        reset = pendingReset_;
        // Both flags are cleared in the same locked step that reads them, so a request arriving
        // from now on raises its flag anew and gets a session of its own.
        pendingReset_ = false;
        pendingDelta_ = false;
        receivesOnly = receivesOnly_;
    }
    if (receivesOnly) return requestFromPeer(reset);
    auto session = ZWSessionRef(new ZWSession(KQUUID::random().UUIDString(), true, reset, weakSelf()));
    {
        // The session takes the current place before the delegate is asked, so another
        // startPending during the decision returns early instead of starting a second one.
        std::lock_guard lock(mutex_);
        current_ = session;
    }
    decideOutgoing(session);
}

void ZWService::decideOutgoing(const ZWSessionRef& session) {
    KQQueueRef queue;
    auto d = delegate(&queue);
    if (!d) {
        std::lock_guard lock(mutex_);
        current_.reset();
        return;
    }
    auto self = this->self();
    // The delegate answers on its own queue and may take its time; the session stays in Deciding
    // until the answer is back on q_. A no ends it without a word to the watch, which has not
    // heard of it yet.
    queue->async([self, d, session] {
        KQErrorRef error;
        bool yes = d->serviceStartSessionError(self, session, &error);
        if (!yes) {
            // The session it asked for will not run: a delegate that waits for its end hears it here.
            d->serviceEncounteredErrorContext(self, error ? error : zwError(ZWErrorCodeSessionRefused));
        }
        self->q_->async([self, session, yes] {
            if (session->state_ != ZWSession::State::Deciding) return;  // lost a collision meanwhile
            if (!yes) {
                session->state_ = ZWSession::State::Ended;
                {
                    std::lock_guard lock(self->mutex_);
                    if (self->current_ == session) self->current_.reset();
                }
                // A sync asked for while the delegate was deciding found current_ taken, so it
                // gets its turn here.
                self->startPending();
                return;
            }
            session->state_ = ZWSession::State::AwaitingAccept;
            WireMessage start;
            start.kind = WireKind::Start;
            start.initiatorSends = true;
            start.reset = session->isResetSync();
            start.protocolVersion = ZWCurrentProtocolVersion;
            start.maxConcurrent = session->maxConcurrentMessages();
            start.metadata = session->sessionMetadata();
            start.masterStore = self->master_;
            start.priority = session->priority();
            // The limit for the whole session is armed before the send, because a failed send ends
            // the session and end cancels that timer. The silence timer is armed only when the
            // message went out, since nothing is awaited otherwise.
            self->armSession(session);
            if (self->sendWire(session, start)) self->armSilence(session, true);
        });
    });
}

// Stamps the session's identifier on the message and sends it with the session's own time-out over
// the service's options. False means the link refused it and the session is already on its way to
// its end, so callers must stop there. An End that fails does not call end again, since end is
// what sent it.
bool ZWService::sendWire(const ZWSessionRef& session, WireMessage message) {
    message.sessionID = session->identifier();
    KQDictionary options = customDeviceLinkSendOptions();
    options.set(QLXSendMessageOptionTimeoutKey, session->perMessageTimeout());
    auto protobuf = QLXProtobuf::initWithProtobufData(kq::companionsync::encode(message), uint16_t(message.kind), false);
    std::string identifier;
    KQErrorRef error;
    if (link_->sendProtobufToDestinationsPriorityOptionsIdentifierError(protobuf, KQSet{QLXDefaultPairedDevice}, 200,
                                                                        options, &identifier, &error))
        return true;
    KQLogError(zwLog(), "a session message could not be sent: %{public}@", error ? error->description() : std::string());
    if (message.kind != WireKind::End) end(session, zwError(ZWErrorCodeDeviceUnavailable), false);
    return false;
}

void ZWService::pump(const ZWSessionRef& session) {
    // Runs on the session's queue; at most one enqueue call is queued at a time.
    auto self = this->self();
    // The caller sets pumpQueued_ first, and the block on q_ below clears it. That pairing is what
    // keeps acknowledgements that arrive close together from queuing several calls.
    session->queue()->async([self, session] {
        auto d = session->delegate();
        // A session without a delegate counts as having nothing to send: it goes to Draining and
        // ends without an error.
        int32_t result = ZWEnqueueChangesResultDone;
        KQErrorRef error;
        if (d) {
            std::weak_ptr<ZWSession> weakSession = session;
            // The block answers false when the session is gone, is not running or has a full
            // window, which tells the delegate to keep the change for a later call. It holds the
            // session weakly, so a delegate that stores the block does not keep the session alive.
            ZWEnqueueBlock block = [self, weakSession](const ZWChangeRef& change) {
                auto s = weakSession.lock();
                return s && self->enqueueOne(s, change);
            };
            result = d->syncSessionEnqueueChangesError(session, block, &error);
        }
        // Each change enqueued during the call above put its send on q_ before this block, and q_
        // is serial. So when the result is handled those sends have run, and the closing End
        // cannot overtake them.
        self->q_->async([self, session, result, error] {
            session->pumpQueued_ = false;
            if (session->state_ != ZWSession::State::Running) return;
            if (result == ZWEnqueueChangesResultMore) {
                bool room;
                {
                    std::lock_guard lock(session->mutex_);
                    room = session->inFlight_ < session->maxConcurrent_;
                }
                // With the window full the next call waits for an acknowledgement.
                if (room) {
                    // A delegate that answers More while there is still room is called again at
                    // once, even if it enqueued nothing.
                    session->pumpQueued_ = true;
                    self->pump(session);
                }
            } else if (result == ZWEnqueueChangesResultDone) {
                session->state_ = ZWSession::State::Draining;
                self->maybeFinishSending(session);
            } else {
                self->end(session, error ? error : zwError(ZWErrorCodeStopped), true);
            }
        });
    });
}

// May be called off the service's queue, so the window check, the count and the sequence number
// are taken in one locked step. With a window of 4 and 4 changes in flight it answers false, and
// the next acknowledgement brings the count to 3 and pumps again.
bool ZWService::enqueueOne(const ZWSessionRef& session, const ZWChangeRef& change) {
    if (!change) return false;
    uint64_t sequence;
    uint32_t version;
    ZWChangeSerializerRef serializer;
    {
        std::lock_guard lock(session->mutex_);
        if (session->state_ != ZWSession::State::Running || session->inFlight_ >= session->maxConcurrent_) return false;
        ++session->inFlight_;
        sequence = session->nextSequence_++;
        version = session->protocolVersion_;
        serializer = session->serializer_;
    }
    // The message is built outside the lock, because the change and the serializer are code of the
    // caller's and should not run under the session's mutex.
    WireMessage m;
    m.kind = WireKind::Change;
    m.sequence = sequence;
    m.changeType = change->changeType();
    m.objectIdentifier = change->objectIdentifier();
    m.sequencer = change->sequencer();
    // A peer below the current protocol version gets the backward-compatible encoding. Without a
    // serializer only a ZWPlainChange has bytes to give; another kind of change goes out with its
    // type and identifiers and an empty payload.
    if (serializer)
        m.payload = version < ZWCurrentProtocolVersion
                        ? serializer->encodeZWChangeForBackwardCompatibilityProtocolVersion(change, version)
                        : serializer->dataFromChange(change);
    else if (auto plain = std::dynamic_pointer_cast<ZWPlainChange>(change))
        m.payload = plain->bytes();
    auto self = this->self();
    // The send itself runs on the service's queue, in enqueue order.
    q_->async([self, session, m] {
        // Draining is allowed too: a change accepted while the session was running counts as in
        // flight and must still be sent, or the count would never fall to zero.
        if (session->state_ != ZWSession::State::Running && session->state_ != ZWSession::State::Draining) return;
        if (self->sendWire(session, m)) self->armSilence(session, true);
    });
    return true;
}

// Acknowledgements are counted, not matched by sequence: each accepted one frees one place in the
// window. A refusal ends the whole session, and the peer is told.
void ZWService::changeAcknowledged(const ZWSessionRef& session, uint64_t sequence, bool accepted) {
    (void)sequence;
    if (!accepted) return end(session, zwError(ZWErrorCodeChangeRefused), true);
    bool idle;
    {
        std::lock_guard lock(session->mutex_);
        if (session->inFlight_ == 0) return end(session, zwError(ZWErrorCodeMalformed), true);
        --session->inFlight_;
        ++session->crossed_;
        idle = session->inFlight_ == 0;
    }
    // With nothing in flight the watch owes no answer, so its silence must not end the session.
    // The timer that route has just set again for this very message is taken off here.
    if (idle) armSilence(session, false);
    if (session->state_ == ZWSession::State::Running && !session->pumpQueued_) {
        session->pumpQueued_ = true;
        pump(session);
    }
    maybeFinishSending(session);
}

// Success for a sender means that the delegate has said Done and every change in flight is
// acknowledged. The last of the two events gets through both checks, so it is called after each of
// them.
void ZWService::maybeFinishSending(const ZWSessionRef& session) {
    if (session->state_ != ZWSession::State::Draining) return;
    {
        std::lock_guard lock(session->mutex_);
        if (session->inFlight_) return;
    }
    end(session, nullptr, true);
}

// ---- incoming traffic

void ZWService::incoming(uint16_t kind, const QLXProtobufRef& protobuf) {
    std::string why;
    auto message = kq::companionsync::decode(kind, protobuf->data(), &why);
    ZWSessionRef current = currentSession();
    if (!message) {
        KQLogError(zwLog(), "unreadable session message of kind %u: %{public}@", unsigned(kind), why);
        // Only the running session can be named safely; the service goes on.
        if (current && current->state_ != ZWSession::State::Deciding && kind != uint16_t(WireKind::Start) &&
            kind != uint16_t(WireKind::Data))
            end(current, zwError(ZWErrorCodeMalformed), true);
        return;
    }
    if (message->kind == WireKind::Start) return incomingStart(*message);
    if (message->kind == WireKind::Data) return incomingData(*message);
    // Late messages of a session that was replaced or has ended carry another identifier and are
    // dropped here, so they cannot disturb the current one.
    if (!current || current->identifier() != message->sessionID) {
        KQLogDefault(zwLog(), "message for a session that is not running: %{public}@", message->sessionID);
        return;
    }
    route(current, *message);
}

void ZWService::route(const ZWSessionRef& session, const WireMessage& m) {
    if (session->state_ == ZWSession::State::Ending || session->state_ == ZWSession::State::Ended) return;
    // Any message shows that the peer is alive and starts the silence period anew. While changes
    // are being applied it is this end that is busy, so the timer stays as it is.
    if (!session->applying_) armSilence(session, true);
    switch (m.kind) {
    case WireKind::Accept:
        // Only the first Accept counts; a repeated one finds the session running and must not pump
        // it a second time.
        if (!session->isSending() || session->state_ != ZWSession::State::AwaitingAccept) break;
        {
            std::lock_guard lock(session->mutex_);
            session->metadata_ = m.metadata;
            // The version is held between 1 and our own: a peer that names 0 is taken as 1, and
            // one that names 5 is spoken to in 2.
            session->protocolVersion_ = std::min(ZWCurrentProtocolVersion, std::max<uint32_t>(m.protocolVersion, 1));
            session->state_ = ZWSession::State::Running;
        }
        armSilence(session, false);
        session->pumpQueued_ = true;
        pump(session);
        break;
    case WireKind::Refuse:
        end(session, zwError(m.errorCode ? m.errorCode : ZWErrorCodeSessionRefused), false);
        break;
    case WireKind::Ack:
        // Sequence 0 acknowledges nothing: the peer asks whether this end still holds the session.
        if (session->isSending() && m.sequence != 0) changeAcknowledged(session, m.sequence, m.accepted);
        break;
    case WireKind::Change:
        if (!session->isSending()) changeArrived(session, m);
        break;
    case WireKind::End:
        // An End with a code stops either side at once. One without a code comes from a sender
        // that is through, and the receiver may still have changes to apply, so it is only noted
        // in peerEnded_. A sender that gets one has a peer that breaks the protocol.
        if (m.errorCode) {
            end(session, zwError(m.errorCode), false);
        } else if (!session->isSending()) {
            session->peerEnded_ = true;
            maybeFinishReceiving(session);
        } else {
            end(session, zwError(ZWErrorCodeMalformed), true);
        }
        break;
    case WireKind::Start:
    case WireKind::Data:
        break;
    }
}

// Data outside any session: it needs neither a resumed service nor a current session. The
// completion tells whether the link took the message, not whether the other end's delegate
// accepted it.
void ZWService::sendDataOptionsCompletion(KQData data, KQDictionary options,
                                          std::function<void(bool, KQErrorRef)> completion) {
    auto self = this->self();
    q_->async([self, data = std::move(data), options = std::move(options), completion = std::move(completion)] {
        WireMessage message;
        message.kind = WireKind::Data;
        // There is no session behind this identifier; the receiving side uses it to name the
        // message in its log.
        message.sessionID = KQUUID::random().UUIDString();
        message.payload = data;
        KQDictionary sendOptions = self->customDeviceLinkSendOptions();
        // Options of this call replace the service's own where both set the same key.
        for (const auto& [key, value] : options) sendOptions.set(key, value);
        auto protobuf = QLXProtobuf::initWithProtobufData(kq::companionsync::encode(message), uint16_t(message.kind), false);
        std::string identifier;
        KQErrorRef error;
        const bool sent = self->link_->sendProtobufToDestinationsPriorityOptionsIdentifierError(
            protobuf, KQSet{QLXDefaultPairedDevice}, 200, sendOptions, &identifier, &error);
        if (!sent && !error) error = zwError(ZWErrorCodeDeviceUnavailable);
        if (!completion) return;
        KQQueueRef queue;
        self->delegate(&queue);
        (queue ? queue : self->q_)->async([completion, sent, error] { completion(sent, sent ? nullptr : error); });
    });
}

void ZWService::incomingData(const WireMessage& message) {
    KQQueueRef queue;
    auto d = delegate(&queue);
    if (!d) {
        KQLogError(zwLog(), "out-of-band data %{public}@ dropped: the service has no delegate", message.sessionID);
        return;
    }
    auto self = this->self();
    // The delegate's answer goes to the log only; nothing is sent back to the peer.
    queue->async([self, d, message] {
        d->serviceIncomingDataCompletion(self, message.payload, [identifier = message.sessionID](bool taken, KQErrorRef error) {
            if (!taken)
                KQLogError(zwLog(), "out-of-band data %{public}@ refused: %{public}@", identifier,
                           error ? error->description() : std::string("no error"));
        });
    });
}

void ZWService::incomingStart(const WireMessage& start) {
    // The request is noted as a pending flag like one made on this side, so while a session is
    // running it waits for that session's end.
    if (!start.initiatorSends) {
        // The watch asks the phone to send: treat it as a request for a session.
        std::lock_guard lock(mutex_);
        (start.reset ? pendingReset_ : pendingDelta_) = true;
    }
    ZWSessionRef current = currentSession();
    if (!start.initiatorSends) return startPending();
    // The watch starts a session: what was asked of it is answered (a start before any request too).
    requestAnswered();
    {
        // A watch that woke the daemon may start before the daemon resumed: held until then.
        std::lock_guard lock(mutex_);
        // Starts are held only while resume has not been tried yet. After a failed resume, or with
        // the list full, the start goes on to the refusal below, so the peer gets an answer
        // instead of silence.
        if (!resumed_ && !resumeFailed_ && earlyStarts_.size() < kMaxEarlyStarts) {
            earlyStarts_.push_back(start);
            return;
        }
    }
    // Not current yet: it needs an object already to address a refusal, and it takes the current
    // place only in one of the branches below.
    auto session = ZWSessionRef(new ZWSession(start.sessionID, false, start.reset, weakSelf()));
    if (!isResumed()) {
        WireMessage refuse;
        refuse.kind = WireKind::Refuse;
        refuse.errorCode = ZWErrorCodeNotResumed;
        sendWire(session, refuse);
        return;
    }
    {
        std::lock_guard lock(session->mutex_);
        session->protocolVersion_ = std::min(ZWCurrentProtocolVersion, std::max<uint32_t>(start.protocolVersion, 1));
        // A peer that names no window leaves the session's own; a larger one than this kit allows
        // is cut down to kMaxConcurrentMessages.
        if (start.maxConcurrent) session->maxConcurrent_ = std::min(start.maxConcurrent, kq::companionsync::kMaxConcurrentMessages);
    }
    auto self = this->self();
    KQDictionary offer = start.metadata;
    if (!current) {
        {
            std::lock_guard lock(mutex_);
            current_ = session;
        }
        return beginIncoming(session, offer);
    }
    // The same start once more, for a session already taken up: it is dropped without an answer,
    // so the session is not begun twice.
    if (current->identifier() == start.sessionID) return;
    bool colliding = current->isSending() &&
                     (current->state_ == ZWSession::State::Deciding || current->state_ == ZWSession::State::AwaitingAccept);
    if (colliding) {
        // Both ends started: the master store's session goes on; between
        // equals the greater identifier. Both ends decide alike.
        bool phoneWins = master_ != start.masterStore ? master_ : current->identifier() > start.sessionID;
        // The peer's start is dropped without an answer. For example, with equal master flags and
        // identifiers B here and A in the start, B is greater and the session of this end goes on.
        if (phoneWins) return;
        if (!current->incomingWasStarted_) {
            // Ask again for what was lost once the watch's session ended.
            std::lock_guard lock(mutex_);
            (current->isResetSync() ? pendingReset_ : pendingDelta_) = true;
        }
        // The winner becomes current only once the loser's delegates have heard of its end, so
        // they never see the two sessions overlap.
        return end(current, zwError(ZWErrorCodeLostCollision), true, [self, session, offer] {
            {
                std::lock_guard lock(self->mutex_);
                self->current_ = session;
            }
            self->beginIncoming(session, offer);
        });
    }
    KQQueueRef queue;
    auto d = delegate(&queue);
    if (!d) return;
    // No collision, as the current session is past its opening or is itself an incoming one: the
    // delegate chooses. Any answer other than the new session, null included, refuses the new one
    // and leaves the current one alone.
    queue->async([self, d, session, current, offer] {
        ZWSessionRef kept = d->serviceWillPreferSessionOverSession(self, session, current);
        self->q_->async([self, session, current, offer, kept] {
            if (kept != session) {
                WireMessage refuse;
                refuse.kind = WireKind::Refuse;
                refuse.errorCode = ZWErrorCodeSessionRefused;
                self->sendWire(session, refuse);
                return;
            }
            auto begin = [self, session, offer] {
                {
                    std::lock_guard lock(self->mutex_);
                    self->current_ = session;
                }
                self->beginIncoming(session, offer);
            };
            // The current session may have ended by itself while the delegate was choosing; then
            // there is nothing left to cancel.
            if (current->state_ == ZWSession::State::Ended) return begin();
            self->end(current, zwError(ZWErrorCodeCancelled), true, begin);
        });
    });
}

void ZWService::beginIncoming(const ZWSessionRef& session, KQDictionary offer) {
    // The peer's metadata is put on the session before the delegate is asked, so it can be read
    // for the decision. What the session holds after the answer goes back in the Accept.
    session->setSessionMetadata(std::move(offer));
    session->incomingWasStarted_ = true;
    KQQueueRef queue;
    auto d = delegate(&queue);
    auto self = this->self();
    auto refuse = [self, session] {
        WireMessage refuse;
        refuse.kind = WireKind::Refuse;
        refuse.errorCode = ZWErrorCodeSessionRefused;
        self->sendWire(session, refuse);
        session->state_ = ZWSession::State::Ended;
        {
            std::lock_guard lock(self->mutex_);
            if (self->current_ == session) self->current_.reset();
        }
        // The refused session held the current place, so a sync asked for meanwhile has been
        // waiting for this call.
        self->startPending();
    };
    if (!d) return refuse();
    queue->async([self, d, session, refuse] {
        KQErrorRef error;
        bool yes = d->serviceStartSessionError(self, session, &error);
        self->q_->async([self, session, yes, refuse] {
            // The session may have been ended while the delegate was deciding; an Accept now would
            // revive it for the peer.
            if (session->state_ != ZWSession::State::Deciding) return;
            if (!yes) return refuse();
            session->state_ = ZWSession::State::Running;
            WireMessage accept;
            accept.kind = WireKind::Accept;
            accept.protocolVersion = ZWCurrentProtocolVersion;
            accept.metadata = session->sessionMetadata();
            self->armSession(session);
            if (!self->sendWire(session, accept)) return;
            self->armSilence(session, true);
            // A delta session has no store to clear, so its changes may be applied from the start.
            // For a reset, resetDone_ stays unset and applyNext holds back whatever arrives.
            if (!session->isResetSync()) {
                session->resetDone_ = true;
                return;
            }
            // The reset runs before any change of the session is applied.
            session->applying_ = true;
            session->queue()->async([self, session] {
                auto sd = session->delegate();
                auto done = [self, session](bool ok, KQErrorRef error) {
                    self->q_->async([self, session, ok, error] {
                        session->applying_ = false;
                        session->resetDone_ = true;
                        if (!ok) return self->end(session, error ? error : zwError(ZWErrorCodeStopped), true);
                        // Changes that arrived during the reset have gathered in toApply_ and are
                        // now applied as one batch. If the session ended in the meantime,
                        // applyNext sees its state and does nothing.
                        self->applyNext(session);
                    });
                };
                if (sd) sd->resetDataStoreForSyncSessionCompletion(session, done);
                else done(true, nullptr);
            });
        });
    });
}

void ZWService::changeArrived(const ZWSessionRef& session, const WireMessage& m) {
    if (session->state_ != ZWSession::State::Running) return;
    // Counts only the changes still waiting; a batch already handed to the delegate has left
    // toApply_.
    size_t waiting = session->toApply_.size();
    if (waiting >= session->maxConcurrentMessages()) {
        // The sender overran the window: this change is refused, the session goes on.
        WireMessage ack;
        ack.kind = WireKind::Ack;
        ack.sequence = m.sequence;
        ack.accepted = false;
        sendWire(session, ack);
        return;
    }
    ZWChangeSerializerRef serializer = session->serializer();
    uint32_t version = session->protocolVersion();
    ZWChangeRef change;
    if (serializer)
        change = version < ZWCurrentProtocolVersion
                     ? serializer->decodeChangeDataFromProtocolVersionOfType(m.payload, version, m.changeType)
                     : serializer->changeFromDataOfType(m.payload, m.changeType);
    else
        change = std::make_shared<ZWPlainChange>(m.objectIdentifier, m.changeType, m.payload, m.sequencer);
    if (!change) KQLogError(zwLog(), "skipped a change that did not decode: %{public}@", m.objectIdentifier);
    // A change that did not decode is queued as null and not dropped, because its sequence must
    // still be acknowledged. Without that the sender's place in the window would stay taken and it
    // could not finish.
    session->toApply_.emplace_back(m.sequence, change);
    applyNext(session);
}

// Hands the delegate one batch at a time, in order of arrival, and only after the reset. Each
// event that could allow the next batch calls it, and with nothing left it checks whether the
// session is complete.
void ZWService::applyNext(const ZWSessionRef& session) {
    if (session->applying_ || !session->resetDone_ || session->state_ != ZWSession::State::Running) return;
    if (session->toApply_.empty()) return maybeFinishReceiving(session);
    // The whole queue becomes the batch, and the clear gives the moved-from vector a known empty
    // state for changes that arrive while the delegate works.
    auto batch = std::move(session->toApply_);
    session->toApply_.clear();
    std::vector<ZWChangeRef> changes;
    for (const auto& [sequence, change] : batch)
        if (change) changes.push_back(change);
    session->applying_ = true;
    armSilence(session, false);  // the peer waits for us now
    auto self = this->self();
    session->queue()->async([self, session, batch, changes] {
        auto d = session->delegate();
        auto done = [self, session, batch](bool ok, KQErrorRef error) {
            self->q_->async([self, session, batch, ok, error] {
                session->applying_ = false;
                if (session->state_ != ZWSession::State::Running) return;
                if (!ok) return self->end(session, error ? error : zwError(ZWErrorCodeChangeRefused), true);
                // The whole batch is acknowledged after the delegate has applied it, skipped
                // changes included. If the second of three did not decode, the delegate gets two
                // changes, but three acknowledgements go out and crossed_ grows by 3.
                for (const auto& entry : batch) {
                    WireMessage ack;
                    ack.kind = WireKind::Ack;
                    ack.sequence = entry.first;
                    ack.accepted = true;
                    if (!self->sendWire(session, ack)) return;
                    ++session->crossed_;
                }
                // The peer has to move next, unless it has already sent its End; then there is
                // nothing more to wait for.
                if (!session->peerEnded_) self->armSilence(session, true);
                self->applyNext(session);
            });
        };
        // With no delegate or only skipped changes there is nothing to apply, but the
        // acknowledgements are still owed, so the same completion runs.
        if (!d || changes.empty()) return done(true, nullptr);
        d->syncSessionApplyChangesCompletion(session, changes, done);
    });
}

// The receiver is through when the peer has ended, no batch is in the delegate's hands and none is
// waiting. No End goes back, as the peer closed the session itself.
void ZWService::maybeFinishReceiving(const ZWSessionRef& session) {
    if (!session->peerEnded_ || session->applying_ || !session->toApply_.empty()) return;
    if (session->state_ != ZWSession::State::Running) return;
    end(session, nullptr, false);
}

// ---- time-outs and the end

void ZWService::armSilence(const ZWSessionRef& session, bool armed) {
    if (session->silenceTimer_) {
        session->silenceTimer_->cancel();
        session->silenceTimer_.reset();
    }
    if (!armed) return;
    // Weak both ways: the session holds its timers, the service its session.
    std::weak_ptr<ZWSession> weak = session;
    std::weak_ptr<ZWService> service = weakSelf();
    session->silenceTimer_ = KQTimerSource::create(q_, KQClockKind::Uptime, session->perMessageTimeout(), 0, 0);
    session->silenceTimer_->setEventHandler([service, weak] {
        auto self = service.lock();
        if (auto s = weak.lock(); s && self) self->end(s, zwError(ZWErrorCodeTimedOut), true);
    });
    session->silenceTimer_->resume();
}

// The limit for the session as a whole: unlike the silence timer, messages do not push it back. It
// is set when the Start or the Accept is about to go out, so time spent by the delegate deciding
// does not count.
void ZWService::armSession(const ZWSessionRef& session) {
    std::weak_ptr<ZWSession> weak = session;
    std::weak_ptr<ZWService> service = weakSelf();
    session->sessionTimer_ = KQTimerSource::create(q_, KQClockKind::Uptime, session->fullSessionTimeout(), 0, 0);
    session->sessionTimer_->setEventHandler([service, weak] {
        auto self = service.lock();
        if (auto s = weak.lock(); s && self) self->end(s, zwError(ZWErrorCodeTimedOut), true);
    });
    session->sessionTimer_->resume();
}

void ZWService::end(const ZWSessionRef& session, KQErrorRef error, bool tellPeer, std::function<void()> then) {
    // The first reason to end wins, and a second call changes neither the error nor the delegate
    // calls. Its `then` still runs, at once, because the caller has a new session waiting for it.
    if (session->state_ == ZWSession::State::Ending || session->state_ == ZWSession::State::Ended) {
        if (then) then();
        return;
    }
    // False only for an incoming session that is still undecided: it was never accepted, so no End
    // is sent for it.
    bool started = session->state_ != ZWSession::State::Deciding || session->isSending();
    session->state_ = ZWSession::State::Ending;
    armSilence(session, false);
    if (session->sessionTimer_) session->sessionTimer_->cancel();
    {
        std::lock_guard lock(session->mutex_);
        session->error_ = error;
    }
    if (tellPeer && started) {
        WireMessage m;
        m.kind = WireKind::End;
        // Zero tells the peer that the session went well. A time-out travels as 2007, while an
        // error of another domain becomes ZWErrorCodeStopped, because its code would mean nothing
        // to the peer.
        m.errorCode = error ? (error->domain() == ZWErrorDomain ? error->code() : ZWErrorCodeStopped) : 0;
        sendWire(session, m);
    }
    auto self = this->self();
    auto finish = [self, session, then] {
        session->state_ = ZWSession::State::Ended;
        session->setDelegate(nullptr);
        {
            std::lock_guard lock(self->mutex_);
            // Compared before clearing, since a preferred session may already have taken the
            // current place while this one was ending.
            if (self->current_ == session) self->current_.reset();
        }
        // `then` goes before startPending, so a session waiting to replace this one fills current_
        // first. In the other order pending work could start a session of its own in between.
        if (then) then();
        self->startPending();
    };
    // The order is fixed: the session's delegate on its queue, then the service's delegate on its
    // own, then finish on q_. The session stays in Ending until both have been told, and no new
    // one starts from pending work before that.
    session->queue()->async([self, session, error, finish] {
        if (auto d = session->delegate()) {
            if (!error) d->syncSessionSuccessfullySynced(session, session->crossed_);
            // A rollback comes before the end is reported, so the delegate hears of the end with
            // its changes already undone. Its own error is dropped, and the one that ended the
            // session is what gets reported.
            if (error && session->canRollback()) {
                KQErrorRef ignored;
                d->syncSessionRollbackChangesWithError(session, &ignored);
            }
            d->syncSessionDidEndWithError(session, error);
        }
        KQQueueRef queue;
        auto sd = self->delegate(&queue);
        if (!sd) return self->q_->async(finish);
        queue->async([self, sd, session, error, finish] {
            sd->serviceSessionEndedError(self, session, error);
            self->q_->async(finish);
        });
    });
}
