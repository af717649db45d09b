#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "platform/ipc/KQQIPCConnection.h"
#include "platform/kits/proximity/JEQSeekwell.h"
#include "platform/kits/proximity/JEQWhereIsMyCompanionConnection.h"
#include "platform/testing/KQTestEnvironment.h"

namespace {

// The device finder's side: each request is answered with `didPlay` to the client that asked.
class Finder : public KQQIPCListenerDelegate, public std::enable_shared_from_this<Finder> {
public:
    struct Controller : JEQSeekwellController {
        std::weak_ptr<KQQIPCConnection> connection;
        std::weak_ptr<Finder> finder;
        void playSoundRemotely() override {
            auto f = finder.lock();
            auto c = connection.lock();
            if (!f || !c) return;
            ++f->asks;
            c->remoteObjectProxy<JEQWhereIsMyCompanionConnectionProtocol>()->playedSound(f->didPlay);
        }
        void playSoundAndFlashRemotely() override {}
    };
    bool listenerShouldAcceptNewConnection(const std::shared_ptr<KQQIPCListener>&,
                                           const std::shared_ptr<KQQIPCConnection>& connection) override {
        auto controller = std::make_shared<Controller>();
        controller->connection = connection;
        controller->finder = weak_from_this();
        connection->setRemoteObjectInterface(JEQWhereIsMyCompanionConnectionProtocolQIPCInterface());
        connection->setExportedInterface(JEQSeekwellControllerQIPCInterface());
        connection->setExportedObject(std::static_pointer_cast<JEQSeekwellController>(controller));
        connection->resume();
        connections.push_back(connection);
        return true;
    }
    bool didPlay = true;
    int asks = 0;
    std::vector<std::shared_ptr<KQQIPCConnection>> connections;
};

class JEQWhereIsMyCompanionConnectionTest : public KQTestEnvironment {
protected:
    void TearDown() override {
        if (finder)
            for (auto& c : finder->connections) c->invalidate();
        if (listener) listener->invalidate();
        runUntilIdle();
        KQTestEnvironment::TearDown();
    }
    void startFinder(bool didPlay) {
        finder = std::make_shared<Finder>();
        finder->didPlay = didPlay;
        listener = KQQIPCListener::initWithServiceName(JEQFindLocalDeviceServerName);
        listener->setDelegate(finder);
        listener->resume();
        runUntilIdle();
    }
    std::shared_ptr<Finder> finder;
    std::shared_ptr<KQQIPCListener> listener;
};

TEST_F(JEQWhereIsMyCompanionConnectionTest, TheWatchsAnswerReachesTheCompletionOnce) {
    startFinder(true);
    int asked = 0;
    for (bool didPlay : {true, false}) {
        SCOPED_TRACE(didPlay);
        finder->didPlay = didPlay;
        std::vector<bool> answers;
        JEQWhereIsMyCompanionConnection::sharedDeviceConnection()->playSoundOnCompanionWithCompletion(
            [&](bool played) { answers.push_back(played); });
        runUntilIdle();
        EXPECT_EQ(answers, std::vector<bool>{didPlay});
        EXPECT_EQ(finder->asks, ++asked);
    }
}

TEST_F(JEQWhereIsMyCompanionConnectionTest, WithoutTheFinderTheCompletionGetsNo) {
    std::optional<bool> answer;
    JEQWhereIsMyCompanionConnection::sharedDeviceConnection()->playSoundOnCompanionWithCompletion(
        [&](bool played) { answer = played; });
    runUntilIdle();
    EXPECT_EQ(answer, false);
}

}  // namespace
