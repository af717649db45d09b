/*
 * Describes two IPC services, the face collection and the complication store, and opens
 * connections to them. Each has a server protocol that the connecting side calls and a client
 * protocol on which it is called back. The remote classes turn those calls into named messages,
 * and the interface functions list the same names with the methods that serve them. connectTo
 * joins the halves: it sets both interfaces and the client object, resumes the connection and
 * returns it with the server proxy. Names and argument order have to agree between a remote class
 * and its interface function.
 */
#include "platform/kits/faces/QELCollectionInterfaces.h"

#include "platform/ipc/KQQIPCLastingInterface.h"

const char* const QELCollectionConnService = "com.orvane.veskatimekit.collection";
const char* const QELComplicationStoreConnService = "com.orvane.veskatimekit.complicationstore";

namespace {

// The classes of an array of UUIDs. Both the container and its elements are listed, since KQArray
// as a C++ type says nothing about what it holds.
KQClassSet uuidArray() { return {KQValueClasses::array(), KQValueClasses::uuid()}; }

// Sends the calls of the collection server as messages. A message name has one colon per argument,
// and a completion counts as an argument too; resetCollection takes nothing and so has no colon.
class QELCollectionServerRemote : public KQQIPCRemoteProxy<QELCollectionServer> {
public:
    void registerForCollectionIdentifierDeviceUUIDWithSeqId(std::string collectionIdentifier,
                                                            std::optional<KQUUID> deviceUUID,
                                                            std::optional<uint64_t> seqId) override {
        // Device and seqId are passed on as optionals, so a caller that has neither sends none
        // instead of an invented value.
        call("registerForCollectionIdentifier:deviceUUID:withSeqId:", collectionIdentifier, deviceUUID, seqId);
    }
    // The UUID is optional, so a collection with no face selected can be expressed.
    void setSelectedFaceUUID(std::optional<KQUUID> uuid) override { call("setSelectedFaceUUID:", uuid); }
    void setOrderedFaceUUIDs(KQArray uuids) override { call("setOrderedFaceUUIDs:", uuids); }
    void updateFaceForUUIDWithConfiguration(KQUUID uuid, std::shared_ptr<QELFaceConfiguration> configuration) override {
        // Two messages begin with updateFaceForUUID: and differ in their second label only. That
        // label is what separates a new configuration from a new resource directory, so the two
        // must not be shortened to one name.
        call("updateFaceForUUID:withConfiguration:", uuid, configuration);
    }
    void updateFaceForUUIDWithResourceDirectory(KQUUID uuid, std::optional<std::string> resourceDirectory) override {
        // The directory is optional, so an update can also say that the face has none.
        call("updateFaceForUUID:withResourceDirectory:", uuid, resourceDirectory);
    }
    void upgradeFaceForUUID(std::shared_ptr<QELFace> face, KQUUID uuid) override {
        // The face goes before its UUID here and in addFace:, the reverse of the update messages
        // above.
        call("upgradeFace:forUUID:", face, uuid);
    }
    void addFaceForUUID(std::shared_ptr<QELFace> face, KQUUID uuid) override { call("addFace:forUUID:", face, uuid); }
    void removeFaceForUUID(KQUUID uuid) override { call("removeFaceForUUID:", uuid); }
    void resetCollection() override { call("resetCollection"); }
    void flushUpdatesWithIdentifier(std::string identifier) override {
        // There is no completion to wait on; the client protocol has flushCompleteForIdentifier:,
        // which takes an identifier as well.
        call("flushUpdatesWithIdentifier:", identifier);
    }
    void faceNamesForStylesCompletion(KQArray styles, std::function<void(KQDictionary names)> completion) override {
        // The completion is moved because this is its last use here; the names come back through
        // it as a dictionary.
        call("faceNamesForStyles:completion:", styles, std::move(completion));
    }
};

// The messages of the opposite direction. Those that load or change faces carry a seqId, placed
// last or just before the completion; resetClientCollection and flushCompleteForIdentifier: carry
// none.
class QELCollectionClientRemote : public KQQIPCRemoteProxy<QELCollectionClient> {
public:
    void loadFullCollectionWithOrderedUUIDsSelectedUUIDFacesByUUIDSeqIdCompletion(
        KQArray orderedUUIDs, std::optional<KQUUID> selectedUUID, KQDictionary facesByUUID, uint64_t seqId,
        std::function<void()> completion) override {
        // Five labels for five arguments: order, selection, faces, seqId and completion. Their
        // positions matter beyond this call, because QELCollectionClientInterface attaches element
        // classes by argument index.
        call("loadFullCollectionWithOrderedUUIDs:selectedUUID:facesByUUID:seqId:completion:", orderedUUIDs,
             selectedUUID, facesByUUID, seqId, std::move(completion));
    }
    void updateSelectedFaceUUIDSeqId(std::optional<KQUUID> uuid, uint64_t seqId) override {
        call("updateSelectedFaceUUID:seqId:", uuid, seqId);
    }
    void updateOrderedFaceUUIDsSeqId(KQArray uuids, uint64_t seqId) override {
        call("updateOrderedFaceUUIDs:seqId:", uuids, seqId);
    }
    void updateFaceForUUIDWithConfigurationSeqId(KQUUID uuid, std::shared_ptr<QELFaceConfiguration> configuration,
                                                 uint64_t seqId) override {
        call("updateFaceForUUID:withConfiguration:seqId:", uuid, configuration, seqId);
    }
    void updateFaceForUUIDWithResourceDirectorySeqIdCompletion(KQUUID uuid, std::optional<std::string> resourceDirectory,
                                                               uint64_t seqId,
                                                               std::function<void()> completion) override {
        // Takes a completion, which the configuration update does not, so the sender can be told
        // when the receiver has finished with this message.
        call("updateFaceForUUID:withResourceDirectory:seqId:completion:", uuid, resourceDirectory, seqId,
             std::move(completion));
    }
    void addFaceForUUIDSeqId(std::shared_ptr<QELFace> face, KQUUID uuid, uint64_t seqId) override {
        call("addFace:forUUID:seqId:", face, uuid, seqId);
    }
    void removeFaceForUUIDSeqIdCompletion(KQUUID uuid, uint64_t seqId, std::function<void()> completion) override {
        call("removeFaceForUUID:seqId:completion:", uuid, seqId, std::move(completion));
    }
    void upgradeFaceForUUIDSeqID(std::shared_ptr<QELFace> face, KQUUID uuid, uint64_t seqId) override {
        // Spelled seqID: here, while the other messages write seqId:. The interface list has the
        // same spelling, and the two have to stay alike.
        call("upgradeFace:forUUID:seqID:", face, uuid, seqId);
    }
    void resetClientCollection() override { call("resetClientCollection"); }
    void flushCompleteForIdentifier(std::string identifier) override {
        call("flushCompleteForIdentifier:", identifier);
    }
};

// The registration message has the same name and arguments as the collection server's; the two are
// kept apart by their interfaces and service names.
class QELComplicationStoreServerRemote : public KQQIPCRemoteProxy<QELComplicationStoreServer> {
public:
    void registerForCollectionIdentifierDeviceUUIDWithSeqId(std::string collectionIdentifier,
                                                            std::optional<KQUUID> deviceUUID,
                                                            std::optional<uint64_t> seqId) override {
        call("registerForCollectionIdentifier:deviceUUID:withSeqId:", collectionIdentifier, deviceUUID, seqId);
    }
    void updateLocalizableSampleDataTemplateForClientIdentifierFamily(
        std::shared_ptr<ZLVComplicationTemplate> sampleTemplate, std::string clientIdentifier,
        int64_t family) override {
        call("updateLocalizableSampleDataTemplate:forClientIdentifier:family:", sampleTemplate, clientIdentifier,
             family);
    }
    void removeComplicationForClientIdentifier(std::string clientIdentifier) override {
        // Takes the client identifier alone, with no family, unlike the template update above.
        call("removeComplicationForClientIdentifier:", clientIdentifier);
    }
};

// Mirrors the two changes of the store server with a seqId added at the end, and has a full load
// besides. None of its messages takes a completion.
class QELComplicationStoreClientRemote : public KQQIPCRemoteProxy<QELComplicationStoreClient> {
public:
    void loadFullCollectionWithLocalizableSampleTemplatesSeqId(KQDictionary sampleDataByClient,
                                                              uint64_t seqId) override {
        call("loadFullCollectionWithLocalizableSampleTemplates:seqId:", sampleDataByClient, seqId);
    }
    void updateLocalizableSampleTemplateForClientIdentifierFamilySeqId(
        std::shared_ptr<ZLVComplicationTemplate> sampleTemplate, std::string clientIdentifier, int64_t family,
        uint64_t seqId) override {
        call("updateLocalizableSampleTemplate:forClientIdentifier:family:seqId:", sampleTemplate, clientIdentifier,
             family, seqId);
    }
    void removeComplicationForClientIdentifierSeqId(std::string clientIdentifier, uint64_t seqId) override {
        call("removeComplicationForClientIdentifier:seqId:", clientIdentifier, seqId);
    }
};

}  // namespace

