#pragma once
// The in-process device link: watches that tests pair, bring in and out of
// reach, and the watch-side peers they host. Everything crosses the link as
// encoded frames, as it will over the socket link to the watch simulator.
//
// Peers are generic: QLXPeer acknowledges and records what the phone sends;
// QLXScriptedPeer also answers from a table. Each component writes the watch
// behaviour it needs on top of these in its own tests.

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/KQUUID.h"
#include "platform/core/KQValue.h"
#include "platform/devicelink/QLXDevice.h"
#include "platform/devicelink/QLXLinkRecord.h"
#include "platform/dispatch/KQQueue.h"

class QLXTestLink;

enum class QLXPeerMessageKind { Protobuf, Data, Resource };

// One message from the phone as the watch received it.
struct QLXPeerMessage {
    QLXPeerMessageKind kind = QLXPeerMessageKind::Data;
    std::string service;
    std::string identifier;
    uint16_t type = 0;
    bool isResponse = false;
    // The watch's own message this one answers ("" when none).
    std::string incomingResponseIdentifier;
    bool expectsPeerResponse = false;
    int64_t priority = 0;
    KQData payload;  // protobuf bytes, raw data or the resource's contents
    std::string resourceName;
    KQDictionary metadata;
    std::string subService;  // the app the traffic is for ("" when none)
};

class QLXPeer : public std::enable_shared_from_this<QLXPeer> {
public:
    explicit QLXPeer(std::string service) : service_(std::move(service)) {}
    virtual ~QLXPeer() = default;
    QLXPeer(const QLXPeer&) = delete;
    QLXPeer& operator=(const QLXPeer&) = delete;

    const std::string& service() const { return service_; }
    // The watch it runs on; zero until it is hosted.
    KQUUID watch() const;

    // Everything the phone sent, in arrival order; kept while silent too.
    std::vector<QLXPeerMessage> received() const;
    // Identifiers of this peer's messages that the phone took.
    std::vector<std::string> acknowledgedByPhone() const;

    // What this peer sends from now on is an app's traffic on the service.
    void setSubService(std::string subService);
    // A silent peer neither acknowledges nor answers, so the phone's sends time out.
    void setSilent(bool silent);
    bool isSilent() const;

    // Watch-side sends; each returns the message's identifier ("" when the
    // peer is not hosted). While the link is down they wait in the link.
    std::string sendProtobuf(uint16_t type, KQData bytes, bool isResponse = false, std::string inAnswerTo = {},
                             bool expectsResponse = false);
    // Answers `request`: its identifier is carried as the answer's response identifier.
    std::string replyProtobuf(const QLXPeerMessage& request, uint16_t type, KQData bytes, bool isResponse = true);
    std::string sendData(KQData bytes, std::string inAnswerTo = {}, bool expectsResponse = false);
    std::string replyData(const QLXPeerMessage& request, KQData bytes);
    std::string sendResource(std::string fileName, KQData contents, KQDictionary metadata,
                             std::string inAnswerTo = {});
    // Tells the phone the message arrived: its send result then reports success.
    void acknowledge(const QLXPeerMessage& message);
    // The watch goes out of reach.
    void dropLink();

protected:
    // Runs on the link's queue for each message from the phone unless the
    // peer is silent. The default acknowledges.
    virtual void didReceive(const QLXPeerMessage& message);

private:
    friend class QLXTestLink;
    std::string send(kq::detail::QLXFrame frame);
    void arrive(const QLXPeerMessage& message);
    void phoneAcknowledged(const std::string& identifier);

    const std::string service_;
    mutable std::mutex mutex_;
    std::weak_ptr<QLXTestLink> link_;
    KQUUID watch_;
    bool silent_ = false;
    std::string subService_;
    std::vector<QLXPeerMessage> received_;
    std::vector<std::string> acknowledged_;
};

class QLXScriptedPeer : public QLXPeer {
public:
    using QLXPeer::QLXPeer;
    using Handler = std::function<void(QLXScriptedPeer& peer, const QLXPeerMessage& message)>;

    // Each protobuf request of `requestType` is answered by a response of
    // `responseType` carrying `bytes`.
    void replyToRequest(uint16_t requestType, uint16_t responseType, KQData bytes);
    // Runs for every protobuf of `type`, request or response; replaces a table reply.
    void onProtobuf(uint16_t type, Handler handler);
    void onData(Handler handler);
    void onResource(Handler handler);

protected:
    // Acknowledges, then runs the matching entry.
    void didReceive(const QLXPeerMessage& message) override;

private:
    std::mutex tableMutex_;
    std::map<uint16_t, Handler> protobufs_;
    Handler data_;
    Handler resource_;
};

struct QLXTestWatchOptions {
    bool makeDefault = true;
    bool linkUp = true;
};

class QLXTestLink : public kq::detail::QLXTransport, public std::enable_shared_from_this<QLXTestLink> {
public:
    // Becomes the process's link, replacing any earlier one; the test reset drops it.
    static std::shared_ptr<QLXTestLink> install();

    // A watch paired before the test: in the local pairing record, set up and connectable.
    void pairWatch(const KQUUID& watch, QLXDeviceProperties properties = {}, QLXTestWatchOptions options = {});
    // What a watch reports when QLXLocalPairingAddPairedDevice pairs it later.
    void describeWatch(const KQUUID& watch, QLXDeviceProperties properties);
    // The watch comes into or goes out of reach; messages in the air when it goes are lost (the
    // phone sends again what it has no acknowledgement of, and a peer gets a repeat only once).
    void setLinkUp(const KQUUID& watch, bool up);
    // Nearby without a connection, or the reverse; none follows the link.
    void setNearby(const KQUUID& watch, std::optional<bool> nearby);

    // Hosts `peer` on `watch` for its service, replacing a peer of the same service.
    void addPeer(const KQUUID& watch, std::shared_ptr<QLXPeer> peer);
    void removePeer(const KQUUID& watch, const std::string& service);
    std::shared_ptr<QLXPeer> peer(const KQUUID& watch, const std::string& service) const;

    // Frames that crossed the link so far.
    uint64_t framesToWatch() const;
    uint64_t framesToPhone() const;

    // Transport side.
    void transmit(const KQUUID& device, KQData frame) override;
    std::optional<QLXDeviceProperties> describe(const KQUUID& device) override;
    bool isLinkUp(const KQUUID& device) override;
    std::optional<bool> isNearby(const KQUUID& device) override;

private:
    friend class QLXPeer;
    struct Watch {
        std::optional<QLXDeviceProperties> properties;
        bool linkUp = false;
        std::optional<bool> nearby;
        std::map<std::string, std::shared_ptr<QLXPeer>> peers;
        std::vector<KQData> waitingForPhone;
        // The phone's latest messages by service and identifier, and whether the peer acknowledged each.
        std::map<std::pair<std::string, std::string>, bool> seen;
        std::deque<std::pair<std::string, std::string>> seenOrder;
    };
    QLXTestLink();
    void sendToPhone(const KQUUID& watch, KQData frame);
    void deliverToWatch(const KQUUID& watch, const KQData& bytes);
    void noteAcknowledged(const KQUUID& watch, const std::string& service, const std::string& identifier);

    KQQueueRef queue_;
    mutable std::mutex mutex_;
    std::map<KQUUID, Watch> watches_;
    uint64_t toWatch_ = 0;
    uint64_t toPhone_ = 0;
};
