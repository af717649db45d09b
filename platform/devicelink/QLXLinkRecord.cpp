/*
 * Keeps the paired watches and carries messages between the services and the transport. enqueue
 * makes one Outgoing per destination, all sharing an Outcome; they wait in held_ until pumpLocked
 * hands them over, then stay in inFlight_ until an acknowledgement, timeout, cancellation or
 * removal settles them in finishLocked. Received frames pass through queue_ to process, which
 * acknowledges and delivers them. One mutex guards the state: methods ending in Locked need it
 * held and gather frames and notices, which run carries out after it is released.
 */
#include "platform/devicelink/QLXLinkRecord.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "platform/core/KQShared.h"
#include "platform/devicelink/QLXDefines.h"
#include "platform/dispatch/KQClock.h"
#include "platform/log/KQLog.h"

namespace kq::detail {
namespace {

KQ_LOG_HANDLE(linkLog, "com.kq.devicelink", "link")

constexpr const char* kDevicePrefix = "qlx:device:";
// How many of the watch's latest messages are known by identifier, to take each once.
constexpr size_t kRememberedIncoming = 4096;

// Device and service are part of the key, so the same identifier from another watch or for another
// service counts as a different message.
std::string incomingKey(const KQUUID& device, const std::string& service, const std::string& identifier) {
    return device.UUIDString() + '\n' + service + '\n' + identifier;
}

KQErrorRef linkError(const char* domain, int64_t code, const std::string& description) {
    KQDictionary info;
    info.set(KQLocalizedDescriptionKey, description);
    return KQError::make(domain, code, info);
}

KQErrorRef unknownDevice(const KQUUID& device) {
    return linkError(QLXErrorDomain, QLXErrorUnknownDevice, "No locally paired device " + device.UUIDString());
}

// Delivery counters are kept per priority channel.
const char* channelFor(int64_t priority) {
    // Tested from the highest threshold down; whatever lies below the default priority counts as
    // sync. deliveryStatistics lists these same three names, and a channel missing there would be
    // counted but not reported.
    if (priority >= QLXPriorityUrgent) return "urgentMessagesStats";
    if (priority >= QLXPriorityDefault) return "defaultMessagesStats";
    return "syncMessagesStats";
}

// Where received resources land: the state root's temporary folder.
std::filesystem::path incomingFolder() {
    // An empty KQ_ROOT counts as unset.
    const char* root = std::getenv("KQ_ROOT");
    std::filesystem::path base = (root && *root) ? std::filesystem::path(root) : std::filesystem::temp_directory_path();
    return base / "tmp" / "com.kq.devicelink";
}

// Received resources that nobody's handling removed: a process that died
// mid-delivery leaves them. A day is far past any delivery.
void sweepIncomingFolder() {
    std::error_code ec;
    const auto cutoff = std::filesystem::file_time_type::clock::now() - std::chrono::hours(24);
    // With the error code a folder that doesn't exist yet gives an empty range instead of an
    // exception. The entries are the per-message folders that process creates.
    for (const auto& entry : std::filesystem::directory_iterator(incomingFolder(), ec)) {
        std::error_code entryError;
        const auto written = std::filesystem::last_write_time(entry.path(), entryError);
        // An entry whose time can't be read is left alone.
        if (!entryError && written < cutoff) std::filesystem::remove_all(entry.path(), entryError);
    }
}

// The sender names the file; only a plain last component is kept.
std::string safeFileName(const std::string& name) {
    // "a/b/photo.jpg" gives "photo.jpg", a name without a slash stays whole, and "a/.." or "a/"
    // becomes "resource". process joins the result to the message's folder, so it must not lead
    // out of it.
    std::string last = name.substr(name.find_last_of('/') == std::string::npos ? 0 : name.find_last_of('/') + 1);
    if (last.empty() || last == "." || last == ".." || last.find('\0') != std::string::npos) return "resource";
    return last;
}

}  // namespace

// The result of one send, shared by its copies for the different destinations. remaining counts
// the copies not yet acknowledged, or not yet handed over when fireAndForget is set; at zero the
// send has succeeded. The service is held weakly, so a waiting message doesn't keep it alive.
struct QLXLinkRecord::Outcome {
    std::string identifier;
    std::weak_ptr<QLXService> service;
    size_t remaining = 0;
    bool fireAndForget = false;
    bool done = false;
    KQTimerSourceRef timer;
};

// One copy of a message for one destination. It sits in held_ or in inFlight_, not in both. bytes
// is the payload size for the statistics, while the limits on waiting messages count the size of
// the frame.
struct QLXLinkRecord::Outgoing {
    std::string identifier;
    std::string service;
    int64_t priority = 0;
    uint64_t sequence = 0;
    KQData frame;
    size_t bytes = 0;
    std::optional<KQUUID> device;  // none: the default paired device when it leaves
    std::string queueOneKey;
    std::vector<std::string> classifiers;
    std::shared_ptr<Outcome> outcome;
    bool transmitted = false;  // it left at least once
};

// A call to a service or the transport that is put off until the lock is released, so that the
// callee may call back into the record.
struct QLXLinkRecord::Notice {
    std::function<void()> run;
};

QLXLinkRecord& QLXLinkRecord::shared() {
    static QLXLinkRecord* record = [] {
        auto* r = new QLXLinkRecord();  // never destroyed: services may outlive static teardown
        addTestResetHook([r] { r->reset(); });
        return r;
    }();
    return *record;
}

// The queue is serial, so received frames, replays and timeouts are handled one after another.
// reset keeps it, together with the account.
QLXLinkRecord::QLXLinkRecord()
    : queue_(KQQueue::serial("com.kq.devicelink.record")), account_(QLXAccount::initWithUniqueID("qlx:local-account")) {}

void QLXLinkRecord::setTransport(std::shared_ptr<QLXTransport> transport) {
    std::vector<std::pair<KQUUID, KQData>> transmits;
    std::vector<Notice> notices;
    {
        std::lock_guard lock(mutex_);
        // Connected and nearby states depend on the transport, so the services are told of a
        // change below, and what waited may leave at once if the new link is up.
        transport_ = std::move(transport);
        if (transport_) sweepIncomingFolder();
        devicesChangedLocked(notices);
        pumpLocked(transmits, notices);
    }
    run(std::move(transmits), std::move(notices));
}

std::shared_ptr<QLXTransport> QLXLinkRecord::transport() const {
    std::lock_guard lock(mutex_);
    return transport_;
}

// --- devices

QLXLinkRecord::DeviceRecord* QLXLinkRecord::findLocked(const KQUUID& device) {
    // The pointer leads into devices_, so it is good just while the lock is held and until
    // devices_ changes.
    for (auto& d : devices_)
        if (d.uuid == device) return &d;
    return nullptr;
}

const QLXLinkRecord::DeviceRecord* QLXLinkRecord::findLocked(const KQUUID& device) const {
    for (const auto& d : devices_)
        if (d.uuid == device) return &d;
    return nullptr;
}

// Only the default paired device is connected; a stopped one is not, nor one out of reach.
bool QLXLinkRecord::isConnectedLocked(const DeviceRecord& device) const {
    // The transport is asked with the lock held, here and in isNearbyLocked.
    return default_ && *default_ == device.uuid && !device.stopped && transport_ && transport_->isLinkUp(device.uuid);
}

bool QLXLinkRecord::isNearbyLocked(const DeviceRecord& device) const {
    if (!transport_) return false;
    // A transport that can't tell nearness answers nothing; a link that is up then counts as near.
    if (auto nearby = transport_->isNearby(device.uuid)) return *nearby;
    return transport_->isLinkUp(device.uuid);
}

// Lists every paired device whatever the service; the name is just passed on to the QLXDevice. A
// second watch within reach shows locallyPresent true but isConnected false, since it isn't the
// default.
std::vector<QLXDeviceRef> QLXLinkRecord::devicesForService(const std::string& service) const {
    std::lock_guard lock(mutex_);
    std::vector<QLXDeviceRef> out;
    for (const auto& d : devices_) {
        QLXDevice::State state;
        state.isDefaultPairedDevice = default_ && *default_ == d.uuid;
        state.isActive = state.isDefaultPairedDevice;
        state.isLocallyPaired = true;
        state.isConnected = isConnectedLocked(d);
        state.isNearby = isNearbyLocked(d);
        state.locallyPresent = transport_ && transport_->isLinkUp(d.uuid);
        out.push_back(QLXDevice::initWithBluetoothIdentifier(d.uuid, service, d.properties, state));
    }
    return out;
}

std::vector<std::shared_ptr<QLXAccount>> QLXLinkRecord::accounts() const {
    std::lock_guard lock(mutex_);
    if (!accountActive_) return {};
    return {account_};
}

// --- services

void QLXLinkRecord::registerService(const std::shared_ptr<QLXService>& service) {
    std::vector<std::pair<KQUUID, KQData>> waiting;
    {
        std::lock_guard lock(mutex_);
        // The weak pointer alone would do for finding live services; expired entries stay until
        // unregisterService prunes them and are passed over by the lookups.
        services_.emplace_back(service.get(), service);
        auto it = waitingIncoming_.find(service->serviceName());
        if (it != waitingIncoming_.end()) {
            waiting = std::move(it->second);
            waitingIncoming_.erase(it);
        }
    }
    // Messages that came before any service of the name existed.
    for (auto& [device, bytes] : waiting) {
        // acknowledge is false because process remembered and acknowledged these frames when they
        // arrived. With true they would look like repeats and be dropped instead of delivered.
        queue_->async([this, device = device, bytes = std::move(bytes)] { process(device, bytes, false); });
    }
}

void QLXLinkRecord::unregisterService(const QLXService* service) {
    (void)service;
    // Runs from the service's destructor, which may be entered while this record
    // holds its lock (dropping the last reference): prune later instead.
    queue_->async([this] {
        std::lock_guard lock(mutex_);
        std::erase_if(services_, [](const auto& entry) { return entry.second.expired(); });
    });
}

// The result holds strong references, so the services stay alive while the caller uses them, also
// after the lock is released.
std::vector<std::shared_ptr<QLXService>> QLXLinkRecord::servicesLocked(const std::string& name) const {
    std::vector<std::shared_ptr<QLXService>> out;
    for (const auto& [key, weak] : services_)
        if (auto s = weak.lock(); s && s->serviceName() == name) out.push_back(std::move(s));
    return out;
}

std::vector<std::shared_ptr<QLXService>> QLXLinkRecord::allServicesLocked() const {
    std::vector<std::shared_ptr<QLXService>> out;
    for (const auto& [key, weak] : services_)
        if (auto s = weak.lock()) out.push_back(std::move(s));
    return out;
}

void QLXLinkRecord::devicesChangedLocked(std::vector<Notice>& notices, bool accounts) {
    // The notice keeps its service alive until it has run. setAccountActive passes true for
    // accounts.
    for (auto& s : allServicesLocked()) notices.push_back({[s, accounts] { s->linkDevicesChanged(accounts); }});
}

// --- sending

void QLXLinkRecord::countLocked(const std::string& service, int64_t priority, size_t bytes, bool delivered) {
    // The four counters are queued bytes, queued messages, delivered bytes and delivered messages.
    // A send of 100 bytes to one device gives 100, 1, 0, 0 at first and 100, 1, 100, 1 once it is
    // acknowledged.
    auto& counters = statistics_[channelFor(priority)][service];
    counters[delivered ? 2 : 0] += static_cast<int64_t>(bytes);
    counters[delivered ? 3 : 1] += 1;
}

// Reports nothing directly: success and failure both reach the service through linkSendResult. The
// identifier is the key in outcomes_ and inFlight_, so no other pending send may be using it.
// service must not be null.
void QLXLinkRecord::enqueue(const std::shared_ptr<QLXService>& service, std::string identifier, KQData frame,
                            size_t payloadBytes, int64_t priority, std::vector<std::string> destinations,
                            double timeout, std::string queueOneKey, bool fireAndForget,
                            std::vector<std::string> classifiers) {
    auto outcome = std::make_shared<Outcome>();
    outcome->identifier = identifier;
    outcome->service = service;
    outcome->remaining = destinations.size();
    outcome->fireAndForget = fireAndForget;
    // Runs on queue_ like the received frames and starts at resume below. The handler captures the
    // identifier alone, so one that fires after the send was settled finds no outcome and does
    // nothing.
    outcome->timer = KQTimerSource::create(queue_, KQClockKind::Continuous, timeout, 0, 0);
    outcome->timer->setEventHandler([this, identifier] { expire(identifier); });

    std::vector<std::pair<KQUUID, KQData>> transmits;
    std::vector<Notice> notices;
    bool pending = false;
    {
        std::lock_guard lock(mutex_);
        outcomes_[identifier] = outcome;
        if (!queueOneKey.empty()) {
            // Done before the new message is held, so it can't match itself. Older messages with
            // the same service and key fail even if they have left and wait for their
            // acknowledgement.
            const std::string& name = service->serviceName();
            failHeldLocked([&](const Outgoing& o) { return o.service == name && o.queueOneKey == queueOneKey; },
                           linkError(QLXErrorDomain, QLXErrorMessageReplaced, "Replaced by a newer message"),
                           notices);
        }
        for (const auto& destination : destinations) {
            auto message = std::make_shared<Outgoing>();
            message->identifier = identifier;
            message->service = service->serviceName();
            message->priority = priority;
            // Unique per copy and kept when a message is held again, so it gives the order of
            // sending and the age.
            message->sequence = ++sequence_;
            message->frame = frame;
            message->bytes = payloadBytes;
            message->queueOneKey = queueOneKey;
            message->classifiers = classifiers;
            message->outcome = outcome;
            if (destination == QLXDefaultPairedDevice) {
                message->device = default_;  // held for the watch that is default now
            } else {
                std::optional<KQUUID> uuid;
                // The form is the prefix followed by a UUID. Anything else leaves uuid empty and
                // is treated as an unknown destination.
                if (destination.rfind(kDevicePrefix, 0) == 0)
                    uuid = KQUUID::initWithUUIDString(destination.substr(std::string(kDevicePrefix).size()));
                if (!uuid || !findLocked(*uuid)) {
                    // One unknown destination fails the whole send. With a known, an unknown and
                    // another known destination, finishLocked takes the first copy out of held_
                    // again and the third is not looked at.
                    finishLocked(outcome, false,
                                 linkError(QLXSendErrorDomain, QLXSendErrorDestinationUnreachable,
                                           "Unknown destination " + destination),
                                 notices);
                    break;
                }
                message->device = uuid;
            }
            holdLocked(std::move(message));
        }
        // A send refused for its destination is not counted as queued.
        if (!outcome->done) countLocked(service->serviceName(), priority, payloadBytes, false);
        // The new message can go as well: one whose frame alone exceeds the byte limit is dropped
        // here before pumpLocked sees it.
        boundHeldLocked(notices);
        pumpLocked(transmits, notices);
        // Read under the lock, which guards done.
        pending = !outcome->done;
    }
    // A send that is already settled had its timer cancelled in finishLocked, so it isn't started.
    if (pending) outcome->timer->resume();
    run(std::move(transmits), std::move(notices));
}

// A message bound to a device stays with it. One sent while there was no default goes to whichever
// watch is default when it leaves.
std::optional<KQUUID> QLXLinkRecord::targetLocked(const Outgoing& message) const {
    return message.device ? message.device : default_;
}

void QLXLinkRecord::pumpLocked(std::vector<std::pair<KQUUID, KQData>>& transmits, std::vector<Notice>& notices) {
    // Only the default paired device is ever connected: while it is out of reach nothing leaves
    // (and what waits is not sorted again on every send).
    const DeviceRecord* connected = default_ ? findLocked(*default_) : nullptr;
    if (held_.empty() || !connected || !isConnectedLocked(*connected)) return;
    // Higher priority first, then the order of sending: priority 1 with sequence 1, 2 with 3 and 2
    // with 2 leave as 2/2, 2/3, 1/1. A message held again after a lost link keeps its sequence and
    // so goes ahead of later ones of its priority.
    std::stable_sort(held_.begin(), held_.end(), [](const auto& a, const auto& b) {
        return a->priority != b->priority ? a->priority > b->priority : a->sequence < b->sequence;
    });
    std::vector<std::shared_ptr<Outgoing>> still;
    std::vector<std::shared_ptr<Outgoing>> handedOver;
    for (auto& message : held_) {
        auto target = targetLocked(*message);
        const DeviceRecord* device = target ? findLocked(*target) : nullptr;
        if (!device || !isConnectedLocked(*device)) {
            // Bound to a watch that isn't connected: it keeps waiting, and a later message for the
            // connected one may pass it.
            still.push_back(std::move(message));
            continue;
        }
        unheldLocked(*message);
        // Fixes the target from now on. Acknowledgements are matched by device, and a repeat has
        // to go to the same watch.
        message->device = target;
        message->transmitted = true;
        // The message keeps its frame, since it may have to leave again after a lost link.
        transmits.emplace_back(*target, message->frame);
        handedOver.push_back(std::move(message));
    }
    // Must come before the loop below: held_ now contains emptied pointers, and finishLocked looks
    // into each entry of held_.
    held_ = std::move(still);
    for (auto& message : handedOver) {
        auto outcome = message->outcome;
        // No acknowledgement is awaited here, so handing the frame to the transport counts as
        // delivery.
        if (outcome->fireAndForget) {
            countLocked(message->service, message->priority, message->bytes, true);
            if (--outcome->remaining == 0) finishLocked(outcome, true, nullptr, notices);
        } else {
            inFlight_[message->identifier].push_back(std::move(message));
        }
    }
}

// The single place where a send is settled, whether it succeeded or failed. The first call wins
// and later ones return at once. It removes the outcome and the copies from outcomes_, inFlight_
// and held_, so callers must not be iterating over these, nor pass a reference to an element
// stored in them.
void QLXLinkRecord::finishLocked(const std::shared_ptr<Outcome>& outcome, bool success, KQErrorRef error,
                                 std::vector<Notice>& notices) {
    if (outcome->done) return;
    outcome->done = true;
    if (outcome->timer) outcome->timer->cancel();
    outcomes_.erase(outcome->identifier);
    inFlight_.erase(outcome->identifier);
    // Copies for other destinations that still wait go too, for instance when one copy was refused
    // or timed out.
    std::erase_if(held_, [&](const auto& o) {
        if (o->outcome != outcome) return false;
        unheldLocked(*o);
        return true;
    });
    // A message pushed out of what waits is counted where it is dropped.
    if (!success)
        KQLogWrite(linkLog(), error && error->is(QLXErrorDomain, QLXErrorMessageDropped) ? KQLogLevel::Debug : KQLogLevel::Default,
                   "Message %{public}@ failed: %{public}@", outcome->identifier,
                   error ? error->description() : std::string("no error"));
    // If the service is gone, nobody is told.
    if (auto service = outcome->service.lock()) {
        // Success of a fire-and-forget send means just that it left, so linkSendResult is called
        // without linkDelivered.
        const bool delivered = success && !outcome->fireAndForget;
        notices.push_back({[service, id = outcome->identifier, success, error, delivered] {
            service->linkSendResult(id, success, error);
            if (delivered) service->linkDelivered(id);
        }});
    }
}

// Looks at the messages in flight as well as those that wait. A match on one copy fails the whole
// send.
void QLXLinkRecord::failHeldLocked(const std::function<bool(const Outgoing&)>& which, KQErrorRef error,
                                   std::vector<Notice>& notices) {
    // Collected first because finishLocked changes held_ and inFlight_. A send with two matching
    // copies is listed twice, and the second call for it has no effect.
    std::vector<std::shared_ptr<Outcome>> failed;
    for (const auto& o : held_)
        if (which(*o)) failed.push_back(o->outcome);
    for (const auto& [id, list] : inFlight_)
        for (const auto& o : list)
            if (which(*o)) failed.push_back(o->outcome);
    for (auto& outcome : failed) finishLocked(outcome, false, error, notices);
}

// True if a copy was still waiting that had not left before. If a send to two watches has reached
// one and waits for the other, it can be cancelled and fails as a whole; once the copies have all
// left, the answer is false and the send goes on.
bool QLXLinkRecord::cancel(const std::string& identifier) {
    std::vector<Notice> notices;
    bool found = false;
    {
        std::lock_guard lock(mutex_);
        for (const auto& o : held_) found |= o->identifier == identifier && !o->transmitted;
        if (found)
            failHeldLocked([&](const Outgoing& o) { return o.identifier == identifier; },
                           linkError(QLXErrorDomain, QLXErrorMessageCancelled, "The message was cancelled"), notices);
    }
    run({}, std::move(notices));
    return found;
}

// For services that acknowledge by hand. The acknowledgement goes straight to the transport and
// isn't held if the link is down.
void QLXLinkRecord::acknowledge(const KQUUID& device, const std::string& service, const std::string& identifier) {
    QLXFrame ack;
    ack.kind = QLXFrameKind::Ack;
    ack.service = service;
    ack.identifier = identifier;
    auto encoded = encodeFrame(ack);
    if (!encoded) return;
    {
        std::lock_guard lock(mutex_);
        auto seen = seenIncoming_.find(incomingKey(device, service, identifier));
        // From now on process answers a repeat of this message itself. That covers an
        // acknowledgement that got lost, since the sender then sends again. A key already pushed
        // out of the memory is not added again.
        if (seen != seenIncoming_.end()) seen->second = true;
    }
    std::vector<std::pair<KQUUID, KQData>> transmits;
    transmits.emplace_back(device, std::move(*encoded));
    run(std::move(transmits), {});
}

void QLXLinkRecord::expire(const std::string& identifier) {
    std::vector<Notice> notices;
    {
        std::lock_guard lock(mutex_);
        auto it = outcomes_.find(identifier);
        // Settled between the timer firing and this block getting the lock.
        if (it == outcomes_.end()) return;
        // A copy of the pointer is needed: finishLocked erases the entry in outcomes_ that the
        // iterator refers to.
        auto outcome = it->second;
        finishLocked(outcome, false,
                     linkError(QLXErrorDomain, QLXErrorMessageTimedOut, "The message timed out before delivery"),
                     notices);
    }
    run({}, std::move(notices));
}

void QLXLinkRecord::pump() {
    std::vector<std::pair<KQUUID, KQData>> transmits;
    std::vector<Notice> notices;
    {
        std::lock_guard lock(mutex_);
        pumpLocked(transmits, notices);
    }
    run(std::move(transmits), std::move(notices));
}

// Call it without the lock, since transport() takes it and the notices may call back into the
// record. Notices go first, so services learn of a switch before frames leave for the new watch.
void QLXLinkRecord::run(std::vector<std::pair<KQUUID, KQData>> transmits, std::vector<Notice> notices) {
    for (auto& n : notices) n.run();
    if (transmits.empty()) return;
    auto transport = this->transport();
    // Without a transport the frames are dropped here. Messages that await an acknowledgement stay
    // in inFlight_ and end by requeueing or timeout.
    if (!transport) return;
    for (auto& [device, bytes] : transmits) transport->transmit(device, std::move(bytes));
}

// --- receiving

void QLXLinkRecord::receive(const KQUUID& device, KQData frame) {
    // The caller returns at once, and the serial queue keeps the frames in the order they were
    // received.
    queue_->async([this, device, frame = std::move(frame)] { process(device, frame); });
}

void QLXLinkRecord::linkStateChanged(const KQUUID& device) {
    (void)device;
    std::vector<std::pair<KQUUID, KQData>> transmits;
    std::vector<Notice> notices;
    {
        std::lock_guard lock(mutex_);
        // Requeueing can push held_ past its limits, so the bound follows it, and pumpLocked comes
        // last to send what may leave. The messages in flight are checked against their own
        // devices, not against the one that was reported.
        requeueUnreachableLocked();
        boundHeldLocked(notices);
        devicesChangedLocked(notices);
        pumpLocked(transmits, notices);
    }
    run(std::move(transmits), std::move(notices));
}

void QLXLinkRecord::requeueUnreachableLocked() {
    // It may never have arrived, or its acknowledgement may be lost with the link: it leaves again when
    // the watch is back (before what was sent after it), and the watch takes a repeat only once.
    for (auto it = inFlight_.begin(); it != inFlight_.end();) {
        std::erase_if(it->second, [&](const std::shared_ptr<Outgoing>& message) {
            if (transport_ && message->device && transport_->isLinkUp(*message->device)) return false;
            // Counts the message again, since pumpLocked took it out of the tally. transmitted
            // stays true, so a late acknowledgement still finds it and cancel doesn't treat it as
            // unsent.
            holdLocked(message);
            return true;
        });
        it = it->second.empty() ? inFlight_.erase(it) : std::next(it);
    }
}

// Messages enter held_ through here, so that the tallies match it. heldTotal_ is the sum of the
// entries in heldByService_.
void QLXLinkRecord::holdLocked(std::shared_ptr<Outgoing> message) {
    for (Tally* tally : {&heldByService_[message->service], &heldTotal_}) {
        ++tally->messages;
        tally->bytes += message->frame.size();
    }
    held_.push_back(std::move(message));
}

// Adjusts the tallies alone; the caller takes the message out of held_. The message must have been
// counted by holdLocked and its frame be unchanged since, or the sums no longer fit.
void QLXLinkRecord::unheldLocked(const Outgoing& message) {
    auto it = heldByService_.find(message.service);
    for (Tally* tally : {&it->second, &heldTotal_}) {
        --tally->messages;
        tally->bytes -= message.frame.size();
    }
    // Keeps the map to services that have something waiting.
    if (it->second.messages == 0) heldByService_.erase(it);
}

// Drops one send after another until the limits hold; reaching a limit exactly is allowed. With at
// most 2 messages per service and sequences 5, 6 and 7 waiting, 5 goes. Each pass removes at least
// the message it picked, so the loop ends.
void QLXLinkRecord::boundHeldLocked(std::vector<Notice>& notices) {
    const auto over = [](const Tally& tally, size_t messages, size_t bytes) {
        return tally.messages > messages || tally.bytes > bytes;
    };
    while (!held_.empty()) {
        // A service past its own bound gives up its oldest; past the bound in all, the oldest of any does.
        std::string service;
        for (const auto& [name, tally] : heldByService_)
            if (over(tally, heldLimits_.serviceMessages, heldLimits_.serviceBytes)) {
                service = name;
                break;
            }
        // No service over its own limit leaves the name empty, and the search below then runs
        // across all services.
        if (service.empty() && !over(heldTotal_, heldLimits_.totalMessages, heldLimits_.totalBytes)) return;
        std::shared_ptr<Outgoing> oldest;
        // Age is judged by sequence, not by position, since pumpLocked sorts held_ by priority and
        // requeued messages are appended at the end.
        for (const auto& o : held_)
            if ((service.empty() || o->service == service) && (!oldest || o->sequence < oldest->sequence)) oldest = o;
        // Used for the log line before finishLocked, which may erase this entry.
        const Tally& tally = service.empty() ? heldTotal_ : heldByService_[service];
        // One line a message only when debugging: a sender that keeps sending would fill the logs.
        KQLogDebug(linkLog(), "Dropped the message %{public}@ of %{public}@, the oldest of %zu (%zu bytes) waiting for the watch %{public}@",
                   oldest->identifier, oldest->service, tally.messages, tally.bytes,
                   std::string(service.empty() ? "in all" : "for its service"));
        finishLocked(oldest->outcome, false,
                     linkError(QLXErrorDomain, QLXErrorMessageDropped, "Dropped: too many messages wait for the watch"),
                     notices);
        countDroppedLocked();
    }
}

void QLXLinkRecord::countDroppedLocked() {
    // A result other than zero is the number of drops to report now; otherwise the drop is just
    // counted and told later.
    if (uint64_t dropped = dropped_.add(KQClock::now(KQClockKind::Uptime))) return logDroppedLocked(dropped);
    // One block at a time is scheduled, however many messages are dropped within the window.
    if (droppedLineDue_) return;
    // The last of a burst are told once its window is over.
    droppedLineDue_ = true;
    queue_->after(dropped_.window(), [this] {
        std::lock_guard lock(mutex_);
        droppedLineDue_ = false;
        // Zero means there is nothing left to tell, for instance because a later drop has already
        // reported the count.
        if (uint64_t dropped = dropped_.due(KQClock::now(KQClockKind::Uptime))) logDroppedLocked(dropped);
    });
}

void QLXLinkRecord::logDroppedLocked(uint64_t dropped) const {
    KQLogError(linkLog(), "Dropped %zu messages waiting for the watch, the oldest first: no more than %zu messages (%zu bytes) wait for a service, %zu (%zu bytes) in all",
               size_t(dropped), heldLimits_.serviceMessages, heldLimits_.serviceBytes, heldLimits_.totalMessages,
               heldLimits_.totalBytes);
}

std::shared_ptr<QLXLinkRecord::Outgoing> QLXLinkRecord::takeAcknowledgedLocked(const KQUUID& device,
                                                                             const std::string& identifier) {
    std::shared_ptr<Outgoing> message;
    if (auto it = inFlight_.find(identifier); it != inFlight_.end()) {
        auto& list = it->second;
        // A send to several watches has one copy in the list for each, and an acknowledgement
        // settles just the one of its device.
        auto match = std::find_if(list.begin(), list.end(), [&](const auto& o) { return o->device == device; });
        if (match == list.end()) return nullptr;
        message = *match;
        list.erase(match);
        if (list.empty()) inFlight_.erase(it);
        return message;
    }
    // Waiting to leave again since its link went, yet it had arrived.
    auto held = std::find_if(held_.begin(), held_.end(), [&](const auto& o) {
        // Without transmitted, a message that has not left yet could be taken as acknowledged.
        return o->transmitted && o->identifier == identifier && o->device == device;
    });
    if (held == held_.end()) return nullptr;  // late: already timed out or failed
    message = *held;
    // Reads the service name and frame size, as the tally needs them, before the entry leaves
    // held_.
    unheldLocked(*message);
    held_.erase(held);
    return message;
}

// Returns true for a message seen for the first time. For a repeat it returns false and reports
// through acknowledgedBefore whether it was acknowledged; otherwise that argument is left
// untouched.
bool QLXLinkRecord::rememberIncomingLocked(const std::string& key, bool acknowledged, bool& acknowledgedBefore) {
    auto [it, fresh] = seenIncoming_.emplace(key, acknowledged);
    if (!fresh) {
        acknowledgedBefore = it->second;
        return false;
    }
    seenOrder_.push_back(key);
    // seenIncoming_ and seenOrder_ hold the same keys: the 4097th pushes out the one that came
    // first. A repeat doesn't renew its place.
    if (seenOrder_.size() > kRememberedIncoming) {
        seenIncoming_.erase(seenOrder_.front());
        seenOrder_.pop_front();
    }
    return true;
}

// Handles one frame on queue_. acknowledge is false for the replay of a frame that waited for its
// service; such a frame is delivered without being checked as a repeat or acknowledged again.
void QLXLinkRecord::process(const KQUUID& device, const KQData& bytes, bool acknowledge) {
    auto frame = decodeFrame(bytes);
    if (!frame) {
        KQLogError(linkLog(), "Dropped a malformed frame from %{public}@", device.UUIDString());
        return;
    }
    std::vector<std::pair<KQUUID, KQData>> transmits;
    std::vector<Notice> notices;
    std::vector<std::shared_ptr<QLXService>> services;
    {
        std::lock_guard lock(mutex_);
        if (!findLocked(device)) {
            // Only locally paired watches may talk to the phone's services.
            KQLogError(linkLog(), "Dropped a message from %{public}@, which is not paired", device.UUIDString());
            return;
        }
        if (frame->kind == QLXFrameKind::Ack) {
            auto message = takeAcknowledgedLocked(device, frame->identifier);
            // A second or late acknowledgement finds no message and changes nothing.
            if (!message) return;
            countLocked(message->service, message->priority, message->bytes, true);
            if (--message->outcome->remaining == 0) finishLocked(message->outcome, true, nullptr, notices);
        } else {
            services = servicesLocked(frame->service);
            // Services that acknowledge by hand do it once they handled the message.
            const bool manual = !services.empty() && std::all_of(services.begin(), services.end(), [](const auto& sv) {
                return sv->manuallyAcksMessages();
            });
            // A replay of what waited for a service (no acknowledgement now) was taken once already.
            bool acknowledgedBefore = false;
            const bool repeat = acknowledge && !rememberIncomingLocked(incomingKey(device, frame->service, frame->identifier),
                                                                       !manual, acknowledgedBefore);
            // A repeat is not delivered again, but may still be answered below.
            if (repeat) services.clear();
            // A first arrival is acknowledged unless the services do it by hand. A repeat is
            // acknowledged if the first one was; if a service is still handling it, nothing goes
            // out until that service calls acknowledge.
            if (acknowledge && (repeat ? acknowledgedBefore : !manual)) {
                QLXFrame ack;
                ack.kind = QLXFrameKind::Ack;
                ack.service = frame->service;
                ack.identifier = frame->identifier;
                if (auto encoded = encodeFrame(ack)) transmits.emplace_back(device, std::move(*encoded));
            }
            // The raw bytes are kept and go through process once more when registerService finds
            // them.
            if (services.empty() && !repeat) waitingIncoming_[frame->service].emplace_back(device, bytes);
        }
    }
    if (!services.empty()) {
        // One object is shared by the services that receive the message, and a resource's file
        // lives as long as it does. Delivery happens after the lock is released, so a service may
        // send or acknowledge from within it.
        auto incoming = std::make_shared<QLXService::Incoming>();
        incoming->device = device;
        incoming->fromID = QLXDestinationForBluetoothIdentifier(device);
        if (frame->kind == QLXFrameKind::Resource) {
            std::error_code ec;
            // A folder with a random name for each message, so that two resources of the same name
            // don't overwrite each other.
            auto folder = incomingFolder() / KQUUID::random().UUIDString();
            std::filesystem::create_directories(folder, ec);
            // Holds no object, just the deleter: the folder is removed when the last reference to
            // it goes. A service that wants the file for longer has to keep the Incoming or move
            // the file away.
            incoming->resourceFolder = std::shared_ptr<const void>(nullptr, [folder](const void*) {
                std::error_code removeError;
                std::filesystem::remove_all(folder, removeError);
            });
            auto path = folder / safeFileName(frame->resourceName);
            std::ofstream out(path, std::ios::binary | std::ios::trunc);
            out.write(reinterpret_cast<const char*>(frame->payload.data()),
                      static_cast<std::streamsize>(frame->payload.size()));
            // Closed before the test, so that an error in writing the last buffered bytes shows in
            // the stream's state.
            out.close();
            if (ec || !out) {
                KQLogError(linkLog(), "Could not store a resource for %{public}@", frame->service);
            } else {
                incoming->resourceURL = KQURL::fileURLWithPath(path.string());
            }
            // The contents are on disk now or failed to get there, so the copy in memory isn't
            // handed to the services.
            frame->payload.clear();
        }
        incoming->frame = std::move(*frame);
        if (incoming->frame.kind != QLXFrameKind::Resource || incoming->resourceURL)
            for (auto& s : services) s->linkDeliver(incoming);
    }
    run(std::move(transmits), std::move(notices));
}

// --- local pairing

KQErrorRef QLXLinkRecord::addPairedDevice(const KQUUID& device) {
    std::vector<std::pair<KQUUID, KQData>> transmits;
    std::vector<Notice> notices;
    {
        std::lock_guard lock(mutex_);
        // Adding a paired device again succeeds and leaves its record as it is.
        if (findLocked(device)) return nullptr;
        DeviceRecord record;
        record.uuid = device;
        if (transport_)
            if (auto described = transport_->describe(device)) record.properties = *described;
        record.pairing = true;
        record.stopped = true;  // until it is connected
        devices_.push_back(std::move(record));
        // The first watch becomes the default at once; a later one does so when
        // connectPairedDevice is called during its pairing.
        if (!default_) default_ = device;
        devicesChangedLocked(notices);
        pumpLocked(transmits, notices);
    }
    run(std::move(transmits), std::move(notices));
    return nullptr;
}

// Puts a device in the state that adding, connecting and completing the setup would lead to, or
// brings an existing record there. The services get no linkDidSwitch, just the change of devices.
void QLXLinkRecord::seedPairedDevice(const KQUUID& device, QLXDeviceProperties properties, bool makeDefault) {
    std::vector<std::pair<KQUUID, KQData>> transmits;
    std::vector<Notice> notices;
    {
        std::lock_guard lock(mutex_);
        DeviceRecord* record = findLocked(device);
        if (!record) {
            devices_.push_back(DeviceRecord{});
            record = &devices_.back();
            record->uuid = device;
        }
        record->properties = std::move(properties);
        record->setupCompleted = true;
        record->pairing = false;
        record->stopped = false;
        // Without a default the device becomes it, whatever makeDefault says.
        if (makeDefault || !default_) default_ = device;
        devicesChangedLocked(notices);
        pumpLocked(transmits, notices);
    }
    run(std::move(transmits), std::move(notices));
}

KQErrorRef QLXLinkRecord::connectPairedDevice(const KQUUID& device) {
    std::vector<std::pair<KQUUID, KQData>> transmits;
    std::vector<Notice> notices;
    {
        std::lock_guard lock(mutex_);
        auto* record = findLocked(device);
        if (!record) return unknownDevice(device);
        record->stopped = false;
        // The watch being paired is the one the link talks to now, also next to
        // another paired watch: that one was parked when this pairing began.
        if (record->pairing && default_ != device) {
            // Reached during pairing alone: reconnecting a watch that is already set up doesn't
            // take the default away from another one.
            default_ = device;
            for (auto& s : allServicesLocked()) notices.push_back({[s, device] { s->linkDidSwitch(device); }});
            // Captures the transport of this moment, so the notice reaches it even if it is
            // replaced before the notices run.
            if (transport_) notices.push_back({[t = transport_, device] { t->defaultDidChange(device); }});
        }
        devicesChangedLocked(notices);
        pumpLocked(transmits, notices);
    }
    run(std::move(transmits), std::move(notices));
    return nullptr;
}

KQErrorRef QLXLinkRecord::setupCompleted(const KQUUID& device) {
    std::vector<Notice> notices;
    {
        std::lock_guard lock(mutex_);
        auto* record = findLocked(device);
        if (!record) return unknownDevice(device);
        // Ends the pairing, after which connectPairedDevice no longer changes the default.
        record->pairing = false;
        record->setupCompleted = true;
        devicesChangedLocked(notices);
    }
    run({}, std::move(notices));
    return nullptr;
}

KQErrorRef QLXLinkRecord::stopForDevice(const KQUUID& device) {
    std::vector<Notice> notices;
    {
        std::lock_guard lock(mutex_);
        auto* record = findLocked(device);
        if (!record) return unknownDevice(device);
        // New messages wait until connectPairedDevice clears the flag. Those in flight stay there
        // and can still be acknowledged.
        record->stopped = true;
        devicesChangedLocked(notices);
    }
    run({}, std::move(notices));
    return nullptr;
}

KQErrorRef QLXLinkRecord::unpairStart(const KQUUID& device) {
    std::lock_guard lock(mutex_);
    auto* record = findLocked(device);
    if (!record) return unknownDevice(device);
    // Just a mark: the device stays paired and connected until removeDevice, and the services
    // aren't told.
    record->unpairing = true;
    return nullptr;
}

KQErrorRef QLXLinkRecord::removeDevice(const KQUUID& device) {
    std::vector<Notice> notices;
    {
        std::lock_guard lock(mutex_);
        if (!findLocked(device)) return unknownDevice(device);
        std::erase_if(devices_, [&](const auto& d) { return d.uuid == device; });
        // No other paired watch takes its place. There is no default until one is switched to,
        // connected during pairing, or added.
        if (default_ == device) default_.reset();
        // Messages bound to it can never leave; those for "the default" wait for the next one.
        failHeldLocked([&](const Outgoing& o) { return o.device == device; },
                       linkError(QLXErrorDomain, QLXErrorDeviceRemoved, "The device is no longer paired"), notices);
        devicesChangedLocked(notices);
    }
    run({}, std::move(notices));
    return nullptr;
}

// No device is a valid argument and leaves no watch connected, so messages wait. Messages already
// bound to the former default stay bound to it and leave when it is the default again.
KQErrorRef QLXLinkRecord::switchDefault(const std::optional<KQUUID>& device) {
    std::vector<std::pair<KQUUID, KQData>> transmits;
    std::vector<Notice> notices;
    {
        std::lock_guard lock(mutex_);
        if (device && !findLocked(*device)) return unknownDevice(*device);
        default_ = device;
        // run calls these in order: the switch for the services, the transport, then the change of
        // devices. The frames that pumpLocked collects for the new default follow after them.
        for (auto& s : allServicesLocked()) notices.push_back({[s, device] { s->linkDidSwitch(device); }});
        if (transport_) notices.push_back({[t = transport_, device] { t->defaultDidChange(device); }});
        devicesChangedLocked(notices);
        pumpLocked(transmits, notices);
    }
    run(std::move(transmits), std::move(notices));
    return nullptr;
}

KQErrorRef QLXLinkRecord::setAllowedTrafficClassifiers(const KQUUID& device, std::set<std::string> classes) {
    std::lock_guard lock(mutex_);
    auto* record = findLocked(device);
    if (!record) return unknownDevice(device);
    // Stored alone: messages that wait are checked against the set when dropUnmatchedTraffic is
    // called.
    record->trafficClasses = std::move(classes);
    return nullptr;
}

KQErrorRef QLXLinkRecord::dropUnmatchedTraffic(const KQUUID& device) {
    std::vector<Notice> notices;
    {
        std::lock_guard lock(mutex_);
        auto* record = findLocked(device);
        if (!record) return unknownDevice(device);
        // No set means no filter, while an empty set lets no classified message through.
        if (!record->trafficClasses) return nullptr;
        const auto allowed = *record->trafficClasses;
        std::vector<std::shared_ptr<Outcome>> dropped;
        for (const auto& o : held_) {
            // Messages for other watches and those without classifiers stay.
            if (targetLocked(*o) != device || o->classifiers.empty()) continue;
            // One common classifier is enough. With "a" allowed, a message with "a" and "b" stays
            // and one with just "b" is dropped.
            const bool matches = std::any_of(o->classifiers.begin(), o->classifiers.end(),
                                             [&](const std::string& c) { return allowed.count(c) > 0; });
            if (!matches) dropped.push_back(o->outcome);
        }
        // Done after the loop above, because finishLocked erases from held_.
        for (auto& outcome : dropped)
            finishLocked(outcome, false,
                         linkError(QLXErrorDomain, QLXErrorTrafficDropped, "Dropped as unmatched traffic"), notices);
    }
    run({}, std::move(notices));
    return nullptr;
}

KQErrorRef QLXLinkRecord::redeliver(const KQUUID& device) {
    {
        std::lock_guard lock(mutex_);
        if (!findLocked(device)) return unknownDevice(device);
    }
    // pump takes the lock itself, so the check above needs its own scope. The device is just
    // checked; what leaves is whatever may go to the connected watch.
    pump();
    return nullptr;
}

std::vector<KQUUID> QLXLinkRecord::pairedDevices() const {
    std::lock_guard lock(mutex_);
    std::vector<KQUUID> out;
    for (const auto& d : devices_) out.push_back(d.uuid);
    return out;
}

std::vector<KQUUID> QLXLinkRecord::pairingDevices() const {
    std::lock_guard lock(mutex_);
    std::vector<KQUUID> out;
    for (const auto& d : devices_)
        if (d.pairing) out.push_back(d.uuid);
    return out;
}

KQDictionary QLXLinkRecord::deliveryStatistics() const {
    std::lock_guard lock(mutex_);
    KQDictionary out;
    // The three channels are present even when nothing was counted for them. c follows the layout
    // that countLocked writes.
    for (const char* channel : {"urgentMessagesStats", "defaultMessagesStats", "syncMessagesStats"}) {
        KQDictionary perService;
        auto it = statistics_.find(channel);
        if (it != statistics_.end()) {
            for (const auto& [service, c] : it->second) {
                perService.set(service, KQDictionary{{"localDeliveryQueueStatBytes", c[0]},
                                                     {"localDeliveryQueueStatMessageCount", c[1]},
                                                     {"localDeliveryQueueStatDeliveredBytes", c[2]},
                                                     {"localDeliveryQueueStatDeliveredMessageCount", c[3]}});
            }
        }
        out.set(channel, perService);
    }
    return out;
}

// --- journal and test control

void QLXLinkRecord::note(std::string entry) {
    std::lock_guard lock(mutex_);
    journal_.push_back(std::move(entry));
}

std::vector<std::string> QLXLinkRecord::journal() const {
    std::lock_guard lock(mutex_);
    return journal_;
}

void QLXLinkRecord::recordSendOptions(std::string identifier, KQDictionary options) {
    constexpr size_t kKept = 256;
    std::lock_guard lock(mutex_);
    sendOptions_.emplace_back(std::move(identifier), std::move(options));
    // Once there are more than 256 entries the oldest goes, and sendOptions finds nothing for it.
    if (sendOptions_.size() > kKept) sendOptions_.pop_front();
}

std::optional<KQDictionary> QLXLinkRecord::sendOptions(const std::string& identifier) const {
    std::lock_guard lock(mutex_);
    for (const auto& [id, options] : sendOptions_)
        if (id == identifier) return options;
    return std::nullopt;
}

void QLXLinkRecord::refuseNextSend(KQErrorRef error) {
    std::lock_guard lock(mutex_);
    sendRefusals_.push_back(std::move(error));
}

// Success is reported apart from the error, because a refusal may carry none. Each call uses up
// one refusal, in the order they were set.
bool QLXLinkRecord::takeSendRefusal(KQErrorRef& error) {
    std::lock_guard lock(mutex_);
    if (sendRefusals_.empty()) return false;
    error = std::move(sendRefusals_.front());
    sendRefusals_.pop_front();
    return true;
}

void QLXLinkRecord::failNext(std::string function, KQErrorRef error) {
    std::lock_guard lock(mutex_);
    // Several failures for one function queue up, and takeFailure hands them out one per call, the
    // first one first.
    failures_[std::move(function)].push_back(std::move(error));
}

void QLXLinkRecord::holdNext(std::string function) {
    std::lock_guard lock(mutex_);
    ++holds_[std::move(function)];
}

bool QLXLinkRecord::takeHold(const std::string& function) {
    std::lock_guard lock(mutex_);
    auto it = holds_.find(function);
    if (it == holds_.end() || it->second == 0) return false;
    // Holds are counted, so two calls of holdNext hold the next two calls of the function.
    --it->second;
    return true;
}

KQErrorRef QLXLinkRecord::takeFailure(const std::string& function) {
    std::lock_guard lock(mutex_);
    auto it = failures_.find(function);
    if (it == failures_.end() || it->second.empty()) return nullptr;
    auto error = it->second.front();
    it->second.erase(it->second.begin());
    return error;
}

std::optional<KQUUID> QLXLinkRecord::defaultPairedDevice() const {
    std::lock_guard lock(mutex_);
    return default_;
}

bool QLXLinkRecord::isSetupCompleted(const KQUUID& device) const {
    std::lock_guard lock(mutex_);
    auto* record = findLocked(device);
    return record && record->setupCompleted;
}

std::optional<std::set<std::string>> QLXLinkRecord::allowedTrafficClassifiers(const KQUUID& device) const {
    std::lock_guard lock(mutex_);
    auto* record = findLocked(device);
    if (!record) return std::nullopt;
    return record->trafficClasses;
}

size_t QLXLinkRecord::heldMessageCount() const {
    std::lock_guard lock(mutex_);
    return held_.size();
}

void QLXLinkRecord::setHeldLimits(HeldLimits limits) {
    std::vector<Notice> notices;
    {
        std::lock_guard lock(mutex_);
        heldLimits_ = limits;
        // Lower limits take effect at once on what already waits, and the senders are told of the
        // drops.
        boundHeldLocked(notices);
    }
    run({}, std::move(notices));
}

size_t QLXLinkRecord::pendingResultCount() const {
    std::lock_guard lock(mutex_);
    // Counts sends, while heldMessageCount counts copies: a send waiting for two watches is one
    // here and two there.
    return outcomes_.size();
}

void QLXLinkRecord::setAccountActive(bool active) {
    std::vector<Notice> notices;
    {
        std::lock_guard lock(mutex_);
        // Setting the same value again sends no notices.
        if (accountActive_ == active) return;
        accountActive_ = active;
        devicesChangedLocked(notices, true);
    }
    run({}, std::move(notices));
}

void QLXLinkRecord::resetTrafficClassifiers() {
    std::vector<Notice> notices;
    {
        std::lock_guard lock(mutex_);
        // Back to no set at all, so dropUnmatchedTraffic leaves the traffic alone until
        // classifiers are set again.
        for (auto& d : devices_) d.trafficClasses.reset();
        for (auto& s : allServicesLocked()) notices.push_back({[s] { s->linkTrafficClassifiersReset(); }});
    }
    run({}, std::move(notices));
}

// Drops pending sends without telling their services, which have to register again to receive
// anything. A frame still queued on queue_ finds its device gone and is dropped.
void QLXLinkRecord::reset() {
    std::map<std::string, std::shared_ptr<Outcome>> outcomes;
    std::shared_ptr<QLXTransport> transport;
    {
        std::lock_guard lock(mutex_);
        // Swapped into locals so that the outcomes and this reference to the transport are
        // released after the lock, where a destructor may call into the record.
        outcomes.swap(outcomes_);
        transport.swap(transport_);
        devices_.clear();
        default_.reset();
        services_.clear();
        held_.clear();
        heldByService_.clear();
        heldTotal_ = {};
        heldLimits_ = {};
        dropped_ = KQLogTally();
        inFlight_.clear();
        waitingIncoming_.clear();
        seenIncoming_.clear();
        seenOrder_.clear();
        statistics_.clear();
        journal_.clear();
        sendOptions_.clear();
        failures_.clear();
        sendRefusals_.clear();
        holds_.clear();
        accountActive_ = true;
    }
    // The timers of sends that finishLocked never settled are still running and have to be stopped
    // here.
    for (auto& [id, outcome] : outcomes)
        if (outcome->timer) outcome->timer->cancel();
}

}  // namespace kq::detail
