/*
 * Records phone-side service callbacks in plain vectors and gives the device link tests a common
 * starting point. SetUp installs the link, then makes one client queue and one delegate;
 * makeService joins that delegate to a service on that queue. A test then sends, drains the queues
 * with runUntilIdle and reads the vectors. They have no lock, so they are read after the drain,
 * not while callbacks may still be running.
 */
#pragma once
// A phone-side delegate that records what its service tells it, and a
// fixture with the test link installed and one watch described.

#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/devicelink/QLXDeviceLinkTesting.h"
#include "platform/devicelink/QLXService.h"
#include "platform/devicelink/QLXTestLink.h"
#include "platform/testing/KQTestEnvironment.h"

// One finished send as the service reported it. The identifier is the one send() returned, which
// is how a test ties a result to its message.
struct SendResult {
    std::string identifier;
    bool success = false;
    KQErrorRef error;
};

class RecordingDelegate : public QLXServiceDelegate {
public:
    // Must be the queue that is also passed to addDelegateQueue, because note() measures each
    // callback against it.
    explicit RecordingDelegate(KQQueueRef queue) : queue(std::move(queue)) {}

    void serviceAccountIdentifierDidSendWithSuccessError(const QLXServiceRef&, const QLXAccountRef&,
                                                         const std::string& identifier, bool success,
                                                         const KQErrorRef& error) override {
        note();
        results.push_back({identifier, success, error});
    }
    void serviceAccountIdentifierHasBeenDeliveredWithContext(const QLXServiceRef&, const QLXAccountRef&,
                                                             const std::string& identifier,
                                                             const QLXMessageContextRef&) override {
        note();
        delivered.push_back(identifier);
    }
    void serviceAccountIncomingDataFromIDContext(const QLXServiceRef&, const QLXAccountRef&, const KQData& data,
                                                 const std::string& fromID, const QLXMessageContextRef&) override {
        note();
        data_.push_back(data);
        // Grows in step with data_, so the same index in both vectors belongs to one callback.
        fromIDs.push_back(fromID);
    }
    void serviceAccountIncomingUnhandledProtobufFromIDContext(const QLXServiceRef&, const QLXAccountRef&,
                                                              const QLXProtobufRef& protobuf, const std::string&,
                                                              const QLXMessageContextRef&) override {
        note();
        unhandled.push_back(protobuf);
    }
    void serviceAccountIncomingResourceAtURLMetadataFromIDContext(const QLXServiceRef&, const QLXAccountRef&,
                                                                  const KQURL& url, const KQDictionary& metadata,
                                                                  const std::string&,
                                                                  const QLXMessageContextRef&) override {
        note();
        resources.emplace_back(url.path(), metadata);
        // The file is there only while the call lasts.
        std::ifstream in(url.path(), std::ios::binary);
        // Grows in step with resources. A file that cannot be opened yields an empty string here,
        // so a test that cares has to compare the contents and not just count the entries.
        resourceContents.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    void serviceConnectedDevicesChanged(const QLXServiceRef&, const std::vector<QLXDeviceRef>& devices) override {
        note();
        connectedCounts.push_back(devices.size());
    }
    void serviceDidSwitchActivePairedDeviceAcknowledgementBlock(const QLXServiceRef&, const QLXDeviceRef& device,
                                                                std::function<void()> acknowledgement) override {
        note();
        // Stored before acknowledging, so the switch is on record by the time the block runs. The
        // device is null when the default was cleared rather than moved.
        switchedTo.push_back(device);
        // Acknowledged at once, inside the callback; the switching test expects the journal to end
        // with this acknowledgement.
        acknowledgement();
    }

    // Sticky: one callback on another queue leaves the flag false for good. Callbacks on the
    // right, wrong and right queue give true, false, false.
    void note() { allOnQueue = allOnQueue && queue->isCurrent(); }

    KQQueueRef queue;
    // Starts true, so it also reads true when no callback came; it means something only beside a
    // check that something was recorded.
    bool allOnQueue = true;
    std::vector<SendResult> results;
    std::vector<std::string> delivered;
    std::vector<KQData> data_;
    std::vector<std::string> fromIDs;
    std::vector<QLXProtobufRef> unhandled;
    std::vector<std::pair<std::string, KQDictionary>> resources;
    std::vector<std::string> resourceContents;
    std::vector<size_t> connectedCounts;
    std::vector<QLXDeviceRef> switchedTo;
};

class DeviceLinkTest : public KQTestEnvironment {
protected:
    static constexpr const char* kService = "com.test.devicelink.service";

    void SetUp() override {
        KQTestEnvironment::SetUp();
        // Replaces the link of an earlier test, so watches and peers start from nothing. It has to
        // come before a test body pairs a watch through it.
        link = QLXTestLink::install();
        clientQueue = KQQueue::serial("com.test.devicelink.client");
        delegate = std::make_shared<RecordingDelegate>(clientQueue);
    }

    // The service with the recording delegate on the client queue.
    QLXServiceRef makeService(const std::string& name = kService) {
        // Services made in one test share the one delegate, and the delegate ignores which service
        // called. Their results therefore land in the same vectors.
        auto service = QLXService::initWithService(name);
        service->addDelegateQueue(delegate, clientQueue);
        return service;
    }

    // A paired default watch hosting `peer`.
    template <class Peer = QLXPeer>
    std::shared_ptr<Peer> pairWatchWithPeer(bool linkUp, const KQUUID& watch, const std::string& service = kService) {
        // This watch asks to be the default. A test that needs a second watch beside the default
        // pairs it directly with makeDefault set to false.
        link->pairWatch(watch, {}, {.makeDefault = true, .linkUp = linkUp});
        auto peer = std::make_shared<Peer>(service);
        link->addPeer(watch, peer);
        return peer;
    }

    // Sends `bytes` as a protobuf of `type` to the default paired device.
    std::string send(const QLXServiceRef& service, uint16_t type, KQData bytes, int64_t priority = QLXPriorityDefault,
                     KQDictionary options = {}, bool isResponse = false) {
        // Returned even if the send is refused, and then empty unless the service filled it in.
        // The check is an EXPECT because gtest's ASSERT macros cannot be used in a function that
        // returns a value.
        std::string identifier;
        KQErrorRef error;
        EXPECT_TRUE(service->sendProtobufToDestinationsPriorityOptionsIdentifierError(
            QLXProtobuf::initWithProtobufData(std::move(bytes), type, isResponse), KQSet{QLXDefaultPairedDevice},
            priority, options, &identifier, &error))
            << (error ? error->description() : "");
        return identifier;
    }

    // Dereferences the parse result without a check, so the text must be a well-formed UUID.
    static KQUUID uuid(const char* text) { return *KQUUID::initWithUUIDString(text); }

    const KQUUID watchA = uuid("11111111-1111-4111-8111-111111111111");
    const KQUUID watchB = uuid("22222222-2222-4222-8222-222222222222");
    std::shared_ptr<QLXTestLink> link;
    KQQueueRef clientQueue;
    std::shared_ptr<RecordingDelegate> delegate;
};
