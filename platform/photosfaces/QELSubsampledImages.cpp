#include <algorithm>
#include <cmath>

#include "platform/graphics/GRImage.h"
#include "platform/photosfaces/QELPhotosFaces.h"

int64_t QELCompanionResourceDirectoryEditor::_subsampleFactorForScale(double scale) {
    if (!(scale > 0) || scale >= 1) return 1;
    int64_t factor = 1;
    while (factor < 8 && 1.0 / static_cast<double>(factor * 2) >= scale) factor *= 2;
    return factor;
}

GRImageRef QELCompanionResourceDirectoryEditor::_subsampledImageWithDataOrientationSubsampleFactor(const KQData& data,
                                                                                                  int64_t orientation,
                                                                                                  int64_t subsampleFactor) {
    (void)orientation;  // kept with the image's metadata by the editors that write it
    auto source = GRImageSource::createWithData(data);
    if (!source || source->pixelWidth() == 0 || source->pixelHeight() == 0) return nullptr;
    const int64_t factor = std::clamp<int64_t>(subsampleFactor, 1, 8);
    const double longest = static_cast<double>(std::max(source->pixelWidth(), source->pixelHeight()));
    return source->createImageAtIndex(0, factor > 1 ? std::ceil(longest / static_cast<double>(factor)) : 0);
}

int64_t QELImageOrientationForImageSource(const GRImageSource& source) {
    auto value = source.copyPropertiesAtIndex(0).get(GRImagePropertyOrientation);
    return value.isNumber() ? value.integerValue() : 1;
}