std::shared_ptr<KQQIPCInterface> QELCollectionServerInterface() {
    using S = QELCollectionServer;
    // Built at the first call and shared by later ones. Arguments are counted from 0:
    // setOrderedFaceUUIDs: lists an array of UUIDs at index 0, faceNamesForStyles: an array of
    // numbers. Arguments whose C++ type already names their class, such as a QELFace, have no
    // list.
    static const auto& iface = KQQIPCLastingInterface(KQQIPCInterface::interfaceWithProtocol<S, QELCollectionServerRemote>(
        "QELCollectionServer",
        {
            KQQIPCOperation("registerForCollectionIdentifier:deviceUUID:withSeqId:",
                            &S::registerForCollectionIdentifierDeviceUUIDWithSeqId),
            KQQIPCOperation("setSelectedFaceUUID:", &S::setSelectedFaceUUID),
            KQQIPCOperation("setOrderedFaceUUIDs:", &S::setOrderedFaceUUIDs).argumentClasses(0, uuidArray()),
            KQQIPCOperation("updateFaceForUUID:withConfiguration:", &S::updateFaceForUUIDWithConfiguration),
            KQQIPCOperation("updateFaceForUUID:withResourceDirectory:", &S::updateFaceForUUIDWithResourceDirectory),
            KQQIPCOperation("upgradeFace:forUUID:", &S::upgradeFaceForUUID),
            KQQIPCOperation("addFace:forUUID:", &S::addFaceForUUID),
            KQQIPCOperation("removeFaceForUUID:", &S::removeFaceForUUID),
            KQQIPCOperation("resetCollection", &S::resetCollection),
            KQQIPCOperation("flushUpdatesWithIdentifier:", &S::flushUpdatesWithIdentifier),
            KQQIPCOperation("faceNamesForStyles:completion:", &S::faceNamesForStylesCompletion)
                .argumentClasses(0, {KQValueClasses::array(), KQValueClasses::number()}),
        }));
    return iface;
}

