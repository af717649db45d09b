#pragma once
// Camera capture: a session with presets, inputs and outputs; the default
// video device with its focus, exposure and white-balance modes under a
// configuration lock; a video data output that hands full-range bi-planar
// 4:2:0 samples to its delegate on a serial queue and drops a frame while the
// previous one is still being handled.
//
// Behind it a synthetic camera plays what "/etc/camera.plist" under the root
// lists (without the file there is no camera):
//   present                  false: no camera (default true)
//   position                 "back" (default) or "front"
//   frames                   array of frame files, or
//   folder                   a folder whose files are played in name order
//   interval                 seconds between frames (default 1/30)
//   runtimeErrorAfterFrame   after this many frames the session fails at run time
//   loop                     true: start again after the last frame (default false)
//   paced                    true: while the handler is busy the camera holds its next frame
//                            instead of moving on, so a slow handler still sees every frame
//                            in order (default false: late frames are dropped)
// Relative paths are taken from the "/etc" folder. Frame files are raw
// bi-planar files ("KQ420F" header, see KQCaptureWriteRawFrame) or PNG and
// JPEG images, converted by the full-range formula. Frames are timed by the
// dispatch clock, so tests play them in virtual time.
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/KQError.h"
#include "platform/core/KQObject.h"
#include "platform/dispatch/KQQueue.h"
#include "platform/graphics/GRImage.h"
#include "platform/media/KQSampleBuffer.h"

inline constexpr const char KQCaptureMediaTypeVideo[] = "vide";
inline constexpr const char KQCaptureSessionPreset1920x1080[] = "KQCaptureSessionPreset1920x1080";
inline constexpr const char KQCaptureSessionPresetMedium[] = "KQCaptureSessionPresetMedium";
inline constexpr const char KQCaptureSessionRuntimeErrorNotification[] = "KQCaptureSessionRuntimeErrorNotification";
inline constexpr const char KQCaptureSessionErrorKey[] = "KQCaptureSessionErrorKey";
inline constexpr const char KQCaptureErrorDomain[] = "KQCaptureErrorDomain";
inline constexpr const char KQCaptureConfigurationPath[] = "/etc/camera.plist";

enum class KQCaptureDevicePosition : int64_t { Unspecified = 0, Back = 1, Front = 2 };
enum class KQCaptureFocusMode : int64_t { Locked = 0, AutoFocus = 1, ContinuousAutoFocus = 2 };
enum class KQCaptureExposureMode : int64_t { Locked = 0, AutoExpose = 1, ContinuousAutoExposure = 2 };
enum class KQCaptureWhiteBalanceMode : int64_t { Locked = 0, AutoWhiteBalance = 1, ContinuousAutoWhiteBalance = 2 };
enum class KQCaptureAutoFocusRangeRestriction : int64_t { None = 0, Near = 1, Far = 2 };

struct KQCapturePoint {
    double x = 0.5, y = 0.5;
    bool operator==(const KQCapturePoint&) const = default;
};

class KQVideoCaptureDevice : public KQObject {
    KQ_CLASS(KQVideoCaptureDevice, KQObject)

public:
    // Nil without a camera.
    static std::shared_ptr<KQVideoCaptureDevice> defaultDeviceWithMediaType(const std::string& mediaType);

    KQCaptureDevicePosition position() const { return position_; }
    bool lockForConfiguration(KQErrorRef* error);
    void unlockForConfiguration();
    bool isLockedForConfiguration() const { return locked_; }

