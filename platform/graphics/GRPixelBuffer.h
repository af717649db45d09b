#pragma once
// Pixel buffers: bi-planar 4:2:0 full-range YCbCr (plane 0 luma, plane 1
// interleaved Cb/Cr at half size) and 32-bit BGRA. Memory is zeroed at
// creation, the chroma plane of a bi-planar buffer holds neutral chroma (128),
// so extended pixels never show stale memory. Extended pixels right and
// bottom lie beyond the stated size inside every plane's rows; a plane's row
// pitch therefore covers them. Plane addresses are given while the buffer is
// locked.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/core/KQObject.h"

inline constexpr uint32_t GRPixelFormat420YpCbCr8BiPlanarFullRange = 0x34323066;  // '420f'
inline constexpr uint32_t GRPixelFormat32BGRA = 0x42475241;                        // 'BGRA'

inline constexpr int32_t GRPixelBufferSuccess = 0;
inline constexpr int32_t GRPixelBufferInvalidArgument = -6661;
inline constexpr int32_t GRPixelBufferAllocationFailed = -6662;
inline constexpr int32_t GRPixelBufferUnsupportedFormat = -6680;
inline constexpr int32_t GRPixelBufferNotLocked = -6689;

struct GRPixelBufferAttributes {
    bool surfaceBacked = false;
    uint32_t surfaceCacheMode = 0;
    bool bitmapContextCompatible = false;
    size_t extendedPixelsRight = 0;
    size_t extendedPixelsBottom = 0;
    // Rows are padded to a multiple of this many bytes (0 or 1: no padding).
    size_t bytesPerRowAlignment = 0;
};

class GRPixelBuffer : public KQObject {
    KQ_CLASS(GRPixelBuffer, KQObject)

public:
    // Nil with the status in `status` for a zero size or an unknown format.
    static std::shared_ptr<GRPixelBuffer> create(size_t width, size_t height, uint32_t pixelFormat,
                                                 const GRPixelBufferAttributes& attributes = {},
                                                 int32_t* status = nullptr);

    size_t width() const { return width_; }
    size_t height() const { return height_; }
    uint32_t pixelFormatType() const { return format_; }
    const GRPixelBufferAttributes& attributes() const { return attributes_; }
    bool isPlanar() const { return format_ == GRPixelFormat420YpCbCr8BiPlanarFullRange; }
    size_t planeCount() const { return isPlanar() ? 2 : 0; }
    // Of the stated size (chroma plane: half, rounded up).
    size_t widthOfPlane(size_t plane) const;
    size_t heightOfPlane(size_t plane) const;
    size_t bytesPerRowOfPlane(size_t plane) const;
    // Non-planar buffers answer for their one plane here.
    size_t bytesPerRow() const { return bytesPerRowOfPlane(0); }
    // Rows allocated in the plane, extended rows included.
    size_t allocatedRowsOfPlane(size_t plane) const;

    int32_t lockBaseAddress(bool readOnly);
    int32_t unlockBaseAddress(bool readOnly);
    bool isLocked() const { return locks_ > 0; }
    // Nil while unlocked or past the last plane.
    uint8_t* baseAddressOfPlane(size_t plane);
    uint8_t* baseAddress() { return baseAddressOfPlane(0); }

    // The plane's bytes whether locked or not (tests and the scaler).
    uint8_t* _planeData(size_t plane);

protected:
    GRPixelBuffer() = default;

private:
    size_t width_ = 0, height_ = 0;
    uint32_t format_ = 0;
    GRPixelBufferAttributes attributes_;
    std::vector<std::vector<uint8_t>> planes_;
    std::vector<size_t> bytesPerRow_, rows_;
    int locks_ = 0;
};
using GRPixelBufferRef = std::shared_ptr<GRPixelBuffer>;

// A scaling transfer session: each plane of the source's stated size is
// scaled into the destination's stated size (area average when shrinking).
// Both buffers must have the same format.
class GRPixelTransferSession : public KQObject {
    KQ_CLASS(GRPixelTransferSession, KQObject)

public:
    static std::shared_ptr<GRPixelTransferSession> create(int32_t* status = nullptr);
    int32_t transferImage(GRPixelBuffer& source, GRPixelBuffer& destination);

protected:
    GRPixelTransferSession() = default;
};
using GRPixelTransferSessionRef = std::shared_ptr<GRPixelTransferSession>;