std::shared_ptr<KQQIPCInterface> QELCollectionClientInterface() {
    using C = QELCollectionClient;
    // In the full load, index 0 is the array of ordered UUIDs and index 2 the dictionary of UUIDs
    // and QELFace objects; index 1, the selected UUID, has a definite type and is left out. An
    // argument inserted before one of these shifts the indexes, so they have to be changed along
    // with it.
    static const auto& iface = KQQIPCLastingInterface(KQQIPCInterface::interfaceWithProtocol<C, QELCollectionClientRemote>(
        "QELCollectionClient",
        {
            KQQIPCOperation("loadFullCollectionWithOrderedUUIDs:selectedUUID:facesByUUID:seqId:completion:",
                            &C::loadFullCollectionWithOrderedUUIDsSelectedUUIDFacesByUUIDSeqIdCompletion)
                .argumentClasses(0, uuidArray())
                .argumentClasses(2, {KQValueClasses::dictionary(), KQValueClasses::uuid(), QELFace::kqClass()}),
            KQQIPCOperation("updateSelectedFaceUUID:seqId:", &C::updateSelectedFaceUUIDSeqId),
            KQQIPCOperation("updateOrderedFaceUUIDs:seqId:", &C::updateOrderedFaceUUIDsSeqId)
                .argumentClasses(0, uuidArray()),
            KQQIPCOperation("updateFaceForUUID:withConfiguration:seqId:", &C::updateFaceForUUIDWithConfigurationSeqId),
            KQQIPCOperation("updateFaceForUUID:withResourceDirectory:seqId:completion:",
                            &C::updateFaceForUUIDWithResourceDirectorySeqIdCompletion),
            KQQIPCOperation("addFace:forUUID:seqId:", &C::addFaceForUUIDSeqId),
            KQQIPCOperation("removeFaceForUUID:seqId:completion:", &C::removeFaceForUUIDSeqIdCompletion),
            KQQIPCOperation("upgradeFace:forUUID:seqID:", &C::upgradeFaceForUUIDSeqID),
            KQQIPCOperation("resetClientCollection", &C::resetClientCollection),
            KQQIPCOperation("flushCompleteForIdentifier:", &C::flushCompleteForIdentifier),
        }));
    return iface;
}

