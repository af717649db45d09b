#include "platform/tools/watchsim/KQWatchSimulator.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <deque>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include "platform/bluetooth/RVRemoteWatch.h"
#include "platform/core/KQUUID.h"
#include "platform/devicelink/QLXFrame.h"
#include "platform/fs/KQRoot.h"
#include "platform/kits/companionsync/ZWTestPeer.h"
#include "platform/ipc/KQQIPCPeerConnection.h"
#include "platform/ipc/KQSocketFrames.h"
#include "platform/log/KQLog.h"
#include "platform/log/KQLogTally.h"
#include "platform/tools/KQToolSupport.h"
#include "platform/tools/watchsim/KQWatchPeer.h"
#include "platform/tools/watchsim/KQWatchRadio.h"
#include "platform/tools/watchsim/KQWatchReceived.h"
#include "platform/tools/watchsim/KQWatchWaitingFrames.h"
#include "platform/plist/KQPlist.h"
#include "platform/prefs/QEJManager.h"

namespace kq::watchsim {
namespace {

using kq::detail::QLXFrame;
using kq::detail::QLXFrameKind;

KQ_LOG_HANDLE(simLog, "com.kq.watchsim", "sim")

// A fixed identifier, so scripts and tests can name the default watch.
constexpr const char* kDefaultWatch = "5A1D0E2C-0000-4000-8000-00000000A11C";

// The services a phone process may serve: the names its executable's entitlements list.
constexpr const char* kServicesEntitlement = "com.orvane.private.devicelink.services";
// How many of the phone's latest messages a watch knows by identifier, to take each once.
constexpr size_t kRememberedPhoneMessages = 4096;
// The most service names one hello may carry, far above what any entitlement lists; the rest are
// refused unread.
constexpr size_t kHelloServiceLimit = 512;
// How many refused names a log line names.
constexpr size_t kNamesLogged = 8;
// The "error" of a control answer that would not fit in one frame.
constexpr const char* kAnswerOverFrameLimit = "the answer is over the frame limit";
// The longest identifier or name a frame may carry (a service, a file, a message it answers), far above
// any the phone makes; the watch keeps them and its status shows them, so a longer one is refused.
constexpr size_t kFrameNameBytes = 1024;
// What every watch's synced preference domains may hold in all, as the status shows them; a change past
// it is refused (one that shrinks them never is).
constexpr size_t kSyncedPreferenceBytes = size_t(1) << 20;

int gSignalRead = -1;
double now() { return kq::tools::monotonicSeconds(); }
bool stopRequested() { return kq::tools::signalArrived(SIGTERM) || kq::tools::signalArrived(SIGINT); }

struct Watch {
    KQUUID device;
    std::string name = "Watch";
    std::string build;  // the OS build the phone sees; empty: the link's default
    std::string osVersion;  // "major.minor.patch" the phone sees; empty: the link's default
    // Versions the phone's device link reports for the watch; unset: not reported.
    std::optional<uint64_t> pairingProtocolVersion, minCompatibilityVersion, maxCompatibilityVersion;
    KQDictionary entry;  // as the script has it, for the hosted peers
    bool linkUp = true;
    std::optional<bool> nearby;
    bool isDefault = false;
    // The watch's copy of each synced preference domain, and what each adds to the status.
    KQDictionary syncedDomains;
    std::map<std::string, size_t> syncedDomainBytes;
    // The phone's latest messages (service and identifier): the phone sends again what it has no
    // acknowledgement of, and the watch takes each once.
    std::set<std::pair<std::string, std::string>> seenFromPhone;
    std::deque<std::pair<std::string, std::string>> seenOrder;
};

struct Rule {
    std::string kind = "ack";
    double delay = 0;
};

struct Reply {
    std::string service;
    uint16_t type = 0;
    uint16_t replyType = 0;
    KQData bytes;
};

enum class PeerKind : uint8_t { Phone, Control, Radio };

struct Peer {
    int fd;
    PeerKind kind;
    kq::detail::SocketFrameBuffer buffer;
    kq::detail::SocketOutbox outbox;
    bool broken = false;
    std::set<std::string> services;
    // A phone process as the kernel names it; what it may serve comes from its entitlements.
    std::optional<KQPeerIdentity> identity;
};

// A message of the watch handed to phone processes and not acknowledged yet: when every process it
// went to is gone, it waits again for the next one that serves its service.
struct Unacknowledged {
    WaitingQueue queue;
    KQData frame;
    double sentAt;
    std::set<int> peers;
};

struct DelayedAck {
    double due;
    KQUUID device;
    std::string service;
    std::string identifier;
};

// Lines that could come once a frame (a frame the limits pushed out, one refused), as counts per kind
// and service (KQLogTally): a watch or a phone process that keeps sending cannot fill the log.
enum class Counted : uint8_t {
    DroppedWaiting,
    DroppedOldest,
    RefusedMessage,
    RefusedAcknowledgement,
    RefusedLongName,
    RefusedPreferences
};

// The first of a frame's names over kFrameNameBytes, as its error says it; none when they all fit.
std::optional<std::string> overlongName(const QLXFrame& frame) {
    const std::pair<const char*, const std::string*> names[] = {
        {"service name", &frame.service},
        {"sub-service name", &frame.subService},
        {"identifier", &frame.identifier},
        {"identifier of the message it answers", &frame.peerResponseIdentifier},
        {"resource name", &frame.resourceName}};
    for (const auto& [what, name] : names)
        if (name->size() > kFrameNameBytes)
            return "the frame's " + std::string(what) + " is over " + std::to_string(kFrameNameBytes) + " bytes";
    return std::nullopt;
}

class CountedLines {
public:
    // How many to log now (0 while the window since the kind's last line runs).
    uint64_t add(Counted kind, const std::string& service, uint64_t n = 1) { return tallies_[{kind, service}].add(now(), n); }
    // Hands `log` the counts owed once their window is over; a tally that owes nothing goes.
    template <class Log>
    void tend(Log log) {
        const double t = now();
        for (auto it = tallies_.begin(); it != tallies_.end();) {
            if (uint64_t n = it->second.due(t)) log(it->first.first, it->first.second, n);
            it = it->second.idle(t) ? tallies_.erase(it) : std::next(it);
        }
    }
    bool empty() const { return tallies_.empty(); }

private:
    std::map<std::pair<Counted, std::string>, KQLogTally> tallies_;
};

class Simulator : public WatchPeerHost {
public:
    int run(const std::string& scriptPath) {
        gSignalRead = kq::tools::installSignalPipe({SIGTERM, SIGINT});
        if (gSignalRead < 0) return 1;
        std::signal(SIGPIPE, SIG_IGN);
        KQLogAddFileSink(KQRootLogPath("watchsim"));
        if (!loadScript(scriptPath)) return 1;

        auto phonePath = kq::detail::runSocketPath("devicelink.sock");
        auto controlPath = kq::detail::runSocketPath("watchsim.sock");
        auto radioPath = kq::detail::runSocketPath(kq::detail::kRVRadioSocketName);
        if (phonePath) phones_ = kq::detail::socketListen(*phonePath);
        if (controlPath) control_ = kq::detail::socketListen(*controlPath);
        if (radioPath && !radio_.empty()) radios_ = kq::detail::socketListen(*radioPath);
        if (phones_ < 0 || control_ < 0 || (radios_ < 0 && !radio_.empty())) {
            std::fprintf(stderr, "watchsim: cannot listen under %s\n", KQRoot::path().c_str());
            return 1;
        }
        std::printf("watchsim ready root=%s watches=%zu default=%s\n", KQRoot::path().c_str(), watches_.size(),
                    defaultWatch() ? defaultWatch()->device.UUIDString().c_str() : "none");
        std::fflush(stdout);

        bool stopping = false;
        while (!stopping) {
            std::vector<pollfd> fds = {
                {gSignalRead, POLLIN, 0}, {phones_, POLLIN, 0}, {control_, POLLIN, 0}, {radios_, POLLIN, 0}};
            bool writing = false;
            for (const auto& p : peers_) {
                fds.push_back({p->fd, short(POLLIN | (p->outbox.empty() ? 0 : POLLOUT)), 0});
                writing |= !p->outbox.empty();
            }
            // Held frames expire and wake their daemons, a companion-sync session the watch holds times out, and
            // the counts of frames dropped or refused are told.
            const bool tending = !waiting_.empty() || !unacknowledged_.empty() || !syncPeers_.empty() || !counted_.empty();
            int timeout = !delayed_.empty() ? 20 : writing ? 200 : tending ? 500 : -1;
            if (::poll(fds.data(), fds.size(), timeout) < 0 && errno != EINTR) break;
            if (fds[0].revents & POLLIN) stopping = true;
            if (fds[1].revents & POLLIN) accept(phones_, PeerKind::Phone);
            if (fds[2].revents & POLLIN) accept(control_, PeerKind::Control);
            if (fds[3].revents & POLLIN) accept(radios_, PeerKind::Radio);
            std::vector<int> readable;
            for (size_t i = 4; i < fds.size(); ++i) {
                if (fds[i].revents & POLLOUT)
                    if (Peer* p = peer(fds[i].fd); p && !p->outbox.flush(p->fd)) p->broken = true;
                if (fds[i].revents & (POLLIN | POLLHUP | POLLERR)) readable.push_back(fds[i].fd);
            }
            dropBroken();
            for (int fd : readable) {
                if (stopRequested()) break;
                read(fd);
                dropBroken();
            }
            if (stopRequested()) break;
            runDelayed();
            tendWaiting();
            dropBroken();
        }
        for (auto& p : peers_) ::close(p->fd);
        ::close(phones_);
        ::close(control_);
        if (radios_ >= 0) ::close(radios_);
        if (radios_ >= 0 && radioPath) ::unlink(radioPath->c_str());
        if (phonePath) ::unlink(phonePath->c_str());
        if (controlPath) ::unlink(controlPath->c_str());
        return 0;
    }

private:
    bool loadScript(const std::string& given) {
        std::string path = given.empty() ? KQRoot::resolve("/etc/watchsim.plist") : given;
        KQDictionary script;
        if (::access(path.c_str(), R_OK) == 0) {
            KQValue value = KQPlist::read(path);
            if (!value.isDictionary()) {
                std::fprintf(stderr, "watchsim: %s is not a script\n", path.c_str());
                return false;
            }
            script = value.dictionaryValue();
        } else if (!given.empty()) {
            std::fprintf(stderr, "watchsim: no script at %s\n", path.c_str());
            return false;
        }
        const KQDictionary limits = script.get("WaitingLimits").dictionaryValue();
        if (limits.get("Frames").isNumber()) waitingLimits_.frames = std::max<size_t>(1, limits.get("Frames").unsignedValue());
        if (limits.get("Bytes").isNumber()) waitingLimits_.bytes = limits.get("Bytes").unsignedValue();
        if (limits.get("Seconds").isNumber()) waitingLimits_.seconds = limits.get("Seconds").doubleValue();
        if (limits.get("WakeSeconds").isNumber()) wakeWindowSeconds_ = limits.get("WakeSeconds").doubleValue();
        if (limits.get("TotalFrames").isNumber())
            waitingLimits_.totalFrames = std::max<size_t>(1, limits.get("TotalFrames").unsignedValue());
        if (limits.get("TotalBytes").isNumber()) waitingLimits_.totalBytes = limits.get("TotalBytes").unsignedValue();
        if (limits.get("Services").isNumber()) waitingLimits_.queues = std::max<size_t>(1, limits.get("Services").unsignedValue());
        waiting_ = WaitingFrames(waitingLimits_);
        const KQDictionary kept = script.get("ReceivedLimits").dictionaryValue();
        ReceivedLimits receivedLimits;
        if (kept.get("Messages").isNumber()) receivedLimits.messages = std::max<size_t>(1, kept.get("Messages").unsignedValue());
        if (kept.get("Bytes").isNumber()) receivedLimits.bytes = kept.get("Bytes").unsignedValue();
        if (kept.get("TotalBytes").isNumber()) receivedLimits.totalBytes = kept.get("TotalBytes").unsignedValue();
        received_ = ReceivedMessages(receivedLimits);
        for (const KQValue& v : script.get("Watches").arrayValue()) {
            KQDictionary d = v.dictionaryValue();
            auto device = KQUUID::initWithUUIDString(d.get("Device").stringValue());
            if (!device) continue;
            Watch w;
            w.device = *device;
            if (d.get("Name").isString()) w.name = d.get("Name").stringValue();
            if (d.get("Build").isString()) w.build = d.get("Build").stringValue();
            if (d.get("OSVersion").isString()) w.osVersion = d.get("OSVersion").stringValue();
            w.linkUp = d.get("LinkUp").isNil() || d.get("LinkUp").boolValue();
            if (!d.get("Nearby").isNil()) w.nearby = d.get("Nearby").boolValue();
            w.isDefault = d.get("Default").boolValue();
            auto version = [&](const char* key) {
                return d.get(key).isNumber() ? std::optional<uint64_t>(d.get(key).unsignedValue()) : std::nullopt;
            };
            w.pairingProtocolVersion = version("PairingProtocolVersion");
            w.minCompatibilityVersion = version("MinCompatibilityVersion");
            w.maxCompatibilityVersion = version("MaxCompatibilityVersion");
            w.entry = d;
            if (d.get("Radio").isDictionary()) {
                std::string error;
                if (!radio_.addWatch(w.device, w.name, d.get("Radio").dictionaryValue(), error)) {
                    std::fprintf(stderr, "watchsim: %s\n", error.c_str());
                    return false;
                }
            }
            watches_.push_back(std::move(w));
        }
        if (watches_.empty()) {
            Watch w;
            w.device = *KQUUID::initWithUUIDString(kDefaultWatch);
            w.isDefault = true;
            watches_.push_back(std::move(w));
        }
        for (const auto& [service, entry] : script.get("Rules").dictionaryValue()) {
            KQDictionary d = entry.dictionaryValue();
            rules_[service.stringValue()] = Rule{d.get("Rule").stringValue(), d.get("Delay").doubleValue()};
        }
        for (const KQValue& v : script.get("CompanionSyncServices").arrayValue())
            if (v.isString() && !v.stringValue().empty()) hostCompanionSyncPeer(v.stringValue());
        for (const KQValue& v : script.get("Peers").arrayValue())
            if (!hostPeer(v.stringValue())) return false;
        for (const KQValue& v : script.get("Replies").arrayValue()) {
            KQDictionary d = v.dictionaryValue();
            replies_.push_back(Reply{d.get("Service").stringValue(), uint16_t(d.get("Type").unsignedValue()),
                                     uint16_t(d.get("ReplyType").unsignedValue()), d.get("ReplyBytes").dataValue()});
        }
        return true;
    }

