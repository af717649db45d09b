// cardfilesyncd through real processes: the launch host starts it for a save
// to the contacts store under the test root, the watch simulator's
// companion-sync peer plays the watch, a test registry serves the pairing,
// and this process edits the store and reads what the watch got.

#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "contacts-sync/KDSyncInterface.h"
#include "contacts-sync/ZNTPBSyncObject.h"
#include "contacts-sync/ZNTRetrySchedule.h"
#include "platform/plist/KQPlist.h"
#include "platform/launch/KQLaunchHostClient.h"
#include "platform/stores/contacts/PCContactStore.h"
#include "platform/stores/contacts/PCContactStoreTesting.h"
#include "platform/testing/KQIntegrationTest.h"

namespace {

class CardfileSyncIntegrationTest : public KQIntegrationTest {
protected:
    void SetUp() override {
        KQIntegrationTest::SetUp();
        std::filesystem::create_directories(root() + "/System/Share/LaunchDaemons");
        installDaemonFolder(KQ_TEST_CONTACTS_FOLDER);
        // A watch whose OS takes censuses.
        // The hosted contacts store answers the phone's offer with the fast encoding.
        startSimulator({{"Peers", KQArray{"contacts"}},
                        {"Watches", KQArray{KQDictionary{{"Device", KQUUID::random().UUIDString()},
                                                         {"Build", "16R200"}, {"Default", true}}}}});
        startHost();
        startHelper(KQ_TEST_REGISTRY_PEER_PATH, "registry ready", {"registry", KQUUID::random().UUIDString()}, registryPid_);
        ASSERT_TRUE(KQLaunchHostClient::installKelpraBackend());
    }
    void TearDown() override {
        stopHost();
        stopHelper(registryPid_);
        KQIntegrationTest::TearDown();
    }

    static PCMutableContactRef contact(const std::string& id, double modified1970) {
        auto c = PCMutableContact::initWithIdentifier(id);
        c->setFamilyName("F" + id);
        c->setModificationDate(KQDate::dateWithTimeIntervalSince1970(modified1970));
        return c;
    }
    // The sessions the watch has seen, once `count` of them have ended (within the patience).
    static KQArray endedSessions(size_t count) {
        const auto deadline = std::chrono::steady_clock::now() + kPatience;
        KQArray sessions;
        while (std::chrono::steady_clock::now() < deadline) {
            auto status = simulator({{"op", "companionSync"}, {"service", KDSyncServiceName}});
            if (!status) break;
            sessions = status->get("sessions").arrayValue();
            size_t ended = 0;
            for (size_t i = 0; i < sessions.count(); ++i)
                ended += sessions[i].dictionaryValue().get("endCode").isNil() ? 0 : 1;
            if (ended >= count) break;
        }
        return sessions;
    }
    // "add a", "change b", "delete a", "favorites", "census raw/unified/favourites", decoded from the bytes.
    static std::vector<std::string> received(const KQValue& session) {
        std::vector<std::string> out;
        const char* kinds[] = {"? ", "add ", "change ", "delete "};
        KQArray changes = session.dictionaryValue().get("changes").arrayValue();
        for (size_t i = 0; i < changes.count(); ++i) {
            KQDictionary c = changes[i].dictionaryValue();
            auto envelope = ZNTPBSyncObject::initWithData(c.get("bytes").dataValue());
            if (!envelope) {
                out.push_back("unreadable");
            } else if (envelope->hasKdSyncObject() || envelope->hasKdDeleteObject()) {
                const int64_t type = std::clamp<int64_t>(c.get("type").integerValue(), 0, 3);
                out.push_back(kinds[type] + c.get("identifier").stringValue());
            } else if (envelope->hasFavoritesSyncObject()) {
                out.push_back("favorites");
            } else if (envelope->hasCountValidationObject()) {
                const auto& census = envelope->countValidationObject();
                out.push_back("census " + std::to_string(census->rawCount()) + "/" + std::to_string(census->unifiedCount()) +
                              "/" + std::to_string(census->favoritesCount()));
            }
        }
        return out;
    }

    // Asks the watch simulator (a socket round trip) until `done` holds or the patience runs out.
    static bool until(const std::function<bool()>& done) {
        const auto deadline = std::chrono::steady_clock::now() + kPatience;
        while (std::chrono::steady_clock::now() < deadline) {
            if (done()) return true;
            if (!simulator({{"op", "companionSync"}, {"service", KDSyncServiceName}})) return false;
        }
        return done();
    }
    // The daemon's server state file, wherever the pairing puts it.
    KQDictionary serverState() const {
        for (const auto& entry : std::filesystem::recursive_directory_iterator(root()))
            if (entry.path().filename() == KDServerStateFileName) return KQPlist::read(entry.path().string()).dictionaryValue();
        return {};
    }
    bool setPeer(KQDictionary settings) {
        settings.set("op", "companionSyncSet");
        settings.set("service", KDSyncServiceName);
        auto answer = simulator(settings);
        return answer && answer->get("ok").boolValue();
    }

