/*
 * Tests built on this fixture play the watch by hand: what they send through the scripted peer
 * reaches the phone's XQPeer, whose callbacks collect in the recording delegate and whose messages
 * collect in the scripted peer's received list. Pairing and sending both run until idle before
 * they return, so either list can be checked straight afterwards. Pairing again replaces the link,
 * both peers and the delegate, so records from before it are gone.
 */
#pragma once

// The watch side of the paired-unlock tests: a default watch on the
// in-process device link hosting a scripted peer of the twin-unlock
// service, the phone's peer with a recording delegate, and helpers that
// build and read the records.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/device/KQDeviceTesting.h"
#include "platform/device/KQLockState.h"
#include "platform/devicelink/QLXTestLink.h"
#include "platform/fs/KQRoot.h"
#include "platform/prefs/KQPreferences.h"
#include "platform/prefs/QEJDomainAccessor.h"
#include "platform/testing/KQTestEnvironment.h"
#include "twinunlock/core/XQPeer.h"

// Calls are kept in arrival order and nothing here clears them; pairWatch starts over with a new
// delegate. The remote-state callback keeps the state but not the error that came with it.
struct XQRecordingDelegate : XQPeerDelegate {
    struct Action {
        int64_t action;
        int64_t passcodeType;
        std::optional<std::string> existing;
        XQRemoteActionCompletion completion;
    };
    std::vector<std::pair<bool, KQErrorRef>> paired;
    int unlocks = 0;
    std::vector<XQRemoteDeviceStateRef> notified;
    std::vector<Action> actions;
    std::vector<bool> wants;
    // When set, every passcode-screen request is answered at once with it.
    std::optional<KQErrorRef> answerActionsWith;

    void peerDidPairForUnlockError(XQPeer&, bool success, const KQErrorRef& error) override {
        paired.emplace_back(success, error);
    }
    void peerRemoteDeviceDidUnlock(XQPeer&) override { ++unlocks; }
    void peerDidNotifyRemoteStateError(XQPeer&, const XQRemoteDeviceStateRef& state, const KQErrorRef&) override {
        notified.push_back(state);
    }
    void peerRemoteDeviceRequestsRemoteAction(XQPeer&, int64_t action, int64_t passcodeType,
                                              const std::optional<std::string>& existing,
                                              XQRemoteActionCompletion completion) override {
        actions.push_back({action, passcodeType, existing, completion});
        // The completion is stored as well, so a test that leaves answerActionsWith unset can call
        // it later. Holding a null error is not the same as being unset: it answers at once,
        // without an error.
        if (answerActionsWith) completion(KQValue(), *answerActionsWith);
    }
    void peerWantsNotificationOfNextUnlock(XQPeer&, bool flag) override { wants.push_back(flag); }
};

class XQTwinUnlockTest : public KQTestEnvironment {
public:
    void SetUp() override {
        KQTestEnvironment::SetUp();
        // Installed ahead of pairWatch so that it is in place when the phone's peer is created.
        // The store path is resolved once, here, and each call returns the same pairing.
        QEJDomainAccessor::setActivePairingResolver(
            [store = KQRoot::resolve("/var/owner/watchstore"), id = watchID] {
                return QEJDomainAccessor::Pairing{id, store};
            });
        KQDeviceTesting::setPasscode("1234");
        pairWatch("5.0");
    }
    void TearDown() override {
        // The peer is let go while the resolver and the base environment still stand, in the
        // reverse order of SetUp.
        peer.reset();
        QEJDomainAccessor::setActivePairingResolver(nullptr);
        KQTestEnvironment::TearDown();
    }

    // A fresh link with the default watch at `version`, then the phone's peer.
    void pairWatch(const std::string& version) {
        // Lets go of the old peer before a new link replaces the one it was created on.
        peer.reset();
        link = QLXTestLink::install();
        QLXDeviceProperties properties;
        properties.productVersion = version;
        link->pairWatch(watchID, properties);
        watch = std::make_shared<QLXScriptedPeer>(XQPeerServiceName);
        link->addPeer(watchID, watch);
        // Created only once the watch and its service are on the link, so the peer can find both
        // from the start.
        peer = XQPeer::init();
        delegate = std::make_shared<XQRecordingDelegate>();
        peer->setDelegate(delegate);
        runUntilIdle();
    }

    // Returns copies in order of arrival, covering everything since the last pairWatch, start-up
    // traffic included.
    std::vector<QLXPeerMessage> phoneSent(uint16_t type) const {
        std::vector<QLXPeerMessage> out;
        for (const auto& m : watch->received())
            if (m.type == type) out.push_back(m);
        return out;
    }

    std::string watchSends(uint16_t type, const KQData& bytes, bool isResponse = false, std::string inAnswerTo = {}) {
        // The last argument is the inverse of isResponse: a request passes true, an answer false.
        // The returned identifier is the one resultsFor matches on.
        std::string id = watch->sendProtobuf(type, bytes, isResponse, std::move(inAnswerTo), !isResponse);
        runUntilIdle();
        return id;
    }

    // The phone's 203 answers to the watch's message `id`.
    std::vector<std::shared_ptr<XQProtoRequestCompleted>> resultsFor(const std::string& id) const {
        std::vector<std::shared_ptr<XQProtoRequestCompleted>> out;
        for (const auto& m : phoneSent(XQMessageRequestCompleted))
            if (m.incomingResponseIdentifier == id) out.push_back(XQProtoRequestCompleted::initWithData(m.payload));
        return out;
    }

    static KQData stateRecord(bool passcode, bool locked, bool unlockOnly, std::optional<bool> wrist) {
        auto r = XQProtoPasscodeState::init();
        r->setHasPasscode(passcode);
        r->setIsLocked(locked);
        r->setIsUnlockOnly(unlockOnly);
        // Without a value the field stays unset in the record, which is different from setting it
        // to false.
        if (wrist) r->setIsWristDetectionEnabled(*wrist);
        return r->data();
    }

    static KQData completedRecord(uint32_t messageID, bool success, const KQErrorRef& error = nullptr) {
        auto r = XQProtoRequestCompleted::init();
        r->setMessageID(messageID);
        r->setSuccess(success);
        // The enclosed state is fixed, whatever success says: passcode set, unlocked, not
        // unlock-only, wrist detection on.
        r->setPasscodeState(XQProtoPasscodeState::initWithData(stateRecord(true, false, false, true)));
        if (error) r->setErrorData(XQPeer::archiveError(error));
        return r->data();
    }

    // Gives -1 for a null record, for one without error data and for data that does not unarchive,
    // so an error whose own code is -1 looks the same.
    static int64_t codeOf(const std::shared_ptr<XQProtoRequestCompleted>& r) {
        auto e = r && r->errorData() ? XQPeer::unarchiveError(*r->errorData()) : nullptr;
        return e ? e->code() : -1;
    }

    static bool unlockPreference(const char* key) {
        return KQPreferences::sharedInstance()->boolForKey(XQUnlockPreferencesDomain, key);
    }

    // Used by both the pairing resolver and the link, so they agree on the watch. The parsed value
    // is dereferenced unchecked, so the literal must stay a well-formed UUID.
    KQUUID watchID = *KQUUID::initWithUUIDString("5A1D0E2C-0000-4000-8000-0000000000A1");
    std::shared_ptr<QLXTestLink> link;
    std::shared_ptr<QLXScriptedPeer> watch;
    std::shared_ptr<XQPeer> peer;
    std::shared_ptr<XQRecordingDelegate> delegate;
};
