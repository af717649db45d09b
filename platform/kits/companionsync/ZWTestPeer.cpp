/*
 * Plays the watch's end of the companion-sync protocol, with switches that make it refuse, end
 * early, collide or fall silent. Messages from the phone enter through receive(), which decodes
 * them, updates the session records under the mutex and gathers the replies in an outbox. The
 * outbox is sent by flush() only after the mutex is released. Methods whose names end in Locked
 * expect the caller to hold the mutex and only add to the outbox. Records stay in a list after
 * their sessions end, while current_ names the session now held and outgoing_ tracks the one the
 * watch is sending.
 */
#include "platform/kits/companionsync/ZWTestPeer.h"

#include <algorithm>

#include "platform/core/KQUUID.h"
#include "platform/dispatch/KQClock.h"
#include "platform/kits/companionsync/ZWDefines.h"

using kq::companionsync::WireKind;

namespace {

// How many of the phone's latest requests the watch knows again.
constexpr size_t kRememberedRequests = 64;

double uptime() { return KQClock::now(KQClockKind::Uptime); }

// Hosts the engine on the test link; the link-level acknowledgement is the frame's, not the session's.
class LinkPeer : public QLXPeer {
public:
    // The link peer holds the engine weakly, and the engine's sender holds the link peer weakly,
    // so neither keeps the other alive; whoever sets them up has to hold both.
    LinkPeer(std::string service, std::shared_ptr<ZWTestPeer> engine) : QLXPeer(std::move(service)), engine_(engine) {}

protected:
    void didReceive(const QLXPeerMessage& message) override {
        // Acknowledged before any filtering, so the link sees delivery even when the engine is
        // silent or cannot decode the payload.
        acknowledge(message);
        if (message.kind != QLXPeerMessageKind::Protobuf || message.isResponse) return;
        if (auto engine = engine_.lock()) engine->receive(message.type, message.payload);
    }

private:
    std::weak_ptr<ZWTestPeer> engine_;
};
}  // namespace

// The peer has to be owned by a shared pointer from the start, because linkPeer() calls
// shared_from_this().
std::shared_ptr<ZWTestPeer> ZWTestPeer::init(std::string service) {
    return std::shared_ptr<ZWTestPeer>(new ZWTestPeer(std::move(service)));
}

std::shared_ptr<QLXPeer> ZWTestPeer::linkPeer() {
    auto peer = std::make_shared<LinkPeer>(service_, shared_from_this());
    std::weak_ptr<QLXPeer> weak = peer;
    // Replaces any sender set before. Once the returned link peer is gone, outgoing messages are
    // dropped without an error.
    setSender([weak](uint16_t kind, KQData bytes) {
        if (auto p = weak.lock()) p->sendProtobuf(kind, std::move(bytes));
    });
    return peer;
}

