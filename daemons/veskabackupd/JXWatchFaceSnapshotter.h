#pragma once

// The picture of a watch's active face for a backup: the face library's
// selected-face snapshot, asked of the watch-face framework's provider and
// written as a PNG file. Waits at most three seconds for it.

#include <functional>
#include <optional>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/KQError.h"
#include "platform/core/KQObject.h"
#include "platform/core/KQUUID.h"
#include "platform/dispatch/KQQueue.h"
#include "platform/kits/faces/QELFaceSnapshotInterfaces.h"

class JXWatchFaceSnapshotter : public KQObject, public QELLibrarySelectedFaceSnapshotProviderDelegate {
    KQ_CLASS(JXWatchFaceSnapshotter, KQObject)

public:
    using Image = std::shared_ptr<const KQBitmap>;
    static constexpr double kSnapshotWaitSeconds = 3.0;

    // Nil when the file was written or no snapshot could be had; only a failed write is an error.
    static KQErrorRef captureWatchFaceForPairingIDToFilePath(const KQUUID& pairingID, const std::string& path);

    static std::shared_ptr<JXWatchFaceSnapshotter> initWithPairingID(const KQUUID& pairingID);

    Image snapshotImage();
    void snapshotImageWithBlock(std::function<void(Image)> block);
    void snapshotImageUpdated(Image image) override;

    const KQUUID& pairingID() const { return pairingID_; }
    const std::shared_ptr<QELLibrarySelectedFaceSnapshotProvider>& snapshotProvider() const { return snapshotProvider_; }
    // Read on queue() only, as the blocks are kept there.
    const std::vector<std::function<void(Image)>>& snapshotBlocks() const { return snapshotBlocks_; }
    const KQQueueRef& queue() const { return queue_; }

protected:
    JXWatchFaceSnapshotter() = default;

private:
    void deliver(Image image);

    KQUUID pairingID_;
    std::shared_ptr<QELLibrarySelectedFaceSnapshotProvider> snapshotProvider_;
    std::vector<std::function<void(Image)>> snapshotBlocks_;  // on queue_ only
    KQQueueRef queue_;
};
