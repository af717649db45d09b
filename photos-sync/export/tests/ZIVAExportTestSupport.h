#pragma once
// Small image and library fixtures for the export and daemon tests.

#include <fstream>
#include <iterator>
#include <optional>
#include <string>

#include "platform/graphics/GRImage.h"
#include "platform/stores/photos/PXPhotoLibrary.h"
#include "platform/stores/photos/PXPhotoLibraryTesting.h"

namespace ziva_test {

// A uniform grey JPEG (fast to make at any size), optionally with an EXIF orientation and XMP.
inline KQData jpeg(size_t width, size_t height, std::optional<int32_t> orientation = std::nullopt, GRImageMetadataRef metadata = nullptr,
                   double quality = 0.9) {
    auto destination = GRImageDestination::createWithData(GRImageTypeJPEG, 1);
    GRImageDestinationOptions options;
    options.lossyCompressionQuality = quality;
    options.orientation = orientation;
    options.metadata = std::move(metadata);
    destination->addImage(GRImage::createWithRGBPixels(width, height, KQData(width * height * 3, 128)), options);
    destination->finalize();
    return destination->data();
}

// Pseudo-random noise: at a low quality it compresses far below what quality 0.8 makes of it.
inline KQData noisyJpeg(size_t width, size_t height, double quality) {
    KQData rgb(width * height * 3);
    uint32_t seed = 12345;
    for (auto& byte : rgb) byte = static_cast<uint8_t>((seed = seed * 1103515245u + 12345u) >> 24);
    auto destination = GRImageDestination::createWithData(GRImageTypeJPEG, 1);
    GRImageDestinationOptions options;
    options.lossyCompressionQuality = quality;
    destination->addImage(GRImage::createWithRGBPixels(width, height, rgb), options);
    destination->finalize();
    return destination->data();
}

// The entropy-coded image: from the start-of-scan marker to the end.
inline KQData scan(const KQData& data) {
    for (size_t i = 2; i + 1 < data.size(); ++i)
        if (data[i] == 0xFF && data[i + 1] == 0xDA) return KQData(data.begin() + static_cast<long>(i), data.end());
    return {};
}

inline std::optional<KQData> readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    return KQData(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline PXAssetRef assetNamed(const std::string& uuid) { return PXPhotoLibrary::sharedPhotoLibrary()->currentState()->asset(uuid); }

}  // namespace ziva_test
