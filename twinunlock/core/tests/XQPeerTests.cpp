#include <gtest/gtest.h>

#include "platform/archive/KQKeyedArchiver.h"
#include "platform/devicelink/QLXDefines.h"
#include "platform/devicelink/QLXDeviceLinkTesting.h"
#include "platform/kits/twinunlock/XQDefines.h"
#include "platform/notify/KQKelpraTesting.h"
#include "platform/prefs/QEJDomainAccessor.h"
#include "twinunlock/core/XQPasscodeState.h"
#include "twinunlock/core/XQPeer.h"
#include "twinunlock/core/XQUserAuthenticationJournal.h"  // with XQPeer.h: one definition of the old journal path
#include "twinunlock/tests/XQTestWatch.h"

namespace {

using XQPeerTests = XQTwinUnlockTest;

TEST_F(XQPeerTests, EachTypeIsSentWithItsSettings) {
    const struct {
        const char* name;
        std::function<void(XQPeer&, XQTwinUnlockTest&)> send;
        uint16_t type;
        bool isResponse;
        bool reliably;
        bool expectsResponse;
        bool stored;
    } cases[] = {
        {"1", [](XQPeer& p, XQTwinUnlockTest&) { p.requestRemoteDeviceUnlockNotification(); }, 1, false, true, false, true},
        {"100", [](XQPeer& p, XQTwinUnlockTest&) { p.requestRemoteDeviceRemoteAction(4, 1, [](auto&, auto&) {}); }, 100,
         false, false, true, true},
        {"101", [](XQPeer& p, XQTwinUnlockTest&) { p.requestRemoteDeviceDisableOnlyRemoteUnlock(); }, 101, false, true,
         false, true},
        {"102", [](XQPeer& p, XQTwinUnlockTest&) { p.requestRemoteDeviceRemoveLockout([](auto&) {}); }, 102, false, true,
         true, true},
        {"200", [](XQPeer& p, XQTwinUnlockTest&) { p.notifyThisDeviceDidUnlock(); }, 200, false, false, false, false},
        {"201", [](XQPeer& p, XQTwinUnlockTest&) { p.queryRemoteDeviceState([](auto&, auto&) {}); }, 201, false, false,
         true, true},
        {"202 request", [](XQPeer& p, XQTwinUnlockTest&) { p.notifyCurrentState(); }, 202, false, false, false, false},
        {"202 response",
         [](XQPeer&, XQTwinUnlockTest& t) { t.watchSends(201, XQProtoGetPasscodeState::init()->data()); }, 202, true,
         false, false, false},
        {"203 response", [](XQPeer&, XQTwinUnlockTest& t) { t.watchSends(102, XQProtoRemoveLockout::init()->data()); },
         203, true, false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        pairWatch("5.0");
        c.send(*peer, *this);
        runUntilIdle();
        auto sent = phoneSent(c.type);
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0].isResponse, c.isResponse);
        EXPECT_EQ(sent[0].priority, QLXPriorityUrgent);
        EXPECT_EQ(sent[0].expectsPeerResponse, c.expectsResponse);
        auto options = QLXDeviceLinkTesting::sendOptions(sent[0].identifier);
        ASSERT_TRUE(options);
        EXPECT_EQ(!options->contains(QLXSendMessageOptionTimeoutKey), c.reliably);
        if (!c.reliably) {
            EXPECT_EQ(options->get(QLXSendMessageOptionTimeoutKey).integerValue(), 15);
            EXPECT_TRUE(options->get(QLXSendMessageOptionLocalDeliveryKey).boolValue());
        }
        EXPECT_EQ(options->get(QLXSendMessageOptionPeerResponseIdentifierKey).isString(), c.isResponse);
        if (!c.isResponse) {
            EXPECT_EQ(peer->responseHandlerForRequestMessageID(c.type) != nullptr, c.stored);
        }
    }
}

TEST_F(XQPeerTests, RemoveLockoutDeletesTheOldJournalPostsAndAnswersYes) {
    for (bool withFile : {true, false}) {
        SCOPED_TRACE(withFile ? "with a journal" : "without");
        KQKelpraTesting::clearPostedNames();
        if (withFile) writeFile(XQOldLockoutJournalPath, "<plist/>");
        std::string id = watchSends(102, XQProtoRemoveLockout::init()->data());
        EXPECT_FALSE(fileExists(XQOldLockoutJournalPath));
        auto names = KQKelpraTesting::postedNames();
        EXPECT_EQ(std::count(names.begin(), names.end(), kXQDidRemoveLockoutNotification), 1);
        auto results = resultsFor(id);
        ASSERT_EQ(results.size(), 1u);
        EXPECT_EQ(results[0]->messageID(), 102u);
        EXPECT_TRUE(results[0]->success());
        EXPECT_FALSE(results[0]->hasErrorData());
        ASSERT_TRUE(results[0]->passcodeState());
        EXPECT_TRUE(results[0]->passcodeState()->hasPasscode());
    }
}

