/*
 * Decodes a photo at reduced size and then turns it upright. One function turns a wanted scale
 * into a factor and another reads the orientation, and the decoder takes both as arguments.
 * Turning comes last, so it copies only the reduced pixels.
 */
#include <algorithm>
#include <cmath>
#include <utility>

#include "platform/graphics/GRImage.h"
#include "platform/photosfaces/QELPhotosFaces.h"

int64_t QELCompanionResourceDirectoryEditor::_subsampleFactorForScale(double scale) {
    // The negated test also sends NaN here, giving factor 1.
    if (!(scale > 0) || scale >= 1) return 1;
    // Doubles while the reduced picture still covers the scale: 0.3 gives 2, since 1/2 is enough
    // and 1/4 is not, while exactly 0.25 gives 4.
    int64_t factor = 1;
    while (factor < 8 && 1.0 / static_cast<double>(factor * 2) >= scale) factor *= 2;
    return factor;
}

namespace {

// Decoded pixels are in stored order; the EXIF orientation (1 to 8) says how to turn them
// upright. Other values leave them as stored.
GRImageRef uprightImage(const GRImageRef& image, int64_t orientation) {
    if (orientation < 2 || orientation > 8) return image;
    const size_t w = image->width(), h = image->height();
    const bool swapsSides = orientation >= 5;
    const size_t outW = swapsSides ? h : w, outH = swapsSides ? w : h;
    const auto& in = image->pixels();
    KQData out(in.size());
    for (size_t y = 0; y < outH; ++y) {
        for (size_t x = 0; x < outW; ++x) {
            // Looks up the stored pixel for each output place, so none is left unwritten. With
            // orientation 6 and a stored 4 by 3 picture, output (0, 0) reads stored (0, 2), the
            // bottom left corner: a clockwise quarter turn.
            size_t sx = x, sy = y;
            switch (orientation) {
                case 2: sx = w - 1 - x; break;
                case 3: sx = w - 1 - x; sy = h - 1 - y; break;
                case 4: sy = h - 1 - y; break;
                case 5: sx = y; sy = x; break;
                case 6: sx = y; sy = h - 1 - x; break;
                case 7: sx = w - 1 - y; sy = h - 1 - x; break;
                case 8: sx = w - 1 - y; sy = x; break;
            }
            const size_t from = (sy * w + sx) * 3, to = (y * outW + x) * 3;
            for (size_t c = 0; c < 3; ++c) out[to + c] = in[from + c];
        }
    }
    return GRImage::createWithRGBPixels(outW, outH, std::move(out));
}

}  // namespace

GRImageRef QELCompanionResourceDirectoryEditor::_subsampledImageWithDataOrientationSubsampleFactor(const KQData& data,
                                                                                                  int64_t orientation,
                                                                                                  int64_t subsampleFactor) {
    auto source = GRImageSource::createWithData(data);
    if (!source || source->pixelWidth() == 0 || source->pixelHeight() == 0) return nullptr;
    const int64_t factor = std::clamp<int64_t>(subsampleFactor, 1, 8);
    const double longest = static_cast<double>(std::max(source->pixelWidth(), source->pixelHeight()));
    // The limit applies to the longer side and is rounded up: 4033 pixels at factor 4 gives 1009.
    auto image = source->createImageAtIndex(0, factor > 1 ? std::ceil(longest / static_cast<double>(factor)) : 0);
    return image ? uprightImage(image, orientation) : nullptr;
}

int64_t QELImageOrientationForImageSource(const GRImageSource& source) {
    auto value = source.copyPropertiesAtIndex(0).get(GRImagePropertyOrientation);
    return value.isNumber() ? value.integerValue() : 1;
}
