#pragma once

// Block configurations: a fixed set of square windows of the camera frame,
// each read at one of four scales and optionally through a perspective
// pre-distortion. A configuration keeps one plane of the current frame per
// scale that some block needs and serves, per block, a 128 x 128 patch (for
// detection) or a whole view (for reading).
//
// Chain: BlockConfigBase <- CachedGrayBlockConfig <- UVBlockConfig <-
// UVPredistortBlockConfig; the reader only makes the last one.

#include <cstdint>
#include <memory>

#include "companion/camerapairing/decoder/GrowableArray.h"
#include "companion/camerapairing/decoder/ImageHelpers.h"
#include "companion/camerapairing/decoder/KernelSet.h"
#include "companion/camerapairing/decoder/PatternFormat.h"

// Status codes of every configuration operation.
namespace BlockConfigStatus {
inline constexpr uint32_t kOK = 0;
inline constexpr uint32_t kOutOfRange = 2;
inline constexpr uint32_t kNoOutput = 3;  // null output, or no frame
inline constexpr uint32_t kNotInitialised = 5;
inline constexpr uint32_t kNoMemory = 6;  // a buffer could not be made
}  // namespace BlockConfigStatus

struct BlockDesc {
    uint8_t scale = 0;  // 1..4
    uint16_t x = 0;     // centre, in the plane of that scale
    uint16_t y = 0;
};

struct BlockPatch {
    const uint8_t* data = nullptr;
    uint32_t stride = 0;
    uint32_t pixelStep = 0;
};

struct BlockView {
    const uint8_t* data = nullptr;
    uint32_t rows = 0;
    uint32_t columns = 0;
    uint32_t centreX = 0;
    uint32_t centreY = 0;
    uint32_t pixelStep = 0;
};

struct ScalePlane {
    bool needed = false;
    std::unique_ptr<uint8_t[]> buffer;
    const uint8_t* origin = nullptr;  // null until built
    uint32_t rows = 0;
    uint32_t columns = 0;
    uint32_t visibleRows = 0;
    uint32_t visibleColumns = 0;
    uint32_t stride = 0;
    uint32_t pixelStep = 0;
};

class BlockConfigBase {
public:
    static constexpr uint32_t kInitialBlockCapacity = 10;

    virtual ~BlockConfigBase() = default;
    BlockConfigBase(const BlockConfigBase&) = delete;
    BlockConfigBase& operator=(const BlockConfigBase&) = delete;

    // Block list to capacity 10; marks the configuration initialised.
    virtual uint32_t Allocate();
    virtual uint32_t GetBlockPatch(uint32_t index, BlockPatch* patch) = 0;
    virtual uint32_t GetBlockView(uint32_t index, BlockView* view) = 0;
    // Null when index >= count.
    virtual const BlockDesc* GetBlockDesc(uint32_t index) const;
    virtual uint32_t GetNBlocks() const;

    bool IsInitialised() const { return initialised_; }
    uint32_t BlockCapacity() const { return blocks_.capacity(); }

protected:
    BlockConfigBase() = default;

    bool initialised_ = false;
    // Grows to exactly count + 1 when full.
    GrowableArray<std::unique_ptr<BlockDesc>> blocks_{0};
};

// Scale planes of a one-channel frame (pixel step 1, or 2 for the second byte
// of each pair); factor 1 is the frame itself.
class CachedGrayBlockConfig : public BlockConfigBase {
public:
    // `stride` 0 means width x pixel step.
    CachedGrayBlockConfig(uint16_t height, uint16_t width, uint16_t stride, uint8_t pixelStep);

    uint32_t GetBlockPatch(uint32_t index, BlockPatch* patch) override;
    uint32_t GetBlockView(uint32_t index, BlockView* view) override;

    // Attaches the frame and rebuilds, in slot order, every plane some block needs.
    virtual uint32_t SetFrame(const uint8_t* plane);
    // Refuses (2) a zero scale, a centre whose x * scale or y * scale reaches the
    // frame size, and a block whose 128 x 128 patch would not lie inside its
    // scale plane.
    virtual uint32_t AddBlock(uint32_t scale, uint32_t x, uint32_t y);
    // 2 -> 1, 3 -> 2, 4 -> 3, anything else -> 0.
    virtual uint32_t ScaleSlot(uint32_t scale) const;
    virtual uint32_t BuildScalePlane(uint32_t slot);

