#include <gtest/gtest.h>

#include "platform/device/KQDeviceManagement.h"
#include "platform/device/KQUnlockPairingManager.h"
#include "platform/devicelink/QLXDefines.h"
#include "platform/devicelink/QLXDeviceLinkTesting.h"
#include "twinunlock/core/XQPasscodeState.h"
#include "twinunlock/tests/XQTestWatch.h"

namespace {

class XQPeerFlowsTests : public XQTwinUnlockTest {
protected:
    KQErrorRef enter(const std::string& passcode) {
        std::vector<KQErrorRef> results;
        peer->enableOnlyRemoteUnlockWithPasscode(passcode, [&](const KQErrorRef& e) { results.push_back(e); });
        runUntilIdle();
        EXPECT_EQ(results.size(), 1u);
        return results.empty() ? nullptr : results[0];
    }
    KQErrorRef leave() {
        std::vector<KQErrorRef> results;
        peer->disableOnlyRemoteUnlockWithCompletionHandler([&](const KQErrorRef& e) { results.push_back(e); });
        EXPECT_EQ(results.size(), 1u);  // before it returns
        runUntilIdle();
        return results.empty() ? nullptr : results[0];
    }
    bool hasBlob() { return peer->keyStore()->getPasscodeBlobWithLabel(XQUnlockOnlyPasscodeLabel).has_value(); }
    // The device in only-remote-unlock mode with a stored random passcode.
    std::string putInUnlockOnlyMode() {
        KQData blob(64, 7);
        EXPECT_TRUE(peer->keyStore()->storePasscodeBlob(blob, XQUnlockOnlyPasscodeLabel));
        std::string passcode = XQPeer::passcodeStringFromPasscodeData(blob);
        KQDeviceTesting::setPasscode(passcode);
        KQDeviceTesting::setUnlockScreenType(2);
        return passcode;
    }
    // The 202 requests the phone sent, and whether each was reliable.
    std::vector<bool> stateNotifications() const {
        std::vector<bool> out;
        for (const auto& m : phoneSent(XQMessagePasscodeState))
            if (!m.isResponse)
                out.push_back(!QLXDeviceLinkTesting::sendOptions(m.identifier)->contains(QLXSendMessageOptionTimeoutKey));
        return out;
    }
    static int64_t code(const KQErrorRef& e) { return e ? e->code() : -1; }
};

TEST_F(XQPeerFlowsTests, PairingIsRefusedWhileLockedOrWithAWrongPasscode) {
    const struct {
        const char* name;
        bool locked;
        const char* passcode;
        int64_t code;
    } cases[] = {{"locked", true, "1234", 2}, {"wrong passcode", false, "0000", 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        KQDeviceTesting::setDeviceLockState(c.locked ? KQLockState::kLocked : KQLockState::kUnlocked);
        delegate->paired.clear();
        std::vector<std::string> order;
        peer->pairForUnlockWithPasscode(c.passcode, [&](const KQErrorRef& e) {
            EXPECT_EQ(delegate->paired.size(), 1u);  // the delegate hears first
            order.push_back("completion " + std::to_string(code(e)));
        });
        runUntilIdle();
        ASSERT_EQ(delegate->paired.size(), 1u);
        EXPECT_FALSE(delegate->paired[0].first);
        EXPECT_EQ(code(delegate->paired[0].second), c.code);
        EXPECT_EQ(order, std::vector<std::string>{"completion " + std::to_string(c.code)});
    }
    EXPECT_TRUE(KQUnlockPairingTesting::enableCalls().empty());
}

TEST_F(XQPeerFlowsTests, PairingAsksTheManagerWithThePasscode) {
    std::vector<KQErrorRef> results;
    peer->pairForUnlockWithPasscode("1234", [&](const KQErrorRef& e) { results.push_back(e); });
    runUntilIdle();
    auto calls = KQUnlockPairingTesting::enableCalls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].deviceID, QLXDefaultPairedDevice);
    EXPECT_EQ(calls[0].passcode, "1234");
    EXPECT_TRUE(calls[0].key.empty());
    ASSERT_EQ(delegate->paired.size(), 1u);
    EXPECT_TRUE(delegate->paired[0].first);
    EXPECT_EQ(results, std::vector<KQErrorRef>{nullptr});
}

TEST_F(XQPeerFlowsTests, EnteringWithAnEmptyPasscodePairsOnceWithOneRandomPasscode) {
    KQDeviceTesting::setPasscode("");
    EXPECT_EQ(enter(""), nullptr);
    auto calls = KQUnlockPairingTesting::enableCalls();
    ASSERT_EQ(calls.size(), 1u);
    const std::string random = calls[0].passcode;
    EXPECT_EQ(random.size(), 92u);
    EXPECT_EQ(random.substr(0, 4), XQRandomPasscodePrefix);
    EXPECT_EQ(KQDeviceTesting::passcodeChanges(), (std::vector<std::pair<std::string, std::string>>{{"", random}}));
    EXPECT_EQ(peer->retrieveUnlockOnlyPasscode(), random);
    EXPECT_EQ(stateNotifications(), std::vector<bool>{true});
    EXPECT_TRUE(log().contains("Generated random passcode of length 92."));
    EXPECT_FALSE(log().contains(random.substr(4, 20)));
}

