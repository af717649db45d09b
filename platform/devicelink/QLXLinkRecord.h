#pragma once
// The phone side of the device link, one per process: the local pairing
// record (paired devices by Bluetooth identifier, devices being paired, the
// default paired device, set-up completion, traffic classes), the messages
// held for devices, pending send results and time-outs, delivery counters,
// and the transport that carries frames to the watches.
//
// Internal to the device-link module and its test face.

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/core/KQError.h"
#include "platform/core/KQUUID.h"
#include "platform/core/KQValue.h"
#include "platform/devicelink/QLXDevice.h"
#include "platform/devicelink/QLXFrame.h"
#include "platform/dispatch/KQQueue.h"
#include "platform/dispatch/KQTimerSource.h"
#include "platform/log/KQLogTally.h"
#include "platform/devicelink/QLXService.h"

namespace kq::detail {

// The seam between the phone's link record and whatever reaches the watches.
// Only bytes cross it.
class QLXTransport {
public:
    virtual ~QLXTransport() = default;
    // A frame for the watch `device`; never called with the record's lock held.
    virtual void transmit(const KQUUID& device, KQData frame) = 0;
    // What the transport knows about a watch before it is paired.
    virtual std::optional<QLXDeviceProperties> describe(const KQUUID& device) {
        (void)device;
        return std::nullopt;
    }
    // Whether the watch is in reach of the phone right now.
    virtual bool isLinkUp(const KQUUID& device) {
        (void)device;
        return false;
    }
    virtual std::optional<bool> isNearby(const KQUUID& device) {
        (void)device;
        return std::nullopt;
    }
    // The record's default paired device changed (none: no default); never called with the lock held.
    virtual void defaultDidChange(const std::optional<KQUUID>& device) { (void)device; }
};

class QLXLinkRecord {
public:
    static QLXLinkRecord& shared();

    // --- transport side
    void setTransport(std::shared_ptr<QLXTransport> transport);
    std::shared_ptr<QLXTransport> transport() const;
    // A frame from the watch `device`.
    void receive(const KQUUID& device, KQData frame);
    // The transport's view of a watch changed (link up or down, nearby).
    void linkStateChanged(const KQUUID& device);

    // --- services
    void registerService(const std::shared_ptr<QLXService>& service);
    void unregisterService(const QLXService* service);
    struct Outgoing;
    // Takes an encoded message; results come later through the service.
    void enqueue(const std::shared_ptr<QLXService>& service, std::string identifier, KQData frame,
                 size_t payloadBytes, int64_t priority, std::vector<std::string> destinations, double timeout,
                 std::string queueOneKey, bool fireAndForget, std::vector<std::string> classifiers);
    // Fails a message that has not left yet with QLXErrorMessageCancelled; false when there is none.
    bool cancel(const std::string& identifier);
    // Tells the watch that the message `identifier` of `service` was taken.
    void acknowledge(const KQUUID& device, const std::string& service, const std::string& identifier);
    std::vector<QLXDeviceRef> devicesForService(const std::string& service) const;
    std::vector<std::shared_ptr<QLXAccount>> accounts() const;
    std::shared_ptr<QLXAccount> localAccount() const { return account_; }

    // --- local pairing (completions are run by the caller's wrapper)
    KQErrorRef addPairedDevice(const KQUUID& device);
    KQErrorRef connectPairedDevice(const KQUUID& device);
    KQErrorRef setupCompleted(const KQUUID& device);
    KQErrorRef stopForDevice(const KQUUID& device);
    KQErrorRef unpairStart(const KQUUID& device);
    KQErrorRef removeDevice(const KQUUID& device);
    KQErrorRef switchDefault(const std::optional<KQUUID>& device);
    KQErrorRef setAllowedTrafficClassifiers(const KQUUID& device, std::set<std::string> classes);
    KQErrorRef dropUnmatchedTraffic(const KQUUID& device);
    KQErrorRef redeliver(const KQUUID& device);
    std::vector<KQUUID> pairedDevices() const;
    std::vector<KQUUID> pairingDevices() const;
    KQDictionary deliveryStatistics() const;

    // --- journal and test control
    void note(std::string entry);
    std::vector<std::string> journal() const;
    // The options of the latest accepted sends (a bounded record), by identifier.
    void recordSendOptions(std::string identifier, KQDictionary options);
    std::optional<KQDictionary> sendOptions(const std::string& identifier) const;
    void failNext(std::string function, KQErrorRef error);
    KQErrorRef takeFailure(const std::string& function);
    // Sends the test face refuses, oldest first; true (and the error, maybe none) for a refused one.
    void refuseNextSend(KQErrorRef error);
    bool takeSendRefusal(KQErrorRef& error);
    // The next call of `function` does nothing and never answers.
    void holdNext(std::string function);
    bool takeHold(const std::string& function);
    // A watch paired before the test began.
    void seedPairedDevice(const KQUUID& device, QLXDeviceProperties properties, bool makeDefault);
    std::optional<KQUUID> defaultPairedDevice() const;
    bool isSetupCompleted(const KQUUID& device) const;
    std::optional<std::set<std::string>> allowedTrafficClassifiers(const KQUUID& device) const;
    size_t heldMessageCount() const;
    size_t pendingResultCount() const;
    // What waits for the watches, per service and in all; the oldest beyond is dropped and failed.
    struct HeldLimits {
        size_t serviceMessages = 1024;
        size_t serviceBytes = size_t(16) << 20;
        size_t totalMessages = 4096;
        size_t totalBytes = size_t(64) << 20;
    };
    void setHeldLimits(HeldLimits limits);
    void setAccountActive(bool active);
    void resetTrafficClassifiers();
    // Drops every device, message, service link and transport.
    void reset();

