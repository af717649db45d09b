#pragma once
// The camera view of the camera pairing page: runs the back camera, feeds
// each frame's chroma plane (and two smaller levels) to the pattern reader
// until the payload is complete, hands it to the delegate as text, and gives
// every frame to the wrist and crown detector.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "companion/camerapairing/ZEBWristAttributeVisualDetector.h"
#include "companion/camerapairing/ZEBWristDetectionHUD.h"
#include "companion/camerapairing/decoder/PatternReader.h"
#include "platform/core/KQError.h"
#include "platform/dispatch/KQQueue.h"
#include "platform/graphics/GRPixelBuffer.h"
#include "platform/media/KQCapture.h"
#include "platform/media/MDAssetWriter.h"
#include "platform/notify/KQNotificationCenter.h"
#include "platform/ui/UXGestureRecognizer.h"
#include "platform/ui/UXLayer.h"
#include "platform/ui/UXView.h"

inline constexpr const char ZEBMagicCodeScannerErrorDomain[] = "com.orvane.Zizazi";
inline constexpr const char ZEBMagicCodeDidDecodeNotification[] = "ZEBMagicCodeDidDecodeNotification";
inline constexpr const char ZEBCameraHitRuntimeError[] = "ZEBCameraHitRuntimeError";
// User-info key of the progress (percent) in ZEBMagicCodeDidDecodeNotification.
inline constexpr const char ZEBMagicCodeProgressKey[] = "progress";

class ZEBMagicCodeScannerDelegate {
public:
    virtual ~ZEBMagicCodeScannerDelegate() = default;
    virtual void receivedData(const std::string& text) = 0;
};

// Level sizes for a frame of fw × fh: at most two, each smaller than the last.
std::vector<GRSize> ZEBPyramidLevelSizes(size_t fw, size_t fh);
KQErrorRef ZEBMagicCodeScannerError(int64_t code);

class ZEBMagicCodeScanner : public UXView, public KQCaptureVideoDataOutputSampleBufferDelegate {
    KQ_CLASS(ZEBMagicCodeScanner, UXView)

public:
    static std::shared_ptr<ZEBMagicCodeScanner> initWithFrame(GRRect frame);
    ~ZEBMagicCodeScanner() override;
    // The camera's preview fills the scanner at whatever size it is laid out.
    void layoutSubviews() override;

    // Nil when the camera is usable; an error of code 0, 1 or 2 otherwise.
    KQErrorRef setupCameraSession();
    void setCameraAttributes();
    // The attributes again, with no implicit animation of the preview while the device reconfigures.
    void _changeCameraConfiguration();
    void startRunning();
    void stopRunning();
    // The capture session failed: the scanner fades out and drops the session.
    void handleRuntimeError(const KQNotification& notification);

    // The scan recording (internal user studies): the writer's one video
    // input, a frame appended once the recording has begun, the input closed.
    void setupAssetWriterIfNeeded();
    void writeSampleBufferOfType(const KQSampleBuffer& sample, const std::string& mediaType);
    void closeWriter();
    const MDAssetWriterRef& assetWriter() const { return assetWriter_; }
    const MDAssetWriterInputRef& assetWriterInput() const { return assetWriterInput_; }
    bool hasBegunCapture() const { return hasBegunCapture_; }

    void captureOutputDidOutputSampleBufferFromConnection(KQCaptureVideoDataOutput& output,
                                                          const KQSampleBufferRef& sampleBuffer,
                                                          KQCaptureConnection& connection) override;

    bool isScanningForCode() const { return scanning_; }
    void setIsScanningForCode(bool scanning) { scanning_ = scanning; }
    bool isClosingCapture() const { return closing_; }
    bool canUseCamera() const { return canUseCamera_; }
    bool showLensHUD() const { return showLensHUD_; }
    bool lensOnlyMode() const { return lensOnlyMode_; }
    bool lensCollectorMode() const { return lensCollectorMode_; }
    bool shouldCaptureMagicCodeScan() const { return shouldCapture_; }
    void setDelegate(std::weak_ptr<ZEBMagicCodeScannerDelegate> delegate) { delegate_ = std::move(delegate); }
    const ZEBWristAttributeVisualDetectorRef& detector() const { return detector_; }
    void setDetector(ZEBWristAttributeVisualDetectorRef detector) { detector_ = std::move(detector); }
    const KQCaptureSessionRef& session() const { return session_; }
    const KQVideoCaptureDeviceRef& device() const { return device_; }
    const std::shared_ptr<UXLayer>& previewLayer() const { return previewLayer_; }
    const std::shared_ptr<UXLayer>& progressLayer() const { return progressLayer_; }
    const std::shared_ptr<UXLayer>& progressBGLayer() const { return progressBGLayer_; }
    const std::shared_ptr<ZEBWristDetectionHUD>& mlHUD() const { return mlHUD_; }
    const KQQueueRef& queue() const { return queue_; }
    uint32_t missWmCount() const { return missWmCount_; }
    double nextFrameTime() const { return nextFrameTime_; }
    float lastWmProgress() const { return lastWmProgress_; }
    const std::vector<GRPixelBufferRef>& pixelBufferPyramidArray() const { return levels_; }
    HCImagePerspectiveReader* reader() const { return reader_.get(); }
    void toggleDebugUI(UXGestureRecognizer& recognizer);

protected:
    ZEBMagicCodeScanner() = default;

private:
    void handleFrame(const KQSampleBuffer& sample);
    void createPyramidBuffers(GRPixelBuffer& frame);
    void fillPyramidBuffers(GRPixelBuffer& frame);
    void completePayload(double stamp);
    void deliverPayload(const std::string& text);

    KQCaptureSessionRef session_;
    KQVideoCaptureDeviceRef device_;
    std::shared_ptr<UXLayer> previewLayer_;
    MDAssetWriterRef assetWriter_;
    MDAssetWriterInputRef assetWriterInput_;
    bool shouldCapture_ = false, hasBegunCapture_ = false, closing_ = false;
    KQQueueRef queue_;
    KQCaptureVideoDataOutputRef output_;
    std::unique_ptr<HCImagePerspectiveReader> reader_;
    uint64_t readerUVWidth_ = 0, readerUVHeight_ = 0, readerUVBytesPerRow_ = 0;
    std::vector<GRPixelBufferRef> levels_;
    GRPixelTransferSessionRef transfer_;
    double lastWmTime_ = 0, lastFrameTime_ = 0, lastPayloadTime_ = 0, nextFrameTime_ = 0;
    float lastWmProgress_ = 0;
    uint32_t missWmCount_ = 0;
    bool canUseCamera_ = false, scanning_ = false;
    bool showLensHUD_ = false, lensOnlyMode_ = false, lensCollectorMode_ = false;
    std::weak_ptr<ZEBMagicCodeScannerDelegate> delegate_;
    ZEBWristAttributeVisualDetectorRef detector_;
    std::shared_ptr<UXTapGestureRecognizer> debugUIRecognizer_;
    std::shared_ptr<UXLayer> progressBGLayer_, progressLayer_;
    std::shared_ptr<ZEBWristDetectionHUD> mlHUD_;
    KQObserverToken runtimeErrorToken_;
};
