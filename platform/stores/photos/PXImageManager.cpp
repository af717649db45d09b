/*
 * Answers requests for an asset's image bytes or for an export session on its video, through one
 * shared manager. Each request first takes an identifier, then under the mutex writes itself to
 * the journal and takes at most one scripted failure, and last posts its work to the serial queue,
 * where the handler is called. The testing functions reach the same journal and failure lists
 * under the same mutex, so failures must be scripted before the request they are meant for.
 */
#include "platform/stores/photos/PXImageManager.h"

#include "platform/core/KQShared.h"
#include "platform/fs/KQFileManager.h"
#include "platform/stores/photos/PXPhotoLibrary.h"

KQ_REGISTER_CLASS(PXImageRequestOptions)
KQ_REGISTER_CLASS(PXVideoRequestOptions)
KQ_REGISTER_CLASS(PXImageManager)

namespace {

// The code's number goes into the error as it stands, so NoImage becomes 3300 in PXErrorDomain.
KQErrorRef makeError(PXErrorCode code, const std::string& description) {
    return KQError::make(PXErrorDomain, static_cast<int64_t>(code), {{KQLocalizedDescriptionKey, description}});
}

// The asset as the library holds it now (a request may name an old snapshot).
PXAssetRef current(const PXAssetRef& asset) {
    if (!asset) return nullptr;
    auto now = PXPhotoLibrary::sharedPhotoLibrary()->currentState()->asset(asset->properties().uuid);
    // An asset no longer in the library falls back to the caller's snapshot, so null comes back
    // only for a null asset.
    return now ? now : asset;
}

// A cloud asset's download: refused without network access, else reported.
KQErrorRef download(const PXAsset& asset, bool networkAccessAllowed, const PXAssetImageProgressHandler& progress) {
    // An asset that is not in the cloud passes at once, with no progress reported and whatever the
    // network setting.
    if (!asset.properties().inCloud) return nullptr;
    if (!networkAccessAllowed) return makeError(PXErrorCode::NetworkAccessRequired, "The asset must be downloaded.");
    for (double step : {0.5, 1.0}) {
        bool stop = false;
        if (progress) progress(step, nullptr, &stop, {});
    }
    return nullptr;
}

}  // namespace

std::shared_ptr<PXImageManager> PXImageManager::defaultManager() {
    return KQShared<PXImageManager>::get([] {
        auto manager = std::shared_ptr<PXImageManager>(new PXImageManager());
        // The constructor leaves queue_ unset and both request methods post to it without a check,
        // so it has to be filled before the manager is handed out.
        manager->queue_ = KQQueue::serial("com.kq.photos.imagemanager");
        return manager;
    });
}

PXImageRequestID PXImageManager::requestImageDataForAssetOptionsResultHandler(const PXAssetRef& asset,
                                                                              const PXImageRequestOptionsRef& options,
                                                                              ImageDataHandler handler) {
    // The counter is atomic and read outside the mutex, so with concurrent callers the journal
    // order may differ from the identifier order. The handler can also run before the caller has
    // received this identifier.
    const PXImageRequestID identifier = nextID_++;
    KQErrorRef scripted;
    {
        std::lock_guard lock(mutex_);
        Request request;
        request.kind = "image";
        request.uuid = asset ? asset->properties().uuid : "";
        request.networkAccessAllowed = options && options->networkAccessAllowed;
        script_.requests.push_back(request);
        // The failure is taken when the request is made, not when it runs, so failures pair with
        // requests in journal order. A null error uses up its turn and changes nothing.
        if (!script_.imageFailures.empty()) {
            scripted = script_.imageFailures.front();
            script_.imageFailures.erase(script_.imageFailures.begin());
        }
    }
    // The capture calls current on the caller's thread, so the work uses the asset as it was at
    // the request, even if the library changes while the block waits. The mutex is already
    // released here.
    queue_->async([asset = current(asset), options, handler = std::move(handler), scripted] {
        // Sends every outcome to the handler in one form: the type text is empty when there is no
        // data, and the error key is present only on failure.
        auto answer = [&](std::optional<KQData> data, KQErrorRef error) {
            KQDictionary info;
            if (error) info.set(PXImageErrorKey, KQValue(error));
            if (handler) handler(data, data ? "type.jpeg" : "", 1, info);
        };
        if (!asset) return answer(std::nullopt, makeError(PXErrorCode::NoImage, "No asset."));
        KQErrorRef error = download(*asset, options && options->networkAccessAllowed, options ? options->progressHandler : nullptr);
        // The scripted error comes after the download, so progress is still reported first, and a
        // refused download keeps its own error.
        if (!error) error = scripted;
        std::optional<KQData> data;
        if (!error && asset->properties().imagePath) data = KQFileManager::defaultManager()->contentsAtPath(*asset->properties().imagePath);
        // Covers both an asset without an image path and a file that gave no contents.
        if (!error && !data) error = makeError(PXErrorCode::NoImage, "The asset has no image data.");
        answer(error ? std::nullopt : data, error);
    });
    return identifier;
}