    Watch* watch(const std::string& device) {
        for (auto& w : watches_)
            if (w.device.UUIDString() == device) return &w;
        return nullptr;
    }
    Watch* defaultWatch() {
        for (auto& w : watches_)
            if (w.isDefault) return &w;
        return nullptr;
    }

    void accept(int listener, PeerKind kind) {
        int fd = kq::detail::socketAccept(listener);
        if (fd < 0) return;
        auto peer = std::make_unique<Peer>();
        peer->fd = fd;
        peer->kind = kind;
        if (kind == PeerKind::Phone) {
            // What a phone process may serve follows from who it is, as the kernel tells it.
            peer->identity = kq::detail::socketAdmitPeer(fd);
            if (!peer->identity) {
                KQLogError(simLog(), "refused a phone process whose identity cannot be taken, or that spoke first");
                ::close(fd);
                return;
            }
        }
        peers_.push_back(std::move(peer));
    }

    Peer* peer(int fd) {
        for (auto& p : peers_)
            if (p->fd == fd) return p.get();
        return nullptr;
    }

    // Never blocks: a peer that cannot take a frame now, lets its outbox
    // fill, or takes nothing for the send time-out is dropped, and nothing
    // more it sent is handled.
    bool send(Peer& p, const KQDictionary& message) {
        if (p.broken) return false;
        return sendEncoded(p, kq::detail::encodeSocketDictionary(message));
    }
    bool sendEncoded(Peer& p, const std::optional<KQData>& frame) {
        if (p.broken) return false;
        if (frame && p.outbox.add(*frame) && p.outbox.flush(p.fd)) return true;
        KQLogError(simLog(), "dropped a peer: it does not take its frames");
        p.broken = true;
        return false;
    }
    bool send(int fd, const KQDictionary& message) {
        Peer* p = peer(fd);
        return p && send(*p, message);
    }

