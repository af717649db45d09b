/*
 * Turns JPEG and PNG bytes into RGB pixels of a requested size, and RGB pixels or an existing JPEG
 * into JPEG bytes with chosen metadata. A source reads its header once at creation and decodes on
 * demand, at a size that fittedSize works out and shrink reaches. A destination is used in one of
 * two ways: add an image and then finalize, or copy a source's compressed data with new metadata;
 * finalized_ blocks a second write either way. Metadata setters and lookups both normalize their
 * path first, so entries are matched by plain string comparison. The process-wide state is a
 * mutex-guarded journal of the options passed to the two add methods.
 */
#include "platform/graphics/GRImage.h"

#include <turbojpeg.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <mutex>

#include "platform/core/KQShared.h"
#include "platform/graphics/GRImageTesting.h"
#include "platform/graphics/GRMetadataIO.h"
#include "platform/graphics/GRPNG.h"

KQ_REGISTER_CLASS(GRImage)
KQ_REGISTER_CLASS(GRImageMetadata)
KQ_REGISTER_CLASS(GRMutableImageMetadata)
KQ_REGISTER_CLASS(GRImageSource)
KQ_REGISTER_CLASS(GRImageDestination)

namespace {

// ---- the test journal

struct Journal {
    std::mutex mutex;
    std::vector<GRImageDestinationOptions> added;
};
// The journal is allocated once and not freed, so the pointer held by the reset hook stays valid
// until the process ends. The static initializer also ensures that the hook is registered a single
// time.
Journal& journal() {
    static Journal* j = [] {
        auto* made = new Journal();
        kq::detail::addTestResetHook([made] {
            std::lock_guard lock(made->mutex);
            made->added.clear();
        });
        return made;
    }();
    return *j;
}
void record(const GRImageDestinationOptions& options) {
    Journal& j = journal();
    std::lock_guard lock(j.mutex);
    j.added.push_back(options);
}

KQErrorRef makeError(GRImageErrorCode code, const std::string& description) {
    return KQError::make(GRImageErrorDomain, static_cast<int64_t>(code), {{KQLocalizedDescriptionKey, description}});
}

// Owns one TurboJPEG handle and destroys it on whichever return path is taken. The handle is null
// when the library could not create it, so callers test `h` before use. Copying is deleted because
// two owners would destroy the same handle twice.
struct Handle {
    tjhandle h;
    explicit Handle(tjhandle made) : h(made) {}
    ~Handle() {
        if (h) tjDestroy(h);
    }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
};

// Compares only the leading marker bytes; the size test comes first so that short or empty data is
// not indexed out of range.
bool isJPEG(const KQData& data) { return data.size() > 3 && data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF; }

// The size that fits `maxPixelSize` on the longer side, keeping the aspect.
std::pair<size_t, size_t> fittedSize(size_t width, size_t height, double maxPixelSize) {
    const size_t longer = std::max(width, height);
    // A maximum of 0 or less means no limit, and an image that already fits keeps its size: this
    // function does not enlarge.
    if (maxPixelSize <= 0 || static_cast<double>(longer) <= maxPixelSize) return {width, height};
    const double scale = maxPixelSize / static_cast<double>(longer);
    // 4000 × 3000 with a maximum of 1000 has scale 0.25 and gives 1000 × 750. The floor of 1
    // matters for thin images: 5000 × 2 with a maximum of 100 would round the short side from 0.04
    // to 0.
    auto side = [scale](size_t v) { return std::max<size_t>(1, static_cast<size_t>(std::lround(static_cast<double>(v) * scale))); };
    return {side(width), side(height)};
}

// Area average of the source pixels that fall into each destination pixel.
KQData shrink(const KQData& rgb, size_t sw, size_t sh, size_t dw, size_t dh) {
    KQData out(dw * dh * 3);
    for (size_t y = 0; y < dh; ++y) {
        // Integer bounds split the source without gaps: 5 rows into 2 give rows 0–1 and 2–4. The
        // max keeps at least one source row in each band, so the divisor `n` below cannot be 0.
        const size_t y0 = y * sh / dh, y1 = std::max(y0 + 1, (y + 1) * sh / dh);
        for (size_t x = 0; x < dw; ++x) {
            const size_t x0 = x * sw / dw, x1 = std::max(x0 + 1, (x + 1) * sw / dw);
            uint64_t sum[3] = {0, 0, 0};
            for (size_t yy = y0; yy < y1; ++yy)
                for (size_t xx = x0; xx < x1; ++xx)
                    for (int c = 0; c < 3; ++c) sum[c] += rgb[(yy * sw + xx) * 3 + c];
            const uint64_t n = (y1 - y0) * (x1 - x0);
            // Adding half the divisor rounds to nearest instead of down: a sum of 7 over 4 pixels
            // gives (7 + 2) / 4 = 2, not 1.
            for (int c = 0; c < 3; ++c) out[(y * dw + x) * 3 + c] = static_cast<uint8_t>((sum[c] + n / 2) / n);
        }
    }
    return out;
}

std::optional<KQData> encodeJPEG(const GRImage& image, double quality) {
    Handle h(tjInitCompress());
    if (!h.h) return std::nullopt;
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    // Maps the 0 to 1 quality to the library's 1 to 100 scale: 0.75 becomes 75, 0 becomes 1, and
    // anything above 1 becomes 100.
    const int q = std::clamp(static_cast<int>(std::lround(quality * 100)), 1, 100);
    const int rc = tjCompress2(h.h, image.pixels().data(), static_cast<int>(image.width()), 0, static_cast<int>(image.height()),
                               TJPF_RGB, &buffer, &size, TJSAMP_420, q, TJFLAG_ACCURATEDCT);
    std::optional<KQData> out;
    if (rc == 0 && buffer) out = KQData(buffer, buffer + size);
    // With a null buffer passed in, TurboJPEG allocates the output itself, so it has to go back
    // through tjFree. The bytes are copied into `out` before that, and the buffer is released even
    // when compression failed.
    if (buffer) tjFree(buffer);
    return out;
}

// One step of a metadata path; an index of -1 means the step is not an array item.
struct PathComponent {
    std::string prefix, name;
    long index = -1;
};

// Splits a path at its dots and carries the last prefix forward.
// "mwg-rs:Regions.RegionList[2].stArea:x" gives mwg-rs:Regions, mwg-rs:RegionList with index 2,
// and stArea:x. One malformed step rejects the whole path, as do an empty path and a trailing dot,
// since both yield an empty step.
std::optional<std::vector<PathComponent>> parsePath(const std::string& path) {
    std::vector<PathComponent> out;
    size_t start = 0;
    std::string inherited;
    while (true) {
        const size_t dot = path.find('.', start);
        std::string step = path.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
        PathComponent c;
        const size_t colon = step.find(':');
        if (colon != std::string::npos) {
            c.prefix = step.substr(0, colon);
            step = step.substr(colon + 1);
        } else {
            c.prefix = inherited;
        }
        const size_t bracket = step.find('[');
        if (bracket != std::string::npos) {
            // The bracket must close the step and hold something: in "A[]" the bracket is at 1 and
            // the size is 3, so 1 + 2 >= 3 rejects it.
            if (step.back() != ']' || bracket + 2 >= step.size()) return std::nullopt;
            const std::string digits = step.substr(bracket + 1, step.size() - bracket - 2);
            // Six digits at most keeps std::stol within range, and the digit test rules out signs
            // and spaces, so the conversion cannot throw.
            if (digits.size() > 6 || !std::all_of(digits.begin(), digits.end(), [](unsigned char ch) { return std::isdigit(ch); }))
                return std::nullopt;
            c.index = std::stol(digits);
            step = step.substr(0, bracket);
        }
        auto nameChar = [](unsigned char ch) { return std::isalnum(ch) || ch == '_' || ch == '-'; };
        // The first step has nothing to inherit and so needs its own prefix. A second colon
        // remains in the name after the split and is refused here, because it is not a name
        // character.
        if (c.prefix.empty() || step.empty() || !std::all_of(step.begin(), step.end(), nameChar) ||
            !std::all_of(c.prefix.begin(), c.prefix.end(), nameChar))
            return std::nullopt;
        c.name = step;
        inherited = c.prefix;
        out.push_back(c);
        if (dot == std::string::npos) break;
        start = dot + 1;
    }
    return out;
}

}  // namespace

