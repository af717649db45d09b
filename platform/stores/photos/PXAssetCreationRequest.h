#pragma once

// Changes a client asks of the photo library: assets made from an image or a
// file. The requests made inside a `performChanges` block form one change,
// done on the library's queue; its completion runs there too. Imported
// contents live under "<root>/var/owner/Media/VeskaPhotos/Imports": an image
// as a JPEG of its own, a file as a copy (never through a symbolic link).

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/core/KQDate.h"
#include "platform/core/KQError.h"
#include "platform/core/KQURL.h"
#include "platform/graphics/GRImage.h"
#include "platform/stores/photos/PXObject.h"

inline constexpr uint64_t PXAssetMediaSubtypePhotoScreenshot = 1u << 2;
inline constexpr const char PXPhotosErrorDomain[] = "PXPhotosErrorDomain";
enum class PXPhotosErrorCode : int64_t { InvalidResource = 1, NotInChangeBlock = 2, WriteFailed = 3 };

enum class PXAssetResourceType : int64_t { Photo = 1, Video = 2 };

class PXAssetCreationRequest {
public:
    // A new image asset. Outside a change block: nil.
    static std::shared_ptr<PXAssetCreationRequest> creationRequestForAssetFromImage(GRImageRef image);
    // A new asset whose content comes from resources added to it.
    static std::shared_ptr<PXAssetCreationRequest> creationRequestForAsset();

    void addResourceWithTypeFileURL(PXAssetResourceType type, const KQURL& fileURL);
    void setCreationDate(std::optional<KQDate> date) { creationDate_ = date; }
    void setMediaSubtypes(uint64_t subtypes) { mediaSubtypes_ = subtypes; }
    // The UUID of the asset the change makes.
    const std::string& placeholderUUID() const { return uuid_; }

    // Makes the asset's properties, importing its contents; false with `error` when one fails.
    bool _perform(PXAssetProperties& asset, KQErrorRef* error) const;

private:
    PXAssetCreationRequest();

    std::string uuid_;
    GRImageRef image_;
    std::optional<std::pair<PXAssetResourceType, KQURL>> resource_;
    std::optional<KQDate> creationDate_;
    uint64_t mediaSubtypes_ = 0;
};

class PXPhotoLibraryChanges {
public:
    using Completion = std::function<void(bool success, KQErrorRef error)>;
    // Runs `changes` now, then applies every request it made in one change on
    // the library's queue and calls `completion` there. A request that fails
    // fails the whole change, which then adds nothing.
    static void performChangesCompletionHandler(const std::function<void()>& changes, Completion completion);
};