    void dropBroken() {
        for (const auto& p : peers_)
            if (!p->broken && p->outbox.stalledSeconds() > kq::detail::kSocketSendTimeOutSeconds) {
                KQLogError(simLog(), "dropped a peer: it took nothing for the send time-out");
                p->broken = true;
            }
        std::vector<int> broken;
        for (const auto& p : peers_)
            if (p->broken) broken.push_back(p->fd);
        for (int fd : broken) drop(fd);
    }

    void drop(int fd) {
        peers_.erase(std::remove_if(peers_.begin(), peers_.end(), [fd](const auto& p) { return p->fd == fd; }),
                     peers_.end());
        ::close(fd);
        requeueUnacknowledged(fd);
    }

    void read(int fd) {
        Peer* p = peer(fd);
        if (!p) return;
        // Every byte of a phone process must come from that very process.
        auto status = kq::detail::socketReceive(fd, p->buffer, p->identity ? &*p->identity : nullptr);
        if (status == kq::detail::SocketReceiveStatus::Nothing) return;
        if (status != kq::detail::SocketReceiveStatus::Received) return drop(fd);
        // A stop request never waits for the rest of what a busy peer sent.
        while (!stopRequested()) {
            bool oversized = false;
            auto frame = p->buffer.next(oversized);
            if (oversized) {
                KQLogError(simLog(), "dropped a peer: oversized frame");
                return drop(fd);
            }
            if (!frame) return;
            auto message = kq::detail::decodeSocketDictionary(*frame);
            if (!message) {
                KQLogError(simLog(), "dropped a peer: malformed frame");
                return drop(fd);
            }
            if (p->kind == PeerKind::Phone) fromPhone(*p, *message);
            else if (p->kind == PeerKind::Radio) {
                if (auto reply = radio_.handle(*message)) send(*p, *reply);
                for (const auto& event : radio_.takeEvents())
                    for (const auto& peer : peers_)
                        if (peer->kind == PeerKind::Radio) send(*peer, event);
            }
            else fromControl(*p, *message);
            if (!peer(fd) || p->broken) return;
        }
    }

    KQDictionary stateMessage() {
        KQArray list;
        for (const auto& w : watches_) {
            KQDictionary d{{"device", w.device.UUIDString()}, {"name", w.name}, {"linkUp", w.linkUp},
                           {"default", w.isDefault}};
            if (w.nearby) d.set("nearby", *w.nearby);
            if (!w.build.empty()) d.set("build", w.build);
            if (!w.osVersion.empty()) d.set("osVersion", w.osVersion);
            if (w.pairingProtocolVersion) d.set("pairingProtocolVersion", *w.pairingProtocolVersion);
            if (w.minCompatibilityVersion) d.set("minCompatibilityVersion", *w.minCompatibilityVersion);
            if (w.maxCompatibilityVersion) d.set("maxCompatibilityVersion", *w.maxCompatibilityVersion);
            list.add(d);
        }
        return {{"op", "state"}, {"watches", list}};
    }

    void broadcastState() {
        KQDictionary state = stateMessage();
        for (const auto& p : peers_)
            if (p->kind == PeerKind::Phone) send(*p, state);
    }

    // ---- phones

    void fromPhone(Peer& p, const KQDictionary& m) {
        const std::string op = m.get("op").stringValue();
        if (op == "hello") {
            std::set<std::string> entitled;
            if (p.identity)
                for (const KQValue& name : p.identity->valueForEntitlement(kServicesEntitlement).arrayValue())
                    if (name.isString()) entitled.insert(name.stringValue());
            const KQArray& asked = m.get("services").arrayValue();
            const size_t considered = std::min(asked.count(), kHelloServiceLimit);
            KQArray refused;
            std::string named;
            for (size_t i = 0; i < considered; ++i) {
                const std::string name = asked[i].stringValue();
                if (!entitled.count(name)) {
                    // Another process's service: the watch's messages for it must never reach this one.
                    if (refused.count() < kNamesLogged) named += (named.empty() ? "" : ", ") + name;
                    refused.add(name);
                    continue;
                }
                p.services.insert(name);
                woken_.erase(name);
            }
            const std::string sender = who(p);
            // One line a hello, however many names it carries.
            if (refused.count() > 0)
                KQLogError(simLog(), "refused the services %{public}@%{public}@ to %{public}@: not among its device-link services",
                           named, std::string(refused.count() > kNamesLogged ? " and " + std::to_string(refused.count() - kNamesLogged) + " more" : ""),
                           sender);
            if (asked.count() > considered)
                KQLogError(simLog(), "refused %d services of the hello of %{public}@ unread: a hello names at most %d",
                           int64_t(asked.count() - considered), sender, int64_t(kHelloServiceLimit));
            KQDictionary state = stateMessage();
            if (refused.count() > 0) state.set("refused", refused);
            if (asked.count() > considered) state.set("refusedUnread", uint64_t(asked.count() - considered));
            send(p, state);
            flushWaiting();
        } else if (op == "frame") {
            Watch* w = watch(m.get("device").stringValue());
            auto frame = kq::detail::decodeFrame(m.get("bytes").dataValue());
            if (!w || !frame || !w->linkUp) return;  // lost in the air
            if (auto error = overlongName(*frame)) return refuseFrame(p, *w, *frame, Counted::RefusedLongName, *error);
            fromPhoneFrame(p, *w, *frame);
        } else if (op == "setDefault") {
            // One phone process's link moved to another watch: every process's link follows.
            Watch* w = watch(m.get("device").stringValue());
            if (!w || w->isDefault) return;
            for (auto& other : watches_) other.isDefault = false;
            w->isDefault = true;
            broadcastState();
        }
    }