void ZWTestPeer::setSender(Sender sender) {
    std::lock_guard lock(mutex_);
    sender_ = std::move(sender);
}
void ZWTestPeer::setMetadataAnswer(KQDictionary answer) {
    std::lock_guard lock(mutex_);
    answer_ = std::move(answer);
}
void ZWTestPeer::setProtocolVersion(uint32_t version) {
    std::lock_guard lock(mutex_);
    version_ = version;
}
void ZWTestPeer::setMasterStore(bool master) {
    std::lock_guard lock(mutex_);
    master_ = master;
}
void ZWTestPeer::setRefusesSessions(bool refuses) {
    std::lock_guard lock(mutex_);
    refusesSessions_ = refuses;
}
// Counted from 1 within each session, so 0 refuses nothing.
void ZWTestPeer::setRefusesChangeNumber(uint64_t n) {
    std::lock_guard lock(mutex_);
    refuseNth_ = n;
}
// With afterChanges 0 the End follows directly on the Accept; otherwise it follows once that many
// changes were accepted. With sessions 2, the next two sessions that get that far end this way and
// later ones run normally; 0 sets no limit.
void ZWTestPeer::setEndsWithError(int64_t code, uint64_t afterChanges, uint64_t sessions) {
    std::lock_guard lock(mutex_);
    endsWith_ = std::make_pair(code, afterChanges);
    endsLeft_ = sessions;
}
void ZWTestPeer::endedWithErrorLocked() {
    // A count of 0 is never decremented, which is what makes it mean every session.
    if (endsLeft_ && --endsLeft_ == 0) endsWith_.reset();
}
// Used up by the next session the phone starts to send; a request for a session from the watch
// leaves it waiting.
void ZWTestPeer::collideOnNextStart(std::vector<Change> changes, bool reset) {
    std::lock_guard lock(mutex_);
    collide_ = std::make_pair(std::move(changes), reset);
}
// Only what arrives is ignored: messages that cannot be decoded are still counted, and sessions
// opened from this side still send their Start.
void ZWTestPeer::setSilent(bool silent) {
    std::lock_guard lock(mutex_);
    silent_ = silent;
}
std::vector<ZWTestPeer::Session> ZWTestPeer::sessions() const {
    std::lock_guard lock(mutex_);
    return sessions_;
}
std::optional<ZWTestPeer::Session> ZWTestPeer::session(const std::string& identifier) const {
    std::lock_guard lock(mutex_);
    for (const auto& s : sessions_)
        if (s.identifier == identifier) return s;
    return std::nullopt;
}
uint64_t ZWTestPeer::malformedMessages() const {
    std::lock_guard lock(mutex_);
    return malformed_;
}
uint64_t ZWTestPeer::unknownSessionMessages() const {
    std::lock_guard lock(mutex_);
    return unknownSessionMessages_;
}

// The pointer goes into the sessions_ vector, so it is valid only until the next session is added
// and only while the mutex is held.
ZWTestPeer::Session* ZWTestPeer::find(const std::string& identifier) {
    for (auto& s : sessions_)
        if (s.identifier == identifier) return &s;
    return nullptr;
}

// Takes the mutex itself, so call it without holding it. The sender is copied and then runs
// unlocked, so a reply that comes back during the send can enter receive(). Without a sender the
// messages are dropped, though the state already changed.
void ZWTestPeer::flush(Outbox& out) {
    Sender sender;
    {
        std::lock_guard lock(mutex_);
        sender = sender_;
    }
    if (!sender) return;
    for (const auto& m : out) sender(uint16_t(m.kind), kq::companionsync::encode(m));
}

std::string ZWTestPeer::openIncomingSession(std::vector<Change> changes, bool reset, KQDictionary metadata,
                                            uint32_t window) {
    Outbox out;
    std::string identifier;
    {
        std::lock_guard lock(mutex_);
        identifier = startLocked(std::move(changes), reset, std::move(metadata), window, out);
    }
    flush(out);
    return identifier;
}

void ZWTestPeer::setSource(Source source) {
    std::lock_guard lock(mutex_);
    source_ = std::move(source);
}

uint64_t ZWTestPeer::requestsFromPhone() const {
    std::lock_guard lock(mutex_);
    return requests_;
}

uint64_t ZWTestPeer::repeatedRequestsFromPhone() const {
    std::lock_guard lock(mutex_);
    return repeatedRequests_;
}

void ZWTestPeer::setSessionTimeout(double seconds) {
    std::lock_guard lock(mutex_);
    sessionTimeout_ = seconds;
}

bool ZWTestPeer::holdsSession() const {
    std::lock_guard lock(mutex_);
    return !current_.empty();
}

// Nothing here runs on a timer: the check happens only when called. With a time-out of 10 and the
// last activity at 100, a call at 105 does nothing and one at 110 ends the session.
void ZWTestPeer::endSessionHeldPastTimeOut() {
    Outbox out;
    {
        std::lock_guard lock(mutex_);
        // A silent watch does nothing, this included.
        if (current_.empty() || silent_ || uptime() - lastActivity_ < sessionTimeout_) return;
        endLocked(ZWErrorCodeTimedOut, out);
    }
    flush(out);
}