std::vector<GRImageDestinationOptions> GRImageTesting::addedImageOptions() {
    Journal& j = journal();
    // The copy for the return value is made while the lock is held, so a concurrent add cannot
    // change the vector midway.
    std::lock_guard lock(j.mutex);
    return j.added;
}

// ---- images

std::shared_ptr<GRImage> GRImage::createWithRGBPixels(size_t width, size_t height, KQData rgb) {
    // The pixel cap is inclusive: 8192 × 8192 is exactly 67,108,864 pixels and passes. The length
    // check lets later code index the pixels by width and height without checking again.
    if (width == 0 || height == 0 || width * height > GRImageMaximumDecodedPixelCount || rgb.size() != width * height * 3)
        return nullptr;
    // The constructor is protected, which std::make_shared cannot reach, hence the explicit new.
    auto image = std::shared_ptr<GRImage>(new GRImage());
    image->width_ = width;
    image->height_ = height;
    image->pixels_ = std::move(rgb);
    return image;
}

// ---- metadata

std::shared_ptr<GRImageMetadata> GRImageMetadata::createWithEntries(std::vector<Entry> entries) {
    auto metadata = std::shared_ptr<GRImageMetadata>(new GRImageMetadata());
    metadata->entries_ = std::move(entries);
    return metadata;
}

