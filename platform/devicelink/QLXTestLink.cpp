/*
 * Plays the watch side of the device link inside the process. Frames handed to transmit are
 * decoded on a serial queue and passed to the peer registered for that watch and service; what a
 * peer sends is encoded and given to the shared link record. A peer needs addPeer before it can
 * send, since that call gives it its link and watch. The link, each peer and each handler table
 * have their own mutex, and handlers and calls into the record run with these released.
 */
#include "platform/devicelink/QLXTestLink.h"

#include "platform/devicelink/QLXDeviceLinkTesting.h"
#include "platform/log/KQLog.h"

using kq::detail::QLXFrame;
using kq::detail::QLXFrameKind;
using kq::detail::QLXLinkRecord;

namespace {

KQ_LOG_HANDLE(testLinkLog, "com.kq.devicelink", "testlink")

// How many of the phone's latest messages a watch knows by identifier, to take each once.
constexpr size_t kRememberedMessages = 4096;

}  // namespace

// --- QLXPeer

KQUUID QLXPeer::watch() const {
    std::lock_guard lock(mutex_);
    return watch_;
}

std::vector<QLXPeerMessage> QLXPeer::received() const {
    std::lock_guard lock(mutex_);
    return received_;
}

std::vector<std::string> QLXPeer::acknowledgedByPhone() const {
    std::lock_guard lock(mutex_);
    return acknowledged_;
}

void QLXPeer::setSilent(bool silent) {
    std::lock_guard lock(mutex_);
    silent_ = silent;
}

bool QLXPeer::isSilent() const {
    std::lock_guard lock(mutex_);
    return silent_;
}

// Fills in service, sub-service and a new identifier over whatever the caller set. Returns the
// identifier, or an empty string when there is no link or the frame does not encode. An identifier
// does not prove delivery: with the link down, the frame waits in sendToPhone.
std::string QLXPeer::send(QLXFrame frame) {
    std::shared_ptr<QLXTestLink> link;
    KQUUID watch;
    {
        std::lock_guard lock(mutex_);
        // The peer refers to its link weakly, so this is null before addPeer and after the link
        // has been destroyed.
        link = link_.lock();
        watch = watch_;
        frame.subService = subService_;
    }
    if (!link) return {};
    frame.service = service_;
    frame.identifier = KQUUID::random().UUIDString();
    auto bytes = kq::detail::encodeFrame(frame);
    if (!bytes) return {};
    link->sendToPhone(watch, std::move(*bytes));
    return frame.identifier;
}

void QLXPeer::setSubService(std::string subService) {
    std::lock_guard lock(mutex_);
    subService_ = std::move(subService);
}

std::string QLXPeer::sendProtobuf(uint16_t type, KQData bytes, bool isResponse, std::string inAnswerTo,
                                  bool expectsResponse) {
    QLXFrame frame;
    frame.kind = QLXFrameKind::Protobuf;
    frame.type = type;
    frame.isResponse = isResponse;
    frame.payload = std::move(bytes);
    frame.peerResponseIdentifier = std::move(inAnswerTo);
    frame.expectsPeerResponse = expectsResponse;
    return send(std::move(frame));
}

std::string QLXPeer::replyProtobuf(const QLXPeerMessage& request, uint16_t type, KQData bytes, bool isResponse) {
    // The request's identifier travels as the answered message's identifier, which ties the reply
    // to it, while send gives the reply an identifier of its own.
    return sendProtobuf(type, std::move(bytes), isResponse, request.identifier);
}

std::string QLXPeer::sendData(KQData bytes, std::string inAnswerTo, bool expectsResponse) {
    QLXFrame frame;
    frame.kind = QLXFrameKind::Data;
    frame.payload = std::move(bytes);
    frame.peerResponseIdentifier = std::move(inAnswerTo);
    frame.expectsPeerResponse = expectsResponse;
    return send(std::move(frame));
}

std::string QLXPeer::replyData(const QLXPeerMessage& request, KQData bytes) {
    return sendData(std::move(bytes), request.identifier);
}