    const ScalePlane& Slot(uint32_t slot) const { return slots_[slot]; }
    uint16_t FrameWidth() const { return frameWidth_; }
    uint16_t FrameHeight() const { return frameHeight_; }
    uint16_t FrameStride() const { return frameStride_; }
    uint8_t FramePixelStep() const { return pixelStep_; }
    // The kernels the planes and patches are made with (shipped by default).
    void SetKernels(const DecoderKernelSet& kernels) { kernels_ = &kernels; }
    const DecoderKernelSet& Kernels() const { return *kernels_; }

protected:
    // Rows and columns that slot's plane has (or will have once built).
    virtual void PlaneSize(uint32_t slot, uint32_t* rows, uint32_t* columns) const;
    bool PlaneBuffer(ScalePlane& plane, uint32_t bytes);
    // 5 not initialised, 3 no output, 2 index beyond the blocks, in that order.
    uint32_t CheckRequest(uint32_t index, const void* output) const;

    const uint8_t* frame_ = nullptr;
    uint16_t frameWidth_;
    uint16_t frameHeight_;
    uint16_t frameStride_;
    uint8_t pixelStep_;
    bool ownsScaleOne_ = false;
    ScalePlane slots_[PatternFormat::kScaleSlots];
    const DecoderKernelSet* kernels_ = &kShippedKernels;

private:
    uint32_t BuildGrayPlane(uint32_t slot);
};

// Scale planes of an interleaved CbCr frame, projected onto the signal axis.
class UVBlockConfig : public CachedGrayBlockConfig {
public:
    // `width` counts CbCr pairs; `bytesPerRow` 0 means 2 x width.
    UVBlockConfig(uint16_t height, uint16_t width, uint16_t bytesPerRow);

    uint32_t BuildScalePlane(uint32_t slot) override;

    // 0: the first byte of each pair is Cb; 1: it is Cr (swaps the coefficients).
    void SetChromaOrder(uint8_t order) { chromaOrder_ = order; }
    // The coefficients handed to the kernel of a slot, packed Cb high.
    uint32_t PackedCoefficients(uint32_t slot) const;

protected:
    void PlaneSize(uint32_t slot, uint32_t* rows, uint32_t* columns) const override;

    int16_t coefficientU_ = PatternFormat::kSignalCoefficientU;
    int16_t coefficientV_ = PatternFormat::kSignalCoefficientV;
    int16_t offset_ = PatternFormat::kSignalOffset;
    uint8_t chromaOrder_ = 0;
};

struct PredistortParameters {
    float focal = 0;     // pixels of the full-resolution frame
    float tilt = 0;      // degrees
    float rotation = 0;  // degrees
};

// Homography of a block seen through a tilt of `tilt` degrees about the axis
// at `rotation` degrees, for an n x n output centred in a planeWidth x
// planeHeight scale plane. Identity coefficients when tilt or focal is 0.
BlockHomography ComputeBlockHomography(uint32_t scale, uint32_t x, uint32_t y, float focal, float tilt, float rotation,
                                       uint32_t planeWidth, uint32_t planeHeight, uint32_t n);

class UVPredistortBlockConfig : public UVBlockConfig {
public:
    static constexpr uint32_t kParameterGrowth = 10;

    UVPredistortBlockConfig(uint16_t height, uint16_t width, uint16_t bytesPerRow);

    // Also makes the 480 x 480 warp buffer.
    uint32_t Allocate() override;
    // Predistorted blocks are warped into the one shared warp buffer, which each
    // request overwrites. When the plane is not built, its stride is below its
    // columns, or both perspective terms are non-zero, the buffer is returned as
    // it stands.
    uint32_t GetBlockPatch(uint32_t index, BlockPatch* patch) override;
    uint32_t GetBlockView(uint32_t index, BlockView* view) override;

    virtual uint32_t AddPredistortBlock(uint32_t scale, uint32_t x, uint32_t y, float focal, float tilt,
                                        float rotation);

    uint32_t ParameterCapacity() const { return parameters_.capacity(); }
    uint32_t ParameterCount() const { return parameters_.count(); }
    const BlockHomography& PatchHomography(uint32_t index) const { return patchHomographies_[index]; }
    const BlockHomography& ViewHomography(uint32_t index) const { return viewHomographies_[index]; }
    const uint8_t* WarpBuffer() const { return warp_.get(); }

private:
    // The block's parameter index, or -1 for an ordinary block.
    int64_t PredistortIndex(uint32_t index) const;
    // 3 no output, 2 index beyond the blocks, 5 not initialised, in that order.
    uint32_t CheckPredistortRequest(uint32_t index, const void* output) const;
    void Warp(uint32_t index, const BlockHomography& homography, uint32_t size);

    GrowableArray<PredistortParameters> parameters_{kParameterGrowth};
    GrowableArray<BlockHomography> patchHomographies_{kParameterGrowth};
    GrowableArray<BlockHomography> viewHomographies_{kParameterGrowth};
    std::unique_ptr<uint8_t[]> warp_;
};
