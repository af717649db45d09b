/*
 * Allocates pixel buffers with one byte vector per plane and scales one buffer into another, plane
 * by plane. Creation fixes the format, row pitch and row counts, and the plane accessors answer
 * from these afterwards. The scaler takes its geometry from those accessors and reaches the bytes
 * without a lock, while other callers need a lock to get an address. Two process-wide counters let
 * tests make coming creations or transfers fail.
 */
#include "platform/graphics/GRPixelBuffer.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#include "platform/core/KQShared.h"
#include "platform/graphics/GRPixelBufferTesting.h"

KQ_REGISTER_CLASS(GRPixelBuffer)
KQ_REGISTER_CLASS(GRPixelTransferSession)

namespace {
// How many coming calls are still to fail; zero leaves calls alone.
struct Failures {
    std::atomic<size_t> creations{0};
    std::atomic<size_t> transfers{0};
};
// Built once on first use and not freed, so the pointer held by the reset hook stays valid and the
// hook is registered a single time.
Failures& failures() {
    static Failures* made = [] {
        auto* f = new Failures();
        kq::detail::addTestResetHook([f] {
            f->creations = 0;
            f->transfers = 0;
        });
        return f;
    }();
    return *made;
}
// Uses up one pending failure, if there is one. A failed exchange reloads n, so the loop retries
// with the current count and stops at zero; a plain decrement could wrap below it.
bool takeFailure(std::atomic<size_t>& counter) {
    size_t n = counter.load();
    while (n > 0) {
        if (counter.compare_exchange_weak(n, n - 1)) return true;
    }
    return false;
}
// Rounds up to a multiple: 10 bytes at alignment 16 become 25 / 16 * 16 = 16, and 32 stays 32. The
// early return also keeps an alignment of 0 out of the division.
size_t aligned(size_t bytes, size_t alignment) {
    if (alignment <= 1) return bytes;
    return (bytes + alignment - 1) / alignment * alignment;
}
}  // namespace

// Replaces what is left of an earlier count; it does not add to it.
void GRPixelBufferFailNextCreations(size_t count) { failures().creations = count; }
void GRPixelTransferFailNextTransfers(size_t count) { failures().transfers = count; }

std::shared_ptr<GRPixelBuffer> GRPixelBuffer::create(size_t width, size_t height, uint32_t pixelFormat,
                                                     const GRPixelBufferAttributes& attributes, int32_t* status) {
    auto answer = [&](int32_t code) {
        if (status) *status = code;
        return std::shared_ptr<GRPixelBuffer>();
    };
    // Arguments and format are tested before the failure counter, so a refused call does not use
    // up a pending failure. The caps keep a full row at 32768 pixels or fewer before alignment.
    if (width == 0 || height == 0 || width > 16384 || height > 16384 || attributes.extendedPixelsRight > 16384 ||
        attributes.extendedPixelsBottom > 16384)
        return answer(GRPixelBufferInvalidArgument);
    if (pixelFormat != GRPixelFormat420YpCbCr8BiPlanarFullRange && pixelFormat != GRPixelFormat32BGRA)
        return answer(GRPixelBufferUnsupportedFormat);
    if (takeFailure(failures().creations)) return answer(GRPixelBufferAllocationFailed);
    // The constructor is protected, so std::make_shared could not call it.
    auto buffer = std::shared_ptr<GRPixelBuffer>(new GRPixelBuffer());
    buffer->width_ = width;
    buffer->height_ = height;
    buffer->format_ = pixelFormat;
    buffer->attributes_ = attributes;
    size_t fullWidth = width + attributes.extendedPixelsRight, fullHeight = height + attributes.extendedPixelsBottom;
    if (pixelFormat == GRPixelFormat32BGRA) {
        buffer->bytesPerRow_ = {aligned(fullWidth * 4, attributes.bytesPerRowAlignment)};
        buffer->rows_ = {fullHeight};
        buffer->planes_.emplace_back(buffer->bytesPerRow_[0] * fullHeight, 0);
    } else {
        size_t lumaRow = aligned(fullWidth, attributes.bytesPerRowAlignment);
        // Each pair of pixels shares one Cb and one Cr byte, with an odd width rounded up: 5
        // pixels need 3 pairs, 6 bytes.
        size_t chromaRow = aligned((fullWidth + 1) / 2 * 2, attributes.bytesPerRowAlignment);
        buffer->bytesPerRow_ = {lumaRow, chromaRow};
        buffer->rows_ = {fullHeight, (fullHeight + 1) / 2};
        buffer->planes_.emplace_back(lumaRow * fullHeight, 0);
        buffer->planes_.emplace_back(chromaRow * buffer->rows_[1], 128);
    }
    if (status) *status = GRPixelBufferSuccess;
    return buffer;
}

