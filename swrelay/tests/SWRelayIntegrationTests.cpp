// swrelayd as a real process: started by the launch host on a client's
// first message, relaying to the simulated watch and back, and refusing an
// unentitled client.

#include <atomic>
#include <chrono>
#include <mutex>

#include "platform/plist/KQPlist.h"
#include "platform/testing/KQIntegrationTest.h"
#include "swrelay/Common/QWZMessageEndpoint.h"
#include "swrelay/Daemon/QWZZizaziServer.h"
#include "platform/kits/softwareupdate/QWZDefines.h"
#include "platform/kits/softwareupdate/QWZManager.h"

namespace {

// One connection and what it heard. Events arrive outside the test's own flow, so `received` is
// touched only under the mutex, and the counters are what a test waits on.
struct Client {
    std::shared_ptr<KQQIPCPeerConnection> connection;
    KQSignalCounter messages;
    KQSignalCounter ended;
    std::mutex mutex;
    std::vector<KQQIPCDictionary> received;
};

class SWRelayIntegrationTest : public KQIntegrationTest {
protected:
    // The label check stops a test early if the folder holds some other daemon's configuration,
    // before any process is started.
    void SetUp() override {
        KQIntegrationTest::SetUp();
        KQDictionary config = installDaemonFolder(KQ_TEST_SWRELAY_FOLDER);
        ASSERT_EQ(config.get("Label").stringValue(), "com.orvane.swrelayd");
    }

    std::shared_ptr<Client> open() {
        auto client = std::make_shared<Client>();
        client->connection = KQQIPCPeerConnection::initWithServiceName(QWZServiceName);
        // The client owns the connection and the connection holds this handler, so a strong
        // capture would form a cycle and neither would be released.
        std::weak_ptr<Client> weak = client;
        client->connection->setEventHandler([weak](const KQQIPCPeerEvent& e) {
            auto c = weak.lock();
            if (!c) return;
            if (e.isMessage()) {
                {
                    std::lock_guard lock(c->mutex);
                    c->received.push_back(e.message);
                }
                // Signalled after the message is stored, so a test that wakes from waitFor(1)
                // finds received[0]. The lock is already released, so the woken thread need not
                // wait for it.
                c->messages.signal();
            } else if (e.isError()) {
                c->ended.signal();
            }
        });
        // Resumed only once the handler is set, so no event can arrive without one.
        client->connection->resume();
        return client;
    }

