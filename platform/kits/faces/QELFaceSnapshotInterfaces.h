#pragma once
// The face daemon's snapshot service as other processes see it: what a
// client asks, the push it receives when a stored snapshot changes, and the
// thin client side that connects. Images cross as bitmap file bytes
// (KQBitmapFileData); none when there is no image.
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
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

    // The process's client of the snapshot service; nil where the
    // watch-face framework's client is not available (QELFaceSnapshotTesting).
    static std::shared_ptr<QELFaceSnapshotClient> sharedInstance();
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

struct KQBitmap;

class QELLibrarySelectedFaceSnapshotProviderDelegate {
public:
    virtual ~QELLibrarySelectedFaceSnapshotProviderDelegate() = default;
    // A newer image, or nil when the service has none (or cannot be reached). Any thread.
    virtual void snapshotImageUpdated(std::shared_ptr<const KQBitmap> image) = 0;
};

// The snapshot of the face selected in one watch's face library.
// snapshotImage answers at once with what it has (nil until the service
// answered; the first call asks it), and every answer goes to the delegate.
class QELLibrarySelectedFaceSnapshotProvider : public KQObject, public QELFaceSnapshotClient {
    KQ_CLASS(QELLibrarySelectedFaceSnapshotProvider, KQObject)

public:
    static std::shared_ptr<QELLibrarySelectedFaceSnapshotProvider> initWithDeviceUUID(const KQUUID& deviceUUID);
    ~QELLibrarySelectedFaceSnapshotProvider() override;

    void setDelegate(std::weak_ptr<QELLibrarySelectedFaceSnapshotProviderDelegate> delegate);
    std::shared_ptr<const KQBitmap> snapshotImage();
    const KQUUID& deviceUUID() const { return deviceUUID_; }

    // A stored snapshot changed: ask again.
    void faceSnapshotChangedForKey(std::string key) override;

protected:
    QELLibrarySelectedFaceSnapshotProvider() = default;

private:
    void request();
    void received(std::shared_ptr<const KQBitmap> image);

    KQUUID deviceUUID_;
    mutable std::mutex mutex_;
    std::shared_ptr<const KQBitmap> image_;
    bool requested_ = false;
    std::weak_ptr<QELLibrarySelectedFaceSnapshotProviderDelegate> delegate_;
    QELFaceSnapshotConnection connection_;
};

// Test face: a stand-in for the snapshot service and the client's absence.
// The source answers a request at once with an image (or nil for "later"),
// and may call `later` with an image afterwards. Reset between tests.
struct QELFaceSnapshotTesting {
    using Source = std::function<std::shared_ptr<const KQBitmap>(
        const KQUUID& deviceUUID, std::function<void(std::shared_ptr<const KQBitmap>)> later)>;
    static void setSource(Source source);
    static void setClientAbsent(bool absent);
};

