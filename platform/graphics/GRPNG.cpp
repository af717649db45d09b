/*
 * Converts between PNG bytes and RGB images through cairo, and decodes JPEG or PNG data within
 * given limits. The codec streams through two callbacks: one reads from a borrowed buffer with a
 * moving offset, the other appends to the output bytes. Decoding reads the claimed size from the
 * PNG header and tests it before cairo sees the data. Data without that header goes to the JPEG
 * source instead.
 */
#include "platform/graphics/GRPNG.h"

#include <cairo.h>

#include <cstring>

namespace {

constexpr uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};

uint32_t bigEndian32(const uint8_t* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }

// The bytes are borrowed and must outlive the decode. offset stays at or below size, which
// readChunk relies on.
struct Reader {
    const uint8_t* data;
    size_t size;
    size_t offset = 0;
};

// A remainder shorter than the request is an error, not a partial read, so truncated data fails
// the decode. The subtraction cannot wrap because offset never passes size.
cairo_status_t readChunk(void* closure, unsigned char* out, unsigned int length) {
    auto* r = static_cast<Reader*>(closure);
    if (r->size - r->offset < length) return CAIRO_STATUS_READ_ERROR;
    std::memcpy(out, r->data + r->offset, length);
    r->offset += length;
    return CAIRO_STATUS_SUCCESS;
}

cairo_status_t writeChunk(void* closure, const unsigned char* data, unsigned int length) {
    auto* out = static_cast<KQData*>(closure);
    out->insert(out->end(), data, data + length);
    return CAIRO_STATUS_SUCCESS;
}

// Sets no size limit of its own, so the caller has to test the header first. Null when cairo fails
// or yields a pixel format other than the two handled here.
GRImageRef decodePNG(const KQData& data) {
    Reader reader{data.data(), data.size()};
    cairo_surface_t* surface = cairo_image_surface_create_from_png_stream(readChunk, &reader);
    GRImageRef image;
    if (cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS) {
        cairo_surface_flush(surface);
        const int width = cairo_image_surface_get_width(surface), height = cairo_image_surface_get_height(surface);
        const int stride = cairo_image_surface_get_stride(surface);
        const cairo_format_t format = cairo_image_surface_get_format(surface);
        const uint8_t* pixels = cairo_image_surface_get_data(surface);
        if (pixels && width > 0 && height > 0 && (format == CAIRO_FORMAT_ARGB32 || format == CAIRO_FORMAT_RGB24)) {
            KQData rgb(size_t(width) * size_t(height) * 3);
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x) {
                    uint32_t px;
                    std::memcpy(&px, pixels + size_t(y) * size_t(stride) + size_t(x) * 4, 4);
                    // Premultiplied channels are the colour over black already.
                    uint8_t* o = &rgb[(size_t(y) * size_t(width) + size_t(x)) * 3];
                    // Shifts of 16, 8 and 0 pick red, green and blue: 0xff102030 gives 0x10, 0x20,
                    // 0x30.
                    for (int c = 0; c < 3; ++c) o[c] = uint8_t((px >> (16 - 8 * c)) & 0xff);
                }
            image = GRImage::createWithRGBPixels(size_t(width), size_t(height), std::move(rgb));
        }
    }
    // Cairo reports failure with an error surface, not null, so both paths end here.
    cairo_surface_destroy(surface);
    return image;
}

}  // namespace

KQData GRImagePNGData(const GRImage& image) {
    if (image.width() == 0 || image.height() == 0 || image.width() > 32767 || image.height() > 32767) return {};
    cairo_surface_t* surface =
        cairo_image_surface_create(CAIRO_FORMAT_RGB24, int(image.width()), int(image.height()));
    KQData out;
    if (cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS) {
        cairo_surface_flush(surface);
        uint8_t* pixels = cairo_image_surface_get_data(surface);
        const int stride = cairo_image_surface_get_stride(surface);
        const uint8_t* rgb = image.pixels().data();
        for (size_t y = 0; y < image.height(); ++y)
            for (size_t x = 0; x < image.width(); ++x) {
                const uint8_t* p = rgb + (y * image.width() + x) * 3;
                const uint32_t px = 0xff000000u | uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
                std::memcpy(pixels + y * size_t(stride) + x * 4, &px, 4);
            }
        // Cairo has to be told that the pixels were written directly before it reads them again.
        cairo_surface_mark_dirty(surface);
        // A failed write may leave the start of a PNG in out; clearing it lets callers take empty
        // as failure.
        if (cairo_surface_write_to_png_stream(surface, writeChunk, &out) != CAIRO_STATUS_SUCCESS) out.clear();
    }
    cairo_surface_destroy(surface);
    return out;
}

// The outputs are written only on success. A claimed size of zero still returns true, so callers
// must test for it.
bool GRPNGPixelSize(const KQData& data, size_t* width, size_t* height) {
    // Signature, then the IHDR chunk: length, "IHDR", width, height.
    if (data.size() < 24 || std::memcmp(data.data(), kSignature, 8) != 0 || std::memcmp(data.data() + 12, "IHDR", 4) != 0)
        return false;
    *width = bigEndian32(data.data() + 16);
    *height = bigEndian32(data.data() + 20);
    return true;
}

GRImageRef GRImageCreateWithData(const KQData& data, const GRImageDecodeLimits& limits) {
    if (data.empty() || data.size() > limits.maxEncodedBytes) return nullptr;
    size_t width = 0, height = 0;
    if (GRPNGPixelSize(data, &width, &height)) {
        // The product is taken in 64 bits. At the default limit 4096 × 4096 is exactly 16777216
        // pixels and passes, while 4097 × 4096 is refused.
        if (width == 0 || height == 0 || width > 32767 || height > 32767 ||
            uint64_t(width) * uint64_t(height) > limits.maxPixelCount)
            return nullptr;
        return decodePNG(data);
    }
    auto source = GRImageSource::createWithData(data);
    if (!source || source->pixelWidth() == 0 || source->pixelHeight() == 0 ||
        uint64_t(source->pixelWidth()) * uint64_t(source->pixelHeight()) > limits.maxPixelCount)
        return nullptr;
    return source->createImageAtIndex(0);
}