PXImageRequestID PXImageManager::requestExportSessionForVideoOptionsExportPresetResultHandler(const PXAssetRef& asset,
                                                                                              const PXVideoRequestOptionsRef& options,
                                                                                              const std::string& exportPreset,
                                                                                              ExportSessionHandler handler) {
    const PXImageRequestID identifier = nextID_++;
    // Two levels of optional keep two cases apart: an empty outer one means nothing was scripted,
    // while a filled one holding a null error means the handler gets neither session nor error.
    std::optional<std::optional<KQErrorRef>> scripted;
    {
        std::lock_guard lock(mutex_);
        Request request;
        request.kind = "video";
        request.uuid = asset ? asset->properties().uuid : "";
        request.networkAccessAllowed = options && options->networkAccessAllowed;
        // Without options the journal entry keeps the defaults of Request, such as version Current
        // and no video complement.
        if (options) {
            request.version = options->version;
            request.deliveryMode = options->deliveryMode;
            request.videoComplementAllowed = options->videoComplementAllowed;
        }
        request.preset = exportPreset;
        script_.requests.push_back(request);
        if (!script_.videoFailures.empty()) {
            scripted = script_.videoFailures.front();
            script_.videoFailures.erase(script_.videoFailures.begin());
        }
    }
    queue_->async([asset = current(asset), options, exportPreset, handler = std::move(handler), scripted] {
        auto answer = [&](MDAssetExportSessionRef session, KQErrorRef error) {
            KQDictionary info;
            if (error) info.set(PXImageErrorKey, KQValue(error));
            if (handler) handler(session, info);
        };
        // Unlike for images, a scripted outcome ends the request before the asset is looked at, so
        // no download progress is reported and even a null asset gets the scripted answer.
        if (scripted) return answer(nullptr, scripted->value_or(nullptr));
        if (!asset) return answer(nullptr, makeError(PXErrorCode::NoVideo, "No asset."));
        const bool isVideo = asset->mediaType() == PXAssetMediaType::Video;
        // A live photo counts only when the options allow its paired video. With null options, a
        // live photo of media type Image ends in NoVideo even if it has a videoPath.
        const bool complement = asset->isLivePhoto() && options && options->videoComplementAllowed;
        if ((!isVideo && !complement) || !asset->properties().videoPath)
            return answer(nullptr, makeError(PXErrorCode::NoVideo, "The asset has no video."));
        // The download comes after the video check, so a cloud asset without a video reports
        // NoVideo and not NetworkAccessRequired.
        if (KQErrorRef error = download(*asset, options && options->networkAccessAllowed, options ? options->progressHandler : nullptr))
            return answer(nullptr, error);
        auto session = MDAssetExportSession::exportSessionWithAssetPresetName(
            MDAsset::assetWithURL(KQURL::fileURLWithPath(*asset->properties().videoPath)), exportPreset);
        // A null session is reported as NoVideo, so the handler gets either a session or an error
        // here.
        answer(session, session ? nullptr : makeError(PXErrorCode::NoVideo, "Unknown export preset."));
    });
    return identifier;
}

std::vector<PXImageManager::Request> PXImageManagerTesting::requests() {
    auto manager = PXImageManager::defaultManager();
    std::lock_guard lock(manager->mutex_);
    // The copy is made while the lock is held, so later requests do not alter what the caller
    // reads.
    return manager->script_.requests;
}

void PXImageManagerTesting::failNextImageRequest(KQErrorRef error) {
    auto manager = PXImageManager::defaultManager();
    std::lock_guard lock(manager->mutex_);
    // Failures queue up: two calls fail the next two image requests, in the order given.
    manager->script_.imageFailures.push_back(std::move(error));
}

void PXImageManagerTesting::failNextVideoRequest(KQErrorRef error) {
    auto manager = PXImageManager::defaultManager();
    std::lock_guard lock(manager->mutex_);
    manager->script_.videoFailures.push_back(std::move(error));
}