// Requests are told apart by their session identifier: a repeat carries the same one and must not
// start a second session.
void ZWTestPeer::requestLocked(const Wire& request, Outbox& out) {
    if (std::find(requestsSeen_.begin(), requestsSeen_.end(), request.sessionID) != requestsSeen_.end()) {
        ++repeatedRequests_;
        // The phone sent it again: the watch's start may be lost, so it goes again until it is accepted.
        if (outgoing_ && outgoing_->answering == request.sessionID && !outgoing_->accepted) out.push_back(outgoing_->start);
        return;
    }
    requestsSeen_.push_back(request.sessionID);
    // The oldest is forgotten first, so an identifier pushed out by 64 newer ones would count as
    // new again.
    if (requestsSeen_.size() > kRememberedRequests) requestsSeen_.pop_front();
    ++requests_;
    // Without a source or an offer the request goes unanswered. It is already remembered by now,
    // so a repeat does not ask the source again.
    if (!source_) return;
    // The source runs while the mutex is held, so it should make its offer without calling back
    // into this peer.
    auto offer = source_(request.reset);
    if (!offer) return;
    // A new request: whatever session the watch still holds, the phone has lost it.
    endLocked(ZWErrorCodeCancelled, out);
    startLocked(std::move(offer->changes), request.reset, std::move(offer->metadata), 4, out);
    // Set after the start, because startLocked() builds a fresh outgoing_ and would wipe it.
    outgoing_->answering = request.sessionID;
}

// Makes the new session the current one and replaces outgoing_ without sending an End for an
// earlier session; a caller that wants that calls endLocked() first, as requestLocked() does.
std::string ZWTestPeer::startLocked(std::vector<Change> changes, bool reset, KQDictionary metadata, uint32_t window,
                                    Outbox& out) {
    Session s;
    s.identifier = KQUUID::random().UUIDString();
    s.phoneSends = false;
    s.reset = reset;
    sessions_.push_back(s);
    current_ = s.identifier;
    lastActivity_ = uptime();
    // A window of 0 is raised to 1, as pumpLocked() sends only while fewer changes than the window
    // are in flight.
    outgoing_ = Outgoing{s.identifier, std::move(changes), 0, 0, window ? window : 1, false, false, {}, {}};
    Wire start;
    start.kind = WireKind::Start;
    start.sessionID = s.identifier;
    start.initiatorSends = true;
    start.reset = reset;
    start.protocolVersion = version_;
    start.maxConcurrent = outgoing_->window;
    start.metadata = std::move(metadata);
    start.masterStore = master_;
    // Kept so that a repeated request gets the identical Start, with the same identifier, instead
    // of another session.
    outgoing_->start = start;
    out.push_back(start);
    return s.identifier;
}

void ZWTestPeer::endCurrentSession(int64_t code) {
    Outbox out;
    {
        std::lock_guard lock(mutex_);
        endLocked(code, out);
    }
    flush(out);
}

void ZWTestPeer::sendData(KQData bytes) {
    Wire data;
    data.kind = WireKind::Data;
    // A fresh identifier that matches no session, as these bytes travel outside any.
    data.sessionID = KQUUID::random().UUIDString();
    data.payload = std::move(bytes);
    Outbox out{data};
    flush(out);
}

std::vector<KQData> ZWTestPeer::receivedData() const {
    std::lock_guard lock(mutex_);
    return receivedData_;
}

// Ends whichever session is held, in either direction, and does nothing when there is none.
// current_ is cleared last because the message, the record and the outgoing_ check all need it.
void ZWTestPeer::endLocked(int64_t code, Outbox& out) {
    if (current_.empty()) return;
    Wire end;
    end.kind = WireKind::End;
    end.sessionID = current_;
    end.errorCode = code;
    out.push_back(end);
    if (auto* s = find(current_)) s->endCode = code;
    if (outgoing_ && outgoing_->identifier == current_) outgoing_.reset();
    current_.clear();
}