std::shared_ptr<KQQIPCInterface> QELComplicationStoreServerInterface() {
    using S = QELComplicationStoreServer;
    // No class lists are needed, since none of the three operations takes an array or a
    // dictionary.
    static const auto& iface = KQQIPCLastingInterface(KQQIPCInterface::interfaceWithProtocol<S, QELComplicationStoreServerRemote>(
        "QELComplicationStoreServer",
        {
            KQQIPCOperation("registerForCollectionIdentifier:deviceUUID:withSeqId:",
                            &S::registerForCollectionIdentifierDeviceUUIDWithSeqId),
            KQQIPCOperation("updateLocalizableSampleDataTemplate:forClientIdentifier:family:",
                            &S::updateLocalizableSampleDataTemplateForClientIdentifierFamily),
            KQQIPCOperation("removeComplicationForClientIdentifier:", &S::removeComplicationForClientIdentifier),
        }));
    return iface;
}

std::shared_ptr<KQQIPCInterface> QELComplicationStoreClientInterface() {
    using C = QELComplicationStoreClient;
    // Only the full load takes a container. Its list covers the dictionary, the strings and the
    // QELComplicationSampleData inside it, so a new kind of content has to be added there too.
    static const auto& iface = KQQIPCLastingInterface(KQQIPCInterface::interfaceWithProtocol<C, QELComplicationStoreClientRemote>(
        "QELComplicationStoreClient",
        {
            KQQIPCOperation("loadFullCollectionWithLocalizableSampleTemplates:seqId:",
                            &C::loadFullCollectionWithLocalizableSampleTemplatesSeqId)
                .argumentClasses(0, {KQValueClasses::dictionary(), KQValueClasses::string(),
                                     QELComplicationSampleData::kqClass()}),
            KQQIPCOperation("updateLocalizableSampleTemplate:forClientIdentifier:family:seqId:",
                            &C::updateLocalizableSampleTemplateForClientIdentifierFamilySeqId),
            KQQIPCOperation("removeComplicationForClientIdentifier:seqId:",
                            &C::removeComplicationForClientIdentifierSeqId),
        }));
    return iface;
}

namespace {

// The set-up shared by both services. Server must be named by the caller, because no argument
// reveals it; Client is deduced from the client object. The connection must not be null, as it is
// used without a check.
template <class Server, class Client>
std::pair<std::shared_ptr<KQQIPCConnection>, std::shared_ptr<Server>> connectTo(
    std::shared_ptr<KQQIPCConnection> connection, std::shared_ptr<Client> client,
    std::shared_ptr<KQQIPCInterface> serverInterface, std::shared_ptr<KQQIPCInterface> clientInterface) {
    connection->setRemoteObjectInterface(std::move(serverInterface));
    connection->setExportedInterface(std::move(clientInterface));
    connection->setExportedObject(std::move(client));
    // Resumed after both interfaces and the client object are in place, so that a message arriving
    // at once finds something to receive it.
    connection->resume();
    // Taken while connection still points at the object; the next line moves it into the result.
    auto server = connection->template remoteObjectProxy<Server>();
    return {std::move(connection), std::move(server)};
}

}  // namespace

QELCollectionConnection QELCollectionConnection::connect(std::shared_ptr<KQQIPCConnection> connection,
                                                         std::shared_ptr<QELCollectionClient> client) {
    // The server interface goes first and the client's second. Both have the same C++ type, so
    // swapping them would compile and describe the wrong protocol to each side.
    auto [c, s] = connectTo<QELCollectionServer>(std::move(connection), std::move(client),
                                                 QELCollectionServerInterface(), QELCollectionClientInterface());
    return {c, s};
}

QELCollectionConnection QELCollectionConnection::connect(std::shared_ptr<QELCollectionClient> client) {
    // Makes the connection from the service name and leaves the rest to the overload above, so
    // both ways of connecting are set up alike.
    return connect(KQQIPCConnection::initWithServiceName(QELCollectionConnService), std::move(client));
}

QELComplicationStoreConnection QELComplicationStoreConnection::connect(
    std::shared_ptr<KQQIPCConnection> connection, std::shared_ptr<QELComplicationStoreClient> client) {
    // The same steps with the store's own pair of interfaces; the result holds the connection
    // together with its proxy.
    auto [c, s] = connectTo<QELComplicationStoreServer>(std::move(connection), std::move(client),
                                                        QELComplicationStoreServerInterface(),
                                                        QELComplicationStoreClientInterface());
    return {c, s};
}

QELComplicationStoreConnection QELComplicationStoreConnection::connect(
    std::shared_ptr<QELComplicationStoreClient> client) {
    // The service name and the interfaces chosen by the other overload have to belong to the same
    // service; here both are the store's.
    return connect(KQQIPCConnection::initWithServiceName(QELComplicationStoreConnService), std::move(client));
}
