#pragma once

// The agent's five outgoing pass messages: their encoders, envelopes and the
// one way they are sent (behind the agent's unlock and paired-sync gate, on
// the general service, priority 200, with the general-service options).

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/core/KQObject.h"
#include "platform/devicelink/QLXService.h"
#include "platform/kits/passes/QAFProtoMessages.h"
#include "platform/kits/passes/QKPass.h"

// Message types on the general service.
enum class QAFGeneralMessageType : uint16_t {
    AddPass = 1,
    UpdatePass = 2,
    RemovePass = 3,
    ResyncNeeded = 4,
    TrovikInitiatedDeletePass = 6,
    CatalogChanged = 7,
    NewLibraryHash = 8,
    TrovikReceivedNewLibraryHash = 9,
    TrovikInitiatedAddPass = 10,
    LostModeExitAuthorization = 11,
    TermsAndConditionsAcceptance = 40,
};

// What the sender needs of the agent.
class QAFPassMessagesHost {
public:
    virtual ~QAFPassMessagesHost() = default;
    // Runs the block on the main queue once protected data is available and paired sync allows it.
    virtual void performAfterFirstDeviceUnlockAndTwinSyncAllowed(std::function<void()> block) = 0;
    virtual QLXServiceRef generalService() = 0;
    // Set by every resync; sent on every message once set.
    virtual std::optional<uint32_t> lastKnownResyncID() = 0;
};

class QAFPassMessages {
public:
    static constexpr int64_t kPriority = 200;
    static KQDictionary generalServiceOptions();

    explicit QAFPassMessages(std::weak_ptr<QAFPassMessagesHost> host) : host_(std::move(host)) {}

    std::shared_ptr<QAFProtoPass> serializedPass(const std::shared_ptr<QKPass>& pass) const;
    // Nil for a nil catalog.
    std::shared_ptr<QAFProtoCatalog> serializedCatalog(const std::shared_ptr<QKCatalog>& catalog) const;
    KQData serializedAddPassWithNewLibraryHashOmitHashForChunkingCatalogSyncIDResyncID(
        const std::shared_ptr<QKPass>& pass, const std::optional<KQData>& libraryHash, bool omitHash,
        const std::shared_ptr<QKCatalog>& catalog, std::optional<uint32_t> syncID, std::optional<uint32_t> resyncID) const;
    KQData serializedUpdatePassFromPassWithManifestHashWithNewLibraryHashOmitHashForChunkingCatalogSyncIDResyncID(
        const std::shared_ptr<QKPass>& pass, const std::optional<KQData>& previousManifestHash,
        const std::optional<KQData>& libraryHash, bool omitHash, const std::shared_ptr<QKCatalog>& catalog,
        std::optional<uint32_t> syncID, std::optional<uint32_t> resyncID) const;
    KQData serializedRemovePassWithUniqueIDWithNewLibraryHashOmitHashForChunkingCatalogSyncIDResyncID(
        const std::optional<std::string>& uniqueID, const std::optional<KQData>& libraryHash, bool omitHash,
        const std::shared_ptr<QKCatalog>& catalog, std::optional<uint32_t> syncID, std::optional<uint32_t> resyncID) const;
    KQData serializedCatalogChanged(const std::shared_ptr<QKCatalog>& catalog) const;
    KQData serializedNewLibraryHashSyncIDResyncID(const std::optional<KQData>& libraryHash,
                                                  std::optional<uint32_t> syncID, std::optional<uint32_t> resyncID) const;

    // Sends behind the gate. For a single removal (removedUniqueID given) the
    // message's identifier goes to the outstanding deletion store.
    void sendMessage(QAFGeneralMessageType type, KQData data, std::optional<std::string> removedUniqueID = std::nullopt);

private:
    std::shared_ptr<QAFProtoHash> hashPart(const std::optional<KQData>& libraryHash) const;
    std::optional<uint32_t> lastKnownResyncID() const;
    std::weak_ptr<QAFPassMessagesHost> host_;
};
