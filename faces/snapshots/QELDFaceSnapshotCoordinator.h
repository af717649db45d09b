#pragma once
// The face snapshot service: one listener for the whole process, the one
// snapshot controller, a handler per connected client, and the system
// changes (clock, day, language, locale) that refresh every snapshot.
#include <atomic>
#include <memory>
#include <set>
#include <string>

#include "faces/snapshots/QELDFaceSnapshotController.h"
#include "platform/core/KQObject.h"
#include "platform/ipc/KQQIPCConnection.h"
#include "platform/kits/faces/QELFaceSnapshotInterfaces.h"

// The setting that names the entitlement a process needs to use the snapshot
// service ("FaceSnapshotClientEntitlement" of the daemon's domain, default
// "com.orvane.veskatimekit.facesnapshot-client"); empty refuses all.
std::string QELDFaceSnapshotClientEntitlement();

// The system-wide notifications the launch configuration maps to the
// service's launch events "LanguageChange", "LocaleChange" and "SignificantTimeChange".
extern const char* const QELDLanguageChangedKelpraNotification;       // "com.orvane.language.changed"
extern const char* const QELDLocaleChangedKelpraNotification;         // "com.orvane.locale.changed"
extern const char* const QELDSignificantTimeChangeKelpraNotification;  // "SignificantTimeChangeNotification"

class QELDFaceSnapshotClientHandler : public KQObject,
                                      public QELFaceSnapshotServer,
                                      public QELDFaceSnapshotControllerObserver {
    KQ_CLASS(QELDFaceSnapshotClientHandler, KQObject)
public:
    static std::shared_ptr<QELDFaceSnapshotClientHandler> initWithConnectionSnapshotController(
        const std::shared_ptr<KQQIPCConnection>& connection,
        const std::shared_ptr<QELDFaceSnapshotController>& snapshotController);

    void registerForUpdates() override {}
    void updateAllSnapshots() override;
    void createFaceForPerformanceTesting(int64_t faceStyle) override;
    void requestSnapshotOfFace(std::shared_ptr<QELFace> face) override;
    void performAfterCompletingCurrentlyPendingSnapshots(std::function<void()> completion) override;
    void snapshotFaceOptionsCompletion(std::shared_ptr<QELFace> face, KQDictionary options,
                                       std::function<void(std::optional<KQData>)> completion) override;
    void snapshotLibrarySelectedFaceForDeviceUUIDOptionsCompletion(
        std::optional<KQUUID> deviceUUID, KQDictionary options,
        std::function<void(std::optional<KQData>)> completion) override;
    void faceSnapshotChangedForKey(const std::string& key) override;

    using InvalidationHandler = std::function<void(const std::shared_ptr<QELDFaceSnapshotClientHandler>&)>;
    void setInvalidationHandler(InvalidationHandler handler);
    const KQQueueRef& queue() const { return queue_; }

protected:
    QELDFaceSnapshotClientHandler() = default;

private:
    void _handleInvalidation();
    void _onQueueAsync(std::function<void()> block);
    std::shared_ptr<QELDFaceSnapshotController> currentController();

    std::mutex mutex_;
    // Weak: the connection holds the handler as its exported object until it is invalidated.
    std::weak_ptr<KQQIPCConnection> connection_;
    KQQueueRef queue_;
    std::shared_ptr<QELDFaceSnapshotController> snapshotController_;
    InvalidationHandler invalidationHandler_;
};

class QELDFaceSnapshotCoordinator : public KQObject, public KQQIPCListenerDelegate {
    KQ_CLASS(QELDFaceSnapshotCoordinator, KQObject)
public:
    // Once per process; later calls do nothing.
    static void runSnapshotServer();
    static std::shared_ptr<QELDFaceSnapshotCoordinator> sharedInstance();
    // Queues a refresh of every snapshot in the controller.
    static void updateAllSnapshots();
    // Test face: calls of updateAllSnapshots() in this process.
    static unsigned updateAllSnapshotsRequestCount();

    bool listenerShouldAcceptNewConnection(const std::shared_ptr<KQQIPCListener>& listener,
                                           const std::shared_ptr<KQQIPCConnection>& connection) override;
    const std::shared_ptr<QELDFaceSnapshotController>& snapshotController() const { return snapshotController_; }
    size_t clientCount();  // waits
    // Test face: refreshes of all this coordinator asked for, by any cause.
    unsigned refreshCountForTesting() const { return refreshes_.load(); }

protected:
    QELDFaceSnapshotCoordinator() = default;

private:
    void setUp();
    void _handleCalendarDayChangedNotification();
    void _handleCurrentLocaleDidChangeNotification();
    void _updateAllSnapshots();
    void _setupQIPCEventListner();

    std::set<std::shared_ptr<QELDFaceSnapshotClientHandler>> clients_;
    std::shared_ptr<QELDFaceSnapshotController> snapshotController_;
    KQQueueRef queue_;
    std::atomic<unsigned> refreshes_{0};
};
