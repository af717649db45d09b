#pragma once

// The photo library's image manager: an asset's full-size image data and an
// export session for its video (a video asset's own, or the paired video of
// a live photo when the options allow it). Answers arrive on the manager's
// own queue ("com.kq.photos.imagemanager"), never on the caller's thread.
//
// An asset kept only in the cloud needs network access: without it the
// request fails (PXErrorNetworkAccessRequired); with it progress is reported
// (0.5, then 1.0) before the data arrives. The test face scripts failures
// and reads the journal of requests (PXImageManagerTesting).

#include <cstdint>
#include <functional>
#include <atomic>
#include <memory>
#include <mutex>
#include <vector>
#include <optional>
#include <string>

#include "platform/core/KQError.h"
#include "platform/core/KQObject.h"
#include "platform/core/KQValue.h"
#include "platform/dispatch/KQQueue.h"
#include "platform/media/MDAssetExportSession.h"
#include "platform/stores/photos/PXObject.h"

// The result information's error entry (a KQError object).
inline constexpr const char PXImageErrorKey[] = "PXImageErrorKey";
inline constexpr const char PXErrorDomain[] = "PXErrorDomain";
enum class PXErrorCode : int64_t {
    NoImage = 3300,
    NoVideo = 3301,
    NetworkAccessRequired = 3164,
};

using PXAssetImageProgressHandler = std::function<void(double progress, const KQErrorRef& error, bool* stop, const KQDictionary& info)>;

class PXImageRequestOptions : public KQObject {
    KQ_CLASS(PXImageRequestOptions, KQObject)

public:
    static std::shared_ptr<PXImageRequestOptions> init() { return std::shared_ptr<PXImageRequestOptions>(new PXImageRequestOptions()); }
    bool networkAccessAllowed = false;
    PXAssetImageProgressHandler progressHandler;

protected:
    PXImageRequestOptions() = default;
};
using PXImageRequestOptionsRef = std::shared_ptr<const PXImageRequestOptions>;

enum class PXVideoRequestOptionsVersion : int64_t { Current = 0, Original = 1 };
enum class PXVideoRequestOptionsDeliveryMode : int64_t { Automatic = 0, HighQualityFormat = 1, MediumQualityFormat = 2, FastFormat = 3 };

class PXVideoRequestOptions : public KQObject {
    KQ_CLASS(PXVideoRequestOptions, KQObject)

public:
    static std::shared_ptr<PXVideoRequestOptions> init() { return std::shared_ptr<PXVideoRequestOptions>(new PXVideoRequestOptions()); }
    void setVideoComplementAllowed(bool allowed) { videoComplementAllowed = allowed; }
    PXVideoRequestOptionsVersion version = PXVideoRequestOptionsVersion::Current;
    PXVideoRequestOptionsDeliveryMode deliveryMode = PXVideoRequestOptionsDeliveryMode::Automatic;
    bool networkAccessAllowed = false;
    bool videoComplementAllowed = false;
    PXAssetImageProgressHandler progressHandler;

protected:
    PXVideoRequestOptions() = default;
};
using PXVideoRequestOptionsRef = std::shared_ptr<const PXVideoRequestOptions>;

using PXImageRequestID = int32_t;

class PXImageManager : public KQObject {
    KQ_CLASS(PXImageManager, KQObject)

public:
    using ImageDataHandler =
        std::function<void(const std::optional<KQData>& data, const std::string& dataUTI, int32_t orientation, const KQDictionary& info)>;
    using ExportSessionHandler = std::function<void(const MDAssetExportSessionRef& session, const KQDictionary& info)>;

    static std::shared_ptr<PXImageManager> defaultManager();

    // The handler gets the image file's bytes, or none and the error under PXImageErrorKey.
    PXImageRequestID requestImageDataForAssetOptionsResultHandler(const PXAssetRef& asset, const PXImageRequestOptionsRef& options,
                                                                  ImageDataHandler handler);
    // The handler gets a session on the video, or none and the error under PXImageErrorKey.
    PXImageRequestID requestExportSessionForVideoOptionsExportPresetResultHandler(const PXAssetRef& asset,
                                                                                  const PXVideoRequestOptionsRef& options,
                                                                                  const std::string& exportPreset,
                                                                                  ExportSessionHandler handler);

    // ---- test face (PXImageManagerTesting)
    struct Request {
        std::string kind;  // "image" or "video"
        std::string uuid;
        bool networkAccessAllowed = false;
        PXVideoRequestOptionsVersion version = PXVideoRequestOptionsVersion::Current;
        PXVideoRequestOptionsDeliveryMode deliveryMode = PXVideoRequestOptionsDeliveryMode::Automatic;
        bool videoComplementAllowed = false;
        std::string preset;
    };
    struct Script {
        std::vector<KQErrorRef> imageFailures;
        std::vector<std::optional<KQErrorRef>> videoFailures;  // a null error: neither session nor error
        std::vector<Request> requests;
    };

protected:
    PXImageManager() = default;

private:
    friend struct PXImageManagerTesting;
    KQQueueRef queue_;
    std::atomic<PXImageRequestID> nextID_{1};
    std::mutex mutex_;
    Script script_;
};

struct PXImageManagerTesting {
    static std::vector<PXImageManager::Request> requests();
    // The next image request fails with the error (after its download, if any).
    static void failNextImageRequest(KQErrorRef error);
    // The next video request answers no session and the error, or neither when it is null.
    static void failNextVideoRequest(KQErrorRef error);
};