std::string QLXPeer::sendResource(std::string fileName, KQData contents, KQDictionary metadata,
                                  std::string inAnswerTo) {
    QLXFrame frame;
    frame.kind = QLXFrameKind::Resource;
    frame.resourceName = std::move(fileName);
    frame.payload = std::move(contents);
    frame.metadata = std::move(metadata);
    frame.peerResponseIdentifier = std::move(inAnswerTo);
    return send(std::move(frame));
}

void QLXPeer::acknowledge(const QLXPeerMessage& message) {
    std::shared_ptr<QLXTestLink> link;
    KQUUID watch;
    {
        std::lock_guard lock(mutex_);
        link = link_.lock();
        watch = watch_;
    }
    if (!link) return;
    // Noted before the acknowledgement is sent. If the phone repeats the message, deliverToWatch
    // finds the note and answers again without involving the peer.
    link->noteAcknowledged(watch, service_, message.identifier);
    QLXFrame ack;
    ack.kind = QLXFrameKind::Ack;
    ack.service = service_;
    // An acknowledgement carries the identifier of the message it confirms, not a new one, so it
    // is encoded here instead of through send.
    ack.identifier = message.identifier;
    if (auto bytes = kq::detail::encodeFrame(ack)) link->sendToPhone(watch, std::move(*bytes));
}

void QLXPeer::dropLink() {
    std::shared_ptr<QLXTestLink> link;
    KQUUID watch;
    {
        std::lock_guard lock(mutex_);
        link = link_.lock();
        watch = watch_;
    }
    // Called after the peer's lock is released, because the link change is passed on to the record
    // and may lead back into this peer.
    if (link) link->setLinkUp(watch, false);
}

// The default is to acknowledge at once. A peer with its own didReceive must call acknowledge
// itself, as QLXScriptedPeer does, or the phone gets no confirmation.
void QLXPeer::didReceive(const QLXPeerMessage& message) { acknowledge(message); }

void QLXPeer::arrive(const QLXPeerMessage& message) {
    bool silent;
    {
        std::lock_guard lock(mutex_);
        // Recorded even when the peer is silent, so a test can see that a message arrived and
        // acknowledge it later by hand.
        received_.push_back(message);
        silent = silent_;
    }
    if (!silent) didReceive(message);
}

void QLXPeer::phoneAcknowledged(const std::string& identifier) {
    std::lock_guard lock(mutex_);
    acknowledged_.push_back(identifier);
}

// --- QLXScriptedPeer

void QLXScriptedPeer::replyToRequest(uint16_t requestType, uint16_t responseType, KQData bytes) {
    onProtobuf(requestType, [responseType, bytes](QLXScriptedPeer& peer, const QLXPeerMessage& message) {
        // Responses of the same type are left alone, so that an answer from the phone does not set
        // off another reply. The captured bytes are reused for each matching request.
        if (!message.isResponse) peer.replyProtobuf(message, responseType, bytes);
    });
}

void QLXScriptedPeer::onProtobuf(uint16_t type, Handler handler) {
    std::lock_guard lock(tableMutex_);
    protobufs_[type] = std::move(handler);
}

void QLXScriptedPeer::onData(Handler handler) {
    std::lock_guard lock(tableMutex_);
    data_ = std::move(handler);
}

void QLXScriptedPeer::onResource(Handler handler) {
    std::lock_guard lock(tableMutex_);
    resource_ = std::move(handler);
}

void QLXScriptedPeer::didReceive(const QLXPeerMessage& message) {
    // Sent before the handler is looked up, so the phone gets the acknowledgement ahead of any
    // reply, and also when no handler is registered.
    acknowledge(message);
    Handler handler;
    {
        std::lock_guard lock(tableMutex_);
        switch (message.kind) {
            case QLXPeerMessageKind::Protobuf: {
                auto it = protobufs_.find(message.type);
                // The handler is copied out and called after the lock is released. It may
                // therefore call onProtobuf, onData or onResource itself, even to replace the
                // handler that is running.
                if (it != protobufs_.end()) handler = it->second;
                break;
            }
            case QLXPeerMessageKind::Data:
                handler = data_;
                break;
            case QLXPeerMessageKind::Resource:
                handler = resource_;
                break;
        }
    }
    if (handler) handler(*this, message);
}

