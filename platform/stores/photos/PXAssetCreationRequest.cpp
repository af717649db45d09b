/*
 * Turns asset requests gathered in a change block into files in the imports folder and assets in
 * the photo library. performChangesCompletionHandler runs the block at once on the calling thread,
 * where the creation functions add their requests to a thread-local list. The finished list then
 * moves to the library's queue, where _perform imports the contents and fills in the properties.
 * The assets join the library together, once all of them have been made.
 */
#include "platform/stores/photos/PXAssetCreationRequest.h"

#include <filesystem>
#include <vector>

#include "platform/core/KQUUID.h"
#include "platform/fs/KQFileManager.h"
#include "platform/fs/KQRegularFileCopy.h"
#include "platform/fs/KQRoot.h"
#include "platform/stores/photos/PXPhotoLibrary.h"

namespace {

// The list of the change block running on this thread, or null outside one. It points at a local
// variable of performChangesCompletionHandler, so it must not outlive that block. Another thread
// started from the block has its own null pointer and gets no requests.
thread_local std::vector<std::shared_ptr<PXAssetCreationRequest>>* currentChange = nullptr;

KQErrorRef photosError(PXPhotosErrorCode code, const std::string& description) {
    return KQError::errorWithDomain(PXPhotosErrorDomain, int64_t(code),
                                   {{KQLocalizedDescriptionKey, description}});
}

std::string importsFolder() {
    const std::string folder = KQRoot::resolve("/var/owner/Media/VeskaPhotos/Imports");
    // A failure here is not reported on its own; the write or copy into the folder then fails and
    // gives the error.
    std::error_code ignored;
    std::filesystem::create_directories(folder, ignored);
    return folder;
}

}  // namespace

// The identifier is fixed at construction, so placeholderUUID() can be read inside the block,
// before the asset exists. The imported file takes its name from it too.
PXAssetCreationRequest::PXAssetCreationRequest() : uuid_(KQUUID::random().UUIDString()) {}

std::shared_ptr<PXAssetCreationRequest> PXAssetCreationRequest::creationRequestForAsset() {
    if (!currentChange) return nullptr;
    auto request = std::shared_ptr<PXAssetCreationRequest>(new PXAssetCreationRequest());
    currentChange->push_back(request);
    return request;
}

std::shared_ptr<PXAssetCreationRequest> PXAssetCreationRequest::creationRequestForAssetFromImage(GRImageRef image) {
    auto request = creationRequestForAsset();
    if (request) request->image_ = std::move(image);
    return request;
}

void PXAssetCreationRequest::addResourceWithTypeFileURL(PXAssetResourceType type, const KQURL& fileURL) {
    // A request holds one resource; a second call replaces the first.
    resource_ = std::make_pair(type, fileURL);
}

bool PXAssetCreationRequest::_perform(PXAssetProperties& asset, KQErrorRef* error) const {
    asset.uuid = uuid_;
    asset.creationDate = creationDate_;
    asset.modificationDate = creationDate_;
    asset.mediaSubtypes = mediaSubtypes_;
    // An image takes precedence: a resource added to the same request is then not read.
    if (image_) {
        auto destination = GRImageDestination::createWithData(GRImageTypeJPEG, 1);
        destination->addImage(image_, {});
        const std::string path = importsFolder() + "/" + uuid_ + ".jpg";
        // finalize() must come before data() is read, and the short-circuit keeps a failed
        // encoding from being written.
        if (!destination->finalize() || !KQFileManager::defaultManager()->writeData(destination->data(), path)) {
            if (error) *error = photosError(PXPhotosErrorCode::WriteFailed, "The image could not be stored.");
            return false;
        }
        asset.mediaType = PXAssetMediaType::Image;
        asset.playbackStyle = PXAssetPlaybackStyle::Image;
        asset.imagePath = path;
        return true;
    }
    if (!resource_) {
        if (error) *error = photosError(PXPhotosErrorCode::InvalidResource, "The asset has no content.");
        return false;
    }
    const std::string source = resource_->second.path();
    // The extension keeps its dot, so "clip.mov" is stored as the UUID plus ".mov"; a source
    // without an extension gives the bare UUID.
    std::string extension = std::filesystem::path(source).extension().string();
    const std::string path = importsFolder() + "/" + uuid_ + extension;
    if (!KQCopyRegularFileWithoutFollowing(source, path)) {
        if (error) *error = photosError(PXPhotosErrorCode::InvalidResource, "The resource could not be read.");
        return false;
    }
    if (resource_->first == PXAssetResourceType::Video) {
        asset.mediaType = PXAssetMediaType::Video;
        asset.playbackStyle = PXAssetPlaybackStyle::Video;
        asset.videoPath = path;
    } else {
        asset.mediaType = PXAssetMediaType::Image;
        asset.playbackStyle = PXAssetPlaybackStyle::Image;
        asset.imagePath = path;
    }
    return true;
}

void PXPhotoLibraryChanges::performChangesCompletionHandler(const std::function<void()>& changes,
                                                            Completion completion) {
    std::vector<std::shared_ptr<PXAssetCreationRequest>> requests;
    // Saving the outer list allows nesting: an inner call gathers its own change, and later
    // requests go to the outer one again.
    auto* outer = currentChange;
    currentChange = &requests;
    if (changes) changes();
    currentChange = outer;
    auto library = PXPhotoLibrary::sharedPhotoLibrary();
    // The requests are read later, on the library's queue, so a caller that keeps one must finish
    // setting it up inside the block.
    library->queue()->async([library, requests = std::move(requests), completion = std::move(completion)] {
        std::vector<PXAssetProperties> made;
        KQErrorRef error;
        for (const auto& request : requests) {
            PXAssetProperties asset;
            // Stops at the first failure: if the second of three requests fails, the third is not
            // tried and the first asset is not added.
            if (!request->_perform(asset, &error)) break;
            made.push_back(std::move(asset));
        }
        // Success is judged by the error alone, so _perform must set one whenever it returns
        // false. A change with no requests succeeds without touching the library.
        const bool success = !error;
        if (success && !made.empty())
            library->_change([&](PXLibraryState& state) {
                for (auto& asset : made) state.assets.push_back(PXAsset::initWithProperties(asset));
            });
        if (completion) completion(success, error);
    });
}