    void fromPhoneFrame(Peer& p, Watch& w, const QLXFrame& frame) {
        if (frame.kind == QLXFrameKind::Ack) {
            // Only a process the message went to may take it: another one's acknowledgement would leave the
            // message unsent again when its own process goes.
            if (auto it = unacknowledged_.find(frame.identifier); it != unacknowledged_.end() && !it->second.peers.count(p.fd)) {
                if (uint64_t refused = counted_.add(Counted::RefusedAcknowledgement, {}); refused == 1)
                    KQLogError(simLog(), "refused an acknowledgement of %{public}@ from %{public}@: the message did not go to it",
                               frame.identifier, who(p));
                else logCounted(Counted::RefusedAcknowledgement, {}, refused);
                return;
            }
            // The phone took one of the watch's messages (a daemon that acknowledges by hand does so after handling it).
            if (phoneAcknowledged_.size() >= kKeptAcknowledgements) phoneAcknowledged_.erase(phoneAcknowledged_.begin());
            phoneAcknowledged_.push_back(frame.identifier);
            forgetUnacknowledged(frame.identifier);
            return;
        }
        // Synced preferences are every process's: the platform's preferences layer speaks them for it.
        if (!p.services.count(frame.service) && frame.service != QEJSyncedPreferencesServiceName) {
            // Speaking as another process's service (the phone's calls, say) is as refused as serving it:
            // the watch never takes it, and the sender gets no acknowledgement.
            // The first of a quiet spell names its service and sender; the rest are counted, in one tally
            // whatever names the sender makes up.
            if (uint64_t refused = counted_.add(Counted::RefusedMessage, {}); refused == 1)
                KQLogError(simLog(), "refused a message for the service %{public}@ from %{public}@: not among its device-link services",
                           frame.service, who(p));
            else logCounted(Counted::RefusedMessage, {}, refused);
            return;
        }
        Rule rule = rules_.count(frame.service) ? rules_[frame.service] : Rule{};
        if (rule.kind == "drop") return;
        if (tookAlready(w, frame)) {
            // Sent again, its acknowledgement lost with the link: acknowledged as the rule says, taken once.
            if (rule.kind == "delay" && rule.delay > 0)
                delayed_.push_back({now() + rule.delay, w.device, frame.service, frame.identifier});
            else if (rule.kind != "timeout")
                acknowledge(p.fd, w.device, frame.service, frame.identifier);
            return;
        }
        std::optional<SyncedChange> preferences;
        if (frame.service == QEJSyncedPreferencesServiceName && frame.kind == QLXFrameKind::Data) {
            preferences = syncedPreferencesChange(w, frame.payload);
            if (preferences && preferences->bytes > preferences->before &&
                syncedPreferenceBytes_ - preferences->before + preferences->bytes > kSyncedPreferenceBytes)
                return refuseFrame(p, w, frame, Counted::RefusedPreferences,
                                   "the watch's synced preferences would be over " + std::to_string(kSyncedPreferenceBytes) +
                                       " bytes");
        }
        remember(w, frame);
        KQDictionary entry{{"identifier", frame.identifier},
                           {"type", uint64_t(frame.type)},
                           {"response", frame.isResponse},
                           {"payload", frame.payload},
                           {"device", w.device.UUIDString()},
                           {"inAnswerTo", frame.peerResponseIdentifier},
                           {"subService", frame.subService},
                           {"expectsResponse", frame.expectsPeerResponse},
                           {"priority", frame.priority},
                           {"kind", frameKindName(frame.kind)},
                           {"resourceName", frame.resourceName},
                           {"metadata", frame.metadata}};
        if (statusBytes(entry) > received_.limits().bytes) {
            // Too big to list whole: listed without its payload and metadata, their size in their place.
            entry.remove("payload");
            entry.remove("metadata");
            entry.set("omittedBytes", uint64_t(frame.payload.size() + statusBytes(frame.metadata)));
        }
        received_.add(frame.service, std::move(entry));
        if (preferences) applySyncedPreferences(w, std::move(*preferences));
        if (rule.kind == "timeout") return;
        if (rule.kind == "delay" && rule.delay > 0)
            delayed_.push_back({now() + rule.delay, w.device, frame.service, frame.identifier});
        else acknowledge(p.fd, w.device, frame.service, frame.identifier);
        if (auto it = hostedServices_.find(frame.service); it != hostedServices_.end())
            for (const auto& peer : it->second) peer->receive(w.device, frame);
        if (frame.kind != QLXFrameKind::Protobuf || frame.isResponse) return;
        if (auto it = syncPeers_.find(frame.service); it != syncPeers_.end()) {
            sendingWatch_ = w.device;
            it->second->receive(frame.type, frame.payload);
        }
        for (const auto& reply : replies_) {
            if (reply.service != frame.service || reply.type != frame.type) continue;
            sendToPhone(w, watchProtobufFrame(frame.service, reply.replyType, reply.bytes, &frame));
        }
    }

    // Whether this watch took the message of the phone already (among the latest it knows).
    static bool tookAlready(const Watch& w, const QLXFrame& frame) {
        return w.seenFromPhone.count({frame.service, frame.identifier}) > 0;
    }
    static void remember(Watch& w, const QLXFrame& frame) {
        auto key = std::make_pair(frame.service, frame.identifier);
        if (!w.seenFromPhone.insert(key).second) return;
        w.seenOrder.push_back(std::move(key));
        if (w.seenOrder.size() > kRememberedPhoneMessages) {
            w.seenFromPhone.erase(w.seenOrder.front());
            w.seenOrder.pop_front();
        }
    }

    static const char* frameKindName(QLXFrameKind kind) {
        switch (kind) {
            case QLXFrameKind::Protobuf: return "protobuf";
            case QLXFrameKind::Resource: return "resource";
            default: return "data";
        }
    }

    // A synced preference request ({"domain", "values", "removed"}) and the watch's copy of its domain
    // after it, with what the domain adds to the status before and after.
    struct SyncedChange {
        std::string domain;
        KQDictionary copy;
        size_t before = 0;
        size_t bytes = 0;
    };
    static std::optional<SyncedChange> syncedPreferencesChange(const Watch& w, const KQData& payload) {
        KQDictionary request = KQPlist::valueFromData(payload).dictionaryValue();
        SyncedChange change;
        change.domain = request.get("domain").stringValue();
        if (change.domain.empty()) return std::nullopt;
        change.copy = w.syncedDomains.get(change.domain).dictionaryValue();
        for (const auto& [key, value] : request.get("values").dictionaryValue()) change.copy.set(key, value);
        for (const KQValue& key : request.get("removed").arrayValue()) change.copy.remove(key);
        const auto known = w.syncedDomainBytes.find(change.domain);
        change.before = known == w.syncedDomainBytes.end() ? 0 : known->second;
        change.bytes = statusBytes(KQDictionary{{change.domain, change.copy}});
        return change;
    }
    void applySyncedPreferences(Watch& w, SyncedChange change) {
        syncedPreferenceBytes_ += change.bytes - change.before;
        w.syncedDomainBytes[change.domain] = change.bytes;
        w.syncedDomains.set(change.domain, std::move(change.copy));
    }

