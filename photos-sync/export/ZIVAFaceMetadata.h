#pragma once

// Face regions for exported photos: the positions of the faces the photo
// library found, added to the image's XMP as "mwg-rs" regions in normalised
// coordinates of the stored (unrotated) image, without re-encoding it.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/core/KQValue.h"
#include "platform/graphics/GRGeometry.h"
#include "platform/graphics/GRImage.h"
#include "platform/stores/photos/PXObject.h"

// The input with face regions merged into its metadata; the input unchanged
// when there is nothing to add or a step fails; none for no input.
std::optional<KQData> addFaceMetaDataIfNecessary(const std::optional<KQData>& data, const PXAsset& asset);

// The first image's pixel size; 1 × 1 (and an error line) when it has none.
void getImageDimensions(const GRImageSource& source, size_t* width, size_t* height);
// The TIFF orientation of the first image; 1 when absent.
int32_t getImageOrientation(const GRImageSource& source);
// Stored-image coordinates to displayed ones; the identity outside 1 to 8.
GRAffineTransform transformForImageOrientation(int32_t orientation, double width, double height);
bool hasFaceRegionMetadata(const GRImageSource& source);
// Sets "<prefix>.<name>" (the name alone for an empty prefix).
bool setMetadataValueWithPath(GRMutableImageMetadata& metadata, const std::string& prefix, const std::string& name,
                              const std::string& value);
