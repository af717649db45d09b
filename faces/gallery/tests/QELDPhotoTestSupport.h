#pragma once
// Photos of the test library for the photo curators: each asset has a JPEG
// of its own (600 × 400) under the root, or bytes that do not decode.
#include <optional>
#include <string>

#include "platform/fs/KQFileManager.h"
#include "platform/fs/KQRoot.h"
#include "platform/graphics/GRImage.h"
#include "platform/stores/photos/PXPhotoLibraryTesting.h"

struct QELDTestPhoto {
    std::string uuid;
    KQDate created;
    int edit = 0;  // the modification; a new one is new content unless said otherwise
    PXAssetPlaybackStyle style = PXAssetPlaybackStyle::Image;
    std::optional<bool> newContent;
    bool decodes = true;

    std::string add() const {
        const std::string path = KQRoot::resolve("/photos/" + uuid + ".jpg");
        KQFileManager::defaultManager()->createDirectoryAtPath(KQRoot::resolve("/photos"), true, {});
        KQData bytes{'n', 'o', 't', ' ', 'a', ' ', 'j', 'p', 'e', 'g'};
        if (decodes) {
            auto destination = GRImageDestination::createWithData(GRImageTypeJPEG, 1);
            destination->addImage(GRImage::createWithRGBPixels(600, 400, KQData(600 * 400 * 3, uint8_t(edit * 10))), {});
            destination->finalize();
            bytes = destination->data();
        }
        KQFileManager::defaultManager()->writeData(bytes, path);
        PXAssetProperties p;
        p.uuid = uuid;
        p.mediaType = style == PXAssetPlaybackStyle::Video ? PXAssetMediaType::Video : PXAssetMediaType::Image;
        p.playbackStyle = style;
        p.creationDate = created;
        p.modificationDate = KQDate(1000.0 + edit);
        p.imagePath = path;
        PXPhotoLibraryTesting::addAsset(p, newContent.value_or(edit != 0));
        return uuid;
    }
};