// --- QLXTestLink

QLXTestLink::QLXTestLink() : queue_(KQQueue::serial("com.kq.devicelink.testlink")) {}

std::shared_ptr<QLXTestLink> QLXTestLink::install() {
    auto link = std::shared_ptr<QLXTestLink>(new QLXTestLink());
    QLXLinkRecord::shared().setTransport(link);
    return link;
}

void QLXTestLink::pairWatch(const KQUUID& watch, QLXDeviceProperties properties, QLXTestWatchOptions options) {
    {
        // The watch is entered here before the record learns of it, so describe and isLinkUp can
        // already answer if the record asks while seeding. Pairing a known watch again updates
        // these two fields and keeps its peers.
        std::lock_guard lock(mutex_);
        auto& w = watches_[watch];
        w.properties = properties;
        w.linkUp = options.linkUp;
    }
    QLXLinkRecord::shared().seedPairedDevice(watch, std::move(properties), options.makeDefault);
}

void QLXTestLink::describeWatch(const KQUUID& watch, QLXDeviceProperties properties) {
    std::lock_guard lock(mutex_);
    watches_[watch].properties = std::move(properties);
}

void QLXTestLink::setLinkUp(const KQUUID& watch, bool up) {
    std::vector<KQData> waiting;
    {
        std::lock_guard lock(mutex_);
        auto& w = watches_[watch];
        // Setting the current state again announces nothing and releases nothing.
        if (w.linkUp == up) return;
        w.linkUp = up;
        // The waiting frames are taken out under the lock, so two callers cannot send the same
        // ones.
        if (up) waiting.swap(w.waitingForPhone);
    }
    KQLogDefault(testLinkLog(), "Link to %{public}@ %{public}s", watch.UUIDString(), up ? "up" : "down");
    QLXLinkRecord::shared().linkStateChanged(watch);
    // Follows linkStateChanged, so the record is told the link is up before the frames arrive. If
    // the link drops again during the loop, sendToPhone puts the remaining frames back in the
    // queue.
    for (auto& bytes : waiting) sendToPhone(watch, std::move(bytes));
}

void QLXTestLink::setNearby(const KQUUID& watch, std::optional<bool> nearby) {
    {
        std::lock_guard lock(mutex_);
        watches_[watch].nearby = nearby;
    }
    // Announced on each call, even when the value is the same, unlike setLinkUp.
    QLXLinkRecord::shared().linkStateChanged(watch);
}

void QLXTestLink::addPeer(const KQUUID& watch, std::shared_ptr<QLXPeer> peer) {
    if (!peer) return;
    {
        // The peer's lock is released before the link's is taken. The two are not held together,
        // so their order cannot deadlock.
        std::lock_guard peerLock(peer->mutex_);
        // The link owns its peers through the map below, so a strong reference back would keep
        // both alive for good.
        peer->link_ = weak_from_this();
        peer->watch_ = watch;
    }
    std::lock_guard lock(mutex_);
    // One peer per service on a watch: a later one replaces the earlier. Reading peer->service()
    // in this statement works because std::move is just a cast, and the pointer is emptied in the
    // assignment, after the key was computed.
    watches_[watch].peers[peer->service()] = std::move(peer);
}

void QLXTestLink::removePeer(const KQUUID& watch, const std::string& service) {
    std::lock_guard lock(mutex_);
    auto it = watches_.find(watch);
    if (it != watches_.end()) it->second.peers.erase(service);
}

std::shared_ptr<QLXPeer> QLXTestLink::peer(const KQUUID& watch, const std::string& service) const {
    std::lock_guard lock(mutex_);
    auto it = watches_.find(watch);
    if (it == watches_.end()) return nullptr;
    auto p = it->second.peers.find(service);
    return p == it->second.peers.end() ? nullptr : p->second;
}

uint64_t QLXTestLink::framesToWatch() const {
    std::lock_guard lock(mutex_);
    return toWatch_;
}

uint64_t QLXTestLink::framesToPhone() const {
    std::lock_guard lock(mutex_);
    return toPhone_;
}

