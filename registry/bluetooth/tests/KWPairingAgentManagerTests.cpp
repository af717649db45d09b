#include <string>
#include <vector>

#include "registry/bluetooth/tests/KWEngineTest.h"

namespace {

using A = KWResourceAvailability;

const KQUUID kWatch = *KQUUID::initWithUUIDString("AAAAAAAA-0000-4000-8000-000000000001");

class KWPairingAgentManagerTest : public KWEngineTest {
protected:
    void SetUp() override {
        KWEngineTest::SetUp();
        agents = factory->agentManager();
        RVTestPeer peer;
        peer.identifier = kWatch;
        RVTesting::addPeer(peer);
        RVTesting::appear(kWatch);
    }

    std::shared_ptr<KWPairingAgent> newAgent(const std::weak_ptr<KWResourceOwnerDelegate>& owner, bool fromCentral) {
        return onEngine([&] { return agents->newAgentWithDelegateFromCentral(owner, fromCentral); });
    }

    std::shared_ptr<KWPairingAgentManager> agents;
};

TEST_F(KWPairingAgentManagerTest, TheFirstResourceDecidesTheSideAndCallbacksFanOutInCreationOrder) {
    auto journal = std::make_shared<KWEvents>();
    auto unpairer = KWTestOwner::make("unpairer", journal);
    auto generator = KWTestOwner::make("generator", journal);
    auto plain = std::make_shared<KWPlainOwner>("plain", journal);
    std::shared_ptr<KWPairingAgent> first, second, third;
    onEngine([&] {
        first = agents->newAgentWithDelegateFromCentral(unpairer->owner(), true);
        second = agents->newAgentWithDelegateFromCentral(generator->owner(), false);
        third = agents->newAgentWithDelegateFromCentral(plain, false);
    });
    ASSERT_NE(agents->centralManagerForAgent(), nullptr);
    EXPECT_EQ(agents->peripheralManagerForAgent(), nullptr);
    EXPECT_EQ(first->agent(), nullptr);
    runUntilIdle();
    ASSERT_NE(first->agent(), nullptr);
    EXPECT_EQ(second->agent(), first->agent());
    EXPECT_EQ(first->availability(), A::ResourceIsAvailable);
    EXPECT_EQ(log().count("Retrieving sharedPairingAgent"), 1u);

    RVTestPairing pairing;
    pairing.type = RVPairingType::PasskeyEntry;
    pairing.passkey = 246810;
    RVTesting::setPairing(kWatch, pairing);
    auto peer = onEngine([&] {
        return agents->centralManagerForAgent()->manager()->retrievePeripheralsWithIdentifiers({kWatch}).at(0);
    });
    journal->clear();
    onEngine([&] { first->agent()->pairPeer(peer); });
    runUntilIdle();
    EXPECT_EQ(*journal, (KWEvents{"unpairer pairing request 2", "generator pairing request 2"}));
    EXPECT_TRUE(log().contains("Pelwave pairingAgent:peerDidRequestPairing:" + kWatch.UUIDString() + " received"));
    EXPECT_TRUE(log().contains("Calling pairingAgent:peerDidRequestPairing:type:passkey: on KWTestOwner"));
    for (const auto& line : log().lines()) EXPECT_EQ(line.fullText.find("246810"), std::string::npos);

    // Only the first creation decides: the side stays until every resource is gone.
    onEngine([&] {
        first.reset();
        second.reset();
        third.reset();
    });
    runUntilIdle();
    EXPECT_EQ(agents->agent(), nullptr);
    EXPECT_EQ(agents->centralManagerForAgent(), nullptr);
    EXPECT_EQ(agents->availability(), A::ResourceIsBecomingAvailable);
    EXPECT_TRUE(log().contains("Dellocating sharedPairingAgent"));
    auto again = newAgent(generator->owner(), false);
    EXPECT_EQ(agents->centralManagerForAgent(), nullptr);
    EXPECT_NE(agents->peripheralManagerForAgent(), nullptr);
    runUntilIdle();
    EXPECT_NE(again->agent(), nullptr);
}

TEST_F(KWPairingAgentManagerTest, ARadioThatGoesOffDropsTheAgentAndPowerOnTakesItAgain) {
    auto owner = KWTestOwner::make("owner");
    auto resource = newAgent(owner->owner(), true);
    runUntilIdle();
    ASSERT_NE(resource->agent(), nullptr);
    owner->take();

    const std::vector<std::pair<RVManagerState, std::string>> cases = {
        {RVManagerState::PoweredOff, "owner availability 2 com.orvane.tethra.radvelt.centralmanager 2"},
        {RVManagerState::PoweredOn, "owner availability 1"},
        {RVManagerState::Resetting, "owner availability 0"},
        {RVManagerState::PoweredOn, "owner availability 1"},
    };
    for (const auto& [state, heard] : cases) {
        SCOPED_TRACE(static_cast<int>(state));
        RVTesting::setCentralState(state);
        runUntilIdle();
        EXPECT_EQ(owner->take(), KWEvents{heard});
        EXPECT_EQ(resource->agent() != nullptr, state == RVManagerState::PoweredOn);
    }
    EXPECT_EQ(log().count("Retrieving sharedPairingAgent"), 3u);

    // A new agent hears pairings again.
    auto peer = onEngine([&] {
        return agents->centralManagerForAgent()->manager()->retrievePeripheralsWithIdentifiers({kWatch}).at(0);
    });
    onEngine([&] { resource->agent()->pairPeer(peer); });
    runUntilIdle();
    EXPECT_EQ(owner->take(), KWEvents{"owner paired"});  // just works: no request
}

TEST_F(KWPairingAgentManagerTest, ManagerStateNames) {
    const std::vector<std::pair<int64_t, std::optional<std::string>>> cases = {{0, "RVManagerStateUnknown"},
                                                                               {1, "RVManagerStateResetting"},
                                                                               {2, "RVManagerStateUnsupported"},
                                                                               {3, "RVManagerStateUnauthorized"},
                                                                               {4, "RVManagerStatePoweredOff"},
                                                                               {5, "RVManagerStatePoweredOn"},
                                                                               {6, std::nullopt},
                                                                               {-1, std::nullopt}};
    for (const auto& [value, name] : cases) EXPECT_EQ(KWPairingAgentManager::stringFromPWManagerState(value), name);
}

}  // namespace