    bool isFocusModeSupported(KQCaptureFocusMode) const { return true; }
    bool isFocusPointOfInterestSupported() const { return true; }
    bool isExposureModeSupported(KQCaptureExposureMode) const { return true; }
    bool isExposurePointOfInterestSupported() const { return true; }
    bool isWhiteBalanceModeSupported(KQCaptureWhiteBalanceMode) const { return true; }
    bool isAutoFocusRangeRestrictionSupported() const { return true; }
    // Setters outside the configuration lock are programming errors (asserted).
    KQCaptureFocusMode focusMode() const { return focusMode_; }
    void setFocusMode(KQCaptureFocusMode mode);
    KQCapturePoint focusPointOfInterest() const { return focusPoint_; }
    void setFocusPointOfInterest(KQCapturePoint point);
    KQCaptureExposureMode exposureMode() const { return exposureMode_; }
    void setExposureMode(KQCaptureExposureMode mode);
    KQCapturePoint exposurePointOfInterest() const { return exposurePoint_; }
    void setExposurePointOfInterest(KQCapturePoint point);
    KQCaptureWhiteBalanceMode whiteBalanceMode() const { return whiteBalanceMode_; }
    void setWhiteBalanceMode(KQCaptureWhiteBalanceMode mode);
    KQCaptureAutoFocusRangeRestriction autoFocusRangeRestriction() const { return rangeRestriction_; }
    void setAutoFocusRangeRestriction(KQCaptureAutoFocusRangeRestriction restriction);
    // "<KQCaptureDeviceFormat: 'vide'/'420f' 1920x1080>", from the first frame.
    std::string activeFormat() const;

    // The synthetic camera's plan.
    const std::vector<std::string>& _framePaths() const { return frames_; }
    double _interval() const { return interval_; }
    int64_t _runtimeErrorAfterFrame() const { return runtimeErrorAfter_; }
    bool _loops() const { return loop_; }
    bool _paced() const { return paced_; }

protected:
    KQVideoCaptureDevice() = default;

private:
    void requireLock() const;
    KQCaptureDevicePosition position_ = KQCaptureDevicePosition::Back;
    bool locked_ = false;
    KQCaptureFocusMode focusMode_ = KQCaptureFocusMode::Locked;
    KQCaptureExposureMode exposureMode_ = KQCaptureExposureMode::Locked;
    KQCaptureWhiteBalanceMode whiteBalanceMode_ = KQCaptureWhiteBalanceMode::Locked;
    KQCaptureAutoFocusRangeRestriction rangeRestriction_ = KQCaptureAutoFocusRangeRestriction::None;
    KQCapturePoint focusPoint_, exposurePoint_;
    std::vector<std::string> frames_;
    double interval_ = 1.0 / 30;
    int64_t runtimeErrorAfter_ = -1;
    bool loop_ = false;
    bool paced_ = false;
};
using KQVideoCaptureDeviceRef = std::shared_ptr<KQVideoCaptureDevice>;

class KQCaptureDeviceInput : public KQObject {
    KQ_CLASS(KQCaptureDeviceInput, KQObject)

public:
    // Nil with an error for a nil device.
    static std::shared_ptr<KQCaptureDeviceInput> deviceInputWithDevice(const KQVideoCaptureDeviceRef& device, KQErrorRef* error);
    const KQVideoCaptureDeviceRef& device() const { return device_; }

protected:
    KQCaptureDeviceInput() = default;

private:
    KQVideoCaptureDeviceRef device_;
};
using KQCaptureDeviceInputRef = std::shared_ptr<KQCaptureDeviceInput>;

class KQCaptureVideoDataOutput;
class KQCaptureConnection : public KQObject {
    KQ_CLASS(KQCaptureConnection, KQObject)
public:
    static std::shared_ptr<KQCaptureConnection> init() { return std::shared_ptr<KQCaptureConnection>(new KQCaptureConnection()); }
protected:
    KQCaptureConnection() = default;
};

class KQCaptureVideoDataOutputSampleBufferDelegate {
public:
    virtual ~KQCaptureVideoDataOutputSampleBufferDelegate() = default;
    virtual void captureOutputDidOutputSampleBufferFromConnection(KQCaptureVideoDataOutput& output,
                                                                  const KQSampleBufferRef& sampleBuffer,
                                                                  KQCaptureConnection& connection) = 0;
};