// Rewrites a path so that equivalent spellings become equal: "dc:subject[007]" becomes
// "dc:subject[7]", and inherited prefixes are written out. The syntax is checked first, then each
// prefix is looked up among the known namespaces.
std::optional<std::string> GRImageMetadata::normalizedPath(const std::string& path) {
    auto components = parsePath(path);
    if (!components) return std::nullopt;
    std::string out;
    for (const auto& c : *components) {
        if (!kq::detail::GRIsKnownMetadataPrefix(c.prefix)) return std::nullopt;
        if (!out.empty()) out += '.';
        out += c.prefix + ":" + c.name;
        if (c.index >= 0) out += '[' + std::to_string(c.index) + ']';
    }
    return out;
}

std::optional<std::string> GRImageMetadata::copyStringValueWithPath(const std::string& path) const {
    auto normalized = normalizedPath(path);
    if (!normalized) return std::nullopt;
    for (const auto& entry : entries_)
        if (entry.path == *normalized && !entry.container) return entry.value;
    return std::nullopt;
}

std::shared_ptr<GRMutableImageMetadata> GRMutableImageMetadata::create() {
    return std::shared_ptr<GRMutableImageMetadata>(new GRMutableImageMetadata());
}

// Stores only the leaf entry; the structs and arrays above it are declared later, when setEntry
// writes the metadata into a file. An existing entry is overwritten in place and keeps its
// position, and a container at that path becomes a plain value.
bool GRMutableImageMetadata::setValueWithPath(const std::string& path, const std::string& value) {
    auto normalized = normalizedPath(path);
    if (!normalized) return false;
    for (auto& entry : entries_)
        if (entry.path == *normalized) {
            entry.value = value;
            entry.container = false;
            return true;
        }
    entries_.push_back({*normalized, value, false});
    return true;
}

// ---- sources

std::shared_ptr<GRImageSource> GRImageSource::createWithData(KQData data) {
    size_t pngWidth = 0, pngHeight = 0;
    if (GRPNGPixelSize(data, &pngWidth, &pngHeight)) {
        if (pngWidth == 0 || pngHeight == 0) return nullptr;
        auto source = std::shared_ptr<GRImageSource>(new GRImageSource());
        source->type_ = GRImageTypePNG;
        source->width_ = pngWidth;
        source->height_ = pngHeight;
        source->data_ = std::move(data);
        return source;
    }
    if (!isJPEG(data)) return nullptr;
    Handle h(tjInitDecompress());
    if (!h.h) return nullptr;
    int width = 0, height = 0, subsampling = 0, colorspace = 0;
    if (tjDecompressHeader3(h.h, data.data(), static_cast<unsigned long>(data.size()), &width, &height, &subsampling, &colorspace) != 0 ||
        width <= 0 || height <= 0)
        return nullptr;
    auto source = std::shared_ptr<GRImageSource>(new GRImageSource());
    source->type_ = GRImageTypeJPEG;
    source->width_ = static_cast<size_t>(width);
    source->height_ = static_cast<size_t>(height);
    // Unreadable metadata does not prevent the source from being made: GRReadMetadata returns an
    // empty result on a library error, leaving no orientation and an empty entry list.
    kq::detail::GRMetadataRead read = kq::detail::GRReadMetadata(data);
    source->orientation_ = read.orientation;
    source->metadata_ = GRImageMetadata::createWithEntries(std::move(read.xmp));
    source->data_ = std::move(data);
    return source;
}