// Counts Cb/Cr pairs, not bytes, for the chroma plane. The bound is planes_.size() because
// planeCount() is 0 for BGRA, whose one plane must still answer.
size_t GRPixelBuffer::widthOfPlane(size_t plane) const {
    if (plane >= planes_.size()) return 0;
    return plane == 0 ? width_ : (width_ + 1) / 2;
}
size_t GRPixelBuffer::heightOfPlane(size_t plane) const {
    if (plane >= planes_.size()) return 0;
    return plane == 0 ? height_ : (height_ + 1) / 2;
}
size_t GRPixelBuffer::bytesPerRowOfPlane(size_t plane) const {
    return plane < bytesPerRow_.size() ? bytesPerRow_[plane] : 0;
}
size_t GRPixelBuffer::allocatedRowsOfPlane(size_t plane) const { return plane < rows_.size() ? rows_[plane] : 0; }

// Locks nest: the addresses stay available until each lock has been matched by an unlock. The
// read-only flag has no effect.
int32_t GRPixelBuffer::lockBaseAddress(bool) {
    ++locks_;
    return GRPixelBufferSuccess;
}
int32_t GRPixelBuffer::unlockBaseAddress(bool) {
    if (locks_ == 0) return GRPixelBufferNotLocked;
    --locks_;
    return GRPixelBufferSuccess;
}
uint8_t* GRPixelBuffer::baseAddressOfPlane(size_t plane) {
    if (locks_ == 0 || plane >= planes_.size()) return nullptr;
    return planes_[plane].data();
}
uint8_t* GRPixelBuffer::_planeData(size_t plane) { return plane < planes_.size() ? planes_[plane].data() : nullptr; }

std::shared_ptr<GRPixelTransferSession> GRPixelTransferSession::create(int32_t* status) {
    if (status) *status = GRPixelBufferSuccess;
    return std::shared_ptr<GRPixelTransferSession>(new GRPixelTransferSession());
}

namespace {
// Area average of `channels`-byte pixels from (sw, sh) into (dw, dh).
void scalePlane(const uint8_t* src, size_t sw, size_t sh, size_t sstride, uint8_t* dst, size_t dw, size_t dh,
                size_t dstride, size_t channels) {
    // Each target pixel averages a half-open block of the source. Shrinking 5 columns to 2 uses
    // [0, 2) and [2, 5). When growing, the max keeps the block at least one pixel wide, so 2
    // columns to 4 read columns 0, 0, 1, 1.
    for (size_t y = 0; y < dh; ++y) {
        size_t y0 = y * sh / dh, y1 = std::max(y0 + 1, (y + 1) * sh / dh);
        for (size_t x = 0; x < dw; ++x) {
            size_t x0 = x * sw / dw, x1 = std::max(x0 + 1, (x + 1) * sw / dw);
            for (size_t c = 0; c < channels; ++c) {
                uint32_t sum = 0;
                for (size_t yy = y0; yy < y1; ++yy)
                    for (size_t xx = x0; xx < x1; ++xx) sum += src[yy * sstride + xx * channels + c];
                uint32_t count = uint32_t((y1 - y0) * (x1 - x0));
                // Adding half the count rounds to nearest: a sum of 10 over 4 pixels gives 12 / 4
                // = 3.
                dst[y * dstride + x * channels + c] = uint8_t((sum + count / 2) / count);
            }
        }
    }
}
}  // namespace

// Stretches to the destination's size without keeping the proportions, and leaves its extended
// pixels as they were. A format mismatch returns before a pending failure is used up.
int32_t GRPixelTransferSession::transferImage(GRPixelBuffer& source, GRPixelBuffer& destination) {
    if (source.pixelFormatType() != destination.pixelFormatType()) return GRPixelBufferUnsupportedFormat;
    if (takeFailure(failures().transfers)) return GRPixelBufferAllocationFailed;
    if (source.isPlanar()) {
        // Chroma is scaled with two channels so that Cb and Cr are averaged apart.
        for (size_t p = 0; p < 2; ++p)
            scalePlane(source._planeData(p), source.widthOfPlane(p), source.heightOfPlane(p),
                       source.bytesPerRowOfPlane(p), destination._planeData(p), destination.widthOfPlane(p),
                       destination.heightOfPlane(p), destination.bytesPerRowOfPlane(p), p == 0 ? 1 : 2);
    } else {
        scalePlane(source._planeData(0), source.width(), source.height(), source.bytesPerRow(),
                   destination._planeData(0), destination.width(), destination.height(), destination.bytesPerRow(), 4);
    }
    return GRPixelBufferSuccess;
}