class KQCaptureVideoDataOutput : public KQObject {
    KQ_CLASS(KQCaptureVideoDataOutput, KQObject)

public:
    static std::shared_ptr<KQCaptureVideoDataOutput> init();
    bool alwaysDiscardsLateVideoFrames() const { return discardsLate_; }
    void setAlwaysDiscardsLateVideoFrames(bool discards) { discardsLate_ = discards; }
    // Only GRPixelFormat420YpCbCr8BiPlanarFullRange is delivered.
    uint32_t pixelFormatType() const { return pixelFormat_; }
    void setPixelFormatType(uint32_t format) { pixelFormat_ = format; }
    void setSampleBufferDelegateQueue(std::weak_ptr<KQCaptureVideoDataOutputSampleBufferDelegate> delegate, KQQueueRef queue);
    std::shared_ptr<KQCaptureVideoDataOutputSampleBufferDelegate> sampleBufferDelegate() const { return delegate_.lock(); }
    const KQQueueRef& sampleBufferCallbackQueue() const { return queue_; }
    // Frames delivered and frames dropped as late.
    uint64_t _deliveredCount() const { return delivered_; }
    uint64_t _droppedCount() const { return dropped_; }

protected:
    KQCaptureVideoDataOutput() = default;

private:
    friend class KQCaptureSession;
    bool discardsLate_ = true;
    uint32_t pixelFormat_ = 0;
    std::weak_ptr<KQCaptureVideoDataOutputSampleBufferDelegate> delegate_;
    KQQueueRef queue_;
    // Set on the timer's thread, cleared on the delegate's queue.
    std::shared_ptr<std::atomic<bool>> busy_ = std::make_shared<std::atomic<bool>>(false);
    uint64_t delivered_ = 0, dropped_ = 0;
};
using KQCaptureVideoDataOutputRef = std::shared_ptr<KQCaptureVideoDataOutput>;

class KQCaptureSession : public KQObject {
    KQ_CLASS(KQCaptureSession, KQObject)

public:
    static std::shared_ptr<KQCaptureSession> init();
    ~KQCaptureSession() override;

    void beginConfiguration() { configuring_ = true; }
    void commitConfiguration() { configuring_ = false; }
    bool canSetSessionPreset(const std::string& preset) const;
    const std::string& sessionPreset() const { return preset_; }
    void setSessionPreset(const std::string& preset);
    bool canAddInput(const KQCaptureDeviceInputRef& input) const { return input && !input_; }
    void addInput(const KQCaptureDeviceInputRef& input);
    bool canAddOutput(const KQCaptureVideoDataOutputRef& output) const { return output && !output_; }
    void addOutput(const KQCaptureVideoDataOutputRef& output);
    const KQCaptureDeviceInputRef& input() const { return input_; }
    const KQCaptureVideoDataOutputRef& output() const { return output_; }

    // Plays the device's frames to the output until stopped, the frames end or a runtime error.
    void startRunning();
    void stopRunning();
    bool isRunning() const;

    // Presets the synthetic camera refuses (tests of the fallback).
    static void _setRefusedPresets(std::vector<std::string> presets);

protected:
    KQCaptureSession() = default;

private:
    struct Player;
    void scheduleNext(std::shared_ptr<Player> player);
    std::string preset_ = KQCaptureSessionPresetMedium;
    bool configuring_ = false;
    KQCaptureDeviceInputRef input_;
    KQCaptureVideoDataOutputRef output_;
    std::shared_ptr<Player> player_;
};
using KQCaptureSessionRef = std::shared_ptr<KQCaptureSession>;

// Frame files of the synthetic camera.
// Raw bi-planar: "KQ420F" + width and height (32-bit little endian), then
// width × height luma bytes, then the interleaved chroma rows (width bytes
// each, height / 2 rounded up rows).
bool KQCaptureWriteRawFrame(const std::string& path, GRPixelBuffer& buffer);
// A full-range bi-planar buffer of the file (raw, PNG or JPEG); nil when it does not read.
GRPixelBufferRef KQCaptureReadFrameFile(const std::string& path);
// RGB to full-range bi-planar 4:2:0 (chroma averaged over each 2 × 2 block).
GRPixelBufferRef KQCaptureBufferFromImage(const GRImage& image);
