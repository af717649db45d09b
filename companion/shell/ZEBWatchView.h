#pragma once

// A watch with its current face on the screen: a live snapshot of the face
// selected in its library (kept in a screen cache for the next view), or the
// active-face picture in its pairing data store. Main thread only.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/core/KQCache.h"
#include "platform/kits/faces/QELFaceSnapshotInterfaces.h"
#include "platform/kits/registry/VXPairedDeviceRegistry.h"
#include "platform/settingskit/XKTWatchView.h"

class ZEBWatchView : public XKTWatchView, public QELLibrarySelectedFaceSnapshotProviderDelegate {
    KQ_CLASS(ZEBWatchView, XKTWatchView)

public:
    static std::shared_ptr<ZEBWatchView> initWithStyle(int64_t style);

    // Face pictures by "<pairing ID>.<style>", for as many watches as can pair plus one.
    static KQCache<std::string, UXImageRef>& _screenCache();

    const VXPairedDeviceRegistry::DeviceRef& associatedDevice() const { return associatedDevice_; }
    void setAssociatedDevice(VXPairedDeviceRegistry::DeviceRef device);
    // 0: a plain screen; 1: the face multiplied into the illustration.
    uint64_t screenStyle() const { return screenStyle_; }
    void setScreenStyle(uint64_t style);
    const std::optional<std::string>& watchFaceFilePath() const { return watchFaceFilePath_; }
    void setWatchFaceFilePath(std::optional<std::string> path);
    const std::shared_ptr<QELLibrarySelectedFaceSnapshotProvider>& snapshotProvider() const { return snapshotProvider_; }
    void setSnapshotProvider(std::shared_ptr<QELLibrarySelectedFaceSnapshotProvider> provider) {
        snapshotProvider_ = std::move(provider);
    }

    // A picture of the app's resources on the screen in place of the face ("DeviceAssets/..."); empty clears it.
    const std::string& screenImageName() const { return screenImageName_; }
    void setScreenImageName(const std::string& name);

    void applyScreenStyle();
    void updateWatchFace();
    XKTVariantSize deviceSize() const override;
    // Any thread: the face is updated on the main queue.
    void snapshotImageUpdated(std::shared_ptr<const KQBitmap> image) override;

protected:
    ZEBWatchView() = default;

private:
    UXImageRef faceFromFile() const;

    VXPairedDeviceRegistry::DeviceRef associatedDevice_;
    uint64_t screenStyle_ = 0;
    std::optional<std::string> watchFaceFilePath_;
    std::string screenImageName_;
    std::shared_ptr<QELLibrarySelectedFaceSnapshotProvider> snapshotProvider_;
};
