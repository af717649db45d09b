#pragma once

// What the central object calls on the daemon's other parts: the first-unlock
// exchange, the complications stage of paired sync, the storage of received
// content and transfer results, the content indexes and the background
// launch of phone apps, complication pushes and the internal alert. Each
// part implements its interface; a test may stand in for a part, and what it
// leaves out does nothing.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/core/KQError.h"
#include "platform/core/KQValue.h"

class JVDProtoUserInfoTransfer;

class JVDFirstUnlockManaging {
public:
    virtual ~JVDFirstUnlockManaging() = default;
    virtual void requestFirstUnlockStateIfNeccessary() {}
    // The raw payloads of types 10, 11 and 12.
    virtual void handleFirstUnlockState(const KQData& payload) { (void)payload; }
    virtual void handleFirstUnlockRequest(const KQData& payload) { (void)payload; }
    virtual void handleFirstUnlockAck(const KQData& payload) { (void)payload; }
    virtual std::string state() { return {}; }
};

class JVDTwinSyncManaging {
public:
    virtual ~JVDTwinSyncManaging() = default;
    // Whether the identifier named a session the manager knows.
    virtual bool handlePotentialTwinSyncForComplicationsFailedWithIdentifierError(const std::string& identifier,
                                                                                 const KQErrorRef& error) {
        (void)identifier, (void)error;
        return false;
    }
    virtual void handleTwinSyncForComplicationsAckWithIdentifierSuccess(const std::string& identifier, bool success) {
        (void)identifier, (void)success;
    }
    virtual std::string state() { return {}; }
};

// Received content lands in the app's container; the app's own transfers get results.
class JVDContentHandling {
public:
    virtual ~JVDContentHandling() = default;
    virtual void persistAppContextBundleIDPairingID(const KQData& context, const std::string& bundleID,
                                                    const std::optional<std::string>& pairingID) {
        (void)context, (void)bundleID, (void)pairingID;
    }
    // A type 9 message; none when it did not parse.
    virtual void handleIncomingUserInfoTransferProto(const std::shared_ptr<JVDProtoUserInfoTransfer>& proto,
                                                     const std::string& communicationID,
                                                     const std::optional<std::string>& pairingID,
                                                     const std::string& sendID) {
        (void)proto, (void)communicationID, (void)pairingID, (void)sendID;
    }
    virtual void handleIncomingUserInfoURL(const std::string& path, const std::string& communicationID,
                                           const std::optional<std::string>& pairingID, const std::string& sendID) {
        (void)path, (void)communicationID, (void)pairingID, (void)sendID;
    }
    virtual void handleIncomingFileURL(const std::string& path, const std::string& communicationID,
                                       const std::optional<std::string>& pairingID, const std::string& sendID,
                                       const KQDictionary& metadata) {
        (void)path, (void)communicationID, (void)pairingID, (void)sendID, (void)metadata;
    }
    // True when the send was one of the app's file (user-info) transfers; its result is then recorded.
    virtual bool notifyIfFileTransfer(const std::string& communicationID, const std::optional<std::string>& pairingID,
                                      const std::string& sendID, bool success, const KQErrorRef& error) {
        (void)communicationID, (void)pairingID, (void)sendID, (void)success, (void)error;
        return false;
    }
    virtual bool notifyIfUserInfoTransfer(const std::string& communicationID,
                                          const std::optional<std::string>& pairingID, const std::string& sendID,
                                          bool success, const KQErrorRef& error) {
        (void)communicationID, (void)pairingID, (void)sendID, (void)success, (void)error;
        return false;
    }
    // The current complication user info of an app (its user-info data and
    // transfer identifier); true when it was admitted.
    virtual bool sendComplicationUserInfo(const KQData& userInfoData, const std::string& transferIdentifier,
                                          const std::string& clientID, const std::optional<std::string>& pairingID,
                                          const std::string& complicationIdentifier,
                                          std::function<void(KQErrorRef)> completion) = 0;
};

class JVDContentIndexing {
public:
    virtual ~JVDContentIndexing() = default;
    virtual void clearCacheForBundleID(const std::string& bundleID) { (void)bundleID; }
    // Removes `identifier` from the index of `type` ("file", "file_results",
    // "user_info", "user_info_results"); false when no index can be had.
    virtual bool removeIdentifier(const std::string& type, const std::string& bundleID, const std::string& pairingID,
                                  const std::string& identifier) {
        (void)type, (void)bundleID, (void)pairingID, (void)identifier;
        return false;
    }
};

// The complication push part: it holds a process assertion for an app it woke for a push.
class JVDComplicationPushing {
public:
    virtual ~JVDComplicationPushing() = default;
    virtual void releaseAssertionForBundleID(const std::string& bundleID) { (void)bundleID; }
    virtual std::string state() { return {}; }
};

// The internal bug-report alert, shown at most once per build and identifier.
class JVDInternalAlerting {
public:
    virtual ~JVDInternalAlerting() = default;
    virtual void showInternalBugReportAlert(const std::string& identifier) { (void)identifier; }
};

class JVDAppLaunching {
public:
    virtual ~JVDAppLaunching() = default;
    virtual void launchCompanionAppIDIsInUse(const std::string& bundleID, bool isInUse) = 0;
    virtual void releaseLocationInUseAssertionForIdentifier(const std::string& bundleID) { (void)bundleID; }
    // The location in-use assertion table for the state dump.
    virtual std::string locationInUseAssertionsDescription() { return "{}"; }
};

struct JVDNeighbours {
    std::shared_ptr<JVDFirstUnlockManaging> firstUnlock;
    std::shared_ptr<JVDTwinSyncManaging> twinSync;
    std::shared_ptr<JVDContentHandling> content;
    std::shared_ptr<JVDContentIndexing> indexes;
    std::shared_ptr<JVDAppLaunching> launcher;
    std::shared_ptr<JVDComplicationPushing> pushes;
    std::shared_ptr<JVDInternalAlerting> alerts;
};

// The parts the central object starts with; a test may choose others
// (reset between tests).
JVDNeighbours JVDMakeNeighbours();
void JVDSetNeighboursFactoryForTesting(std::function<JVDNeighbours()> factory);
