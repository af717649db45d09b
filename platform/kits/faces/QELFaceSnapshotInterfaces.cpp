#include "platform/kits/faces/QELFaceSnapshotInterfaces.h"

#include "platform/ipc/KQQIPCLastingInterface.h"
#include "platform/kits/faces/QELDaemonEnvironment.h"

namespace {

class QELFaceSnapshotServerRemote : public KQQIPCRemoteProxy<QELFaceSnapshotServer> {
public:
    void registerForUpdates() override { call("registerForUpdates"); }
    void updateAllSnapshots() override { call("updateAllSnapshots"); }
    void requestSnapshotOfFace(std::shared_ptr<QELFace> face) override { call("requestSnapshotOfFace:", face); }
    void snapshotFaceOptionsCompletion(std::shared_ptr<QELFace> face, KQDictionary options,
                                       std::function<void(std::optional<KQData>)> completion) override {
        call("snapshotFace:options:completion:", face, options, std::move(completion));
    }
    void snapshotLibrarySelectedFaceForDeviceUUIDOptionsCompletion(
        std::optional<KQUUID> deviceUUID, KQDictionary options,
        std::function<void(std::optional<KQData>)> completion) override {
        call("snapshotLibrarySelectedFaceForDeviceUUID:options:completion:", deviceUUID, options, std::move(completion));
    }
    void performAfterCompletingCurrentlyPendingSnapshots(std::function<void()> completion) override {
        call("performAfterCompletingCurrentlyPendingSnapshots:", std::move(completion));
    }
    void createFaceForPerformanceTesting(int64_t faceStyle) override {
        call("createFaceForPerformanceTesting:", faceStyle);
    }
};

class QELFaceSnapshotClientRemote : public KQQIPCRemoteProxy<QELFaceSnapshotClient> {
public:
    void faceSnapshotChangedForKey(std::string key) override { call("faceSnapshotChangedForKey:", key); }
};

}  // namespace

std::shared_ptr<KQQIPCInterface> QELFaceSnapshotServerInterface() {
    using S = QELFaceSnapshotServer;
    static const auto& iface = KQQIPCLastingInterface(KQQIPCInterface::interfaceWithProtocol<S, QELFaceSnapshotServerRemote>(
        "QELFaceSnapshotServer",
        {
            KQQIPCOperation("registerForUpdates", &S::registerForUpdates),
            KQQIPCOperation("updateAllSnapshots", &S::updateAllSnapshots),
            KQQIPCOperation("requestSnapshotOfFace:", &S::requestSnapshotOfFace),
            KQQIPCOperation("snapshotFace:options:completion:", &S::snapshotFaceOptionsCompletion),
            KQQIPCOperation("snapshotLibrarySelectedFaceForDeviceUUID:options:completion:",
                            &S::snapshotLibrarySelectedFaceForDeviceUUIDOptionsCompletion),
            KQQIPCOperation("performAfterCompletingCurrentlyPendingSnapshots:",
                            &S::performAfterCompletingCurrentlyPendingSnapshots),
            KQQIPCOperation("createFaceForPerformanceTesting:", &S::createFaceForPerformanceTesting),
        }));
    return iface;
}

std::shared_ptr<KQQIPCInterface> QELFaceSnapshotClientInterface() {
    using C = QELFaceSnapshotClient;
    static const auto& iface = KQQIPCLastingInterface(KQQIPCInterface::interfaceWithProtocol<C, QELFaceSnapshotClientRemote>(
        "QELFaceSnapshotClient", {KQQIPCOperation("faceSnapshotChangedForKey:", &C::faceSnapshotChangedForKey)}));
    return iface;
}

QELFaceSnapshotConnection QELFaceSnapshotConnection::connect(std::shared_ptr<KQQIPCConnection> connection,
                                                             std::shared_ptr<QELFaceSnapshotClient> client) {
    connection->setRemoteObjectInterface(QELFaceSnapshotServerInterface());
    connection->setExportedInterface(QELFaceSnapshotClientInterface());
    connection->setExportedObject(std::move(client));
    connection->resume();
    auto server = connection->remoteObjectProxy<QELFaceSnapshotServer>();
    return {std::move(connection), std::move(server)};
}

QELFaceSnapshotConnection QELFaceSnapshotConnection::connect(std::shared_ptr<QELFaceSnapshotClient> client) {
    return connect(KQQIPCConnection::initWithServiceName(QELFaceSnapshotConnService), std::move(client));
}