    // The queue the record's own work runs on (incoming frames, time-outs).
    const KQQueueRef& queue() const { return queue_; }

private:
    QLXLinkRecord();

    struct DeviceRecord {
        KQUUID uuid;
        QLXDeviceProperties properties;
        bool pairing = false;
        bool setupCompleted = false;
        bool stopped = false;
        bool unpairing = false;
        std::optional<std::set<std::string>> trafficClasses;
    };
    struct Outcome;
    struct Notice;  // work for services, run after the lock is released

    // All below with mutex_ held.
    DeviceRecord* findLocked(const KQUUID& device);
    const DeviceRecord* findLocked(const KQUUID& device) const;
    bool isConnectedLocked(const DeviceRecord& device) const;
    bool isNearbyLocked(const DeviceRecord& device) const;
    std::optional<KQUUID> targetLocked(const Outgoing& message) const;
    void pumpLocked(std::vector<std::pair<KQUUID, KQData>>& transmits, std::vector<Notice>& notices);
    // Messages in the air to a watch that went out of reach wait again.
    void requeueUnreachableLocked();
    // Every change of held_ goes through these, which keep its tallies.
    void holdLocked(std::shared_ptr<Outgoing> message);
    void unheldLocked(const Outgoing& message);
    // Drops (and fails) the oldest held messages until what waits is within the limits.
    void boundHeldLocked(std::vector<Notice>& notices);
    // Dropped messages are logged as counts (dropped_), not one line each.
    void countDroppedLocked();
    void logDroppedLocked(uint64_t dropped) const;
    // The transmitted message `identifier` to `device` that an acknowledgement names; none when it is not waiting for one.
    std::shared_ptr<Outgoing> takeAcknowledgedLocked(const KQUUID& device, const std::string& identifier);
    // Remembers a message of the watch by its identifier; false when it came before (a repeat).
    bool rememberIncomingLocked(const std::string& key, bool acknowledged, bool& acknowledgedBefore);
    void finishLocked(const std::shared_ptr<Outcome>& outcome, bool success, KQErrorRef error,
                      std::vector<Notice>& notices);
    void failHeldLocked(const std::function<bool(const Outgoing&)>& which, KQErrorRef error,
                        std::vector<Notice>& notices);
    void devicesChangedLocked(std::vector<Notice>& notices, bool accounts = false);
    std::vector<std::shared_ptr<QLXService>> servicesLocked(const std::string& name) const;
    std::vector<std::shared_ptr<QLXService>> allServicesLocked() const;
    void countLocked(const std::string& service, int64_t priority, size_t bytes, bool delivered);

    void run(std::vector<std::pair<KQUUID, KQData>> transmits, std::vector<Notice> notices);
    void expire(const std::string& identifier);
    void process(const KQUUID& device, const KQData& bytes, bool acknowledge = true);
    void pump();

    mutable std::mutex mutex_;
    KQQueueRef queue_;
    std::shared_ptr<QLXTransport> transport_;
    std::shared_ptr<QLXAccount> account_;
    bool accountActive_ = true;
    std::vector<DeviceRecord> devices_;  // pairing order
    std::optional<KQUUID> default_;
    std::vector<std::pair<const QLXService*, std::weak_ptr<QLXService>>> services_;
    std::vector<std::shared_ptr<Outgoing>> held_;
    struct Tally {
        size_t messages = 0;
        size_t bytes = 0;
    };
    std::map<std::string, Tally> heldByService_;
    Tally heldTotal_;
    HeldLimits heldLimits_;
    KQLogTally dropped_;
    bool droppedLineDue_ = false;
    std::map<std::string, std::vector<std::shared_ptr<Outgoing>>> inFlight_;  // by identifier
    std::map<std::string, std::shared_ptr<Outcome>> outcomes_;
    std::map<std::string, std::vector<std::pair<KQUUID, KQData>>> waitingIncoming_;  // by service, no service yet
    // The watch's latest messages (device, service, identifier) and whether each was acknowledged: a watch
    // sends again what it has no acknowledgement of, and a repeat is not handed to the services twice.
    std::map<std::string, bool> seenIncoming_;
    std::deque<std::string> seenOrder_;
    std::map<std::string, std::map<std::string, std::array<int64_t, 4>>> statistics_;  // channel, service
    std::vector<std::string> journal_;
    std::deque<std::pair<std::string, KQDictionary>> sendOptions_;
    std::map<std::string, std::vector<KQErrorRef>> failures_;
    std::deque<KQErrorRef> sendRefusals_;
    std::map<std::string, int> holds_;
    uint64_t sequence_ = 0;
};

}  // namespace kq::detail

// One message from a watch as a service receives it.
struct QLXService::Incoming {
    kq::detail::QLXFrame frame;
    KQUUID device;
    std::string fromID;
    std::optional<KQURL> resourceURL;
    // Holds the resource's own folder, removed once every delegate handled
    // the message or none took it.
    std::shared_ptr<const void> resourceFolder;
};