TEST_F(XQPeerFlowsTests, EnteringWithARealPasscodePairsWithItThenWithARandomOne) {
    EXPECT_EQ(enter("1234"), nullptr);
    auto calls = KQUnlockPairingTesting::enableCalls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].passcode, "1234");
    EXPECT_EQ(calls[1].passcode.size(), 92u);
    EXPECT_EQ(KQDeviceTesting::currentPasscode(), calls[1].passcode);
    EXPECT_EQ(peer->retrieveUnlockOnlyPasscode(), calls[1].passcode);
}

TEST_F(XQPeerFlowsTests, AFailedPairingChangesThePasscodeBackAndDropsTheBlob) {
    const struct {
        const char* name;
        const char* passcode;
        std::vector<KQErrorRef> script;
    } cases[] = {
        {"second pairing", "1234", {nullptr, KQError::make("Pairing", 9)}},
        {"pairing with a replaced empty passcode", "", {KQError::make("Pairing", 9)}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        KQDeviceTesting::reset();
        KQDeviceTesting::setPasscode(c.passcode);
        KQUnlockPairingTesting::scriptEnableResults(c.script);
        EXPECT_EQ(code(enter(c.passcode)), 9);
        auto changes = KQDeviceTesting::passcodeChanges();
        ASSERT_EQ(changes.size(), 2u);
        EXPECT_EQ(changes[0].first, c.passcode);
        EXPECT_EQ(changes[1], std::make_pair(changes[0].second, std::string(c.passcode)));
        EXPECT_EQ(KQDeviceTesting::currentPasscode(), c.passcode);
        EXPECT_FALSE(hasBlob());
        EXPECT_TRUE(log().contains("You are now at least no worse off than you were."));
    }
    EXPECT_TRUE(stateNotifications().empty());
}

TEST_F(XQPeerFlowsTests, EnteringIsRefusedBeforeAnythingChanges) {
    const struct {
        const char* name;
        std::function<void()> arrange;
        const char* passcode;
        int64_t code;
    } cases[] = {
        {"locked", [] { KQDeviceTesting::setDeviceLockState(KQLockState::kLocked); }, "1234", 2},
        {"changes forbidden",
         [] { KQDeviceTesting::setRestriction(KQDeviceManagementSettingAllowPasscodeModification, 2); }, "1234", 4},
        {"wrong passcode", [] {}, "9999", 1},
        // Turning wrist detection on fails: the secure coprocessor's request is not served here.
        {"wrist detection fails",
         [] {
             KQPreferences::sharedInstance()->setValueForKey(XQLoopraDomain, XQDisableWristDetectionKey, true);
             KQDeviceTesting::setCapability("HasSEP", true);
         },
         "1234", XQErrorSecureCoprocessorUnsupported},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        KQDeviceTesting::reset();
        KQDeviceTesting::setPasscode("1234");
        c.arrange();
        EXPECT_EQ(code(enter(c.passcode)), c.code);
        EXPECT_TRUE(KQDeviceTesting::passcodeChanges().empty());
        EXPECT_TRUE(KQUnlockPairingTesting::enableCalls().empty());
    }
}

TEST_F(XQPeerFlowsTests, WristDetectionGoesOnBeforeEntering) {
    KQPreferences::sharedInstance()->setValueForKey(XQLoopraDomain, XQDisableWristDetectionKey, true);
    EXPECT_EQ(enter("1234"), nullptr);
    EXPECT_FALSE(XQPasscodeState::isWristDetectionDisabled());
    EXPECT_TRUE(log().contains("wrist detection enabled by user"));
}

TEST_F(XQPeerFlowsTests, LeavingRestoresAnEmptyPasscodeWithoutPairing) {
    EXPECT_EQ(code(leave()), 0);  // no blob
    EXPECT_TRUE(KQDeviceTesting::passcodeChanges().empty());
    EXPECT_TRUE(KQUnlockPairingTesting::disableCalls().empty());

    const std::string random = putInUnlockOnlyMode();
    EXPECT_EQ(leave(), nullptr);
    EXPECT_FALSE(hasBlob());
    EXPECT_EQ(KQDeviceTesting::currentPasscode(), "");
    EXPECT_EQ(KQDeviceTesting::passcodeChanges(), (std::vector<std::pair<std::string, std::string>>{{random, ""}}));
    EXPECT_EQ(KQUnlockPairingTesting::disableCalls(), std::vector<std::string>{QLXDefaultPairedDevice});
    EXPECT_EQ(stateNotifications(), std::vector<bool>{true});
}

TEST_F(XQPeerFlowsTests, RemoteActionsAreAnsweredOnceEach) {
    enum Screen { NotShown, Shown };
    const struct {
        const char* name;
        int64_t action;
        bool locked, sep, unlockOnly, forbidden;
        Screen screen;
        bool withExisting;
        int64_t code;  // -1: success
    } cases[] = {
        {"locked", 4, true, false, false, false, NotShown, false, 2},
        {"4 shows the screen", 4, false, false, false, false, Shown, false, -1},
        {"5 with a secure coprocessor", 5, false, true, false, false, NotShown, false,
         XQErrorSecureCoprocessorUnsupported},
        {"5 without", 5, false, false, false, false, Shown, false, -1},
        {"6", 6, false, false, false, false, NotShown, false, -1},
        {"2 in unlock-only mode", 2, false, false, true, false, Shown, true, -1},
        {"2 outside it", 2, false, false, false, false, Shown, false, -1},
        {"3 in unlock-only mode", 3, false, false, true, false, NotShown, false, -1},
        {"changes forbidden in unlock-only mode", 7, false, false, true, true, NotShown, false, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        KQDeviceTesting::reset();
        KQDeviceTesting::setPasscode("1234");
        std::string stored;
        if (c.unlockOnly) stored = putInUnlockOnlyMode();
        KQDeviceTesting::setCapability("HasSEP", c.sep);
        if (c.forbidden) KQDeviceTesting::setRestriction(KQDeviceManagementSettingAllowPasscodeModification, 2);
        KQDeviceTesting::setDeviceLockState(c.locked ? KQLockState::kLocked : KQLockState::kUnlocked);
        delegate->actions.clear();
        delegate->answerActionsWith = KQErrorRef();
        auto record = XQProtoStartRemoteAction::init();
        record->setActionID(static_cast<uint32_t>(c.action));
        record->setPasscodeType(3);
        const size_t disablesBefore = KQUnlockPairingTesting::disableCalls().size();
        std::string id = watchSends(100, record->data());
        ASSERT_EQ(delegate->actions.size(), c.screen == Shown ? 1u : 0u);
        if (c.screen == Shown) {
            EXPECT_EQ(delegate->actions[0].action, c.action);
            EXPECT_EQ(delegate->actions[0].passcodeType, 3);
            EXPECT_EQ(delegate->actions[0].existing, c.withExisting ? std::optional<std::string>(stored) : std::nullopt);
        }
        auto results = resultsFor(id);
        ASSERT_EQ(results.size(), 1u);
        EXPECT_EQ(results[0]->messageID(), 100u);
        EXPECT_EQ(results[0]->success(), c.code == -1);
        EXPECT_EQ(codeOf(results[0]), c.code);
        if (c.action == 3) {
            // Answered because the mode was left: the random passcode and its blob are gone.
            EXPECT_FALSE(hasBlob());
            EXPECT_EQ(KQDeviceTesting::currentPasscode(), "");
            EXPECT_EQ(KQUnlockPairingTesting::disableCalls().size(), disablesBefore + 1);
        }
    }
}

TEST_F(XQPeerFlowsTests, WristDetectionTurnsOffOnlyAfterThePasscodeScreen) {
    KQDeviceTesting::setCapability("HasSEP", false);
    auto record = XQProtoStartRemoteAction::init();
    record->setActionID(5);
    std::string id = watchSends(100, record->data());
    ASSERT_EQ(delegate->actions.size(), 1u);
    EXPECT_FALSE(XQPasscodeState::isWristDetectionDisabled());
    EXPECT_TRUE(resultsFor(id).empty());  // waits for the screen
    delegate->actions[0].completion(KQValue(), nullptr);
    runUntilIdle();
    EXPECT_TRUE(XQPasscodeState::isWristDetectionDisabled());
    ASSERT_EQ(resultsFor(id).size(), 1u);
    EXPECT_TRUE(resultsFor(id)[0]->success());

    // A screen that fails: the error goes back and wrist detection stays as it was.
    KQPreferences::sharedInstance()->setValueForKey(XQLoopraDomain, XQDisableWristDetectionKey, false);
    id = watchSends(100, record->data());
    delegate->actions[1].completion(KQValue(), KQError::make("Screen", 12));
    runUntilIdle();
    EXPECT_FALSE(XQPasscodeState::isWristDetectionDisabled());
    ASSERT_EQ(resultsFor(id).size(), 1u);
    EXPECT_EQ(codeOf(resultsFor(id)[0]), 12);
}

}  // namespace