    static constexpr const char* kLabel = "com.orvane.cardfilesyncd";
    pid_t registryPid_ = 0;
};

TEST_F(CardfileSyncIntegrationTest, ASaveStartsTheDaemonWhoseFullSyncThenEditsAndDeletionsReachTheWatch) {
    // An internal build: the census ends every sending session.
    ASSERT_TRUE(KQPlist::write(KQDictionary{{"InternalBuild", true}}, root() + "/etc/device.plist", KQPlistFormat::XML));
    PCContactStoreTesting::seedContacts({contact("a", 1000), contact("b", 1000)});

    // The first start has no server state: a full sync carries every contact and the favourites.
    KQArray sessions = endedSessions(1);
    ASSERT_GE(sessions.count(), 1u);
    KQDictionary first = sessions[0].dictionaryValue();
    EXPECT_TRUE(first.get("reset").boolValue());
    EXPECT_EQ(first.get("endCode").integerValue(), 0);
    EXPECT_EQ(received(sessions[0]), (std::vector<std::string>{"add a", "add b", "favorites", "census 2/2/0"}));

    // An edit travels alone after the coalescing delay, as a delta.
    PCContactStoreTesting::seedContacts({contact("b", 2000)});
    sessions = endedSessions(2);
    ASSERT_GE(sessions.count(), 2u);
    EXPECT_FALSE(sessions[1].dictionaryValue().get("reset").boolValue());
    EXPECT_EQ(received(sessions[1]), (std::vector<std::string>{"change b", "favorites", "census 2/2/0"}));

    auto request = PCSaveRequest::init();
    request->deleteContact(contact("a", 1000));
    ASSERT_TRUE(PCContactStore::init()->executeSaveRequestError(request, nullptr));
    sessions = endedSessions(3);
    ASSERT_GE(sessions.count(), 3u);
    EXPECT_EQ(received(sessions[2]), (std::vector<std::string>{"delete a", "favorites", "census 1/1/0"}));

    // What the watch holds after the full sync and the two deltas.
    auto status = simulator({{"op", "status"}});
    ASSERT_TRUE(status);
    const KQDictionary held = status->get("peers").dictionaryValue().get("contacts").dictionaryValue();
    EXPECT_EQ(held.get("contacts"), (KQArray{"Fb"}));
    EXPECT_TRUE(held.get("favorites").boolValue());
    EXPECT_EQ(held.get("endedSessions").integerValue(), 3);
    EXPECT_EQ(held.get("unreadable").integerValue(), 0);
}

TEST_F(CardfileSyncIntegrationTest, AFailedSessionStaysCountedOnDiskAndTheHostRunsItsRetryInANewProcess) {
    // The watch ends every session it is sent with an error.
    ASSERT_TRUE(setPeer({{"endError", int64_t(5)}, {"endAfter", int64_t(0)}}));
    PCContactStoreTesting::seedContacts({contact("a", 1000)});
    KQArray sessions = endedSessions(1);
    ASSERT_GE(sessions.count(), 1u);
    EXPECT_EQ(sessions[0].dictionaryValue().get("endCode").integerValue(), 5);

    const std::string activities = root() + "/run/activities/" + kLabel + ".plist";
    ASSERT_TRUE(until([&] { return KQPlist::read(activities).dictionaryValue().contains(ZNTRetryActivityIdentifier); }));
    // Raised at the first start and again when the session started; nothing lowered it.
    EXPECT_EQ(serverState().get(KDFailureCountKey).integerValue(), 2);
    EXPECT_EQ(serverState().get(KDSessionEditionKey).integerValue(), 0);

    // SIGTERM ends the daemon with status 0.
    const pid_t pid = jobPid(kLabel);
    ASSERT_GT(pid, 0);
    std::error_code error;
    ASSERT_EQ(std::filesystem::read_symlink("/proc/" + std::to_string(pid) + "/exe", error).filename(), "cardfilesyncd");
    ASSERT_EQ(::kill(pid, SIGTERM), 0);
    ASSERT_TRUE(waitForExit(pid));
    ASSERT_TRUE(until([&] { return jobPid(kLabel) == 0; }));
    EXPECT_NE(readRootFile("/var/log/kqhostd.log").find(std::string(kLabel) + " (" + std::to_string(pid) + ") ended: status 0"),
              std::string::npos);
    EXPECT_NE(readRootFile("/var/log/cardfilesyncd.log").find("SignalHandler, SIGTERM/SIGQUIT"), std::string::npos);

    // The retry falls due while no daemon runs (its 296 s made due now for the test's sake):
    // the host starts a new process, which runs it, and the full sync it asks for goes through.
    stopHost();
    KQDictionary stored = KQPlist::read(activities).dictionaryValue();
    KQDictionary retry = stored.get(ZNTRetryActivityIdentifier).dictionaryValue();
    EXPECT_EQ(retry.get("Wait").doubleValue(), 296);
    retry.set("Due", 0.0);
    stored.set(ZNTRetryActivityIdentifier, retry);
    ASSERT_TRUE(KQPlist::write(stored, activities));
    ASSERT_TRUE(setPeer({{"endError", int64_t(0)}, {"endAfter", int64_t(1000000)}}));
    startHost();
    ASSERT_TRUE(until([&] {
        return readRootFile("/var/log/cardfilesyncd.log").find("Running scheduled recovery sync check") != std::string::npos;
    }));
    EXPECT_FALSE(std::filesystem::exists(activities));
    sessions = endedSessions(2);
    ASSERT_GE(sessions.count(), 2u);
    EXPECT_TRUE(sessions[1].dictionaryValue().get("reset").boolValue());
    EXPECT_EQ(sessions[1].dictionaryValue().get("endCode").integerValue(), 0);
    EXPECT_TRUE(until([&] { return serverState().get(KDFailureCountKey).integerValue() == 0; }));
}

}  // namespace