void QLXTestLink::transmit(const KQUUID& device, KQData frame) {
    {
        std::lock_guard lock(mutex_);
        // Counts what the phone side handed over, including frames that deliverToWatch later
        // discards.
        ++toWatch_;
    }
    // The serial queue keeps frames in the order they were sent and lets transmit return before
    // any peer code runs. The captured self keeps the link alive until the frame is handled.
    queue_->async([self = shared_from_this(), device, frame = std::move(frame)] { self->deliverToWatch(device, frame); });
}

void QLXTestLink::deliverToWatch(const KQUUID& watch, const KQData& bytes) {
    auto frame = kq::detail::decodeFrame(bytes);
    if (!frame) return;
    std::shared_ptr<QLXPeer> peer;
    // Empty means the frame is seen for the first time, false that the peer has it but has not
    // acknowledged it, true that it has been acknowledged.
    std::optional<bool> acknowledgedBefore;  // set for a repeat
    {
        std::lock_guard lock(mutex_);
        auto it = watches_.find(watch);
        // The link state is judged at delivery, not at transmit, so a frame queued just before the
        // link went down is lost too.
        if (it == watches_.end() || !it->second.linkUp) return;  // lost with the link
        auto p = it->second.peers.find(frame->service);
        if (p != it->second.peers.end()) peer = p->second;
        // Acknowledgements are not remembered, as their identifier belongs to a message the peer
        // sent. Nor is a frame for a service without a peer: if it is repeated once a peer has
        // been added, it counts as new.
        if (peer && frame->kind != QLXFrameKind::Ack) {
            Watch& w = it->second;
            auto key = std::make_pair(frame->service, frame->identifier);
            // emplace leaves an existing entry untouched, so a repeat reads back the flag that
            // noteAcknowledged may have set.
            auto [seen, fresh] = w.seen.emplace(key, false);
            if (!fresh) acknowledgedBefore = seen->second;
            else w.seenOrder.push_back(std::move(key));
            // seen and seenOrder grow and shrink together. The 4097th message pushes out the
            // oldest, and a repeat of that one would reach the peer as new.
            if (w.seenOrder.size() > kRememberedMessages) {
                w.seen.erase(w.seenOrder.front());
                w.seenOrder.pop_front();
            }
        }
    }
    if (!peer) return;  // the watch runs nothing for this service
    if (frame->kind == QLXFrameKind::Ack) {
        peer->phoneAcknowledged(frame->identifier);
        return;
    }
    if (acknowledgedBefore) {
        // The phone sent it again, its acknowledgement lost with the link: the peer took it once.
        if (!*acknowledgedBefore) return;
        QLXFrame ack;
        ack.kind = QLXFrameKind::Ack;
        ack.service = frame->service;
        ack.identifier = frame->identifier;
        // Sent by the link itself, so the repeat does not show up in the peer's received list.
        if (auto ackBytes = kq::detail::encodeFrame(ack)) sendToPhone(watch, std::move(*ackBytes));
        return;
    }
    QLXPeerMessage message;
    // Ack frames have already returned above, so a kind that is neither Protobuf nor Data is taken
    // as Resource.
    message.kind = frame->kind == QLXFrameKind::Protobuf ? QLXPeerMessageKind::Protobuf
                   : frame->kind == QLXFrameKind::Data   ? QLXPeerMessageKind::Data
                                                         : QLXPeerMessageKind::Resource;
    message.service = frame->service;
    message.identifier = frame->identifier;
    message.type = frame->type;
    message.isResponse = frame->isResponse;
    message.incomingResponseIdentifier = frame->peerResponseIdentifier;
    message.subService = frame->subService;
    message.expectsPeerResponse = frame->expectsPeerResponse;
    message.priority = frame->priority;
    message.payload = std::move(frame->payload);
    message.resourceName = std::move(frame->resourceName);
    message.metadata = std::move(frame->metadata);
    // Runs on the link's queue with no lock held, so the peer can reply, acknowledge or drop the
    // link from inside this call. A slow handler delays the frames behind it.
    peer->arrive(message);
}