    static std::string who(const Peer& p) {
        return p.identity ? p.identity->description() : std::string("an unknown process");
    }

    // A frame the watch does not take: its sender hears why ({"op": "refused", device, error, and the
    // identifier when it fits}) and gets no acknowledgement. The first of a quiet spell is logged with its
    // sender, the rest are counted.
    void refuseFrame(Peer& p, const Watch& w, const QLXFrame& frame, Counted kind, const std::string& error) {
        KQDictionary answer{{"op", "refused"}, {"device", w.device.UUIDString()}, {"error", error}};
        if (frame.identifier.size() <= kFrameNameBytes) answer.set("identifier", frame.identifier);
        send(p, answer);
        if (uint64_t refused = counted_.add(kind, {}); refused == 1)
            KQLogError(simLog(), "refused a frame from %{public}@: %{public}@", who(p), error);
        else logCounted(kind, {}, refused);
    }

    void acknowledge(int fd, const KQUUID& device, const std::string& service, const std::string& identifier) {
        QLXFrame ack;
        ack.kind = QLXFrameKind::Ack;
        ack.service = service;
        ack.identifier = identifier;
        if (auto bytes = kq::detail::encodeFrame(ack))
            send(fd, {{"op", "frame"}, {"device", device.UUIDString()}, {"bytes", *bytes}});
    }

    void runDelayed() {
        double t = now();
        std::vector<DelayedAck> due;
        for (auto it = delayed_.begin(); it != delayed_.end();) {
            if (it->due <= t) {
                due.push_back(*it);
                it = delayed_.erase(it);
            } else {
                ++it;
            }
        }
        for (const auto& d : due) {
            Watch* w = watch(d.device.UUIDString());
            if (!w || !w->linkUp) continue;  // the link went down meanwhile: the ack is lost
            for (const auto& p : peers_)
                if (p->kind == PeerKind::Phone && (p->services.empty() || p->services.count(d.service)))
                    acknowledge(p->fd, d.device, d.service, d.identifier);
        }
    }

    // A message from the watch: to every phone process serving the service,
    // or held until one does (and its daemon is woken).
    void sendToPhone(Watch& w, const QLXFrame& frame) {
        auto bytes = kq::detail::encodeFrame(frame);
        if (!bytes) return;
        hold({w.device.UUIDString(), frame.service}, frame.identifier, std::move(*bytes));
        flushWaiting();
        // A service woken through its wake-up connection hears of every message that finds nobody.
        if (!servedBy(frame.service)) {
            wakeWaiting();
            auto link = wakeConnections_.find(frame.service);
            if (link != wakeConnections_.end() && link->second.ended->load()) {
                // Its daemon ended: connecting again starts it again.
                link->second.connection->cancel();
                wakeConnections_.erase(link);
                woken_.erase(frame.service);
                askHostToWake({frame.service});
                link = wakeConnections_.find(frame.service);
            }
            if (link != wakeConnections_.end()) {
                KQQIPCDictionary message;
                message.setString("service", frame.service);
                message.setString("identifier", frame.identifier);
                link->second.connection->send(message);
            }
        }
    }

    void hold(const WaitingQueue& queue, std::string identifier, KQData bytes) {
        auto pushed = waiting_.hold(queue, std::move(identifier), std::move(bytes), now());
        // Counted, not a line a frame: a watch that keeps sending to nobody would fill the log.
        if (pushed.sameQueue)
            logCounted(Counted::DroppedWaiting, queue.service, counted_.add(Counted::DroppedWaiting, queue.service, pushed.sameQueue));
        if (pushed.elsewhere) logCounted(Counted::DroppedOldest, {}, counted_.add(Counted::DroppedOldest, {}, pushed.elsewhere));
    }

    void logCounted(Counted kind, const std::string& service, uint64_t n) {
        if (n == 0) return;
        switch (kind) {
            case Counted::DroppedWaiting:
                KQLogError(simLog(), "dropped %d waiting frames to %{public}@: no more than %d wait", int64_t(n), service,
                           int64_t(waitingLimits_.frames));
                break;
            case Counted::DroppedOldest:
                KQLogError(simLog(), "dropped %d of the oldest waiting frames: no more than %d frames of %d bytes for %d services wait in all",
                           int64_t(n), int64_t(waitingLimits_.totalFrames), int64_t(waitingLimits_.totalBytes),
                           int64_t(waitingLimits_.queues));
                break;
            case Counted::RefusedMessage:
                KQLogError(simLog(), "refused %d messages: their services are not among their senders' device-link services",
                           int64_t(n));
                break;
            case Counted::RefusedAcknowledgement:
                KQLogError(simLog(), "refused %d acknowledgements: the messages did not go to their senders", int64_t(n));
                break;
            case Counted::RefusedLongName:
                KQLogError(simLog(), "refused %d frames: a name or identifier of each is over %d bytes", int64_t(n),
                           int64_t(kFrameNameBytes));
                break;
            case Counted::RefusedPreferences:
                KQLogError(simLog(), "refused %d synced preference changes: the watch's synced preferences would be over %d bytes",
                           int64_t(n), int64_t(kSyncedPreferenceBytes));
                break;
        }
    }

    bool servedBy(const std::string& service) const {
        for (const auto& p : peers_)
            if (p->kind == PeerKind::Phone && p->services.count(service)) return true;
        return false;
    }

    void flushWaiting() {
        if (waiting_.empty()) return;
        waiting_.deliver(
            [this](const WaitingQueue& queue) {
                const Watch* w = watch(queue.watch);
                return w && w->linkUp && servedBy(queue.service);
            },
            [this](const WaitingQueue& queue, const std::string& identifier, const KQData& bytes) {
                std::set<int> took;
                for (const auto& p : peers_)
                    if (p->kind == PeerKind::Phone && p->services.count(queue.service) &&
                        send(*p, {{"op", "frame"}, {"device", queue.watch}, {"bytes", bytes}}))
                        took.insert(p->fd);
                if (took.empty()) return false;
                keepUnacknowledged(identifier, queue, bytes, std::move(took));
                return true;
            });
    }

    // ---- the watch's messages until the phone acknowledges them

    void keepUnacknowledged(const std::string& identifier, const WaitingQueue& queue, const KQData& bytes,
                            std::set<int> peers) {
        auto [it, fresh] = unacknowledged_.try_emplace(identifier);
        if (!fresh) unacknowledgedBytes_ -= it->second.frame.size();
        else unacknowledgedOrder_.push_back(identifier);
        it->second = Unacknowledged{queue, bytes, now(), std::move(peers)};
        unacknowledgedBytes_ += bytes.size();
        // Bounded as the waiting frames are in all: past it, the oldest is no longer sent again.
        while (unacknowledgedOrder_.size() > 1 && (unacknowledgedOrder_.size() > waitingLimits_.totalFrames ||
                                                   unacknowledgedBytes_ > waitingLimits_.totalBytes))
            forgetUnacknowledged(unacknowledgedOrder_.front());
    }

