// Images from elsewhere (the watch's screenshots and face images, imported
// pictures): JPEG or PNG within caps, and a JPEG's metadata. A decoded image
// has exactly its pixels, within the cap, and comes back unchanged from the
// PNG it writes.

#include "fuzz/KQFuzzTarget.h"
#include "platform/graphics/GRImage.h"
#include "platform/graphics/GRPNG.h"

namespace {

// Small caps keep each input fast; the checks are the same at any size.
constexpr GRImageDecodeLimits kLimits{size_t(1) << 20, uint64_t(1) << 18};

GRImageRef sample(size_t width, size_t height) {
    KQData rgb(width * height * 3);
    for (size_t i = 0; i < rgb.size(); ++i) rgb[i] = uint8_t(i * 37 % 251);
    return GRImage::createWithRGBPixels(width, height, std::move(rgb));
}

KQData jpeg(const GRImageRef& image, GRImageDestinationOptions options = {}) {
    auto destination = GRImageDestination::createWithData(GRImageTypeJPEG, 1);
    destination->addImage(image, options);
    return destination->finalize() ? destination->data() : KQData{};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const KQData bytes(data, data + size);
    if (GRImageRef image = GRImageCreateWithData(bytes, kLimits)) {
        KQ_FUZZ_CHECK(image->width() > 0 && image->height() > 0);
        KQ_FUZZ_CHECK(uint64_t(image->width()) * image->height() <= kLimits.maxPixelCount);
        KQ_FUZZ_CHECK(image->pixels().size() == image->width() * image->height() * 3);
        const KQData png = GRImagePNGData(*image);
        GRImageRef back = GRImageCreateWithData(png, GRImageDecodeLimits{png.size(), kLimits.maxPixelCount});
        KQ_FUZZ_CHECK(back && back->width() == image->width() && back->height() == image->height());
        KQ_FUZZ_CHECK(back->pixels() == image->pixels());
    }
    // What a thumbnail reads: the properties, the metadata and a small image, for a source that is small.
    if (auto source = GRImageSource::createWithData(bytes)) {
        (void)source->copyPropertiesAtIndex(0);
        (void)source->copyMetadataAtIndex(0);
        if (uint64_t(source->pixelWidth()) * source->pixelHeight() <= kLimits.maxPixelCount)
            if (GRImageRef thumbnail = source->createImageAtIndex(0, 16))
                KQ_FUZZ_CHECK(thumbnail->width() <= 16 && thumbnail->height() <= 16 &&
                              thumbnail->pixels().size() == thumbnail->width() * thumbnail->height() * 3);
    }
    return 0;
}

std::vector<KQData> kqFuzzSeeds() {
    GRImageDestinationOptions rotated;
    rotated.orientation = 6;
    return {GRImagePNGData(*sample(8, 8)), GRImagePNGData(*sample(1, 33)), jpeg(sample(16, 16)),
            jpeg(sample(9, 5), rotated)};
}