TEST_F(XQPeerTests, StateQueryIsAnsweredWithThisDevicesState) {
    KQDeviceTesting::setPasscodeSet(false);
    std::string id = watchSends(201, XQProtoGetPasscodeState::init()->data());
    auto sent = phoneSent(202);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].incomingResponseIdentifier, id);
    auto state = XQProtoPasscodeState::initWithData(sent[0].payload);
    ASSERT_TRUE(state);
    EXPECT_FALSE(state->hasPasscode());
    EXPECT_FALSE(state->isLocked());
    EXPECT_EQ(XQConnectionTesting::syncPasscodeStateCount(), 1);
}

TEST_F(XQPeerTests, AQueryWhoseSendFailsRepliesOnceWithTheError) {
    watch->setSilent(true);
    std::vector<std::pair<XQRemoteDeviceStateRef, KQErrorRef>> replies;
    peer->queryRemoteDeviceState([&](const XQRemoteDeviceStateRef& s, const KQErrorRef& e) { replies.emplace_back(s, e); });
    runUntilIdle();
    std::string id = phoneSent(201).at(0).identifier;
    EXPECT_TRUE(peer->errorHandlerForRequest(id));
    advance(16);
    ASSERT_EQ(replies.size(), 1u);
    EXPECT_EQ(replies[0].first, nullptr);
    ASSERT_TRUE(replies[0].second);
    EXPECT_EQ(replies[0].second->domain(), QLXErrorDomain);
    EXPECT_FALSE(peer->errorHandlerForRequest(id));
    EXPECT_FALSE(peer->responseHandlerForRequestMessageID(201));
    EXPECT_TRUE(log().contains("Send of message with id:" + id + " FAILED with error"));
}

TEST_F(XQPeerTests, FailureCallbacksGoOnEverySendOutcome) {
    peer->queryRemoteDeviceState([](auto&, auto&) {});
    runUntilIdle();
    std::string id = phoneSent(201).at(0).identifier;
    EXPECT_FALSE(peer->errorHandlerForRequest(id));
    EXPECT_TRUE(peer->responseHandlerForRequestMessageID(201));  // still waiting for the answer
}

TEST_F(XQPeerTests, PasscodeStatesAnswerQueriesAndReachTheDelegateOnlyUnasked) {
    std::vector<XQRemoteDeviceStateRef> replies;
    peer->queryRemoteDeviceState([&](const XQRemoteDeviceStateRef& s, const KQErrorRef&) { replies.push_back(s); });
    runUntilIdle();
    auto request = phoneSent(201).at(0);
    watch->replyProtobuf(request, 202, stateRecord(true, true, true, true));
    runUntilIdle();
    ASSERT_EQ(replies.size(), 1u);
    EXPECT_TRUE(replies[0]->passcodeLocked());
    EXPECT_TRUE(delegate->notified.empty());
    EXPECT_TRUE(unlockPreference(XQIsUnlockOnlyKey));

    // Unasked: both the waiting query and the delegate hear it.
    peer->queryRemoteDeviceState([&](const XQRemoteDeviceStateRef& s, const KQErrorRef&) { replies.push_back(s); });
    runUntilIdle();
    watchSends(202, stateRecord(true, false, false, false));
    ASSERT_EQ(replies.size(), 2u);
    ASSERT_EQ(delegate->notified.size(), 1u);
    EXPECT_FALSE(delegate->notified[0]->unlockOnly());
    EXPECT_EQ(delegate->notified[0]->wristDetectEnabled(), false);
    EXPECT_EQ(delegate->notified[0]->version(), 0x50000u);
    EXPECT_FALSE(unlockPreference(XQIsUnlockOnlyKey));
}

TEST_F(XQPeerTests, WristDetectionFallsBackToTheSyncedSettingOnlyForOlderWatches) {
    auto accessor = QEJDomainAccessor::initWithDomain(XQLoopraDomain);
    ASSERT_TRUE(accessor);
    accessor->setObjectForKey(KQValue(true), XQDisableWristDetectionKey);
    const struct {
        const char* version;
        std::optional<bool> expected;
    } cases[] = {{"3.9", false}, {"4.0", std::nullopt}, {"4.1", std::nullopt}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.version);
        pairWatch(c.version);
        watchSends(202, stateRecord(true, false, false, std::nullopt));
        ASSERT_EQ(delegate->notified.size(), 1u);
        EXPECT_EQ(delegate->notified[0]->wristDetectEnabled(), c.expected);
    }
    EXPECT_TRUE(log().contains("Wrist detect setting wasn't returned from remote device"));
}

