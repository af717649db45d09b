#include "pass-agent/sync/QAFPassMessages.h"

#include "pass-agent/stores/QAWOutstandingPassDeletionStore.h"
#include "platform/devicelink/QLXDefines.h"
#include "platform/devicelink/QLXProtobuf.h"
#include "platform/kits/passes/QAFLogging.h"
#include "platform/kits/passes/QAFProtoSend.h"
#include "platform/kits/passes/QAFUtilities.h"

KQDictionary QAFPassMessages::generalServiceOptions() {
    return KQDictionary{{QLXSendMessageOptionTimeoutKey, QLXMaxMessageTimeout},
                        {QLXSendMessageOptionBypassCoupraKey, true},
                        {QLXSendMessageOptionAllowCloudDeliveryKey, true}};
}

std::optional<uint32_t> QAFPassMessages::lastKnownResyncID() const {
    auto host = host_.lock();
    return host ? host->lastKnownResyncID() : std::nullopt;
}

std::shared_ptr<QAFProtoPass> QAFPassMessages::serializedPass(const std::shared_ptr<QKPass>& pass) const {
    auto part = QAFProtoPass::init();
    part->setPassData(QAFSecureArchiveObject(pass));
    return part;
}

std::shared_ptr<QAFProtoCatalog> QAFPassMessages::serializedCatalog(const std::shared_ptr<QKCatalog>& catalog) const {
    if (!catalog) return nullptr;
    auto part = QAFProtoCatalog::init();
    part->setCatalogData(QAFSecureArchiveObject(catalog));
    return part;
}

std::shared_ptr<QAFProtoHash> QAFPassMessages::hashPart(const std::optional<KQData>& libraryHash) const {
    auto part = QAFProtoHash::init();
    part->setHashData(libraryHash);
    return part;
}

namespace {

// The fields every pass message shares, by the same rules.
template <class Message>
void setCommon(Message& m, std::optional<uint32_t> syncID, std::optional<uint32_t> resyncID,
               std::optional<uint32_t> lastKnown) {
    if (syncID) m.setSyncID(*syncID);
    if (resyncID) m.setResyncID(*resyncID);
    if (lastKnown) m.setLastKnownResyncID(*lastKnown);
}

}  // namespace

KQData QAFPassMessages::serializedAddPassWithNewLibraryHashOmitHashForChunkingCatalogSyncIDResyncID(
    const std::shared_ptr<QKPass>& pass, const std::optional<KQData>& libraryHash, bool omitHash,
    const std::shared_ptr<QKCatalog>& catalog, std::optional<uint32_t> syncID, std::optional<uint32_t> resyncID) const {
    auto m = QAFProtoAddPassRequest::init();
    m->setPass(serializedPass(pass));
    if (!omitHash) m->setLibraryHash(hashPart(libraryHash));
    m->setCatalog(serializedCatalog(catalog));
    setCommon(*m, syncID, resyncID, lastKnownResyncID());
    return m->data();
}

KQData QAFPassMessages::serializedUpdatePassFromPassWithManifestHashWithNewLibraryHashOmitHashForChunkingCatalogSyncIDResyncID(
    const std::shared_ptr<QKPass>& pass, const std::optional<KQData>& previousManifestHash,
    const std::optional<KQData>& libraryHash, bool omitHash, const std::shared_ptr<QKCatalog>& catalog,
    std::optional<uint32_t> syncID, std::optional<uint32_t> resyncID) const {
    auto m = QAFProtoUpdatePassRequest::init();
    m->setPass(serializedPass(pass));
    m->setPreviousManifestHash(previousManifestHash);
    if (!omitHash) m->setLibraryHash(hashPart(libraryHash));
    m->setCatalog(serializedCatalog(catalog));
    setCommon(*m, syncID, resyncID, lastKnownResyncID());
    return m->data();
}

KQData QAFPassMessages::serializedRemovePassWithUniqueIDWithNewLibraryHashOmitHashForChunkingCatalogSyncIDResyncID(
    const std::optional<std::string>& uniqueID, const std::optional<KQData>& libraryHash, bool omitHash,
    const std::shared_ptr<QKCatalog>& catalog, std::optional<uint32_t> syncID, std::optional<uint32_t> resyncID) const {
    auto m = QAFProtoRemovePassRequest::init();
    m->setPassID(uniqueID);
    if (!omitHash) m->setLibraryHash(hashPart(libraryHash));
    m->setCatalog(serializedCatalog(catalog));
    setCommon(*m, syncID, resyncID, lastKnownResyncID());
    return m->data();
}

KQData QAFPassMessages::serializedCatalogChanged(const std::shared_ptr<QKCatalog>& catalog) const {
    auto m = QAFProtoCatalogChangedRequest::init();
    m->setCatalog(serializedCatalog(catalog));
    if (auto lastKnown = lastKnownResyncID()) m->setLastKnownResyncID(*lastKnown);
    return m->data();
}

KQData QAFPassMessages::serializedNewLibraryHashSyncIDResyncID(const std::optional<KQData>& libraryHash,
                                                                 std::optional<uint32_t> syncID,
                                                                 std::optional<uint32_t> resyncID) const {
    auto m = QAFProtoNewLibraryHashRequest::init();
    m->setLibraryHash(hashPart(libraryHash));
    setCommon(*m, syncID, resyncID, lastKnownResyncID());
    return m->data();
}

void QAFPassMessages::sendMessage(QAFGeneralMessageType type, KQData data, std::optional<std::string> removedUniqueID) {
    auto host = host_.lock();
    if (!host) return;
    auto envelope = QLXProtobuf::initWithProtobufData(std::move(data), static_cast<uint16_t>(type), false);
    std::weak_ptr<QAFPassMessagesHost> weak = host;
    host->performAfterFirstDeviceUnlockAndTwinSyncAllowed([weak, envelope, removedUniqueID] {
        auto host = weak.lock();
        if (!host) return;
        auto identifier = QAFProtoSendWithOptions(
            host->generalService(), envelope, kPriority, KQValue(), false,
            [envelope](KQErrorRef) {
                QAFError(QAFLogGeneral(), "QLX failed to send protobuf %@", envelope->description());
            },
            generalServiceOptions());
        if (identifier && removedUniqueID)
            QAWOutstandingPassDeletionStore::sharedOutstandingDeletionStore()->noteDeletionSentForUniqueIDMessageID(
                *removedUniqueID, *identifier);
    });
}
