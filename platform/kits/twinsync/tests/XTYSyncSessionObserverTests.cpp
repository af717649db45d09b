#include <gtest/gtest.h>

#include "platform/ipc/KQQIPCConnection.h"
#include "platform/kits/twinsync/XTYDefines.h"
#include "platform/kits/twinsync/XTYInterfaces.h"
#include "platform/kits/twinsync/XTYSyncSessionObserver.h"
#include "platform/testing/KQTestEnvironment.h"

namespace {

XTYSyncSessionRef session(XTYSyncSessionState state, KQUUID id = KQUUID::random()) {
    return XTYSyncSession::initWithPairingIdentifierSwitchIndexSessionIdentifierTypeSupportsMigrationActivitiesState(
        KQUUID::random(), 1, id, XTYSyncSessionType::Initial, false, {}, state);
}

// A progress service that answers from fields and keeps its clients to call back.
class FakeProgressService : public KQQIPCListenerDelegate, public XTYSyncSessionProviderInterface {
public:
    bool entitled = true;
    XTYSyncSessionRef running;
    std::vector<std::shared_ptr<KQQIPCConnection>> clients;
    std::shared_ptr<FakeProgressService> self;

    bool listenerShouldAcceptNewConnection(const std::shared_ptr<KQQIPCListener>&,
                                           const std::shared_ptr<KQQIPCConnection>& connection) override {
        connection->setExportedInterface(XTYSyncSessionProviderQIPCInterface());
        connection->setExportedObject(std::shared_ptr<XTYSyncSessionProviderInterface>(self));
        connection->setRemoteObjectInterface(XTYSyncSessionObserverQIPCInterface());
        connection->resume();
        clients.push_back(connection);
        return true;
    }
    void checkin(std::function<void(bool)> reply) override { reply(entitled); }
    void requestActiveSyncSessionWithCompletion(
        std::function<void(XTYSyncSessionRef, std::optional<KQSet>, KQErrorRef)> reply) override {
        reply(running, std::nullopt, nullptr);
    }
    std::shared_ptr<XTYSyncSessionObserverInterface> client() {
        return clients.back()->remoteObjectProxy<XTYSyncSessionObserverInterface>();
    }
};

class Recorder : public XTYSyncSessionObserverDelegate {
public:
    std::vector<std::string> heard;
    void syncSessionObserverReceivedSyncSession(const std::shared_ptr<XTYSyncSessionObserver>&,
                                                const XTYSyncSessionRef& s) override {
        heard.push_back("received " + std::to_string(int(s->syncSessionState())));
    }
    void syncSessionObserverDidReceiveUpdate(const std::shared_ptr<XTYSyncSessionObserver>&,
                                             const std::shared_ptr<XTYSyncSessionUpdate>& u) override {
        heard.push_back(std::string("update ") + (u->originalSession() ? "from last" : "from none") + " to " +
                        std::to_string(int(u->updatedSession()->syncSessionState())));
    }
    void syncSessionObserverDidInvalidateSyncSession(const std::shared_ptr<XTYSyncSessionObserver>&,
                                                     const XTYSyncSessionRef&) override {
        heard.push_back("invalidated");
    }
};

class XTYSyncSessionObserverTests : public KQTestEnvironment {};

TEST_F(XTYSyncSessionObserverTests, StartAnswersTheRunningSessionAndTheDelegateHearsEachChange) {
    auto service = std::make_shared<FakeProgressService>();
    service->self = service;
    service->running = session(XTYSyncSessionState::Running);
    auto listener = KQQIPCListener::initWithServiceName(XTYProgressConnServiceName);
    listener->setDelegate(service);
    listener->resume();

    auto recorder = std::make_shared<Recorder>();
    auto observer = XTYSyncSessionObserver::init();
    observer->setDelegate(recorder);
    XTYSyncSessionRef started;
    bool answered = false;
    observer->startObservingSyncSessionsWithCompletion([&](XTYSyncSessionRef s) { answered = true, started = s; });
    runUntilIdle();
    ASSERT_TRUE(answered);
    ASSERT_TRUE(started);
    EXPECT_EQ(started->sessionIdentifier(), service->running->sessionIdentifier());

    service->client()->updateSyncSession(session(XTYSyncSessionState::Running));
    runUntilIdle();
    service->client()->invalidateSyncSession(session(XTYSyncSessionState::Complete));
    service->client()->updateSyncSession(session(XTYSyncSessionState::Running));
    service->client()->syncSessionWillStart(session(XTYSyncSessionState::NotStarted));
    runUntilIdle();
    EXPECT_EQ(recorder->heard, (std::vector<std::string>{"update from last to 1", "invalidated", "update from none to 1",
                                                         "received 0"}));

    observer->invalidate();
    for (auto& c : service->clients) c->invalidate();
    listener->invalidate();
    runUntilIdle();
    service->self.reset();
}

TEST_F(XTYSyncSessionObserverTests, ARefusedOrMissingServiceAnswersNoSession) {
    for (bool listening : {false, true}) {
        SCOPED_TRACE(listening ? "refused" : "no service");
        auto service = std::make_shared<FakeProgressService>();
        service->self = service;
        service->entitled = false;
        service->running = session(XTYSyncSessionState::Running);
        auto listener = KQQIPCListener::initWithServiceName(XTYProgressConnServiceName);
        if (listening) {
            listener->setDelegate(service);
            listener->resume();
        }
        auto observer = XTYSyncSessionObserver::init();
        int answers = 0;
        XTYSyncSessionRef started = service->running;
        observer->startObservingSyncSessionsWithCompletion([&](XTYSyncSessionRef s) { ++answers, started = s; });
        runUntilIdle();
        EXPECT_EQ(answers, 1);
        EXPECT_EQ(started, nullptr);
        observer->invalidate();
        for (auto& c : service->clients) c->invalidate();
        listener->invalidate();
        runUntilIdle();
        service->self.reset();
    }
}

}  // namespace
