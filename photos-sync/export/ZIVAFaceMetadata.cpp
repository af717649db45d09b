/*
 * Writes the photo library's detected faces into an image as mwg-rs region metadata, so that the
 * exported copy carries them. addFaceMetaDataIfNecessary first rules out images that need no tags
 * or whose faces are out of date, then converts each face box from displayed to stored coordinates
 * with the helpers above it, and finally copies the image with the new tags. It is best effort: if
 * tagging cannot be done, the input image is returned as it came, and only missing input gives
 * none.
 */
#include "photos-sync/export/ZIVAFaceMetadata.h"

#include <algorithm>
#include <cmath>

#include "photos-sync/support/ZIVALogging.h"
#include "platform/core/KQFormat.h"
#include "platform/stores/photos/PXFetch.h"

namespace {
constexpr const char kRegions[] = "mwg-rs:Regions";
// The x value of the first region stands for the whole list when checking whether an image already
// has face regions.
constexpr const char kFirstRegionX[] = "mwg-rs:Regions.RegionList[0].Area.x";
}  // namespace

void getImageDimensions(const GRImageSource& source, size_t* width, size_t* height) {
    KQDictionary properties = source.copyPropertiesAtIndex(0);
    const int64_t w = properties.get(GRImagePropertyPixelWidth).integerValue();
    const int64_t h = properties.get(GRImagePropertyPixelHeight).integerValue();
    if (w <= 0 || h <= 0) {
        KQLogError(veskaphotos_log_sync(), "getImageDimensions: cannot create image source");
        *width = *height = 1;
        return;
    }
    *width = static_cast<size_t>(w);
    *height = static_cast<size_t>(h);
}

int32_t getImageOrientation(const GRImageSource& source) {
    KQValue tiff = source.copyPropertiesAtIndex(0).get(GRImagePropertyTIFFDictionary);
    if (!tiff.isDictionary()) return 1;
    KQValue orientation = tiff.dictionaryValue().get(GRImagePropertyTIFFOrientation);
    return orientation.isNumber() ? static_cast<int32_t>(orientation.integerValue()) : 1;
}

// Maps stored pixel coordinates to displayed ones for a stored image of w by h, with y pointing
// down. Orientation 6 sends (x, y) to (h - y, x), so in a 400 by 300 image the stored origin lands
// at (300, 0), the top right corner. Values outside 1 to 8 are treated as upright.
GRAffineTransform transformForImageOrientation(int32_t orientation, double w, double h) {
    switch (orientation) {
        case 1: return {1, 0, 0, 1, 0, 0};
        case 2: return {-1, 0, 0, 1, w, 0};
        case 3: return {-1, 0, 0, -1, w, h};
        case 4: return {1, 0, 0, -1, 0, h};
        case 5: return {0, 1, 1, 0, 0, 0};
        case 6: return {0, 1, -1, 0, h, 0};
        case 7: return {0, -1, -1, 0, h, w};
        case 8: return {0, -1, 1, 0, 0, w};
        default: return GRAffineTransform::identity();
    }
}

bool hasFaceRegionMetadata(const GRImageSource& source) {
    GRImageMetadataRef metadata = source.copyMetadataAtIndex(0);
    return metadata && metadata->copyStringValueWithPath(kFirstRegionX).has_value();
}

bool setMetadataValueWithPath(GRMutableImageMetadata& metadata, const std::string& prefix, const std::string& name,
                              const std::string& value) {
    const std::string path = prefix.empty() ? name : KQFormat("%@.%@", prefix, name);
    return metadata.setValueWithPath(path, value);
}

