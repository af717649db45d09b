/*
 * Runs the camera, searches the chroma plane of its frames for blocks of a coded payload and hands
 * the finished text to a delegate. setupCameraSession has to succeed before startRunning can start
 * the session; frames then arrive at captureOutputDidOutputSampleBufferFromConnection and pass to
 * handleFrame, which feeds the detector, the optional recording and the reader in turn. Progress
 * builds up in the reader over many frames until completePayload checks the text and
 * deliverPayload sends it. scanning_ pauses intake, while closing_ ends it once a payload has been
 * accepted.
 */
#include "companion/camerapairing/ZEBMagicCodeScanner.h"

#include <algorithm>
#include <cmath>

#include "companion/camerapairing/ZEBCameraPairingLog.h"
#include "companion/camerapairing/ZEBMLCaptureDisclosure.h"
#include "companion/internal/ZEBInternalUserStudyAssetManager.h"
#include "companion/shell/ZEBPreferencesAppController.h"
#include "companion/shell/ZEBUtilities.h"
#include "platform/core/KQDate.h"
#include "platform/fs/KQRoot.h"
#include "platform/media/preview/KQCaptureVideoPreviewLayer.h"
#include "platform/prefs/KQUserDefaults.h"
#include "platform/ui/UXColor.h"
#include "platform/ui/UXScreen.h"

KQ_REGISTER_CLASS(ZEBMagicCodeScanner)