TEST_F(XQPeerTests, LeaveRequestWhileLockedIsOnlyRememberedAndNeitherIsAnswered) {
    KQDeviceTesting::setDeviceLockState(KQLockState::kLocked);
    watchSends(101, XQProtoRequestDisableOnlyRemoteUnlock::init()->data());
    EXPECT_TRUE(unlockPreference(XQShouldDisableOnlyRemoteUnlockKey));
    EXPECT_TRUE(KQDeviceTesting::passcodeChanges().empty());

    // Unlocked, in the mode: it is left at once.
    KQDeviceTesting::setDeviceLockState(KQLockState::kUnlocked);
    std::string blob(64, 'b');
    ASSERT_TRUE(peer->keyStore()->storePasscodeBlob(KQData(blob.begin(), blob.end()), XQUnlockOnlyPasscodeLabel));
    KQDeviceTesting::setPasscode(XQPeer::passcodeStringFromPasscodeData(KQData(blob.begin(), blob.end())));
    watchSends(101, XQProtoRequestDisableOnlyRemoteUnlock::init()->data());
    EXPECT_EQ(KQDeviceTesting::currentPasscode(), "");
    EXPECT_TRUE(log().contains("Disabled only remote unlock"));
    EXPECT_TRUE(phoneSent(203).empty());
}

TEST_F(XQPeerTests, CompletionsOfRemoteActionsAndLockoutRemovalAreCalledOthersDropped) {
    // No completion stored for 100: the missing handler is logged.
    watchSends(203, completedRecord(100, true));
    EXPECT_TRUE(log().contains("Missing handler for message of type 100!"));

    std::vector<std::pair<XQRemoteDeviceStateRef, KQErrorRef>> actions;
    peer->requestRemoteDeviceRemoteAction(4, 1, [&](const XQRemoteDeviceStateRef& s, const KQErrorRef& e) {
        actions.emplace_back(s, e);
    });
    std::vector<KQErrorRef> lockouts;
    peer->requestRemoteDeviceRemoveLockout([&](const KQErrorRef& e) { lockouts.push_back(e); });
    peer->requestRemoteDeviceUnlockNotification();
    runUntilIdle();
    auto request = phoneSent(100).at(0);
    watch->replyProtobuf(request, 203, completedRecord(100, false, KQError::make("WatchDomain", 7)));
    watch->replyProtobuf(phoneSent(102).at(0), 203, completedRecord(102, true));
    watch->replyProtobuf(phoneSent(1).at(0), 203, completedRecord(1, true));
    runUntilIdle();
    ASSERT_EQ(actions.size(), 1u);
    ASSERT_TRUE(actions[0].first);
    EXPECT_TRUE(actions[0].first->passcodeSet());
    ASSERT_TRUE(actions[0].second);
    EXPECT_EQ(actions[0].second->code(), 7);
    ASSERT_EQ(lockouts.size(), 1u);
    EXPECT_EQ(lockouts[0], nullptr);
    for (uint16_t type : {1, 100, 102}) EXPECT_FALSE(peer->responseHandlerForRequestMessageID(type)) << type;
}

TEST_F(XQPeerTests, ErrorDataIsOnlyAnErrorOfPlainValues) {
    auto archive = [](const KQValue& v) {
        auto a = KQKeyedArchiver::initRequiringSecureCoding(true);
        a->encodeObjectForKey(v, "error");
        return *a->encodedData();
    };
    auto error = KQError::make("D", 3, {{"why", "because"}});
    auto decoded = XQPeer::unarchiveError(*XQPeer::archiveError(error));
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->code(), 3);
    EXPECT_EQ(decoded->userInfo().get("why").stringValue(), "because");
    EXPECT_EQ(XQPeer::unarchiveError(archive(KQValue("not an error"))), nullptr);
    EXPECT_EQ(XQPeer::unarchiveError(archive(KQValue(XQRemoteDeviceState::init()))), nullptr);
    EXPECT_EQ(XQPeer::unarchiveError(KQData{1, 2, 3}), nullptr);
    EXPECT_EQ(XQPeer::unarchiveError(KQData(XQPeer::XQErrorDataLimit + 1, 0)), nullptr);
}

TEST_F(XQPeerTests, RecordsFromAnotherWatchAreDropped) {
    KQUUID other = KQUUID::random();
    link->pairWatch(other, {}, {.makeDefault = false});
    auto stranger = std::make_shared<QLXScriptedPeer>(XQPeerServiceName);
    link->addPeer(other, stranger);
    runUntilIdle();
    stranger->sendProtobuf(201, XQProtoGetPasscodeState::init()->data(), false, {}, true);
    stranger->sendProtobuf(200, XQProtoDidUnlock::init()->data());
    runUntilIdle();
    EXPECT_TRUE(stranger->received().empty());
    EXPECT_EQ(delegate->unlocks, 0);
    EXPECT_TRUE(log().contains("not the default paired device"));

    watchSends(200, XQProtoDidUnlock::init()->data());
    EXPECT_EQ(delegate->unlocks, 1);
}

TEST_F(XQPeerTests, NextUnlockRequestsReachTheDelegate) {
    auto record = XQProtoSetShouldNotifyNextUnlock::init();
    record->setShouldNotify(true);
    watchSends(1, record->data());
    EXPECT_EQ(delegate->wants, std::vector<bool>{true});
    EXPECT_TRUE(phoneSent(203).empty());
}

}  // namespace