void ZWTestPeer::endUnknownLocked(const std::string& identifier, Outbox& out) {
    // The watch never held it (it restarted since the phone began it): the phone's session ends.
    Wire end;
    end.kind = WireKind::End;
    end.sessionID = identifier;
    end.errorCode = ZWErrorCodeUnknownSession;
    out.push_back(end);
    ++unknownSessionMessages_;
}

// Sends as much as the window allows; called on the Accept and after each Ack. With 6 changes and
// a window of 4, the Accept releases changes 1 to 4, the first two Acks release 5 and 6, and the
// sixth Ack leaves nothing in flight, so the End goes.
void ZWTestPeer::pumpLocked(Outbox& out) {
    if (!outgoing_) return;
    Outgoing& o = *outgoing_;
    while (o.accepted && o.next < o.changes.size() && o.inFlight < o.window) {
        const Change& c = o.changes[o.next++];
        Wire m;
        m.kind = WireKind::Change;
        m.sessionID = o.identifier;
        // next was already advanced, so sequences start at 1 and 0 stays free for the phone's
        // question whether the session is still held.
        m.sequence = o.next;
        m.changeType = c.type;
        m.objectIdentifier = c.identifier;
        m.sequencer = c.sequencer;
        m.payload = c.bytes;
        out.push_back(m);
        ++o.inFlight;
    }
    // Waits for the last acknowledgement, not just the last send. A session without changes meets
    // this on the Accept and ends at once.
    if (o.accepted && !o.done && o.next == o.changes.size() && o.inFlight == 0) {
        o.done = true;
        Wire end;
        end.kind = WireKind::End;
        end.sessionID = o.identifier;
        out.push_back(end);
        if (auto* s = find(o.identifier)) s->endCode = 0;
        // Over: the watch holds no session any more, so it answers the phone's next request.
        if (current_ == o.identifier) current_.clear();
        // Must stay last: o refers into outgoing_ and is dead after this.
        outgoing_.reset();
    }
}