    void forgetUnacknowledged(const std::string& identifier) {
        auto it = unacknowledged_.find(identifier);
        if (it == unacknowledged_.end()) return;
        unacknowledgedBytes_ -= it->second.frame.size();
        unacknowledged_.erase(it);
        std::erase(unacknowledgedOrder_, identifier);
    }

    // A phone process went (it ended, or was dropped) with messages it never acknowledged: they wait
    // again, in the order they were sent, for the next process that serves their service.
    void requeueUnacknowledged(int fd) {
        std::vector<std::string> orphaned;
        for (const auto& identifier : unacknowledgedOrder_) {
            auto& entry = unacknowledged_[identifier];
            if (entry.peers.erase(fd) && entry.peers.empty()) orphaned.push_back(identifier);
        }
        for (const auto& identifier : orphaned) {
            Unacknowledged entry = std::move(unacknowledged_[identifier]);
            forgetUnacknowledged(identifier);
            hold(entry.queue, identifier, std::move(entry.frame));
        }
        requeued_ |= !orphaned.empty();
    }

    // Frames past their time are dropped; services still unserved are asked for again once the window passed.
    void tendWaiting() {
        const double t = now();
        for (const auto& [queue, dropped] : waiting_.expire(t))
            KQLogError(simLog(), "dropped %d frames to %{public}@: nobody took them in %g seconds", int64_t(dropped),
                       queue.service, waitingLimits_.seconds);
        while (!unacknowledgedOrder_.empty() && t - unacknowledged_[unacknowledgedOrder_.front()].sentAt >= waitingLimits_.seconds)
            forgetUnacknowledged(unacknowledgedOrder_.front());
        if (requeued_) {
            requeued_ = false;
            flushWaiting();
        }
        wakeWaiting();
        for (const auto& [service, peer] : syncPeers_) peer->endSessionHeldPastTimeOut();
        counted_.tend([this](Counted kind, const std::string& service, uint64_t n) { logCounted(kind, service, n); });
    }

    // One attempt per window covers every service that holds frames and nobody serves.
    void wakeWaiting() {
        std::set<std::string> unserved;
        for (const auto& [queue, count] : waiting_.counts())
            if (!servedBy(queue.service) && !woken_.count(queue.service)) unserved.insert(queue.service);
        // The counts of services that hold nothing any more go, so names the watch made up do not pile up.
        std::erase_if(wakeAttempts_, [&](const auto& entry) {
            return !woken_.count(entry.first) && !unserved.count(entry.first) &&
                   std::none_of(peers_.begin(), peers_.end(), [&](const auto& p) { return p->services.count(entry.first) > 0; });
        });
        if (unserved.empty()) return;
        const double t = now();
        if (lastWakeAttempt_ && t - *lastWakeAttempt_ < wakeWindowSeconds_) return;
        lastWakeAttempt_ = t;
        askHostToWake(unserved);
    }

    // The launch host starts whoever serves each service: one connection, one request per service.
    void askHostToWake(const std::set<std::string>& services) {
        ++wakeRounds_;
        for (const auto& service : services) ++wakeAttempts_[service];
        // A host that does not answer must not stall the simulator either: the whole attempt takes at most
        // this long, however many services it covers (the phones' links wait for the simulator meanwhile).
        constexpr double kAttemptSeconds = 2;
        const double deadline = now() + kAttemptSeconds;
        auto path = kq::detail::runSocketPath("notify.sock");
        int fd = path ? kq::detail::socketConnectGreeted(*path, std::chrono::milliseconds(int64_t(kAttemptSeconds * 1000)))
                      : -1;
        if (fd < 0) {
            KQLogError(simLog(), "no launch host to wake the servers of %d services", int64_t(services.size()));
            return;
        }
        timeval limit{2, 0};
        ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
        std::map<int64_t, std::string> asked;
        for (const auto& service : services) {
            const int64_t rid = int64_t(asked.size()) + 1;
            if (!kq::detail::socketWriteDictionary(fd, {{"op", "wake"}, {"service", service}, {"rid", rid}},
                                                   std::chrono::milliseconds(2000)))
                break;
            asked[rid] = service;
        }
        std::set<std::string> answered;
        while (answered.size() < asked.size()) {
            const double left = deadline - now();
            pollfd readable{fd, POLLIN, 0};
            if (left <= 0 || ::poll(&readable, 1, int(left * 1000) + 1) <= 0) break;
            const timeval rest{0, suseconds_t(std::clamp(left, 0.001, 0.999) * 1e6)};  // never 0: no limit
            ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &rest, sizeof rest);
            KQDictionary answer;
            if (kq::detail::socketReadDictionary(fd, answer) != kq::detail::SocketReadStatus::Frame) break;
            auto it = asked.find(answer.get("rid").integerValue());
            if (it == asked.end() || !answered.insert(it->second).second) continue;
            woke(it->second, answer);
        }
        ::close(fd);
        for (const auto& [rid, service] : asked)
            if (!answered.count(service))
                KQLogError(simLog(), "the launch host did not answer for %{public}@", service);
    }

    void woke(const std::string& service, const KQDictionary& answer) {
        const bool ok = answer.get("ok").boolValue();
        if (ok) woken_.insert(service);
        // Served through a wake-up connection service: the link connects to it and stays connected.
        if (ok && answer.get("wakeService").isString() && !wakeConnections_.count(service)) {
            auto connection = KQQIPCPeerConnection::initWithServiceName(answer.get("wakeService").stringValue());
            auto ended = std::make_shared<std::atomic<bool>>(false);
            connection->setTargetQueue(KQQueue::serial("com.kq.watchsim.wake"));
            connection->setEventHandler([ended](const KQQIPCPeerEvent& event) {
                if (event.isError()) ended->store(true);
            });
            connection->resume();
            wakeConnections_[service] = WakeLink{connection, ended};
            KQLogDefault(simLog(), "connected to the wake-up service %{public}@",
                         answer.get("wakeService").stringValue());
        }
        KQLogDefault(simLog(), "asked the launch host to wake %{public}@: %{public}@", service,
                     std::string(ok ? "started" : "nobody serves it"));
    }

    // ---- control

