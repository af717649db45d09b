#pragma once

// Images in memory: sources that read encoded data (its pixel size, its
// properties with the EXIF/TIFF orientation, its XMP metadata, its decoded
// pixels), metadata containers addressed by path, and destinations that
// encode into new data or copy a source's image with new metadata without
// re-encoding it. JPEG (libjpeg-turbo; PNG: GRPNG.h); metadata through exiv2. Nothing
// here runs threads of its own.
//
// Metadata paths: "prefix:Name.Child[i].Leaf". A component without a prefix
// takes its parent's; "[i]" is an item of an ordered array, counted from 0.
// Only prefixes of known XMP namespaces ("mwg-rs", "stArea", "dc", "xmp", …)
// are accepted.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/KQError.h"
#include "platform/core/KQObject.h"
#include "platform/core/KQValue.h"

inline constexpr const char GRImageTypeJPEG[] = "type.jpeg";

// Keys of a source's image properties.
inline constexpr const char GRImagePropertyPixelWidth[] = "PixelWidth";
inline constexpr const char GRImagePropertyPixelHeight[] = "PixelHeight";
inline constexpr const char GRImagePropertyOrientation[] = "Orientation";
inline constexpr const char GRImagePropertyTIFFDictionary[] = "{TIFF}";
inline constexpr const char GRImagePropertyTIFFOrientation[] = "Orientation";

inline constexpr const char GRImageErrorDomain[] = "GRImageErrorDomain";
enum class GRImageErrorCode : int64_t { NotAnImage = 1, UnsupportedType = 2, WriteFailed = 3 };

// Images with more pixels than this are never decoded (a small file can
// claim a huge size).
inline constexpr uint64_t GRImageMaximumDecodedPixelCount = uint64_t(64) << 20;

// Decoded pixels: 8-bit RGB, rows top to bottom, in stored (unrotated) order.
class GRImage : public KQObject {
    KQ_CLASS(GRImage, KQObject)

public:
    // Nil unless `rgb` holds exactly width × height × 3 bytes and the size is allowed.
    static std::shared_ptr<GRImage> createWithRGBPixels(size_t width, size_t height, KQData rgb);
    size_t width() const { return width_; }
    size_t height() const { return height_; }
    const KQData& pixels() const { return pixels_; }

protected:
    GRImage() = default;

private:
    size_t width_ = 0, height_ = 0;
    KQData pixels_;
};
using GRImageRef = std::shared_ptr<const GRImage>;

class GRImageMetadata : public KQObject {
    KQ_CLASS(GRImageMetadata, KQObject)

public:
    struct Entry {
        std::string path;  // every component prefixed: "mwg-rs:Regions.mwg-rs:RegionList[0]"
        std::string value;
        bool container = false;  // a struct or an array, no value of its own
    };
    static std::shared_ptr<GRImageMetadata> createWithEntries(std::vector<Entry> entries);

    // The text at the path; none for a container, a missing tag or a malformed path.
    std::optional<std::string> copyStringValueWithPath(const std::string& path) const;
    const std::vector<Entry>& entries() const { return entries_; }
    // The path with every component prefixed; none when malformed or the prefix is unknown.
    static std::optional<std::string> normalizedPath(const std::string& path);

protected:
    GRImageMetadata() = default;
    std::vector<Entry> entries_;
};
using GRImageMetadataRef = std::shared_ptr<const GRImageMetadata>;

class GRMutableImageMetadata : public GRImageMetadata {
    KQ_CLASS(GRMutableImageMetadata, GRImageMetadata)

public:
    static std::shared_ptr<GRMutableImageMetadata> create();
    // Sets the text at the path, making the structs and arrays above it;
    // false for a malformed path or an unknown prefix.
    bool setValueWithPath(const std::string& path, const std::string& value);

protected:
    GRMutableImageMetadata() = default;
};

class GRImageSource : public KQObject {
    KQ_CLASS(GRImageSource, KQObject)

public:
    // Nil unless the data is a JPEG or PNG whose header reads.
    static std::shared_ptr<GRImageSource> createWithData(KQData data);

    const std::string& type() const { return type_; }
    size_t count() const { return 1; }
    const KQData& data() const { return data_; }
    // {"PixelWidth", "PixelHeight"} and, when the image has one, "Orientation"
    // and "{TIFF}": {"Orientation"}; empty past the first image.
    KQDictionary copyPropertiesAtIndex(size_t index) const;
    // The XMP of the image; nil past the first image.
    GRImageMetadataRef copyMetadataAtIndex(size_t index) const;
    // The decoded pixels, scaled so that neither side exceeds `maxPixelSize`
    // when one above 0 is given; nil when they do not decode or are too many.
    GRImageRef createImageAtIndex(size_t index, double maxPixelSize = 0) const;

    size_t pixelWidth() const { return width_; }
    size_t pixelHeight() const { return height_; }

protected:
    GRImageSource() = default;

private:
    KQData data_;
    std::string type_;
    size_t width_ = 0, height_ = 0;
    std::optional<int32_t> orientation_;
    GRImageMetadataRef metadata_;
};
using GRImageSourceRef = std::shared_ptr<const GRImageSource>;

struct GRImageDestinationOptions {
    // 0 to 1; none is 0.75.
    std::optional<double> lossyCompressionQuality;
    // The longest side of the encoded image; none or 0 is no maximum.
    std::optional<double> maxPixelSize;
    // Adding a source's image: keep its metadata (EXIF, XMP). Copying: add
    // `metadata` to the source's instead of replacing its XMP.
    bool mergeMetadata = false;
    GRImageMetadataRef metadata;
    // Written as the EXIF orientation of an added image.
    std::optional<int32_t> orientation;

    bool operator==(const GRImageDestinationOptions&) const = default;
};

class GRImageDestination : public KQObject {
    KQ_CLASS(GRImageDestination, KQObject)

public:
    // Writes into new data; nil for a type other than JPEG or a count other than 1.
    static std::shared_ptr<GRImageDestination> createWithData(const std::string& type, size_t count);

    void addImage(const GRImageRef& image, const GRImageDestinationOptions& options);
    // Decodes the source's image (scaled to the maximum) and encodes it again.
    void addImageFromSource(const GRImageSourceRef& source, size_t index, const GRImageDestinationOptions& options);
    // Encodes what was added; false when nothing was or it failed. Once.
    bool finalize();
    const KQData& data() const { return data_; }

    // The source's compressed image with new metadata (GRImageDestinationCopyImageSource).
    bool _copyImageSource(const GRImageSource& source, const GRImageDestinationOptions& options, KQErrorRef* error);

protected:
    GRImageDestination() = default;

private:
    struct Pending {
        GRImageRef image;
        GRImageDestinationOptions options;
        GRImageSourceRef source;  // its metadata, when merged
    };
    std::optional<Pending> pending_;
    bool finalized_ = false;
    KQData data_;
};
using GRImageDestinationRef = std::shared_ptr<GRImageDestination>;

// Writes the source's first image into the destination unchanged, with its
// metadata replaced by, or merged with, `options.metadata`, and finalizes.
// False with an error when the source cannot be rewritten.
bool GRImageDestinationCopyImageSource(GRImageDestination& destination, const GRImageSource& source,
                                       const GRImageDestinationOptions& options, KQErrorRef* error);