std::optional<KQData> addFaceMetaDataIfNecessary(const std::optional<KQData>& data, const PXAsset& asset) {
    const KQLogHandle log = veskaphotos_log_sync();
    if (!data) {
        KQLogError(log, "addFaceMetaDataIfNecessary: input asset data is nil");
        return std::nullopt;
    }
    // Faces describe one particular edit of the photo. Both versions must be present and equal, or
    // the boxes might lie over the wrong places; an asset lacking either version is returned
    // untagged.
    if (!asset.adjustmentVersion() || !asset.faceAdjustmentVersion() || *asset.adjustmentVersion() != *asset.faceAdjustmentVersion()) {
        KQLogError(log, "addFaceMetaDataIfNecessary: the asset has been modified w.r.t. the face data; do nothing");
        return data;
    }
    PXFetchResultRef faces = PXFace::fetchFacesInAssetOptions(asset, nullptr);
    if (!faces || faces->count() == 0) {
        KQLogDefault(log, "addFaceMetaDataIfNecessary: no extra face data in the asset; do nothing");
        return data;
    }
    auto source = GRImageSource::createWithData(*data);
    if (!source) {
        KQLogError(log, "addFaceMetaDataIfNecessary: could not create image source; do nothing");
        return data;
    }
    if (hasFaceRegionMetadata(*source)) {
        KQLogDefault(log, "addFaceMetaDataIfNecessary: face already has face region metadata; do nothing");
        return data;
    }
    KQLogDefault(log, "addFaceMetaDataIfNecessary: adding face region metadata from PXFaces");
    size_t width = 1, height = 1;
    getImageDimensions(*source, &width, &height);
    auto metadata = GRMutableImageMetadata::create();
    setMetadataValueWithPath(*metadata, kRegions, "AppliedToDimensions.w", KQFormat("%ld", static_cast<long>(width)));
    setMetadataValueWithPath(*metadata, kRegions, "AppliedToDimensions.h", KQFormat("%ld", static_cast<long>(height)));
    setMetadataValueWithPath(*metadata, kRegions, "AppliedToDimensions.unit", "pixel");

    const double W = static_cast<double>(width), H = static_cast<double>(height);
    const GRAffineTransform T = transformForImageOrientation(getImageOrientation(*source), W, H);
    // Applying just the linear part of T to the stored size gives the displayed size, and fabs
    // drops the sign left by mirroring or rotation. For 400 by 300 with orientation 6 this gives
    // 300 by 400.
    const double displayedWidth = std::fabs(T.a * W + T.c * H);
    const double displayedHeight = std::fabs(T.b * W + T.d * H);
    const double longer = std::max(displayedWidth, displayedHeight);
    const GRAffineTransform flip{1, 0, 0, -1, 0, displayedHeight};
    const GRAffineTransform toStored = T.inverted();
    const GRAffineTransform normalise = GRAffineTransform::scale(1 / W, 1 / H);
    for (size_t i = 0; i < faces->count(); ++i) {
        auto face = faces->at<PXFace>(i);
        if (!face) continue;
        // The face size is a fraction of the longer displayed side, and the box is a square around
        // the centre, kept within the image. At 300 by 400, size 0.2 gives a side of 80; a centre
        // x of 0.95 puts the left edge at 245 and trims the width to 55.
        const double side = longer * face->size();
        const double x = std::max(displayedWidth * face->centerX() - side / 2, 0.0);
        const double y = std::max(displayedHeight * face->centerY() - side / 2, 0.0);
        GRRect rect(x, y, std::min(side, displayedWidth - x), std::min(side, displayedHeight - y));
        // The order matters: flip turns the bottom-up face coordinates into top-down ones,
        // toStored undoes the orientation, and normalise divides by the stored size. Continuing
        // with 400 by 300 and orientation 6, centre (0.5, 0.75) and size 0.2 give (110, 260, 80,
        // 80), flipped (110, 60, 80, 80), stored (60, 110, 80, 80), and so a region centre of
        // (0.25, 0.5).
        rect = normalise.apply(toStored.apply(flip.apply(rect)));
        const std::string prefix = KQFormat("mwg-rs:Regions.RegionList[%d]", static_cast<int>(i));
        setMetadataValueWithPath(*metadata, prefix, "Type", "Face");
        // The region's x and y are its centre, not its corner, hence midX and midY.
        setMetadataValueWithPath(*metadata, prefix, "Area.x", KQFormat("%f", rect.midX()));
        setMetadataValueWithPath(*metadata, prefix, "Area.y", KQFormat("%f", rect.midY()));
        setMetadataValueWithPath(*metadata, prefix, "Area.w", KQFormat("%f", rect.width()));
        setMetadataValueWithPath(*metadata, prefix, "Area.h", KQFormat("%f", rect.height()));
        setMetadataValueWithPath(*metadata, prefix, "Area.unit", "normalized");
    }

    // Using the source's own type keeps the image in the format it arrived in.
    auto destination = GRImageDestination::createWithData(source->type(), 1);
    if (!destination) {
        KQLogError(log, "addFaceMetaDataIfNecessary: could not create imageDestination; do nothing");
        return data;
    }
    GRImageDestinationOptions options;
    // Merging adds the region tags to the metadata the image already has instead of replacing it.
    options.mergeMetadata = true;
    options.metadata = metadata;
    KQErrorRef error;
    if (!GRImageDestinationCopyImageSource(*destination, *source, options, &error)) {
        KQLogError(log, "addFaceMetaDataIfNecessary: Error in GRImageDestinationCopyImageSource: %@", error);
        return data;
    }
    return destination->data();
}