    // The relay's messages the watch has received, as dictionaries; waits
    // (on the simulator's socket) until there are at least `count`.
    static std::vector<KQDictionary> watchReceived(size_t count) {
        // On timeout the list is returned as it stands, possibly shorter than `count`, so callers
        // must check its size before indexing.
        const auto deadline = std::chrono::steady_clock::now() + kPatience;
        std::vector<KQDictionary> out;
        while (std::chrono::steady_clock::now() < deadline) {
            // Each status holds everything received so far, so the list is rebuilt on every round;
            // appending would duplicate earlier messages.
            out.clear();
            auto status = simulator({{"op", "status"}});
            // Without an answer from the simulator there is nothing to wait for, and the loop ends
            // before the deadline.
            if (!status) break;
            for (const KQValue& m : status->get("received").dictionaryValue().get(QWZMessageEndpointServiceName).arrayValue())
                out.push_back(KQPlist::valueFromData(m.dictionaryValue().get("payload").dataValue()).dictionaryValue());
            // With a count of 0 this holds after the first status, so that call takes a snapshot
            // instead of waiting.
            if (out.size() >= count) break;
        }
        return out;
    }
};

TEST_F(SWRelayIntegrationTest, AnEntitledClientReachesTheWatchAndHearsItsResult) {
    grantEntitlements({{QWZClientEntitlement, true}});
    startHost();
    startSimulator();
    auto client = open();
    client->connection->send(KQQIPCDictionary({{QWZMessageTypeKey, QWZMessageTypeAddClient}}));
    client->connection->send(KQQIPCDictionary({{QWZMessageTypeKey, QWZMessageTypeScanForUpdates}}));
    // Waiting for both messages also orders the test: the registration has passed through the
    // relay before the watch sends its result, which is broadcast to registered clients only.
    auto received = watchReceived(2);
    ASSERT_EQ(received.size(), 2u);
    EXPECT_EQ(received[0].get(QWZMessageTypeKey).stringValue(), "AddClient");
    EXPECT_EQ(received[1].get(QWZMessageTypeKey).stringValue(), "ScanForUpdates");

    auto bytes = KQPlist::dataFromValue(KQDictionary{{QWZMessageTypeKey, QWZMessageTypeScanResult}, {"Found", int64_t{1}}},
                                        KQPlistFormat::Binary);
    auto sent = simulator({{"op", "send"}, {"service", QWZMessageEndpointServiceName}, {"kind", "data"}, {"bytes", *bytes}});
    ASSERT_TRUE(sent && sent->get("ok").boolValue());
    // Waits on the counter before taking the lock; holding the mutex while waiting would block the
    // handler that stores the message.
    ASSERT_TRUE(client->messages.waitFor(1));
    std::lock_guard lock(client->mutex);
    EXPECT_EQ(client->received[0].getString(QWZMessageTypeKey), "ScanResult");
    EXPECT_EQ(client->received[0].getInt64("Found"), 1);
}

TEST_F(SWRelayIntegrationTest, AnUnentitledClientIsCancelled) {
    // Some other entitlement is granted, so the client is refused for lacking the relay's own one,
    // not for having none.
    grantEntitlements({{"com.kq.test.other", true}});
    startHost();
    startSimulator();
    auto client = open();
    client->connection->send(KQQIPCDictionary({{QWZMessageTypeKey, QWZMessageTypeAddClient}}));
    // The cancellation shows that the relay has dealt with the message. Only then does an empty
    // list at the watch mean that it was not forwarded.
    ASSERT_TRUE(client->ended.waitFor(1));
    EXPECT_TRUE(watchReceived(0).empty());
}

// Reduces each scan outcome to one string: an error wins ("error 2" for code 2), then the version
// ("6.1", or "?" if the descriptor has none), and "none" when neither is given.
struct ScanRecorder : QWZManagerDelegate {
    KQSignalCounter scans;
    std::mutex mutex;
    std::vector<std::string> results;
    void managerScanRequestDidLocateUpdate(QWZManager&, const QWZDescriptorRef& d, const KQErrorRef& e) override {
        {
            std::lock_guard lock(mutex);
            results.push_back(e ? "error " + std::to_string(e->code()) : d ? d->productVersion().value_or("?") : "none");
        }
        scans.signal();
    }
};

// The client kit through the real relay to the simulated watch's update
// daemon: the scan result and state answer of the watch's script.
class SWRelayClientKitTest : public SWRelayIntegrationTest {
protected:
    // Runs one scan and then one state query against a watch with the given script. The scan is
    // awaited before the query is sent, so the two exchanges do not overlap.
    void scan(const KQDictionary& script, int64_t expectedState, const std::string& expectedScan) {
        grantEntitlements({{QWZClientEntitlement, true}});
        startHost();
        // The script belongs to the watch's entry, while "Peers" names the simulated daemon that
        // will read it.
        startSimulator({{"Watches", KQArray{KQDictionary{{"Device", "5A1D0E2C-0000-4000-8000-00000000A11C"},
                                                         {"Default", true}, {"SoftwareUpdate", script}}}},
                        {"Peers", KQArray{"softwareupdate"}}});
        auto recorder = std::make_shared<ScanRecorder>();
        auto manager = QWZManager::initWithDelegate(recorder);
        manager->scanForUpdates();
        ASSERT_TRUE(recorder->scans.waitFor(1));
        KQSignalCounter answered;
        // Starts at -1, which neither caller expects, so a value that was never written cannot
        // pass for an answer.
        auto state = std::make_shared<std::atomic<int64_t>>(-1);
        manager->managerState([state, &answered](int64_t s, const QWZDescriptorRef&, const KQErrorRef&) {
            *state = s;
            answered.signal();
        });
        ASSERT_TRUE(answered.waitFor(1));
        EXPECT_EQ(state->load(), expectedState);
        std::lock_guard lock(recorder->mutex);
        // Comparing the whole list also catches a second, unexpected scan callback.
        EXPECT_EQ(recorder->results, std::vector<std::string>{expectedScan});
    }
};

// The scripted state 3 must come back unchanged, and the version shows that the descriptor
// survived archiving on the watch and the trip through the relay.
TEST_F(SWRelayClientKitTest, TheWatchsScriptedUpdateIsFound) {
    scan({{"State", int64_t{3}},
          {"Update", KQDictionary{{"ProductVersion", "6.1"}, {"ProductBuildVersion", "21B61"},
                                  {"Publisher", "Orvane"}, {"DownloadSize", int64_t{4096}}}}},
         3, "6.1");
}

// Without an "Update" entry the scan result carries neither descriptor nor error, which the
// recorder turns into "none".
TEST_F(SWRelayClientKitTest, AWatchWithNoUpdateIsUpToDate) { scan({{"State", int64_t{1}}}, 1, "none"); }

}  // namespace