namespace {
double now() { return KQDate::now().timeIntervalSinceReferenceDate(); }
bool appDefault(const char* key) { return KQUserDefaults::initWithSuiteName(ZEBAppDefaultsDomain)->boolForKey(key); }

// Valid UTF-8 (no overlongs, no surrogates, at most U+10FFFF).
bool isValidUTF8(const std::string& text) {
    const auto* s = reinterpret_cast<const unsigned char*>(text.data());
    size_t i = 0, n = text.size();
    while (i < n) {
        unsigned char c = s[i];
        size_t extra;
        uint32_t cp;
        if (c < 0x80) { ++i; continue; }
        // The lead byte gives the count of continuation bytes and its own low bits; for 0xC3 0xA9,
        // extra is 1 and cp goes from 3 to (3 << 6) | 0x29 = 0xE9.
        if ((c & 0xE0) == 0xC0) extra = 1, cp = c & 0x1F;
        else if ((c & 0xF0) == 0xE0) extra = 2, cp = c & 0x0F;
        else if ((c & 0xF8) == 0xF0) extra = 3, cp = c & 0x07;
        else return false;
        if (i + extra >= n) return false;
        for (size_t k = 1; k <= extra; ++k) {
            if ((s[i + k] & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (s[i + k] & 0x3F);
        }
        if ((extra == 1 && cp < 0x80) || (extra == 2 && cp < 0x800) || (extra == 3 && cp < 0x10000) || cp > 0x10FFFF ||
            (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        i += extra + 1;
    }
    return true;
}
}  // namespace

KQErrorRef ZEBMagicCodeScannerError(int64_t code) {
    const char* text = code == 0 ? "Failed to get camera." : code == 1 ? "Could only get front camera."
                       : code == 2 ? "failed to get input device." : "Unknown Errror";
    return KQError::errorWithDomain(ZEBMagicCodeScannerErrorDomain, code, KQDictionary{{KQLocalizedDescriptionKey, text}});
}

// Sizes for at most two reduced copies of the frame, at 1/1.3 and 1/1.69 of its width and height,
// each side rounded up to a multiple of 16. For 1920x1080 this gives 1488x832 (from 1477x831) and
// 1136x640 (from 1136x639).
std::vector<GRSize> ZEBPyramidLevelSizes(size_t fw, size_t fh) {
    std::vector<GRSize> sizes;
    float s = 1.3f;
    auto size = [&](size_t full) {
        size_t v = size_t(double(full) / double(s) + 0.5);
        return (v + 15) / 16 * 16;
    };
    size_t w = size(fw), h = size(fh);
    // A small frame may not shrink at all once rounded up: a side of 16 becomes 12 and then 16
    // again. The list then stays empty and handleFrame searches just the full frame.
    if (!(h < fh && w < fw && w >= 1 && h >= 1)) return sizes;
    // A level needs a shorter side of at least 64 and, by the check below, must be smaller than
    // the one before in both directions.
    while (sizes.size() < 2 && std::min(w, h) >= 64) {
        sizes.push_back({double(w), double(h)});
        s *= 1.3f;
        const size_t nw = size(fw), nh = size(fh);
        if (!(nw < w && nh < h && nw > 0 && nh > 0)) break;
        w = nw, h = nh;
    }
    return sizes;
}

std::shared_ptr<ZEBMagicCodeScanner> ZEBMagicCodeScanner::initWithFrame(GRRect frame) {
    auto scanner = std::shared_ptr<ZEBMagicCodeScanner>(new ZEBMagicCodeScanner());
    scanner->setFrame(frame);
    std::weak_ptr<ZEBMagicCodeScanner> weak = scanner;
    // The gesture that reveals the progress bar exists only with this default set; the bar itself
    // is built and updated in either case, hidden.
    if (appDefault("ZEBEnableInternalUI")) {
        scanner->debugUIRecognizer_ = UXTapGestureRecognizer::initWithAction([weak](UXGestureRecognizer& r) {
            if (auto strong = weak.lock()) strong->toggleDebugUI(r);
        });
        scanner->debugUIRecognizer_->setNumberOfTapsRequired(2);
        scanner->addGestureRecognizer(scanner->debugUIRecognizer_);
    }
    const GRRect screen = UXScreen::mainScreen()->bounds();
    const double sh = screen.size.height, sw = screen.size.width;
    scanner->progressBGLayer_ = UXLayer::layer();
    scanner->progressBGLayer_->setFrame({{0, sh - 25}, {sw, 25}});
    scanner->progressBGLayer_->setBackgroundColor(UXColor::colorWithWhiteAlpha(1, 0.25));
    scanner->progressBGLayer_->setHidden(true);
    scanner->progressLayer_ = UXLayer::layer();
    scanner->progressLayer_->setFrame({{0, sh - 25}, {0, 25}});
    scanner->progressLayer_->setBackgroundColor(UXColor::colorWithRedGreenBlueAlpha(0, 1, 0, 1));
    scanner->progressLayer_->setHidden(true);
    scanner->layer()->addSublayer(scanner->progressBGLayer_);
    scanner->layer()->addSublayer(scanner->progressLayer_);
    // Collector mode implies the other two, and lens-only mode implies the HUD. In lens-only mode
    // handleFrame does not call completePayload, so no text reaches the delegate.
    scanner->lensCollectorMode_ = appDefault("LensCollector");
    if (scanner->lensCollectorMode_) {
        scanner->lensOnlyMode_ = scanner->showLensHUD_ = true;
    } else {
        scanner->lensOnlyMode_ = appDefault("LensMode");
        scanner->showLensHUD_ = scanner->lensOnlyMode_ || appDefault("LensHUD");
    }
    if (scanner->showLensHUD_) {
        scanner->mlHUD_ = ZEBWristDetectionHUD::initWithFrame(screen);
        scanner->mlHUD_->setAlpha(0.5);
        scanner->addSubview(scanner->mlHUD_);
    }
    // The detector comes from the setup controller and may be missing; uses of detector_ below
    // test it first.
    if (auto app = ZEBPreferencesAppController::shared())
        if (auto setup = app->setupController()) scanner->detector_ = setup->visualDetector();
    return scanner;
}

void ZEBMagicCodeScanner::layoutSubviews() {
    UXView::layoutSubviews();
    if (previewLayer_) previewLayer_->setFrame({{0, 0}, bounds().size});
}

ZEBMagicCodeScanner::~ZEBMagicCodeScanner() {
    KQNotificationCenter::defaultCenter().removeObserver(runtimeErrorToken_);
    if (session_) session_->stopRunning();
}

void ZEBMagicCodeScanner::toggleDebugUI(UXGestureRecognizer&) {
    const bool hidden = !progressLayer_->isHidden();
    progressLayer_->setHidden(hidden);
    progressBGLayer_->setHidden(hidden);
}

// Returns null on success. The first successful call builds the session; later calls only put the
// preview back in place, until a runtime error clears session_. That field is assigned after the
// last step that can return an error, so after a failure the next call builds a new session from
// the start.
KQErrorRef ZEBMagicCodeScanner::setupCameraSession() {
    if (!session_) {
        queue_ = KQQueue::serial("com.orvane.Inbrin");
        output_ = KQCaptureVideoDataOutput::init();
        // Creating a writer takes two more conditions than shouldCapture_: a study bundle and a
        // disclosure that has not been declined. shouldCapture_ can therefore be true with no
        // writer, which is why the writing code tests assetWriter_ too.
        shouldCapture_ = ZEBIsCameraUserTesting() || ZEBIsInternalNonAutomationInstall();
        if (shouldCapture_ && ZEBInternalUserStudyAssetManager::detailBundle() &&
            ZEBMLCaptureDisclosureController::disclosureEffectivelyAccepted()) {
            KQLogDefault(zeb_camera_log(), "ZEBMagicCodeScanner: Is Internal Device...");
            if (!assetWriter_) {
                // The study names a system path; like every system path it lives under the root.
                const auto file = ZEBInternalUserStudyAssetManager::filePath();
                const auto url = file ? KQURL::URLWithString(*file) : std::nullopt;
                KQErrorRef error;
                if (url && url->isFileURL())
                    assetWriter_ = MDAssetWriter::assetWriterWithURLFileType(
                        KQURL::fileURLWithPath(KQRoot::resolve(url->path())), MDFileTypeMPEG4, &error);
                KQLogDefault(zeb_camera_log(), "ZEBMagicCodeScanner: Created AssetWriter %{public}s",
                             assetWriter_ ? assetWriter_->description().c_str() : "(null)");
                if (assetWriter_ && !error) {
                    setupAssetWriterIfNeeded();
                    assetWriter_->addInput(assetWriterInput_);
                }
            }
        }
        auto session = KQCaptureSession::init();
        session->beginConfiguration();
        // Frames that arrive while the queue is busy are dropped, so slow decoding does not build
        // up a backlog.
        output_->setAlwaysDiscardsLateVideoFrames(true);
        // handleFrame reads plane 1, so the output needs a two-plane format with chroma apart from
        // luma.
        output_->setPixelFormatType(GRPixelFormat420YpCbCr8BiPlanarFullRange);
        output_->setSampleBufferDelegateQueue(std::dynamic_pointer_cast<ZEBMagicCodeScanner>(shared_from_this()), queue_);
        device_ = KQVideoCaptureDevice::defaultDeviceWithMediaType(KQCaptureMediaTypeVideo);
        if (!device_) {
            KQLogDefault(zeb_camera_log(), "failed to get camera");
            return ZEBMagicCodeScannerError(0);
        }
        if (device_->position() == KQCaptureDevicePosition::Front) {
            KQLogDefault(zeb_camera_log(), "could only get front camera");
            return ZEBMagicCodeScannerError(1);
        }
        KQErrorRef inputError;
        auto input = KQCaptureDeviceInput::deviceInputWithDevice(device_, &inputError);
        if (!input || inputError) {
            KQLogDefault(zeb_camera_log(), " failed to get input device");
            return ZEBMagicCodeScannerError(2);
        }
        session->addOutput(output_);
        session->addInput(input);
        session->setSessionPreset(session->canSetSessionPreset(KQCaptureSessionPreset1920x1080)
                                      ? KQCaptureSessionPreset1920x1080
                                      : KQCaptureSessionPresetMedium);
        session->commitConfiguration();
        session_ = session;
        auto preview = KQCaptureVideoPreviewLayer::layerWithSession(session_);
        preview->setVideoGravity(KQLayerVideoGravityResizeAspectFill);
        previewLayer_ = preview;
        setCameraAttributes();
    }
    // The preview goes beneath every other layer (sublayer 0).
    previewLayer_->removeFromSuperlayer();
    // The preview was taken out first, so this list holds only the others; adding them back in
    // order after the preview keeps their own stacking.
    const auto others = layer()->sublayers();
    for (const auto& other : others) other->removeFromSuperlayer();
    layer()->addSublayer(previewLayer_);
    for (const auto& other : others) layer()->addSublayer(other);
    previewLayer_->setFrame({{0, 0}, layer()->bounds().size});
    KQLogDefault(zeb_camera_log(), "activeFormat: %{public}s", device_->activeFormat().c_str());
    // startRunning and stopRunning need both this flag and session_, since a runtime error clears
    // session_ alone.
    canUseCamera_ = true;
    return nullptr;
}

void ZEBMagicCodeScanner::setCameraAttributes() {
    // Without the configuration lock the settings are left as they are. Each one is applied only
    // if the device reports support for it, and a point of interest goes in before the mode that
    // uses it.
    if (!device_ || !device_->lockForConfiguration(nullptr)) return;
    const KQCapturePoint centre{double(0.501f), double(0.501f)};
    if (device_->isFocusModeSupported(KQCaptureFocusMode::ContinuousAutoFocus)) {
        device_->setFocusPointOfInterest(centre);
        device_->setFocusMode(KQCaptureFocusMode::ContinuousAutoFocus);
    }
    if (device_->isAutoFocusRangeRestrictionSupported())
        device_->setAutoFocusRangeRestriction(KQCaptureAutoFocusRangeRestriction::Near);
    if (device_->isWhiteBalanceModeSupported(KQCaptureWhiteBalanceMode::ContinuousAutoWhiteBalance))
        device_->setWhiteBalanceMode(KQCaptureWhiteBalanceMode::ContinuousAutoWhiteBalance);
    if (device_->isExposureModeSupported(KQCaptureExposureMode::ContinuousAutoExposure)) {
        device_->setExposurePointOfInterest(centre);
        device_->setExposureMode(KQCaptureExposureMode::ContinuousAutoExposure);
    }
    device_->unlockForConfiguration();
}

void ZEBMagicCodeScanner::setupAssetWriterIfNeeded() {
    if (assetWriterInput_) return;
    // 736x414 keeps the 16:9 shape of the 1920x1080 preset. 120 frames between key frames is two
    // seconds at the expected 60 a second, and 31457280 is 30 * 1024 * 1024.
    const KQDictionary compression{{MDVideoAverageBitRateKey, int64_t(31457280)},
                                   {MDVideoExpectedSourceFrameRateKey, int64_t(60)},
                                   {MDVideoProfileLevelKey, MDVideoProfileLevelH264MainAutoLevel},
                                   {MDVideoMaxKeyFrameIntervalKey, int64_t(120)}};
    assetWriterInput_ = MDAssetWriterInput::assetWriterInputWithMediaTypeOutputSettings(
        MDMediaTypeVideo, {{MDVideoCodecKey, MDVideoCodecTypeH264},
                           {MDVideoWidthKey, int64_t(736)},
                           {MDVideoHeightKey, int64_t(414)},
                           {MDVideoCompressionPropertiesKey, compression}});
}

void ZEBMagicCodeScanner::writeSampleBufferOfType(const KQSampleBuffer& sample, const std::string& mediaType) {
    if (!shouldCapture_ || !hasBegunCapture_ || !assetWriter_ || !assetWriterInput_) return;
    // The first sample starts the writer and sets the session's start time, so the recording
    // begins at that frame. After a successful start, control goes on to the status check below,
    // where the same sample is appended if the input is ready.
    if (assetWriter_->status() == MDAssetWriterStatus::Unknown) {
        KQLogDefault(zeb_camera_log(), "startWriting");
        if (assetWriter_->startWriting())
            assetWriter_->startSessionAtSourceTime(MDTimeMakeWithSeconds(sample.presentationTimeStamp(), 1000000000));
        else
            KQLogError(zeb_camera_log(), "Error writing initial buffer");
    }
    if (assetWriter_->status() == MDAssetWriterStatus::Writing) {
        if (mediaType == MDMediaTypeVideo && assetWriterInput_->isReadyForMoreMediaData() &&
            !assetWriterInput_->appendSampleBuffer(sample))
            KQLogError(zeb_camera_log(), "Error writing video buffer");
    } else {
        const KQErrorRef error = assetWriter_->error();
        KQLogError(zeb_camera_log(), "Writer %{public}s Status was %{public}s Error %{public}s",
                   assetWriter_->description().c_str(), MDAssetWriterStatusName(assetWriter_->status()),
                   error ? error->localizedDescription().c_str() : "(null)");
    }
}

void ZEBMagicCodeScanner::closeWriter() {
    KQLogDefault(zeb_camera_log(), "closeWriter");
    if (assetWriterInput_) assetWriterInput_->markAsFinished();
}

void ZEBMagicCodeScanner::_changeCameraConfiguration() {
    // Actions are off so that layer changes inside the transaction are not animated.
    UXTransaction::begin();
    UXTransaction::setDisableActions(true);
    setCameraAttributes();
    UXTransaction::commit();
}

void ZEBMagicCodeScanner::startRunning() {
    // The token keeps a repeated start from adding a second observer; stopRunning clears it so the
    // next start registers again.
    if (!runtimeErrorToken_) {
        std::weak_ptr<ZEBMagicCodeScanner> weak = std::dynamic_pointer_cast<ZEBMagicCodeScanner>(shared_from_this());
        runtimeErrorToken_ = KQNotificationCenter::defaultCenter().addObserverForName(
            KQCaptureSessionRuntimeErrorNotification, nullptr, KQQueue::main(), [weak](const KQNotification& n) {
                if (auto strong = weak.lock()) strong->handleRuntimeError(n);
            });
    }
    if (canUseCamera_ && session_) {
        _changeCameraConfiguration();
        session_->startRunning();
        scanning_ = true;
    }
    // The clocks start now, so the elapsed times logged later count from here, and a zero progress
    // keeps the 4 second timeout from firing before a first block.
    lastPayloadTime_ = lastFrameTime_ = lastWmTime_ = now();
    nextFrameTime_ = 0;
    lastWmProgress_ = 0;
    missWmCount_ = 0;
}

void ZEBMagicCodeScanner::stopRunning() {
    KQLogDefault(zeb_camera_log(), "Stop Scanning");
    if (canUseCamera_ && session_) {
        session_->stopRunning();
        scanning_ = false;
    }
    KQNotificationCenter::defaultCenter().removeObserver(runtimeErrorToken_);
    runtimeErrorToken_ = {};
}

// Fades the view out for a quarter second, then drops the session and posts the notification, so
// an observer that calls setupCameraSession gets a new session.
void ZEBMagicCodeScanner::handleRuntimeError(const KQNotification& notification) {
    KQLogDefault(zeb_camera_log(), "Capture failed because of runtime error (%@)", KQValue(notification.userInfo));
    std::weak_ptr<ZEBMagicCodeScanner> weak = std::dynamic_pointer_cast<ZEBMagicCodeScanner>(shared_from_this());
    UXView::animateWithDuration(0.25, [weak] { if (auto s = weak.lock()) s->setAlpha(0); },
                                [weak](bool) {
                                    auto s = weak.lock();
                                    if (!s) return;
                                    s->session_ = nullptr;
                                    if (s->previewLayer_) s->previewLayer_->removeFromSuperlayer();
                                    KQNotificationCenter::defaultCenter().postNotificationName(ZEBCameraHitRuntimeError);
                                });
}

void ZEBMagicCodeScanner::captureOutputDidOutputSampleBufferFromConnection(KQCaptureVideoDataOutput&,
                                                                           const KQSampleBufferRef& sample,
                                                                           KQCaptureConnection&) {
    if (closing_ || !scanning_ || !sample) return;
    handleFrame(*sample);
}

void ZEBMagicCodeScanner::createPyramidBuffers(GRPixelBuffer& frame) {
    levels_.clear();
    const size_t fw = frame.width(), fh = frame.height();
    for (const GRSize& size : ZEBPyramidLevelSizes(fw, fh)) {
        GRPixelBufferAttributes attributes;
        attributes.surfaceBacked = true;
        attributes.surfaceCacheMode = 0x500;
        attributes.bitmapContextCompatible = true;
        // The padding makes up the difference to the full frame, 432 by 248 for a 1488x832 level
        // of 1920x1080. handleFrame passes the reader the full frame's plane size for each level,
        // so a level needs storage for that whole area.
        attributes.extendedPixelsRight = fw - size_t(size.width);
        attributes.extendedPixelsBottom = fh - size_t(size.height);
        auto level = GRPixelBuffer::create(size_t(size.width), size_t(size.height), frame.pixelFormatType(), attributes);
        if (!level) break;
        levels_.push_back(level);
    }
}

void ZEBMagicCodeScanner::fillPyramidBuffers(GRPixelBuffer& frame) {
    if (!transfer_ || levels_.empty()) {
        KQLogDefault(zeb_camera_log(), "Invalid parameter");
        return;
    }
    // Each level is scaled from the one before it, not from the frame, so a failed transfer ends
    // the chain: its target cannot serve as the next source.
    GRPixelBuffer* source = &frame;
    for (const auto& level : levels_) {
        if (transfer_->transferImage(*source, *level) != GRPixelBufferSuccess) break;
        source = level.get();
    }
}

// The detector sees each frame that comes in, while the reader sees only those due by
// nextFrameTime_. The do-while(false) lets an early exit with break still reach the bar update and
// lastFrameTime_.
void ZEBMagicCodeScanner::handleFrame(const KQSampleBuffer& sample) {
    if (detector_) detector_->ingestSampleBuffer(sample);
    if ((showLensHUD_ || lensCollectorMode_) && detector_) {
        auto confidences = detector_->computedConfidences();
        auto summary = detector_->confidenceSummary();
        if (lensCollectorMode_ && summary->attribute() >= 5)
            detector_->exportSampleWithClassification(sample, summary->attribute());
        // The block captures the HUD and the computed values, not the scanner, so it still works
        // if the scanner goes away first.
        auto hud = mlHUD_;
        KQQueue::main()->async([hud, confidences, summary] {
            if (!hud) return;
            hud->updateWithConfidences(*confidences);
            hud->updateWithSummary(*summary);
        });
    }
    // Recording pauses after more than 7 searched frames in a row without a block and resumes on
    // the frame after the next block is found.
    if (!closing_ && shouldCapture_ && hasBegunCapture_ && missWmCount_ <= 7) writeSampleBufferOfType(sample, MDMediaTypeVideo);
    const double t = now();
    float shown = -1;
    do {
        if (t < nextFrameTime_) break;
        const GRPixelBufferRef& image = sample.imageBuffer();
        if (!image || !image->isPlanar()) {
            KQLogDefault(zeb_camera_log(), "ImageBufer is not planar!");
            break;
        }
        const uint64_t W = image->widthOfPlane(1), H = image->heightOfPlane(1), S = image->bytesPerRowOfPlane(1);
        // Reader and levels depend on the chroma plane's size and row stride, so a change in any
        // of them rebuilds both.
        if (W != readerUVWidth_ || H != readerUVHeight_ || S != readerUVBytesPerRow_ || !reader_) {
            reader_ = std::make_unique<HCImagePerspectiveReader>(uint32_t(H), uint32_t(W), uint32_t(S), 1);
            readerUVWidth_ = W, readerUVHeight_ = H, readerUVBytesPerRow_ = S;
            if (uint32_t result = reader_->Initialize())
                KQLogDefault(zeb_camera_log(), "Unable to initialize decoding library (tResult is %d).", int(result));
            createPyramidBuffers(*image);
            if (!transfer_) transfer_ = GRPixelTransferSession::create();
        }
        // Read before this frame is processed: the notification and the bar show P, while D below
        // is read afterwards.
        float P = reader_->GetDecoderProgress();
        // Needs some progress first, so an idle scan does not reset the reader every 4 seconds.
        if (lastWmProgress_ > 0 && t - lastWmTime_ > 4.0) {
            KQLogDefault(zeb_camera_log(), "4 second timeout elapsed; resetting");
            lastWmTime_ = t;
            reader_->Reset();
            lastWmProgress_ = 0;
            P = 0;
        }
        if (!levels_.empty()) fillPyramidBuffers(*image);
        const size_t N = levels_.size();
        HCImagePerspectiveReader::SingleFrameDetectorResult result;
        uint32_t code = 0;
        size_t level = 0;
        // Level 0 is the frame itself and levels 1 to N are levels_[0] to levels_[N - 1]. The
        // search stops at the first block, at an error or after level N; a buffer that cannot be
        // locked counts as nothing found, and the next size is tried.
        for (;; ++level) {
            result = {};
            GRPixelBuffer& buffer = level == 0 ? *image : *levels_[level - 1];
            if (buffer.lockBaseAddress(true) == GRPixelBufferSuccess) {
                const uint64_t planeBytes = buffer.bytesPerRowOfPlane(1) * buffer.allocatedRowsOfPlane(1);
                code = reader_->ProcessUVFrame(buffer.baseAddressOfPlane(1), planeBytes, uint32_t(H), uint32_t(W),
                                               uint32_t(buffer.bytesPerRowOfPlane(1)), &result);
                buffer.unlockBaseAddress(true);
            } else {
                code = 0;
            }
            if (code != 0 || result.payloadBlockFound || level >= N) break;
        }
        if (code != 0) {
            KQLogDefault(zeb_camera_log(), "ProcessUVFrame failure (tResult is %d).", int(code));
            break;
        }
        shown = P;
        if (result.payloadBlockFound) {
            KQNotificationCenter::defaultCenter().postNotificationName(
                ZEBMagicCodeDidDecodeNotification, nullptr, KQDictionary{{ZEBMagicCodeProgressKey, double(P * 100)}});
            missWmCount_ = 0;
            const float D = reader_->GetDecoderProgress();
            // The first block starts the recording. The write near the top was skipped for this
            // frame because hasBegunCapture_ was still false, so it is written here, once.
            if (!closing_ && shouldCapture_ && !hasBegunCapture_) {
                hasBegunCapture_ = true;
                KQLogDefault(zeb_camera_log(), "Started Writing...");
                writeSampleBufferOfType(sample, MDMediaTypeVideo);
            }
            const float delta = D - lastWmProgress_;
            KQLogDefault(zeb_camera_log(), "Progress: %.2f%%  delta: %5.2f%%;  level: %d; frame %.2fms; wm %.2fms",
                         double(D * 100), double(delta * 100), int(level), (t - lastFrameTime_) * 1000,
                         (t - lastWmTime_) * 1000);
            lastWmProgress_ = D;
            lastWmTime_ = t;
            // A big step earns a short rest: going from 0.20 to 0.35 is a delta of 0.15, and
            // frames in the next 0.09 seconds skip the reader.
            if (delta >= 0.13f) nextFrameTime_ = t + 0.09;
        } else {
            ++missWmCount_;
            // After 30 misses the wait grows with the count and is capped: 0.033 s at 31, 0.066 at
            // 32, 0.1 from 34 on.
            if (missWmCount_ >= 31) nextFrameTime_ = now() + std::min((missWmCount_ - 30) * 0.033, 0.1);
        }
        // Intake stops for 6 seconds with the HUD fully opaque. That outlasts the 4 second
        // timeout, so in lens-only mode, with progress recorded, the first frame to reach the
        // reader afterwards resets it and a new scan begins.
        if ((showLensHUD_ || lensOnlyMode_) && reader_->IsPayloadReady()) {
            scanning_ = false;
            auto hud = mlHUD_;
            std::weak_ptr<ZEBMagicCodeScanner> weak = std::dynamic_pointer_cast<ZEBMagicCodeScanner>(shared_from_this());
            KQQueue::main()->async([hud] { if (hud) hud->setAlpha(1); });
            KQQueue::main()->after(6, [hud, weak] {
                if (hud) hud->setAlpha(0.5);
                if (auto s = weak.lock()) s->scanning_ = true;
            });
        }
        if (!lensOnlyMode_ && reader_->IsPayloadReady()) {
            completePayload(t);
            if (closing_) shown = 1;
        }
    } while (false);
    // shown is still -1 when the frame was skipped or failed, and the bar then keeps its width. At
    // 0.4 on a 390 wide screen it becomes 156 wide.
    if (shown >= 0) {
        auto bar = progressLayer_;
        const GRRect screen = UXScreen::mainScreen()->bounds();
        const float value = shown;
        KQQueue::main()->async([bar, screen, value] {
            bar->setFrame({{0, screen.size.height - 25}, {screen.size.width * value, 25}});
        });
    }
    lastFrameTime_ = t;
}

void ZEBMagicCodeScanner::completePayload(double stamp) {
    const uint32_t n = reader_->GetNPayloadBytes();
    const uint8_t* bytes = reader_->GetPayloadBytePtr();
    // The text ends at the first zero byte, or takes all n bytes if there is none: 'A', 'B', 0, 0
    // gives a length of 2.
    const size_t length = std::find(bytes, bytes + n, uint8_t(0)) - bytes;
    // Copied out before Reset, since bytes points to the reader's own data.
    const std::string text(reinterpret_cast<const char*>(bytes), length);
    if (!isValidUTF8(text)) {
        // Not deliverable: start over rather than hand the page garbage.
        KQLogError(zeb_camera_log(), "invalid payload text");
        // closing_ is still false here, so frames keep coming and the code can be read again.
        reader_->Reset();
        lastWmProgress_ = 0;
        return;
    }
    closing_ = true;
    // The payload is the pairing code: only its length reaches the log.
    KQLogDefault(zeb_camera_log(), "Finished decoding payload of length %d bytes, elapsed %.2fms - Payload length: %d",
                 int(n), (stamp - lastPayloadTime_) * 1000, int(text.size()));
    lastPayloadTime_ = stamp;
    lastWmProgress_ = 1.0f;
    reader_->Reset();
    // Without a writer there is nothing to finish, and waiting on one would never deliver.
    if (shouldCapture_ && hasBegunCapture_ && assetWriter_ && ZEBMLCaptureDisclosureController::disclosureEffectivelyAccepted()) {
        closeWriter();
        KQLogDefault(zeb_camera_log(), "Finish Writing With Completion");
        std::weak_ptr<ZEBMagicCodeScanner> weak = std::dynamic_pointer_cast<ZEBMagicCodeScanner>(shared_from_this());
        // Delivery waits until the file is finished and then moves to the main queue; text is
        // captured by value because this call may have returned by then. If the scanner is gone,
        // nothing is delivered.
        assetWriter_->finishWritingWithCompletionHandler([weak, text] {
            KQLogDefault(zeb_camera_log(), "Wrote Asset!");
            KQQueue::main()->async([weak, text] {
                if (auto strong = weak.lock()) strong->deliverPayload(text);
            });
        });
        return;
    }
    // With no recording to finish, the delegate is called directly within the frame callback.
    deliverPayload(text);
}

void ZEBMagicCodeScanner::deliverPayload(const std::string& text) {
    if (auto delegate = delegate_.lock()) delegate->receivedData(text);
    scanning_ = false;
    if (detector_)
        KQLogDefault(zeb_camera_log(), "FINAL Confidence Summary! %{public}s", detector_->confidenceSummary()->description().c_str());
}
