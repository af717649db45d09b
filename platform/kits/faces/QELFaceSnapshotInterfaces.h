#pragma once
// The face daemon's snapshot service as other processes see it: what a
// client asks, the push it receives when a stored snapshot changes, and the
// thin client side that connects. Images cross as bitmap file bytes
// (KQBitmapFileData); none when there is no image.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/core/KQUUID.h"
#include "platform/core/KQValue.h"
#include "platform/ipc/KQQIPCConnection.h"
#include "platform/kits/faces/QELFace.h"

class QELFaceSnapshotServer {
public:
    virtual ~QELFaceSnapshotServer() = default;
    virtual void registerForUpdates() = 0;
    virtual void updateAllSnapshots() = 0;
    virtual void requestSnapshotOfFace(std::shared_ptr<QELFace> face) = 0;
    virtual void snapshotFaceOptionsCompletion(std::shared_ptr<QELFace> face, KQDictionary options,
                                               std::function<void(std::optional<KQData> image)> completion) = 0;
    virtual void snapshotLibrarySelectedFaceForDeviceUUIDOptionsCompletion(
        std::optional<KQUUID> deviceUUID, KQDictionary options,
        std::function<void(std::optional<KQData> image)> completion) = 0;
    virtual void performAfterCompletingCurrentlyPendingSnapshots(std::function<void()> completion) = 0;
    virtual void createFaceForPerformanceTesting(int64_t faceStyle) = 0;
};

class QELFaceSnapshotClient {
public:
    virtual ~QELFaceSnapshotClient() = default;
    virtual void faceSnapshotChangedForKey(std::string key) = 0;
};

std::shared_ptr<KQQIPCInterface> QELFaceSnapshotServerInterface();
std::shared_ptr<KQQIPCInterface> QELFaceSnapshotClientInterface();

struct QELFaceSnapshotConnection {
    std::shared_ptr<KQQIPCConnection> connection;
    std::shared_ptr<QELFaceSnapshotServer> server;
    static QELFaceSnapshotConnection connect(std::shared_ptr<KQQIPCConnection> connection,
                                             std::shared_ptr<QELFaceSnapshotClient> client);
    static QELFaceSnapshotConnection connect(std::shared_ptr<QELFaceSnapshotClient> client);
};
