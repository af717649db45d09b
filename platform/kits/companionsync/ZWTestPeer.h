#pragma once
// The watch half of the companion-sync session protocol, for tests and the
// watch simulator. Generic: it knows sessions and change bytes, nothing of
// what they carry. It holds only what it is told and what arrived.
//
// It runs on any transport: feed it what the phone sent with `receive` and
// give it a sender; `linkPeer` hosts it on the in-process test link.

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/KQValue.h"
#include "platform/devicelink/QLXTestLink.h"
#include "platform/kits/companionsync/ZWWire.h"

class ZWTestPeer : public std::enable_shared_from_this<ZWTestPeer> {
public:
    struct Change {
        int32_t type = 0;
        std::string identifier;
        std::string sequencer;
        KQData bytes;
    };
    // One session as the watch saw it.
    struct Session {
        std::string identifier;
        bool phoneSends = true;
        bool reset = false;
        bool collided = false;          // started by the watch against the phone's own start
        KQDictionary phoneMetadata;     // the phone's offer (phone sends) or answer (watch sends)
        uint32_t protocolVersion = 0;
        std::vector<Change> changes;    // what the watch took, in order
        uint64_t refusedChanges = 0;    // changes the watch refused or the phone refused
        uint64_t acknowledgedByPhone = 0;
        bool refusedByPhone = false;
        std::optional<int64_t> endCode; // the session's end as the watch saw it
    };
    using Sender = std::function<void(uint16_t kind, KQData bytes)>;
    // What the watch sends when the phone asks it for a session.
    struct Offer {
        std::vector<Change> changes;
        KQDictionary metadata;
    };
    using Source = std::function<std::optional<Offer>(bool reset)>;

    static std::shared_ptr<ZWTestPeer> init(std::string service);
    const std::string& service() const { return service_; }

    void setSender(Sender sender);
    // One session message from the phone (its device-link type and bytes).
    void receive(uint16_t kind, const KQData& bytes);

    // Behaviour.
    void setMetadataAnswer(KQDictionary answer);
    void setProtocolVersion(uint32_t version);
    void setMasterStore(bool master);
    void setRefusesSessions(bool refuses);
    // Refuses the nth change (from 1) of every session the phone sends; 0: none.
    void setRefusesChangeNumber(uint64_t n);
    // Ends each session the phone sends with `code` once `afterChanges` changes
    // arrived; only the next `sessions` ones when that is not 0.
    void setEndsWithError(int64_t code, uint64_t afterChanges = 0, uint64_t sessions = 0);
    // The next start of the phone meets a start of the watch's own, with these changes.
    void collideOnNextStart(std::vector<Change> changes, bool reset = false);
    // A silent watch answers nothing.
    void setSilent(bool silent);
    // The phone's requests for a session the watch sends are answered with
    // the source's offer (none: ignored). Called with the peer's lock held.
    // A request the phone sends again (the same identifier) is answered once:
    // the watch's start goes again while the phone has not accepted it. A new
    // request ends whatever session the watch still holds (the phone lost it)
    // with -128 before it is answered.
    void setSource(Source source);
    // Distinct requests; and how many came again.
    uint64_t requestsFromPhone() const;
    uint64_t repeatedRequestsFromPhone() const;

    // A session the watch holds with no message of it for this long (uptime
    // seconds, 30 by default) ends with ZWErrorCodeTimedOut at the next look.
    void setSessionTimeout(double seconds);
    // The look: the watch simulator's loop makes it, a test after moving the clock.
    void endSessionHeldPastTimeOut();
    bool holdsSession() const;

    // Opens a session from the watch that sends `changes`; answers its identifier.
    std::string openIncomingSession(std::vector<Change> changes, bool reset = false, KQDictionary metadata = {},
                                    uint32_t window = 4);
    // Ends the session in progress now.
    void endCurrentSession(int64_t code);
    // Out-of-band bytes outside any session.
    void sendData(KQData bytes);
    // Out-of-band bytes the phone sent, in order.
    std::vector<KQData> receivedData() const;

    std::vector<Session> sessions() const;
    std::optional<Session> session(const std::string& identifier) const;
    // Messages of the phone that did not read (their count).
    uint64_t malformedMessages() const;
    // Messages of sessions the watch never held, each answered with end(1006): the phone's session
    // ends, as it must once the watch restarted.
    uint64_t unknownSessionMessages() const;

    // The peer on the in-process test link (it acknowledges every frame).
    std::shared_ptr<QLXPeer> linkPeer();

private:
    using Wire = kq::companionsync::WireMessage;
    using Outbox = std::vector<Wire>;
    struct Outgoing {
        std::string identifier;
        std::vector<Change> changes;
        size_t next = 0;
        uint64_t inFlight = 0;
        uint32_t window = 4;
        bool accepted = false;
        bool done = false;
        Wire start;            // sent again to a repeated request until the phone accepts
        std::string answering; // the phone's request it answers ("" when the watch began it)
    };
    explicit ZWTestPeer(std::string service) : service_(std::move(service)) {}
    Session* find(const std::string& identifier);
    std::string startLocked(std::vector<Change> changes, bool reset, KQDictionary metadata, uint32_t window,
                            Outbox& out);
    // Sends what the window allows; ends the session once every change is acknowledged.
    void pumpLocked(Outbox& out);
    void flush(Outbox& out);
    void endLocked(int64_t code, Outbox& out);
    void endUnknownLocked(const std::string& identifier, Outbox& out);
    void requestLocked(const Wire& request, Outbox& out);

    const std::string service_;
    mutable std::mutex mutex_;
    Sender sender_;
    KQDictionary answer_;
    uint32_t version_ = 2;
    bool master_ = false;
    bool refusesSessions_ = false;
    uint64_t refuseNth_ = 0;
    std::optional<std::pair<int64_t, uint64_t>> endsWith_;
    uint64_t endsLeft_ = 0;  // 0: every session
    void endedWithErrorLocked();
    std::optional<std::pair<std::vector<Change>, bool>> collide_;
    bool silent_ = false;
    Source source_;
    uint64_t requests_ = 0;
    uint64_t repeatedRequests_ = 0;
    std::deque<std::string> requestsSeen_;  // the latest requests' identifiers
    double sessionTimeout_ = 30;
    double lastActivity_ = 0;  // uptime of the current session's latest message
    std::vector<Session> sessions_;
    std::optional<Outgoing> outgoing_;  // the watch's own session, while it sends
    std::string current_;               // the session in progress
    uint64_t malformed_ = 0;
    uint64_t unknownSessionMessages_ = 0;
    std::vector<KQData> receivedData_;
};
