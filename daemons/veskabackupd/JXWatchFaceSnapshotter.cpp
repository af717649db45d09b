#include "daemons/veskabackupd/JXWatchFaceSnapshotter.h"

#include "platform/dispatch/KQSemaphore.h"
#include "platform/fs/KQBitmapStore.h"
#include "platform/fs/KQFileManager.h"
#include "platform/kits/backup/JXManager.h"
#include "platform/kits/faces/QELFaceSnapshots.h"

KQ_REGISTER_CLASS(JXWatchFaceSnapshotter)

namespace {

KQData snapshotPNG(const KQUUID& pairingID) {
    if (!QELFaceSnapshotClient::sharedInstance()) {
        KQLogError(JXLogDaemon(), "Failed to instantiate the Face Snapshot singleton");
        return {};
    }
    auto snapshotter = JXWatchFaceSnapshotter::initWithPairingID(pairingID);
    JXWatchFaceSnapshotter::Image image = snapshotter->snapshotImage();
    if (!image) {
        KQLogError(JXLogDaemon(), "Failed to retrieve the watch face snapshot");
        return {};
    }
    KQData png = QELSnapshotImagePNGData(*image);
    if (png.empty()) KQLogError(JXLogDaemon(), "Failed to retrieve the PNG representation of the snapshot");
    return png;
}

}  // namespace

KQErrorRef JXWatchFaceSnapshotter::captureWatchFaceForPairingIDToFilePath(const KQUUID& pairingID, const std::string& path) {
    KQData png = snapshotPNG(pairingID);
    if (png.empty()) return nullptr;
    KQErrorRef error;
    if (!KQFileManager::defaultManager()->writeData(
            png, path, KQDataWritingAtomic | KQDataWritingFileProtectionCompleteUntilFirstUserAuthentication, &error)) {
        KQLogError(JXLogDaemon(), "Failed to write clock face data (%lu bytes) to (%{public}@) with error: (%{public}@)",
                   static_cast<unsigned long>(png.size()), path, error ? error->description() : std::string());
        return error;
    }
    return nullptr;
}

std::shared_ptr<JXWatchFaceSnapshotter> JXWatchFaceSnapshotter::initWithPairingID(const KQUUID& pairingID) {
    auto snapshotter = std::shared_ptr<JXWatchFaceSnapshotter>(new JXWatchFaceSnapshotter());
    snapshotter->pairingID_ = pairingID;
    KQQueueAttributes attributes = KQQueueAttributes::autoreleasing();
    attributes.qos = KQQoS::Utility;
    snapshotter->queue_ = KQQueue::serial("com.orvane.VeskaBackup.snapshotter", attributes);
    snapshotter->snapshotProvider_ = QELLibrarySelectedFaceSnapshotProvider::initWithDeviceUUID(pairingID);
    snapshotter->snapshotProvider_->setDelegate(std::static_pointer_cast<JXWatchFaceSnapshotter>(snapshotter));
    return snapshotter;
}

JXWatchFaceSnapshotter::Image JXWatchFaceSnapshotter::snapshotImage() {
    KQLogDefault(JXLogDaemon(), "Requesting face snapshot from QEL");
    auto done = KQSemaphore::create(0);
    auto slot = std::make_shared<Image>();
    snapshotImageWithBlock([done, slot](Image image) {
        *slot = std::move(image);
        done->signal();
    });
    if (!done->wait(kSnapshotWaitSeconds)) {
        KQLogError(JXLogDaemon(), "Timed out waiting for snapshot from QEL");
        return nullptr;
    }
    return *slot;
}

void JXWatchFaceSnapshotter::snapshotImageWithBlock(std::function<void(Image)> block) {
    auto self = std::static_pointer_cast<JXWatchFaceSnapshotter>(shared_from_this());
    queue_->async([self, block = std::move(block)] { self->snapshotBlocks_.push_back(block); });
    if (Image image = snapshotProvider_->snapshotImage()) {
        KQLogDefault(JXLogDaemon(), "Face snapshot received from QEL inline");
        deliver(std::move(image));
    }
}

void JXWatchFaceSnapshotter::snapshotImageUpdated(Image image) {
    KQLogDefault(JXLogDaemon(), "Face snapshot received from QEL via delegate call");
    deliver(std::move(image));
}

void JXWatchFaceSnapshotter::deliver(Image image) {
    auto self = std::static_pointer_cast<JXWatchFaceSnapshotter>(shared_from_this());
    queue_->async([self, image = std::move(image)] {
        auto blocks = std::move(self->snapshotBlocks_);
        self->snapshotBlocks_.clear();
        for (auto& block : blocks) block(image);
    });
}