    void fromControl(Peer& p, const KQDictionary& m) {
        const std::string op = m.get("op").stringValue();
        KQDictionary answer{{"op", "reply"}, {"rid", m.get("rid").integerValue()}};
        Watch* w = m.get("device").isString() ? watch(m.get("device").stringValue()) : defaultWatch();
        bool ok = true;
        if (op == "status") {
            answer.set("state", stateMessage());
            answer.set("received", received_.latest());
            answer.set("receivedCounts", received_.counts());
            KQArray acknowledged;
            for (const auto& id : phoneAcknowledged_) acknowledged.add(KQValue(id));
            answer.set("acknowledged", acknowledged);
            KQDictionary domains;
            for (const auto& watch : watches_) domains.set(watch.device.UUIDString(), watch.syncedDomains);
            answer.set("syncedDomains", domains);
            answer.set("radio", radio_.status());
            answer.set("radioPipes", radio_.pipes());
            answer.set("peers", peersStatus());
            std::map<std::string, uint64_t> waiting;
            for (const auto& [queue, count] : waiting_.counts()) waiting[queue.service] += count;
            KQDictionary waitingStatus, attempts;
            for (const auto& [service, count] : waiting) waitingStatus.set(service, count);
            for (const auto& [service, count] : wakeAttempts_) attempts.set(service, count);
            answer.set("waiting", waitingStatus);
            answer.set("waitingTotals", KQDictionary{{"frames", uint64_t(waiting_.totalFrames())},
                                                     {"bytes", uint64_t(waiting_.totalBytes())},
                                                     {"services", uint64_t(waiting.size())}});
            answer.set("unacknowledged", uint64_t(unacknowledged_.size()));
            answer.set("wakeAttempts", attempts);
            answer.set("wakeRounds", wakeRounds_);
            // Whether each wake-up link has heard that its daemon ended: only then does the next message
            // for the service connect again, and so start the daemon again.
            KQDictionary wakeLinks;
            for (const auto& [service, link] : wakeConnections_)
                wakeLinks.set(service, std::string(link.ended->load() ? "ended" : "connected"));
            answer.set("wakeLinks", wakeLinks);
        } else if (op == "radioPairingData") {
            // What the watch shows the user to scan; only the control socket gives it out.
            auto key = radio_.pairingKey(m.get("peer").stringValue());
            ok = key.has_value();
            if (key) answer.set("oobKey", *key);
            if (auto passkey = radio_.reportPasskey(m.get("peer").stringValue())) answer.set("passkey", int64_t(*passkey));
        } else if (op == "radioMagicCode") {
            // The key inside travels as the pairing code; only the control socket gives it out.
            const std::string peer = m.get("peer").stringValue();
            Watch* shown = watch(peer);
            auto code = radio_.magicCode(peer, shown ? shown->osVersion : std::string());
            ok = code.has_value();
            if (code) answer.set("code", *code);
        } else if (op == "radioEvent" || op == "radioCentral" || op.rfind("radioPipe", 0) == 0) {
            auto event = op == "radioEvent"     ? radio_.event(m)
                         : op == "radioCentral" ? radio_.central(m)
                                                : radio_.pipeControl(op, m, answer);
            ok = event.has_value();
            if (event)
                for (const auto& peer : peers_)
                    if (peer->kind == PeerKind::Radio) send(*peer, *event);
        } else if (op == "setLink" && w) {
            w->linkUp = m.get("up").boolValue();
            broadcastState();
            if (w->linkUp) flushWaiting();
        } else if (op == "setOSVersion" && w) {
            w->osVersion = m.get("version").stringValue();
            broadcastState();
        } else if (op == "setNearby" && w) {
            w->nearby = m.get("nearby").boolValue();
            broadcastState();
        } else if (op == "setRule") {
            rules_[m.get("service").stringValue()] = Rule{m.get("rule").stringValue(), m.get("delay").doubleValue()};
        } else if (op == "send" && w) {
            QLXFrame frame;
            // "kind": "data" sends a data message (no type), "resource" a file
            // ("fileName", "bytes", "metadata"), else a protobuf.
            const std::string kind = m.get("kind").stringValue();
            frame.kind = kind == "data" ? QLXFrameKind::Data : kind == "resource" ? QLXFrameKind::Resource : QLXFrameKind::Protobuf;
            frame.resourceName = m.get("fileName").stringValue();
            frame.metadata = m.get("metadata").dictionaryValue();
            frame.service = m.get("service").stringValue();
            frame.identifier = KQUUID::random().UUIDString();
            if (frame.kind == QLXFrameKind::Protobuf) frame.type = uint16_t(m.get("type").unsignedValue());
            frame.payload = m.get("bytes").dataValue();
            frame.expectsPeerResponse = m.get("expectsResponse").boolValue();
            frame.peerResponseIdentifier = m.get("inAnswerTo").stringValue();
            frame.subService = m.get("subService").stringValue();
            if (auto error = overlongName(frame)) {
                ok = false;
                answer.set("error", *error);
            } else {
                sendToPhone(*w, frame);
                answer.set("identifier", frame.identifier);
            }
        } else if (op == "peer" && w) {
            ok = false;
            for (const auto& [name, peer] : hostedPeers_)
                if (name == m.get("name").stringValue()) ok = peer->control(w->device, m.get("request").dictionaryValue(), answer);
        } else if (op.rfind("companionSync", 0) == 0) {
            ok = companionSyncControl(op, m, w, answer);
        } else {
            ok = false;
        }
        answer.set("ok", ok);
        auto frame = kq::detail::encodeSocketDictionary(answer);
        if (!frame || frame->size() > kq::detail::kSocketFrameMaxBytes) {
            // The asker's fault no more than the link's: it hears so, and keeps its link.
            const uint64_t bytes = frame ? frame->size() : 0;
            KQLogError(simLog(), "answered %{public}@ with an error: its answer of %d bytes is over the frame limit of %d bytes",
                       op, int64_t(bytes), int64_t(kq::detail::kSocketFrameMaxBytes));
            frame = kq::detail::encodeSocketDictionary({{"op", "reply"},
                                                        {"rid", m.get("rid").integerValue()},
                                                        {"ok", false},
                                                        {"error", kAnswerOverFrameLimit},
                                                        {"bytes", bytes}});
        }
        sendEncoded(p, frame);
    }

    // ---- hosted peers

    void sendToPhone(const KQUUID& device, QLXFrame frame) override {
        Watch* w = watch(device.UUIDString());
        if (!w) return;
        if (frame.identifier.empty()) frame.identifier = KQUUID::random().UUIDString();
        sendToPhone(*w, frame);
    }
    KQDictionary watchEntry(const KQUUID& device) const override {
        for (const auto& w : watches_)
            if (w.device == device) return w.entry;
        return {};
    }

    bool hostPeer(const std::string& name) {
        for (const auto& kind : watchPeerKinds()) {
            if (kind.name != name) continue;
            std::shared_ptr<WatchPeer> peer = kind.make(*this);
            // Several peers may read one service (the synced preferences).
            for (const auto& service : kind.services) hostedServices_[service].push_back(peer);
            hostedPeers_.emplace_back(name, peer);
            return true;
        }
        for (const auto& kind : watchSyncKinds()) {
            if (kind.name != name) continue;
            hostCompanionSyncPeer(kind.service);
            syncPeers_[kind.service]->setMetadataAnswer(kind.metadataAnswer);
            if (kind.source)
                syncPeers_[kind.service]->setSource([this, source = kind.source](bool reset) {
                    Watch* w = defaultWatch();
                    return source(w ? w->entry : KQDictionary{}, reset);
                });
            hostedSyncKinds_.push_back(kind);
            return true;
        }
        std::fprintf(stderr, "watchsim: no watch peer named \"%s\"\n", name.c_str());
        return false;
    }