KQDictionary GRImageSource::copyPropertiesAtIndex(size_t index) const {
    if (index != 0) return {};
    KQDictionary properties{{GRImagePropertyPixelWidth, static_cast<int64_t>(width_)},
                            {GRImagePropertyPixelHeight, static_cast<int64_t>(height_)}};
    if (orientation_) {
        properties.set(GRImagePropertyOrientation, static_cast<int64_t>(*orientation_));
        properties.set(GRImagePropertyTIFFDictionary, KQDictionary{{GRImagePropertyTIFFOrientation, static_cast<int64_t>(*orientation_)}});
    }
    return properties;
}

GRImageMetadataRef GRImageSource::copyMetadataAtIndex(size_t index) const { return index == 0 ? metadata_ : nullptr; }

// A PNG is decoded in full and then averaged down. A JPEG is first decoded at a reduced scale,
// which saves time and memory, and shrink covers what remains to the exact target size.
GRImageRef GRImageSource::createImageAtIndex(size_t index, double maxPixelSize) const {
    if (index != 0) return nullptr;
    auto [targetWidth, targetHeight] = fittedSize(width_, height_, maxPixelSize);
    if (type_ == GRImageTypePNG) {
        // The same pixel cap as a JPEG's, checked from the header before decoding.
        GRImageDecodeLimits limits;
        limits.maxEncodedBytes = data_.size();
        limits.maxPixelCount = GRImageMaximumDecodedPixelCount;
        auto full = GRImageCreateWithData(data_, limits);
        if (!full || (full->width() == targetWidth && full->height() == targetHeight)) return full;
        return GRImage::createWithRGBPixels(targetWidth, targetHeight,
                                            shrink(full->pixels(), full->width(), full->height(), targetWidth, targetHeight));
    }
    Handle h(tjInitDecompress());
    if (!h.h) return nullptr;
    // Decode at the smallest DCT scale that still covers the target, then average down.
    int count = 0;
    tjscalingfactor* factors = tjGetScalingFactors(&count);
    int decodeWidth = static_cast<int>(width_), decodeHeight = static_cast<int>(height_);
    for (int i = 0; factors && i < count; ++i) {
        const int w = TJSCALED(static_cast<int>(width_), factors[i]);
        const int hgt = TJSCALED(static_cast<int>(height_), factors[i]);
        // Starting from full size and accepting only smaller areas means enlarging factors are
        // never picked. For 4000 × 3000 and a target of 900 × 675, a factor of 1/4 gives 1000 ×
        // 750 and qualifies, while 1/8 gives 500 × 375 and falls short. The areas are computed in
        // 64 bits because their product can exceed an int.
        if (w >= static_cast<int>(targetWidth) && hgt >= static_cast<int>(targetHeight) && w * static_cast<int64_t>(hgt) < decodeWidth * static_cast<int64_t>(decodeHeight)) {
            decodeWidth = w;
            decodeHeight = hgt;
        }
    }
    // The cap applies to the decoded size, not the stored one. A 12000 × 8000 JPEG is refused at
    // full size, yet with a maximum of 1500 it can decode at 1/8 as 1500 × 1000.
    if (static_cast<uint64_t>(decodeWidth) * static_cast<uint64_t>(decodeHeight) > GRImageMaximumDecodedPixelCount) return nullptr;
    KQData rgb(static_cast<size_t>(decodeWidth) * static_cast<size_t>(decodeHeight) * 3);
    if (tjDecompress2(h.h, data_.data(), static_cast<unsigned long>(data_.size()), rgb.data(), decodeWidth, 0, decodeHeight, TJPF_RGB,
                      TJFLAG_ACCURATEDCT) != 0)
        return nullptr;
    if (static_cast<size_t>(decodeWidth) != targetWidth || static_cast<size_t>(decodeHeight) != targetHeight)
        rgb = shrink(rgb, static_cast<size_t>(decodeWidth), static_cast<size_t>(decodeHeight), targetWidth, targetHeight);
    return GRImage::createWithRGBPixels(targetWidth, targetHeight, std::move(rgb));
}