void ZWTestPeer::receive(uint16_t kind, const KQData& bytes) {
    Outbox out;
    {
        std::lock_guard lock(mutex_);
        auto m = kq::companionsync::decode(kind, bytes);
        if (!m) {
            ++malformed_;
            return;
        }
        if (silent_) return;
        // Any message for the held session puts off its time-out, whatever its kind.
        if (!current_.empty() && m->sessionID == current_) lastActivity_ = uptime();
        // Null for an unknown session. The Start case adds records, which may move the vector, so
        // it looks its records up afresh instead of using this pointer.
        Session* s = find(m->sessionID);
        switch (m->kind) {
        case WireKind::Start: {
            // A Start whose initiator does not send is the phone asking the watch for a session,
            // not a session of its own.
            if (!m->initiatorSends) {
                requestLocked(*m, out);
                break;
            }
            Session incoming;
            incoming.identifier = m->sessionID;
            incoming.reset = m->reset;
            incoming.phoneMetadata = m->metadata;
            incoming.protocolVersion = std::min(version_, m->protocolVersion);
            if (collide_) {
                auto [changes, reset] = std::move(*collide_);
                collide_.reset();
                // The watch's own Start goes out whichever side wins, so the phone sees the
                // collision too and can decide by the same rule.
                std::string own = startLocked(std::move(changes), reset, {}, 4, out);
                find(own)->collided = true;
                // The same rule as the phone's: the master store goes on, else the greater identifier.
                bool watchWins = master_ != m->masterStore ? master_ : own > m->sessionID;
                if (watchWins) {
                    // The phone's session is recorded but gets no answer; current_ still names the
                    // watch's own, set by startLocked().
                    sessions_.push_back(incoming);
                    break;
                }
                // The losing session is dropped without an End message, and the phone's Start is
                // then handled like any other.
                find(own)->endCode = ZWErrorCodeLostCollision;
                outgoing_.reset();
            }
            sessions_.push_back(incoming);
            current_ = m->sessionID;
            lastActivity_ = uptime();
            Wire answer;
            answer.sessionID = m->sessionID;
            if (refusesSessions_) {
                answer.kind = WireKind::Refuse;
                answer.errorCode = ZWErrorCodeSessionRefused;
                current_.clear();
            } else {
                answer.kind = WireKind::Accept;
                answer.protocolVersion = version_;
                answer.metadata = answer_;
            }
            out.push_back(answer);
            // The End goes into the same outbox behind the Accept, so the phone sees its session
            // accepted first and then ended.
            if (!refusesSessions_ && endsWith_ && endsWith_->second == 0) {
                Wire end;
                end.kind = WireKind::End;
                end.sessionID = m->sessionID;
                end.errorCode = endsWith_->first;
                out.push_back(end);
                find(m->sessionID)->endCode = endsWith_->first;
                current_.clear();
                endedWithErrorLocked();
            }
            break;
        }
        case WireKind::Change: {
            if (!s) {
                endUnknownLocked(m->sessionID, out);
                break;
            }
            // Changes still under way when the session ended get no acknowledgement.
            if (!s->phoneSends || s->endCode) break;
            // Counts accepted and refused changes, from 1. To refuse number 3: after two accepted,
            // n is 2 + 0 + 1 = 3 and is refused; the next is 2 + 1 + 1 = 4 and passes.
            uint64_t n = s->changes.size() + s->refusedChanges + 1;
            Wire ack;
            ack.kind = WireKind::Ack;
            ack.sessionID = m->sessionID;
            ack.sequence = m->sequence;
            ack.accepted = n != refuseNth_;
            if (ack.accepted) s->changes.push_back({m->changeType, m->objectIdentifier, m->sequencer, m->payload});
            else ++s->refusedChanges;
            out.push_back(ack);
            // Only accepted changes count here, and the Ack of the last one goes out ahead of the
            // End.
            if (endsWith_ && endsWith_->second && s->changes.size() == endsWith_->second) {
                Wire end;
                end.kind = WireKind::End;
                end.sessionID = m->sessionID;
                end.errorCode = endsWith_->first;
                out.push_back(end);
                s->endCode = endsWith_->first;
                current_.clear();
                endedWithErrorLocked();
            }
            break;
        }
        case WireKind::Accept:
            if (!s) {
                endUnknownLocked(m->sessionID, out);
                break;
            }
            // An Accept for a session that was ended or replaced meanwhile must not set the
            // present one going.
            if (!outgoing_ || outgoing_->identifier != m->sessionID) break;
            s->phoneMetadata = m->metadata;
            s->protocolVersion = std::min(version_, m->protocolVersion);
            outgoing_->accepted = true;
            pumpLocked(out);
            break;
        case WireKind::Refuse:
            if (s) s->refusedByPhone = true;
            if (outgoing_ && outgoing_->identifier == m->sessionID) outgoing_.reset();
            break;
        case WireKind::Ack:
            if (!s) {
                endUnknownLocked(m->sessionID, out);
                break;
            }
            // Sequence 0 acknowledges nothing: the phone asks whether the watch still holds the session.
            if (m->sequence == 0 || !outgoing_ || outgoing_->identifier != m->sessionID || !outgoing_->inFlight) break;
            // The check above made sure something is in flight, so the count cannot drop below
            // zero. A refused change frees its place in the window just as an accepted one does.
            --outgoing_->inFlight;
            if (m->accepted) ++s->acknowledgedByPhone;
            else ++s->refusedChanges;
            pumpLocked(out);
            break;
        case WireKind::Data:
            receivedData_.push_back(m->payload);
            break;
        case WireKind::End:
            // The first end code stands: if the watch ended the session already, the phone's later
            // End does not overwrite it.
            if (s && !s->endCode) s->endCode = m->errorCode;
            if (outgoing_ && outgoing_->identifier == m->sessionID) outgoing_.reset();
            if (current_ == m->sessionID) current_.clear();
            break;
        }
    }
    // Outside the locked block, since flush() takes the mutex itself.
    flush(out);
}