    KQDictionary peersStatus() const {
        KQDictionary out;
        for (const auto& [name, peer] : hostedPeers_) out.set(name, peer->status());
        for (const auto& kind : hostedSyncKinds_) {
            auto it = syncPeers_.find(kind.service);
            if (it == syncPeers_.end() || !kind.summary) continue;
            const auto sessions = it->second->sessions();
            uint64_t phoneSessions = 0, ended = 0;
            for (const auto& session : sessions) {
                if (!session.phoneSends) continue;
                ++phoneSessions;
                if (session.endCode) ++ended;
            }
            KQDictionary summary = kind.summary(sessions).dictionaryValue();
            summary.set("sessions", phoneSessions);
            summary.set("endedSessions", ended);
            out.set(kind.name, summary);
        }
        return out;
    }

    std::map<std::string, std::vector<std::shared_ptr<WatchPeer>>> hostedServices_;
    std::vector<std::pair<std::string, std::shared_ptr<WatchPeer>>> hostedPeers_;
    std::vector<WatchSyncKind> hostedSyncKinds_;

    // ---- companion-sync peers

    void hostCompanionSyncPeer(const std::string& service) {
        auto peer = ZWTestPeer::init(service);
        peer->setSender([this, service](uint16_t kind, KQData bytes) {
            Watch* w = watch(sendingWatch_.UUIDString());
            if (!w) w = defaultWatch();
            if (!w) return;
            sendToPhone(*w, watchProtobufFrame(service, kind, std::move(bytes)));
        });
        syncPeers_[service] = peer;
    }

    static KQDictionary changeValue(const ZWTestPeer::Change& c) {
        return {{"type", int64_t(c.type)}, {"identifier", c.identifier}, {"sequencer", c.sequencer}, {"bytes", c.bytes}};
    }
    static std::vector<ZWTestPeer::Change> changesFrom(const KQValue& list) {
        std::vector<ZWTestPeer::Change> out;
        for (const KQValue& v : list.arrayValue()) {
            KQDictionary d = v.dictionaryValue();
            out.push_back({int32_t(d.get("type").integerValue()), d.get("identifier").stringValue(),
                           d.get("sequencer").stringValue(), d.get("bytes").dataValue()});
        }
        return out;
    }

    // companionSync {service}: the sessions the peer saw; companionSyncOpen
    // {service, changes, reset, metadata, window}; companionSyncSet {service,
    // and any of metadataAnswer, protocolVersion, masterStore, refusesSessions,
    // refuseChange, endError with endAfter, silent, collide (changes), sessionTimeout};
    // companionSyncEnd {service, code}.
    bool companionSyncControl(const std::string& op, const KQDictionary& m, Watch* w, KQDictionary& answer) {
        auto it = syncPeers_.find(m.get("service").stringValue());
        if (it == syncPeers_.end()) return false;
        ZWTestPeer& peer = *it->second;
        if (op == "companionSync") {
            KQArray sessions;
            for (const auto& s : peer.sessions()) {
                KQArray changes;
                for (const auto& c : s.changes) changes.add(changeValue(c));
                KQDictionary d{{"identifier", s.identifier}, {"phoneSends", s.phoneSends}, {"reset", s.reset},
                               {"collided", s.collided}, {"metadata", s.phoneMetadata}, {"changes", changes},
                               {"refusedChanges", s.refusedChanges}, {"acknowledgedByPhone", s.acknowledgedByPhone},
                               {"refusedByPhone", s.refusedByPhone}};
                if (s.endCode) d.set("endCode", *s.endCode);
                sessions.add(d);
            }
            answer.set("sessions", sessions);
        } else if (op == "companionSyncOpen") {
            if (w) sendingWatch_ = w->device;
            uint64_t window = m.get("window").isNil() ? 4 : m.get("window").unsignedValue();
            answer.set("identifier", peer.openIncomingSession(changesFrom(m.get("changes")), m.get("reset").boolValue(),
                                                              m.get("metadata").dictionaryValue(),
                                                              uint32_t(std::min<uint64_t>(window, 64))));
        } else if (op == "companionSyncSet") {
            if (m.get("metadataAnswer").isDictionary()) peer.setMetadataAnswer(m.get("metadataAnswer").dictionaryValue());
            if (!m.get("protocolVersion").isNil()) peer.setProtocolVersion(uint32_t(m.get("protocolVersion").unsignedValue()));
            if (!m.get("masterStore").isNil()) peer.setMasterStore(m.get("masterStore").boolValue());
            if (!m.get("refusesSessions").isNil()) peer.setRefusesSessions(m.get("refusesSessions").boolValue());
            if (!m.get("refuseChange").isNil()) peer.setRefusesChangeNumber(m.get("refuseChange").unsignedValue());
            if (!m.get("endError").isNil())
                peer.setEndsWithError(m.get("endError").integerValue(), m.get("endAfter").unsignedValue());
            if (!m.get("silent").isNil()) peer.setSilent(m.get("silent").boolValue());
            if (m.get("collide").isArray()) peer.collideOnNextStart(changesFrom(m.get("collide")));
            if (m.get("sessionTimeout").isNumber()) peer.setSessionTimeout(m.get("sessionTimeout").doubleValue());
        } else if (op == "companionSyncEnd") {
            peer.endCurrentSession(m.get("code").integerValue());
        } else {
            return false;
        }
        return true;
    }

    std::map<std::string, std::shared_ptr<ZWTestPeer>> syncPeers_;
    KQUUID sendingWatch_;

    int phones_ = -1;
    int control_ = -1;
    int radios_ = -1;
    WatchRadio radio_;
    std::vector<Watch> watches_;
    std::map<std::string, Rule> rules_;
    std::vector<Reply> replies_;
    std::vector<std::unique_ptr<Peer>> peers_;
    std::vector<DelayedAck> delayed_;
    ReceivedMessages received_;
    // What every watch's synced preference domains add to the status.
    size_t syncedPreferenceBytes_ = 0;
    // Identifiers of the watch's messages the phone acknowledged, oldest first.
    static constexpr size_t kKeptAcknowledgements = 1024;
    std::vector<std::string> phoneAcknowledged_;
    std::set<std::string> woken_;
    // The latest attempt to wake the servers of waiting frames (none yet).
    std::optional<double> lastWakeAttempt_;
    std::map<std::string, uint64_t> wakeAttempts_;
    uint64_t wakeRounds_ = 0;
    WaitingLimits waitingLimits_;
    // Messages from the watches wait here while their watch is out of reach or nobody serves them.
    WaitingFrames waiting_;
    CountedLines counted_;
    std::map<std::string, Unacknowledged> unacknowledged_;  // by identifier
    std::deque<std::string> unacknowledgedOrder_;            // oldest first
    size_t unacknowledgedBytes_ = 0;
    bool requeued_ = false;  // frames of a phone process that went wait again
    // The launch host is asked to wake the unserved services at most once in this many seconds.
    double wakeWindowSeconds_ = 2;
    // Device-link service -> the open connection to its "<service>-qlxwake" wake-up service.
    struct WakeLink {
        std::shared_ptr<KQQIPCPeerConnection> connection;
        std::shared_ptr<std::atomic<bool>> ended;
    };
    std::map<std::string, WakeLink> wakeConnections_;
};

}  // namespace

int runWatchSimulator(const std::string& scriptPath) {
    Simulator simulator;
    return simulator.run(scriptPath);
}

}  // namespace kq::watchsim