void QLXTestLink::noteAcknowledged(const KQUUID& watch, const std::string& service, const std::string& identifier) {
    std::lock_guard lock(mutex_);
    auto it = watches_.find(watch);
    if (it == watches_.end()) return;
    auto seen = it->second.seen.find(std::make_pair(service, identifier));
    // The flag changes just for a message still remembered; one already pushed out of the window
    // is ignored.
    if (seen != it->second.seen.end()) seen->second = true;
}

void QLXTestLink::sendToPhone(const KQUUID& watch, KQData frame) {
    {
        std::lock_guard lock(mutex_);
        auto& w = watches_[watch];
        if (!w.linkUp) {
            // Frames towards the phone are kept while the link is down, unlike those towards the
            // watch. They are counted when they are finally handed over, not here.
            w.waitingForPhone.push_back(std::move(frame));
            return;
        }
        ++toPhone_;
    }
    // Called unlocked because the record may answer at once through transmit, which takes mutex_.
    QLXLinkRecord::shared().receive(watch, std::move(frame));
}

std::optional<QLXDeviceProperties> QLXTestLink::describe(const KQUUID& device) {
    std::lock_guard lock(mutex_);
    auto it = watches_.find(device);
    if (it == watches_.end()) return std::nullopt;
    return it->second.properties;
}

bool QLXTestLink::isLinkUp(const KQUUID& device) {
    std::lock_guard lock(mutex_);
    auto it = watches_.find(device);
    return it != watches_.end() && it->second.linkUp;
}

std::optional<bool> QLXTestLink::isNearby(const KQUUID& device) {
    std::lock_guard lock(mutex_);
    auto it = watches_.find(device);
    if (it == watches_.end()) return std::nullopt;
    return it->second.nearby;
}

// --- QLXDeviceLinkTesting

std::vector<std::string> QLXDeviceLinkTesting::journal() { return QLXLinkRecord::shared().journal(); }

// Like the rest of this struct, it goes straight to the process-wide link record, so it needs no
// QLXTestLink instance.
void QLXDeviceLinkTesting::holdNextCall(const std::string& function) { QLXLinkRecord::shared().holdNext(function); }

void QLXDeviceLinkTesting::failNextCall(const std::string& function, KQErrorRef error) {
    QLXLinkRecord::shared().failNext(function, std::move(error));
}

void QLXDeviceLinkTesting::refuseNextSend(KQErrorRef error) { QLXLinkRecord::shared().refuseNextSend(std::move(error)); }

std::optional<KQDictionary> QLXDeviceLinkTesting::sendOptions(const std::string& identifier) {
    return QLXLinkRecord::shared().sendOptions(identifier);
}

std::optional<KQUUID> QLXDeviceLinkTesting::defaultPairedDevice() {
    return QLXLinkRecord::shared().defaultPairedDevice();
}

bool QLXDeviceLinkTesting::isSetupCompleted(const KQUUID& device) {
    return QLXLinkRecord::shared().isSetupCompleted(device);
}

std::optional<std::set<std::string>> QLXDeviceLinkTesting::allowedTrafficClassifiers(const KQUUID& device) {
    return QLXLinkRecord::shared().allowedTrafficClassifiers(device);
}

size_t QLXDeviceLinkTesting::heldMessageCount() { return QLXLinkRecord::shared().heldMessageCount(); }

size_t QLXDeviceLinkTesting::pendingResultCount() { return QLXLinkRecord::shared().pendingResultCount(); }
void QLXDeviceLinkTesting::setHeldMessageLimits(size_t serviceMessages, size_t serviceBytes, size_t totalMessages,
                                                size_t totalBytes) {
    // The braces fill the limits by position, so the order matters: messages and bytes for one
    // service, then messages and bytes in total.
    QLXLinkRecord::shared().setHeldLimits({serviceMessages, serviceBytes, totalMessages, totalBytes});
}

void QLXDeviceLinkTesting::setAccountActive(bool active) { QLXLinkRecord::shared().setAccountActive(active); }

void QLXDeviceLinkTesting::resetAllowedTrafficClassifiers() { QLXLinkRecord::shared().resetTrafficClassifiers(); }

void QLXDeviceLinkTesting::reset() { QLXLinkRecord::shared().reset(); }