// ---- destinations

std::shared_ptr<GRImageDestination> GRImageDestination::createWithData(const std::string& type, size_t count) {
    if (type != GRImageTypeJPEG || count != 1) return nullptr;
    return std::shared_ptr<GRImageDestination>(new GRImageDestination());
}

void GRImageDestination::addImage(const GRImageRef& image, const GRImageDestinationOptions& options) {
    // Recorded before the checks, so the journal also holds the options of calls that the next
    // line ignores. The first accepted image wins; later ones are dropped without an error.
    record(options);
    if (!image || pending_ || finalized_) return;
    pending_ = Pending{image, options, nullptr};
}

void GRImageDestination::addImageFromSource(const GRImageSourceRef& source, size_t index, const GRImageDestinationOptions& options) {
    record(options);
    if (!source || pending_ || finalized_) return;
    // Decoding and scaling happen here, not in finalize. If they fail nothing becomes pending, and
    // the caller learns of it when finalize returns false.
    GRImageRef image = source->createImageAtIndex(index, options.maxPixelSize.value_or(0));
    if (!image) return;
    // The source is kept only when its metadata is to be merged; this reference keeps its encoded
    // bytes alive until finalize reads them.
    pending_ = Pending{image, options, options.mergeMetadata ? source : nullptr};
}

bool GRImageDestination::finalize() {
    if (finalized_ || !pending_) return false;
    // Set before encoding, so a failed attempt also uses up the destination, and a second call
    // returns false.
    finalized_ = true;
    std::optional<KQData> encoded = encodeJPEG(*pending_->image, pending_->options.lossyCompressionQuality.value_or(0.75));
    if (!encoded) return false;
    const GRImageDestinationOptions& options = pending_->options;
    // Without metadata to carry over or set, the encoded bytes are used as they are and the
    // rewriting step is skipped.
    if (pending_->source || options.metadata || options.orientation) {
        kq::detail::GRMetadataWrite what;
        if (pending_->source) what.metadataFrom = &pending_->source->data();
        what.xmp = options.metadata;
        what.orientation = options.orientation;
        encoded = kq::detail::GRWriteMetadata(*encoded, what, nullptr);
        if (!encoded) return false;
    }
    data_ = std::move(*encoded);
    // Must come after the metadata is written: `options` and `what.metadataFrom` both refer to
    // things that pending_ keeps alive.
    pending_.reset();
    return true;
}

// Rewrites the metadata around the compressed image without decoding any pixels, and bypasses
// pending_ and the journal. It works only on a destination with nothing added and nothing written.
bool GRImageDestination::_copyImageSource(const GRImageSource& source, const GRImageDestinationOptions& options, KQErrorRef* error) {
    auto fail = [error](GRImageErrorCode code, const std::string& text) {
        if (error) *error = makeError(code, text);
        return false;
    };
    if (finalized_ || pending_) return fail(GRImageErrorCode::WriteFailed, "the destination was already written");
    // Set ahead of the type check, so a refused or failed copy uses up the destination as well,
    // and data_ stays empty.
    finalized_ = true;
    if (source.type() != GRImageTypeJPEG) return fail(GRImageErrorCode::UnsupportedType, "only JPEG images can be copied");
    kq::detail::GRMetadataWrite what;
    what.mergeXMP = options.mergeMetadata;
    what.xmp = options.metadata;
    what.orientation = options.orientation;
    std::string reason;
    std::optional<KQData> written = kq::detail::GRWriteMetadata(source.data(), what, &reason);
    if (!written) return fail(GRImageErrorCode::WriteFailed, reason);
    data_ = std::move(*written);
    return true;
}

bool GRImageDestinationCopyImageSource(GRImageDestination& destination, const GRImageSource& source,
                                       const GRImageDestinationOptions& options, KQErrorRef* error) {
    return destination._copyImageSource(source, options, error);
}
