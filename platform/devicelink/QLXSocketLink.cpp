/*
 * Carries messages between this process and the watch simulator over one socket. install makes the
 * first attempt on the caller's thread, then a detached thread repeats a cycle: read until the
 * connection fails, mark the watches down, connect again. Outgoing messages pass through write,
 * which sends them or keeps them for the next connection. writeMutex_ covers the sending order and
 * the kept messages, mutex_ the watch table and the connected flag; where both are needed,
 * writeMutex_ is taken first. Calls into the shared link record come after these locks are
 * released, since the record can query the link.
 */
#include "platform/devicelink/QLXSocketLink.h"

#include <cinttypes>
#include <cstdio>

#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "platform/ipc/KQSocketFrames.h"
#include "platform/log/KQLog.h"

namespace {

KQ_LOG_HANDLE(socketLinkLog, "com.kq.devicelink", "socket")

// What waits for the next connection while there is none.
constexpr size_t kUnsentFrames = 1024;
// 16 shifted left by 20 is 16,777,216 bytes, counted over the encoded frames.
constexpr size_t kUnsentBytes = size_t(16) << 20;
// The pause before the first attempt to connect again, and the longest one.
constexpr double kFirstPauseSeconds = 0.05;
constexpr double kLongestPauseSeconds = 2.0;
// A simulator that accepts but does not answer the hello must not hold the link.
constexpr int kGreetingSeconds = 10;

// Zero seconds removes the limit, so a receive then blocks until data comes or the connection
// ends.
void setReceiveTimeout(int fd, int seconds) {
    timeval limit{seconds, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
}

}  // namespace

// On success the caller owns the returned descriptor and state holds the simulator's first
// message. Each failure after the connection is made closes the descriptor here, so -1 leaves
// nothing to clean up.
int QLXSocketLink::connectAndGreet(const std::vector<std::string>& services, KQDictionary& state) {
    auto path = kq::detail::runSocketPath("devicelink.sock");
    if (!path) return -1;
    int fd = kq::detail::socketConnectGreeted(*path, std::chrono::seconds(kGreetingSeconds));
    if (fd < 0) return -1;
    KQArray names;
    for (const auto& s : services) names.add(s);
    setReceiveTimeout(fd, kGreetingSeconds);
    if (!kq::detail::socketWriteDictionary(fd, {{"op", "hello"}, {"services", names}}) ||
        kq::detail::socketReadDictionary(fd, state) != kq::detail::SocketReadStatus::Frame ||
        state.get("op").stringValue() != "state") {
        ::close(fd);
        return -1;
    }
    // The limit was for the greeting. readLoop ends the connection on any read that yields no
    // frame, so a limit left in place could end one that is merely idle.
    setReceiveTimeout(fd, 0);
    // Names this process is not entitled to serve: the watch's messages for them never come here.
    if (const KQArray& refused = state.get("refused").arrayValue(); refused.count() > 0)
        KQLogError(socketLinkLog(), "the watch simulator refused %d services (the first %{public}@): not among this process's device-link services",
                   int64_t(refused.count()), refused[0].stringValue());
    return fd;
}

std::shared_ptr<QLXSocketLink> QLXSocketLink::install(std::vector<std::string> services) {
    // Tested separately because connectAndGreet returns -1 both for a missing path and for a
    // simulator that does not answer, and the second must still produce a link.
    if (!kq::detail::runSocketPath("devicelink.sock")) return nullptr;
    KQDictionary state;
    // Runs before the link object exists, and before services is moved into it below.
    int fd = connectAndGreet(services, state);
    auto link = std::shared_ptr<QLXSocketLink>(new QLXSocketLink());
    link->services_ = std::move(services);
    const bool connected = fd >= 0;
    if (connected) {
        link->fd_ = fd;
        link->connected_ = true;
        // Done before setTransport, so the watches are already in the record when the link becomes
        // the transport. Passing false seeds them without announcing link changes.
        link->takeState(state, false);
    } else {
        // A daemon started while the simulator is away (it restarts) is the link's all the same: it
        // connects once the simulator answers, as after a loss, instead of never.
        KQLogError(socketLinkLog(), "No watch simulator yet: the link connects once one answers");
    }
    kq::detail::QLXLinkRecord::shared().setTransport(link);
    // The thread's own shared_ptr keeps the link alive until run ends, even if the caller and the
    // record let go of it. An unconnected link has to get through reconnect first, because
    // readLoop needs a valid descriptor.
    std::thread([link, connected] {
        if (connected || link->reconnect()) link->run();
    }).detach();
    return link;
}

QLXSocketLink::~QLXSocketLink() = default;

bool QLXSocketLink::isConnectedToSimulator() const {
    std::lock_guard lock(mutex_);
    return connected_;
}

// Merges one state message into watches_. Each entry with a readable device identifier is
// returned, even when its values are the same as before, and a watch the message does not name
// keeps its old entry.
std::vector<KQUUID> QLXSocketLink::applyState(const KQDictionary& message,
                                              std::vector<std::pair<KQUUID, bool>>& newlyPaired,
                                              std::optional<KQUUID>& switchedTo) {
    std::vector<KQUUID> changed;
    std::lock_guard lock(mutex_);
    std::optional<KQUUID> told;
    for (const KQValue& entry : message.get("watches").arrayValue()) {
        KQDictionary w = entry.dictionaryValue();
        auto device = KQUUID::initWithUUIDString(w.get("device").stringValue());
        if (!device) continue;
        // Must be asked before the next line, where operator[] creates the entry. Entries survive
        // a lost connection, so a watch named again after a reconnect is not fresh and is not
        // seeded a second time.
        bool fresh = !watches_.count(*device);
        Watch& watch = watches_[*device];
        // Descriptive fields are replaced when present and otherwise keep their last value, while
        // linkUp and nearby below are overwritten by each message.
        if (w.get("name").isString()) watch.properties.name = w.get("name").stringValue();
        if (w.get("build").isString()) watch.properties.productBuildVersion = w.get("build").stringValue();
        if (w.get("osVersion").isString()) {
            // The version text is what the registry records as the watch's system version.
            watch.properties.productVersion = w.get("osVersion").stringValue();
            QLXOperatingSystemVersion version;
            std::sscanf(w.get("osVersion").stringValue().c_str(), "%" SCNd64 ".%" SCNd64 ".%" SCNd64, &version.majorVersion,
                        &version.minorVersion, &version.patchVersion);
            watch.properties.operatingSystemVersion = version;
        }
        if (w.get("pairingProtocolVersion").isNumber())
            watch.properties.pairingProtocolVersion = w.get("pairingProtocolVersion").unsignedValue();
        if (w.get("minCompatibilityVersion").isNumber())
            watch.properties.minCompatibilityVersion = w.get("minCompatibilityVersion").unsignedValue();
        if (w.get("maxCompatibilityVersion").isNumber())
            watch.properties.maxCompatibilityVersion = w.get("maxCompatibilityVersion").unsignedValue();
        watch.linkUp = w.get("linkUp").boolValue();
        // Three outcomes: true, false, or nullopt when the simulator says nothing about proximity.
        watch.nearby = w.get("nearby").isNil() ? std::nullopt : std::optional<bool>(w.get("nearby").boolValue());
        if (fresh) newlyPaired.emplace_back(*device, w.get("default").boolValue());
        if (w.get("default").boolValue()) told = *device;
        changed.push_back(*device);
    }
    switchedTo.reset();
    // Reports a move, not a repetition. If the messages name A, A and then B as default,
    // switchedTo is A, empty and then B; a message naming no default leaves simulatorDefault_ as
    // it was.
    if (told && told != simulatorDefault_) {
        simulatorDefault_ = told;
        switchedTo = told;
    }
    return changed;
}

void QLXSocketLink::takeState(const KQDictionary& message, bool announce) {
    auto& record = kq::detail::QLXLinkRecord::shared();
    std::vector<std::pair<KQUUID, bool>> paired;
    std::optional<KQUUID> switchedTo;
    auto changed = applyState(message, paired, switchedTo);
    // Seeding comes before the announcements below, so a new watch is in the record by the time
    // its link state is reported.
    for (const auto& [device, isDefault] : paired)
        record.seedPairedDevice(device, describe(device).value_or(QLXDeviceProperties{}), isDefault);
    if (!announce) return;  // the first state: seeded as the default above
    // Another process's link moved to that watch: this one follows.
    if (switchedTo && record.defaultPairedDevice() != switchedTo) record.switchDefault(switchedTo);
    for (const auto& device : changed) record.linkStateChanged(device);
}

bool QLXSocketLink::isTheProcessLink() const {
    return kq::detail::QLXLinkRecord::shared().transport().get() == this;
}

void QLXSocketLink::run() {
    // A link the process replaced (a test's reset) stops here rather than reach a later simulator.
    for (;;) {
        readLoop();
        // Runs before the check for a replaced link, so such a link still closes its socket and
        // marks its watches down.
        lost();
        if (!isTheProcessLink() || !reconnect()) return;
    }
}

void QLXSocketLink::readLoop() {
    auto& record = kq::detail::QLXLinkRecord::shared();
    for (;;) {
        KQDictionary message;
        // fd_ is read without a lock because, once install has started the thread, fd_ changes in
        // lost and reconnect alone, and both run on this same thread.
        if (kq::detail::socketReadDictionary(fd_, message) != kq::detail::SocketReadStatus::Frame) return;
        const std::string op = message.get("op").stringValue();
        if (op == "frame") {
            auto device = KQUUID::initWithUUIDString(message.get("device").stringValue());
            // A frame whose device text is not a UUID is skipped and the connection goes on. The
            // same holds for a message with an op not handled here.
            if (device) record.receive(*device, message.get("bytes").dataValue());
        } else if (op == "state") {
            takeState(message, true);
        }
    }
}

void QLXSocketLink::lost() {
    KQLogError(socketLinkLog(), "lost the watch simulator; connecting again");
    std::vector<KQUUID> devices;
    {
        // Waits for a write in progress, which uses fd_ under this mutex. Closing the descriptor
        // under a writer could let the system reuse its number, and the frame would go to some
        // other file.
        std::lock_guard writing(writeMutex_);
        std::lock_guard lock(mutex_);
        connected_ = false;
        ::close(fd_);
        fd_ = -1;
        for (auto& [device, watch] : watches_) {
            watch.linkUp = false;
            devices.push_back(device);
        }
    }
    auto& record = kq::detail::QLXLinkRecord::shared();
    // The devices were copied so that this runs unlocked: isLinkUp takes mutex_, which is not
    // recursive.
    for (const auto& device : devices) record.linkStateChanged(device);
}

bool QLXSocketLink::reconnect() {
    double pause = kFirstPauseSeconds;
    for (uint64_t attempts = 1;; ++attempts) {
        std::this_thread::sleep_for(std::chrono::duration<double>(pause));
        // Each attempt sleeps first, so the pauses run 0.05, 0.1, 0.2, 0.4, 0.8, 1.6 and then 2.0
        // seconds, as 3.2 is cut to the limit.
        pause = std::min(pause * 2, kLongestPauseSeconds);
        // Checked after the sleep, so a link replaced during the pause does not contact the
        // simulator again.
        if (!isTheProcessLink()) return false;
        KQDictionary state;
        int fd = connectAndGreet(services_, state);
        if (fd < 0) continue;
        {
            // What was written meanwhile goes first, before anything newer can.
            std::lock_guard writing(writeMutex_);
            bool sent = true;
            while (sent && !unsent_.empty()) {
                sent = kq::detail::socketWriteFrame(fd, unsent_.front());
                if (!sent) break;
                // A frame leaves the queue once it is written. One that fails stays at the front
                // and is tried again on the next connection.
                unsentBytes_ -= unsent_.front().size();
                unsent_.pop_front();
            }
            if (!sent) {
                ::close(fd);
                // The pause was already doubled, so a simulator that greets but takes no frames is
                // retried at the same growing intervals.
                continue;
            }
            std::lock_guard lock(mutex_);
            fd_ = fd;
            // Set while writeMutex_ is still held. A writer that was waiting for it then finds the
            // link connected and sends directly, behind everything from the queue.
            connected_ = true;
        }
        KQLogDefault(socketLinkLog(), "connected to the watch simulator again after %d attempts", int64_t(attempts));
        takeState(state, true);
        return true;
    }
}

void QLXSocketLink::defaultDidChange(const std::optional<KQUUID>& device) {
    {
        std::lock_guard lock(mutex_);
        if (!device || device == simulatorDefault_) return;  // none, or what the simulator told
        // Stored before the message goes out, so when the simulator later names the same watch as
        // default, applyState does not take it for a switch.
        simulatorDefault_ = device;
    }
    // Called with mutex_ released, because write asks isConnectedToSimulator, which locks it.
    write({{"op", "setDefault"}, {"device", device->UUIDString()}});
}

void QLXSocketLink::transmit(const KQUUID& device, KQData frame) {
    write({{"op", "frame"}, {"device", device.UUIDString()}, {"bytes", std::move(frame)}});
}

void QLXSocketLink::keepForNextConnection(KQData frame) {
    unsentBytes_ += frame.size();
    unsent_.push_back(std::move(frame));
    size_t dropped = 0;
    // The newest frame is kept whatever its size. If a 20 MiB frame arrives, everything older is
    // dropped and it waits alone above the byte limit, because the loop stops at one element.
    while (unsent_.size() > 1 && (unsent_.size() > kUnsentFrames || unsentBytes_ > kUnsentBytes)) {
        unsentBytes_ -= unsent_.front().size();
        unsent_.pop_front();
        ++dropped;
    }
    if (dropped)
        KQLogError(socketLinkLog(), "dropped %d messages that waited for the watch simulator", int64_t(dropped));
}

void QLXSocketLink::write(const KQDictionary& message) {
    auto frame = kq::detail::encodeSocketDictionary(message);
    if (!frame) return;
    // Held from the connection check to the end of the write, so lost cannot close fd_ in between
    // and two messages cannot mix their bytes.
    std::lock_guard lock(writeMutex_);
    if (!isConnectedToSimulator()) return keepForNextConnection(std::move(*frame));
    if (kq::detail::socketWriteFrame(fd_, *frame)) return;
    // A simulator that stopped reading, or is gone: the reader ends this connection, and the message
    // goes out on the next one (it may have been cut mid-frame on this one).
    KQLogError(socketLinkLog(), "the watch simulator took no %{public}@", message.get("op").stringValue());
    ::shutdown(fd_, SHUT_RDWR);
    keepForNextConnection(std::move(*frame));
}

std::optional<QLXDeviceProperties> QLXSocketLink::describe(const KQUUID& device) {
    std::lock_guard lock(mutex_);
    auto it = watches_.find(device);
    if (it == watches_.end()) return std::nullopt;
    return it->second.properties;
}

bool QLXSocketLink::isLinkUp(const KQUUID& device) {
    std::lock_guard lock(mutex_);
    auto it = watches_.find(device);
    return it != watches_.end() && it->second.linkUp;
}

std::optional<bool> QLXSocketLink::isNearby(const KQUUID& device) {
    std::lock_guard lock(mutex_);
    auto it = watches_.find(device);
    // An unknown watch gives the same nullopt as a known one whose proximity was not reported.
    return it == watches_.end() ? std::nullopt : it->second.nearby;
}
