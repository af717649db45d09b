/*
 * Declares the store behind the JVDContentHandling interface, plus the function its files are
 * written with. The overrides receive content and transfer outcomes under a communication ID and a
 * pairing ID that may be absent. The inbox, result and existence methods work on one app, named by
 * its bundle ID. The class declares no data fields of its own, so what outlasts a call lives in
 * the container's files and indexes.
 */
#pragma once

// What arrives for an app lands in its data container under the watch's
// pairing ID, listed in its content indexes and announced to its client;
// the outcome of each of the app's own transfers becomes a result record
// there. The app's current complication user info also travels as a
// message of its own. Everything runs on the main queue.

#include <memory>
#include <optional>
#include <string>

#include "platform/kits/connectivity/JVConnectivity.h"
#include "platform/kits/connectivity/JVContentFiles.h"
#include "platform/kits/connectivity/JVSessionTransfers.h"
#include "watchapp-connectivity/daemon/JVDNeighbours.h"

class JVDContentStore : public KQObject, public JVDContentHandling {
    KQ_CLASS(JVDContentStore, KQObject)

public:
    // The constructor is protected, so outside code obtains an instance here and holds it through
    // a shared pointer.
    static std::shared_ptr<JVDContentStore> init();

    // JVDContentHandling.
    void persistAppContextBundleIDPairingID(const KQData& context, const std::string& bundleID,
                                            const std::optional<std::string>& pairingID) override;
    // Takes the transfer as a message already in memory, where handleIncomingUserInfoURL takes the
    // path of one on disk. The identifiers that go with it are the same in both.
    void handleIncomingUserInfoTransferProto(const std::shared_ptr<JVDProtoUserInfoTransfer>& message,
                                             const std::string& communicationID,
                                             const std::optional<std::string>& pairingID,
                                             const std::string& sendID) override;
    void handleIncomingUserInfoURL(const std::string& path, const std::string& communicationID,
                                   const std::optional<std::string>& pairingID, const std::string& sendID) override;
    void handleIncomingFileURL(const std::string& path, const std::string& communicationID,
                               const std::optional<std::string>& pairingID, const std::string& sendID,
                               const KQDictionary& metadata) override;
    // The pairing ID may be absent here, but persistFileTransferResult takes a plain string, so an
    // absent one has to be dealt with before a result can be stored.
    bool notifyIfFileTransfer(const std::string& communicationID, const std::optional<std::string>& pairingID,
                              const std::string& sendID, bool success, const KQErrorRef& error) override;
    bool notifyIfUserInfoTransfer(const std::string& communicationID, const std::optional<std::string>& pairingID,
                                  const std::string& sendID, bool success, const KQErrorRef& error) override;
    // The outcome has two channels: the bool on return and the error reference handed to the
    // completion. A caller has to consider both.
    bool sendComplicationUserInfo(const KQData& userInfoData, const std::string& transferIdentifier,
                                  const std::string& clientID, const std::optional<std::string>& pairingID,
                                  const std::string& complicationIdentifier,
                                  std::function<void(KQErrorRef)> completion) override;

    // The user info is optional because a file can come without any. Failure details go out
    // through the error parameter.
    std::shared_ptr<JVSessionFile> moveFileToClientInbox(const std::string& path, const std::string& bundleID,
                                                         const std::optional<std::string>& pairingID,
                                                         const std::string& fileIdentifier,
                                                         const std::optional<KQData>& userInfoData, KQErrorRef* error);
    // Unlike moveFileToClientInbox this has no error parameter, so an empty result is all that a
    // caller learns of a failure.
    std::optional<std::string> moveUserInfoToClientInbox(const std::string& path, const std::string& bundleID,
                                                         const std::optional<std::string>& pairingID,
                                                         const std::string& userInfoIdentifier);
    void storeComplicationUserInfoTransfer(const std::shared_ptr<JVSessionUserInfoTransfer>& transfer,
                                           const std::string& bundleID, const std::optional<std::string>& pairingID);
    // Takes the container's path, not a bundle ID, so the container must be resolved first. No
    // transfer identifier goes in, which fits there being one current complication user info per
    // app and watch.
    std::optional<std::string> complicationUserInfoPathInDataContainer(const std::string& container,
                                                                       const std::string& pairingID) const;
    bool cellUsageAllowedForBundleID(const std::string& bundleID) const;
    // Whether the app's outgoing transfer is still on disk.
    bool fileTransferExistsForPairingIDIdentifierBundleID(const std::string& pairingID, const std::string& identifier,
                                                          const std::string& bundleID) const;
    // The existence checks take the identifier before the bundle ID, while the persist methods
    // take the bundle ID before the identifier. All are strings, so a swapped pair still compiles.
    bool userInfoExistsForPairingIDIdentifierBundleID(const std::string& pairingID, const std::string& identifier,
                                                      const std::string& bundleID) const;
    // There is no success flag, unlike in notifyIfFileTransfer: the error reference alone carries
    // the outcome.
    void persistFileTransferResult(const KQErrorRef& error, const std::string& pairingID, const std::string& bundleID,
                                   const std::string& identifier);
    void persistUserInfoTransferResult(const KQErrorRef& error, const std::string& pairingID,
                                       const std::string& bundleID, const std::string& identifier);

    // The names that tell a file result from a user-info result.
    struct ResultKind;

protected:
    JVDContentStore() = default;

private:
    // Has the parameters of the two public persist methods with the kind in front, so one
    // signature covers files and user info.
    void persistResult(const ResultKind& kind, const KQErrorRef& error, const std::string& pairingID,
                       const std::string& bundleID, const std::string& identifier);
    // Keeps the argument order of the public existence checks, identifier before bundle ID, and
    // not that of persistResult.
    bool transferExists(const ResultKind& kind, const std::string& pairingID, const std::string& identifier,
                        const std::string& bundleID) const;
    // The result is optional, so an app without a container must be handled before any path is
    // built from it.
    std::optional<std::string> container(const std::string& bundleID) const;
};

// Every file of the store is written in one atomic step, readable from the first unlock on.
bool JVDWriteProtectedFile(const KQData& data, const std::string& path, KQErrorRef* error);
