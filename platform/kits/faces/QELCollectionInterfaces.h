#pragma once
// The face daemon's two connection services as other processes see them: the
// face collection service and the complication store service, their
// interfaces in both directions, and the thin client side that connects.
// No operation has a result: changes come back as the client operations.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/core/KQUUID.h"
#include "platform/core/KQValue.h"
#include "platform/ipc/KQQIPCConnection.h"
#include "platform/kits/faces/QELComplicationSampleData.h"
#include "platform/kits/faces/QELFace.h"

extern const char* const QELCollectionConnService;         // "com.orvane.veskatimekit.collection"
extern const char* const QELComplicationStoreConnService;  // "com.orvane.veskatimekit.complicationstore"

// What a process asks of the face collection service.
class QELCollectionServer {
public:
    virtual ~QELCollectionServer() = default;
    virtual void registerForCollectionIdentifierDeviceUUIDWithSeqId(std::string collectionIdentifier,
                                                                    std::optional<KQUUID> deviceUUID,
                                                                    std::optional<uint64_t> seqId) = 0;
    virtual void setSelectedFaceUUID(std::optional<KQUUID> uuid) = 0;
    // UUIDs only; the service checks every element.
    virtual void setOrderedFaceUUIDs(KQArray uuids) = 0;
    virtual void updateFaceForUUIDWithConfiguration(KQUUID uuid, std::shared_ptr<QELFaceConfiguration> configuration) = 0;
    virtual void updateFaceForUUIDWithResourceDirectory(KQUUID uuid, std::optional<std::string> resourceDirectory) = 0;
    virtual void upgradeFaceForUUID(std::shared_ptr<QELFace> face, KQUUID uuid) = 0;
    virtual void addFaceForUUID(std::shared_ptr<QELFace> face, KQUUID uuid) = 0;
    virtual void removeFaceForUUID(KQUUID uuid) = 0;
    virtual void resetCollection() = 0;
    virtual void flushUpdatesWithIdentifier(std::string identifier) = 0;
    // The names the daemon gives the face styles asked for (numbers), by the
    // style's decimal text; a style it does not know is left out. Needs no
    // registration first.
    virtual void faceNamesForStylesCompletion(KQArray styles, std::function<void(KQDictionary names)> completion) = 0;
};

// What the face collection service tells a registered process. The three
// operations with a completion wait for the process to have taken the change.
class QELCollectionClient {
public:
    virtual ~QELCollectionClient() = default;
    // facesByUUID: UUID -> QELFace.
    virtual void loadFullCollectionWithOrderedUUIDsSelectedUUIDFacesByUUIDSeqIdCompletion(
        KQArray orderedUUIDs, std::optional<KQUUID> selectedUUID, KQDictionary facesByUUID, uint64_t seqId,
        std::function<void()> completion) = 0;
    virtual void updateSelectedFaceUUIDSeqId(std::optional<KQUUID> uuid, uint64_t seqId) = 0;
    virtual void updateOrderedFaceUUIDsSeqId(KQArray uuids, uint64_t seqId) = 0;
    virtual void updateFaceForUUIDWithConfigurationSeqId(KQUUID uuid, std::shared_ptr<QELFaceConfiguration> configuration,
                                                         uint64_t seqId) = 0;
    virtual void updateFaceForUUIDWithResourceDirectorySeqIdCompletion(KQUUID uuid,
                                                                       std::optional<std::string> resourceDirectory,
                                                                       uint64_t seqId, std::function<void()> completion) = 0;
    virtual void addFaceForUUIDSeqId(std::shared_ptr<QELFace> face, KQUUID uuid, uint64_t seqId) = 0;
    virtual void removeFaceForUUIDSeqIdCompletion(KQUUID uuid, uint64_t seqId, std::function<void()> completion) = 0;
    virtual void upgradeFaceForUUIDSeqID(std::shared_ptr<QELFace> face, KQUUID uuid, uint64_t seqId) = 0;
    virtual void resetClientCollection() = 0;
    virtual void flushCompleteForIdentifier(std::string identifier) = 0;
};

class QELComplicationStoreServer {
public:
    virtual ~QELComplicationStoreServer() = default;
    virtual void registerForCollectionIdentifierDeviceUUIDWithSeqId(std::string collectionIdentifier,
                                                                    std::optional<KQUUID> deviceUUID,
                                                                    std::optional<uint64_t> seqId) = 0;
    virtual void updateLocalizableSampleDataTemplateForClientIdentifierFamily(
        std::shared_ptr<ZLVComplicationTemplate> sampleTemplate, std::string clientIdentifier, int64_t family) = 0;
    virtual void removeComplicationForClientIdentifier(std::string clientIdentifier) = 0;
};

class QELComplicationStoreClient {
public:
    virtual ~QELComplicationStoreClient() = default;
    // sampleDataByClient: client identifier -> QELComplicationSampleData.
    virtual void loadFullCollectionWithLocalizableSampleTemplatesSeqId(KQDictionary sampleDataByClient,
                                                                      uint64_t seqId) = 0;
    virtual void updateLocalizableSampleTemplateForClientIdentifierFamilySeqId(
        std::shared_ptr<ZLVComplicationTemplate> sampleTemplate, std::string clientIdentifier, int64_t family,
        uint64_t seqId) = 0;
    virtual void removeComplicationForClientIdentifierSeqId(std::string clientIdentifier, uint64_t seqId) = 0;
};

std::shared_ptr<KQQIPCInterface> QELCollectionServerInterface();
std::shared_ptr<KQQIPCInterface> QELCollectionClientInterface();
std::shared_ptr<KQQIPCInterface> QELComplicationStoreServerInterface();
std::shared_ptr<KQQIPCInterface> QELComplicationStoreClientInterface();

// The client side: a resumed connection to the service that delivers the
// service's changes to `client`, and the proxy to send requests on.
struct QELCollectionConnection {
    std::shared_ptr<KQQIPCConnection> connection;
    std::shared_ptr<QELCollectionServer> server;
    static QELCollectionConnection connect(std::shared_ptr<KQQIPCConnection> connection,
                                           std::shared_ptr<QELCollectionClient> client);
    static QELCollectionConnection connect(std::shared_ptr<QELCollectionClient> client);
};

struct QELComplicationStoreConnection {
    std::shared_ptr<KQQIPCConnection> connection;
    std::shared_ptr<QELComplicationStoreServer> server;
    static QELComplicationStoreConnection connect(std::shared_ptr<KQQIPCConnection> connection,
                                                  std::shared_ptr<QELComplicationStoreClient> client);
    static QELComplicationStoreConnection connect(std::shared_ptr<QELComplicationStoreClient> client);
};
