#pragma once
// What the image classes need of the metadata library (exiv2), kept out of
// every other file: its headers are large and its old interfaces warn.

#include <optional>
#include <string>
#include <vector>

#include "platform/graphics/GRImage.h"

namespace kq::detail {

struct GRMetadataRead {
    std::optional<int32_t> orientation;
    std::vector<GRImageMetadata::Entry> xmp;
};
// What a JPEG holds; empty when its metadata does not read.
GRMetadataRead GRReadMetadata(const KQData& jpeg);

struct GRMetadataWrite {
    // The EXIF, XMP and IPTC of this image are taken over first.
    const KQData* metadataFrom = nullptr;
    // Keep the image's own XMP and add `xmp` to it; else `xmp` replaces it
    // (when given).
    bool mergeXMP = true;
    GRImageMetadataRef xmp;
    std::optional<int32_t> orientation;
};
// The JPEG with its metadata rewritten and its compressed image untouched;
// none with the reason when the library refuses it.
std::optional<KQData> GRWriteMetadata(const KQData& jpeg, const GRMetadataWrite& what, std::string* reason);

bool GRIsKnownMetadataPrefix(const std::string& prefix);

}  // namespace kq::detail
