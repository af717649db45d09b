/*
 * Keeps downscaled planes of the current camera frame and serves windows of them, block by block,
 * to the decoder. Allocate comes first, since adding blocks and attaching a frame are refused
 * without it. AddBlock marks the scale plane its block needs, SetFrame rebuilds the marked planes,
 * and GetBlockPatch and GetBlockView then hand out pointers into them. The chroma classes replace
 * the way planes are built, and the predistorting class can pass a window through a homography
 * into a shared buffer first. Nothing here copies the results for the caller, so pointers are good
 * only until the memory behind them is rewritten.
 */
#include "companion/camerapairing/decoder/BlockConfig.h"

#include <cmath>
#include <cstring>

#include "companion/camerapairing/decoder/ConversionKernels.h"

using namespace BlockConfigStatus;

namespace {

constexpr uint32_t kHalf = PatternFormat::kPatchHalf;

// Slots count from 0 and factors from 1: slot 2 holds the plane reduced by 3.
uint32_t ScaleFactor(uint32_t slot) {
    return slot + 1;
}

}  // namespace

// ---- BlockConfigBase ----

uint32_t BlockConfigBase::Allocate() {
    if (!blocks_.Reserve(kInitialBlockCapacity)) {
        return kNoMemory;
    }
    // Set before a subclass has made its own buffers, so this flag alone does not prove that a
    // derived Allocate succeeded.
    initialised_ = true;
    return kOK;
}

const BlockDesc* BlockConfigBase::GetBlockDesc(uint32_t index) const {
    return index < blocks_.count() ? blocks_[index].get() : nullptr;
}

uint32_t BlockConfigBase::GetNBlocks() const {
    return blocks_.count();
}

// ---- CachedGrayBlockConfig ----

CachedGrayBlockConfig::CachedGrayBlockConfig(uint16_t height, uint16_t width, uint16_t stride, uint8_t pixelStep)
    : frameWidth_(width),
      frameHeight_(height),
      frameStride_(stride != 0 ? stride : static_cast<uint16_t>(width * pixelStep)),
      pixelStep_(pixelStep == 2 ? 2 : 1) {}

uint32_t CachedGrayBlockConfig::ScaleSlot(uint32_t scale) const {
    return scale >= 2 && scale <= 4 ? scale - 1 : 0;
}

void CachedGrayBlockConfig::PlaneSize(uint32_t slot, uint32_t* rows, uint32_t* columns) const {
    // Halved twice because this plane is made from the factor-2 plane. The result equals a
    // division by 4: 1082 gives 541, then 270.
    if (slot == 3) {
        *rows = frameHeight_ / 2u / 2u;
        *columns = frameWidth_ / 2u / 2u;
        return;
    }
    const uint32_t k = ScaleFactor(slot);
    *rows = frameHeight_ / k;
    *columns = frameWidth_ / k;
}

bool CachedGrayBlockConfig::PlaneBuffer(ScalePlane& plane, uint32_t bytes) {
    // Made on the first build and reused for later frames. That works because a slot's size
    // follows from the frame size and pixel step, which stay fixed after construction. A size of 0
    // still gets one byte, and the buffer starts out zeroed.
    if (!plane.buffer) {
        plane.buffer.reset(new (std::nothrow) uint8_t[bytes == 0 ? 1 : bytes]());
    }
    return plane.buffer != nullptr;
}

uint32_t CachedGrayBlockConfig::SetFrame(const uint8_t* plane) {
    if (plane == nullptr) {
        return kNoOutput;
    }
    if (!initialised_) {
        return kNotInitialised;
    }
    // The pointer is kept, not the pixels. The caller's frame must stay readable while planes can
    // still be built from it, and for the gray slot 0 as long as patches are read.
    frame_ = plane;
    // Ascending order matters to the gray planes: slot 3 is made from slot 1, which has to hold
    // the new frame by then. The first failure ends the loop.
    for (uint32_t slot = 0; slot < PatternFormat::kScaleSlots; ++slot) {
        if (slots_[slot].needed) {
            const uint32_t status = BuildScalePlane(slot);
            if (status != kOK) {
                return status;
            }
        }
    }
    return kOK;
}

uint32_t CachedGrayBlockConfig::AddBlock(uint32_t scale, uint32_t x, uint32_t y) {
    if (scale == 0) {
        return kOutOfRange;
    }
    if (!initialised_) {
        return kNotInitialised;
    }
    // Widened to 64 bits because x * scale could wrap: x = 2147483648 with scale 2 would become 0
    // and pass.
    if (uint64_t{x} * scale >= frameWidth_ || uint64_t{y} * scale >= frameHeight_) {
        return kOutOfRange;
    }
    // The patch is read straight out of the plane: it must lie inside it.
    const uint32_t slot = ScaleSlot(scale);
    uint32_t rows = 0;
    uint32_t columns = 0;
    PlaneSize(slot, &rows, &columns);
    // With a plane of 480 columns and a patch side of 128, x may run from 64 to 416. The lower
    // bounds also keep the subtraction of kHalf in GetBlockPatch from wrapping below zero.
    if (x < kHalf || y < kHalf || uint64_t{x} + kHalf > columns || uint64_t{y} + kHalf > rows) {
        return kOutOfRange;
    }
    if (!blocks_.MakeRoom()) {
        return kNoMemory;
    }
    std::unique_ptr<BlockDesc> desc(new (std::nothrow) BlockDesc);
    if (!desc) {
        return kNoMemory;
    }
    desc->scale = static_cast<uint8_t>(scale);
    desc->x = static_cast<uint16_t>(x);
    desc->y = static_cast<uint16_t>(y);
    // Marked before the build so that later frames include this slot. If a frame is already
    // attached and the plane does not exist yet, it is built at once and the new block can be read
    // without another SetFrame.
    slots_[slot].needed = true;
    if (frame_ != nullptr && slots_[slot].origin == nullptr) {
        const uint32_t status = BuildScalePlane(slot);
        if (status != kOK) {
            return status;
        }
    }
    blocks_.Append(std::move(desc));
    return kOK;
}

// The gray work sits in a separate non-virtual method so that slot 3's request for slot 1 stays
// within it instead of going through a subclass's override.
uint32_t CachedGrayBlockConfig::BuildScalePlane(uint32_t slot) {
    return BuildGrayPlane(slot);
}

uint32_t CachedGrayBlockConfig::BuildGrayPlane(uint32_t slot) {
    if (slot >= PatternFormat::kScaleSlots || frame_ == nullptr) {
        return kOutOfRange;
    }
    ScalePlane& plane = slots_[slot];
    if (slot == 0) {
        // No copy at factor 1: the plane is the caller's frame, with its own stride and pixel
        // step.
        plane.origin = frame_;
        plane.rows = plane.visibleRows = frameHeight_;
        plane.columns = plane.visibleColumns = frameWidth_;
        plane.stride = frameStride_;
        plane.pixelStep = pixelStep_;
        return kOK;
    }
    const uint8_t* source = frame_;
    uint32_t sourceStride = frameStride_;
    // Slot 2 averages 3 x 3 boxes of the frame. Slots 1 and 3 both use 2 x 2 boxes, slot 3 on the
    // half-size plane, which together makes a factor of 4.
    uint32_t box = slot == 2 ? 3 : 2;
    if (slot == 3) {
        // Built from the factor-2 plane of this frame: a plane that no block
        // needs is not rebuilt by SetFrame, so it is rebuilt here.
        if (!slots_[1].needed || slots_[1].origin == nullptr) {
            const uint32_t status = BuildGrayPlane(1);
            if (status != kOK) {
                return status;
            }
        }
        source = slots_[1].origin;
        sourceStride = slots_[1].stride;
    }
    const uint32_t step = pixelStep_;
    uint32_t rows = 0;
    uint32_t columns = 0;
    PlaneSize(slot, &rows, &columns);
    if (!PlaneBuffer(plane, rows * columns * step)) {
        return kNoMemory;
    }
    uint8_t* out = plane.buffer.get();
    const uint32_t stride = columns * step;
    uint32_t done = 0;
    // The kernels take a count of whole groups, 16 output columns for 2 x 2 and 8 for 3 x 3. With
    // 540 columns the 2 x 2 kernel covers 33 groups, or 528 columns, and the loop below fills the
    // last 12. With pixel step 2 done stays 0 and the loop does everything.
    if (step == 1 && rows > 0) {
        // Whole groups through the kernels, the tail by the same rule.
        if (box == 2 && columns >= 16) {
            done = columns / 16 * 16;
            kernels_->downsample2x2(source, sourceStride, out, stride, rows, done / 16);
        } else if (box == 3 && columns >= 8) {
            done = columns / 8 * 8;
            kernels_->downsample3x3(source, sourceStride, out, stride, rows, done / 8);
        }
    }
    // With pixel step 2 only the second byte of each pair is read and written.
    const uint32_t lane = step == 2 ? 1 : 0;
    for (uint32_t r = 0; r < rows; ++r) {
        const uint8_t* in = source + uint64_t{r} * box * sourceStride + lane;
        for (uint32_t c = done; c < columns; ++c) {
            // Top left of the source box: for box 2 and step 1, output row 2, column 5 reads
            // source rows 4 and 5, columns 10 and 11.
            const uint8_t* at = in + uint64_t{c} * box * step;
            uint8_t value = 0;
            if (box == 2) {
                value = ConversionRules::Downsample2x2(at, sourceStride, step);
            } else if (step == 1) {
                value = ConversionRules::Downsample3x3(at, sourceStride, step);
            } else {
                uint32_t sum = 0;
                for (uint32_t i = 0; i < 3; ++i) {
                    for (uint32_t j = 0; j < 3; ++j) {
                        sum += at[i * sourceStride + j * step];
                    }
                }
                // A plain mean rounded down: a sum of 17 gives 1.
                value = static_cast<uint8_t>(sum / 9);
            }
            // With pixel step 2 the first byte of each output pair is never written and stays 0
            // from the allocation.
            out[uint64_t{r} * stride + uint64_t{c} * step + lane] = value;
        }
    }
    plane.origin = out;
    plane.rows = plane.visibleRows = rows;
    plane.columns = plane.visibleColumns = columns;
    plane.stride = stride;
    plane.pixelStep = step;
    return kOK;
}

uint32_t CachedGrayBlockConfig::CheckRequest(uint32_t index, const void* output) const {
    if (!initialised_) {
        return kNotInitialised;
    }
    if (output == nullptr) {
        return kNoOutput;
    }
    return index < blocks_.count() ? kOK : kOutOfRange;
}

uint32_t CachedGrayBlockConfig::GetBlockPatch(uint32_t index, BlockPatch* patch) {
    if (const uint32_t status = CheckRequest(index, patch); status != kOK) {
        return status;
    }
    const BlockDesc& desc = *blocks_[index];
    const ScalePlane& plane = slots_[ScaleSlot(desc.scale)];
    // No plane has been built for this scale, which is the case until a frame is attached.
    if (plane.origin == nullptr) {
        return kNoOutput;
    }
    // Steps from the centre to the patch's top left corner. For a centre of (200, 100), a half
    // side of 64, stride 480 and step 1, that is 36 * 480 + 136 = 17416 bytes past the origin.
    patch->data = plane.origin + uint64_t{desc.y - kHalf} * plane.stride + uint64_t{desc.x - kHalf} * plane.pixelStep;
    patch->stride = plane.stride;
    patch->pixelStep = plane.pixelStep;
    return kOK;
}

// Lends the whole scale plane with the block's centre as a position in it, where GetBlockPatch
// moves the pointer to the window's corner.
uint32_t CachedGrayBlockConfig::GetBlockView(uint32_t index, BlockView* view) {
    if (const uint32_t status = CheckRequest(index, view); status != kOK) {
        return status;
    }
    const BlockDesc& desc = *blocks_[index];
    const ScalePlane& plane = slots_[ScaleSlot(desc.scale)];
    *view = BlockView{plane.origin, plane.rows, plane.columns, desc.x, desc.y, plane.pixelStep};
    return kOK;
}

// ---- UVBlockConfig ----

UVBlockConfig::UVBlockConfig(uint16_t height, uint16_t width, uint16_t bytesPerRow)
    : CachedGrayBlockConfig(height, width, bytesPerRow != 0 ? bytesPerRow : static_cast<uint16_t>(2 * width), 2) {
    ownsScaleOne_ = true;
}

// AddBlock checks against these sizes too, so a block cannot reach into columns dropped by the
// rounding. A width of 540 at factor 4 gives 135, cut to 128 columns; at factor 1 it stays 540.
void UVBlockConfig::PlaneSize(uint32_t slot, uint32_t* rows, uint32_t* columns) const {
    const uint32_t k = ScaleFactor(slot);
    *rows = frameHeight_ / k;
    // The downsampling kernels write whole groups of 8.
    *columns = k == 1 ? frameWidth_ : frameWidth_ / k / 8 * 8;
}

uint32_t UVBlockConfig::PackedCoefficients(uint32_t slot) const {
    int32_t cu = chromaOrder_ == 1 ? coefficientV_ : coefficientU_;
    int32_t cv = chromaOrder_ == 1 ? coefficientU_ : coefficientV_;
    // The 2 x 2 and 3 x 3 kernels sum their boxes; these divisions make a mean.
    const int32_t divisor = slot == 1 ? 4 : (slot == 2 ? 9 : 1);
    // Integer division drops the fraction towards zero, so a coefficient of -10 becomes -2 for
    // slot 1. Slots 0 and 3 pass theirs undivided.
    cu /= divisor;
    cv /= divisor;
    // The cast to 16 bits keeps a negative low half from spreading its sign over the high half: 3
    // and -2 pack to 0x0003FFFE.
    return (static_cast<uint32_t>(static_cast<uint16_t>(cu)) << 16) | static_cast<uint16_t>(cv);
}

// Replaces the gray build entirely. Each slot is converted straight from the frame, so no slot
// depends on another, and even factor 1 gets a buffer of its own. Two chroma bytes become one
// signal byte, which is why the finished plane has pixel step 1 although the frame has 2.
uint32_t UVBlockConfig::BuildScalePlane(uint32_t slot) {
    if (slot >= PatternFormat::kScaleSlots || frame_ == nullptr) {
        return kOutOfRange;
    }
    ScalePlane& plane = slots_[slot];
    uint32_t rows = 0;
    uint32_t columns = 0;
    PlaneSize(slot, &rows, &columns);
    // Zeroed once: columns past the last whole group of 16 stay 0.
    if (!PlaneBuffer(plane, rows * columns)) {
        return kNoMemory;
    }
    uint8_t* out = plane.buffer.get();
    const uint32_t packed = PackedCoefficients(slot);
    const uint32_t groups = slot == 0 ? columns / 16 : columns / 8;
    if (rows > 0 && groups > 0) {
        kernels_->convert[slot > 3 ? 3 : slot](frame_, frameStride_, out, columns, rows, groups, packed, offset_);
    }
    plane.origin = out;
    plane.rows = plane.visibleRows = rows;
    plane.columns = columns;
    // Only whole groups of 16 are converted at factor 1: of 540 columns 528 carry signal, while
    // columns still reports 540.
    plane.visibleColumns = slot == 0 ? groups * 16 : columns;
    plane.stride = columns;
    plane.pixelStep = 1;
    return kOK;
}

// ---- Homography ----

namespace {

struct Mat3 {
    float m[3][3];
};

Mat3 Multiply(const Mat3& a, const Mat3& b) {
    Mat3 r{};
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            float s = 0;
            for (int k = 0; k < 3; ++k) {
                s += a.m[i][k] * b.m[k][j];
            }
            r.m[i][j] = s;
        }
    }
    return r;
}

// Adjugate divided by the determinant, with no test for a singular matrix; the division then gives
// infinities or NaN, which ToQ20 turns into defined integers.
Mat3 Inverse(const Mat3& a) {
    const auto& m = a.m;
    const float c00 = m[1][1] * m[2][2] - m[1][2] * m[2][1];
    const float c01 = m[1][2] * m[2][0] - m[1][0] * m[2][2];
    const float c02 = m[1][0] * m[2][1] - m[1][1] * m[2][0];
    const float det = m[0][0] * c00 + m[0][1] * c01 + m[0][2] * c02;
    const float inv = 1.0f / det;
    Mat3 r{};
    r.m[0][0] = c00 * inv;
    r.m[0][1] = (m[0][2] * m[2][1] - m[0][1] * m[2][2]) * inv;
    r.m[0][2] = (m[0][1] * m[1][2] - m[0][2] * m[1][1]) * inv;
    r.m[1][0] = c01 * inv;
    r.m[1][1] = (m[0][0] * m[2][2] - m[0][2] * m[2][0]) * inv;
    r.m[1][2] = (m[0][2] * m[1][0] - m[0][0] * m[1][2]) * inv;
    r.m[2][0] = c02 * inv;
    r.m[2][1] = (m[0][1] * m[2][0] - m[0][0] * m[2][1]) * inv;
    r.m[2][2] = (m[0][0] * m[1][1] - m[0][1] * m[1][0]) * inv;
    return r;
}

// Fixed point with 20 fractional bits, rounded to nearest: 0.5 becomes 524288 and 1.0 becomes
// 1048576. Values from about 2048 up or -2048 down are clamped and NaN becomes 0, because
// converting them to int32_t directly would be undefined.
int32_t ToQ20(float v) {
    const double q = std::floor(static_cast<double>(v) * 1048576.0 + 0.5);
    if (!(q > -2147483648.0)) {  // also catches NaN
        return q != q ? 0 : INT32_MIN;
    }
    return q >= 2147483647.0 ? INT32_MAX : static_cast<int32_t>(q);
}

}  // namespace

BlockHomography ComputeBlockHomography(uint32_t scale, uint32_t x, uint32_t y, float focal, float tilt, float rotation,
                                       uint32_t planeWidth, uint32_t planeHeight, uint32_t n) {
    BlockHomography out{};
    if (tilt == 0.0f || focal == 0.0f) {
        // Fixed-point 1 on the diagonal and 0 elsewhere. The ninth coefficient is not stored and
        // counts as 1.
        out.h[0] = out.h[4] = 1 << 20;
        return out;
    }
    const float theta = tilt * 3.1415f / 180.0f;
    const float phi = rotation * 3.1415f / 180.0f;
    const float ct = std::cos(theta);
    const float st = std::sin(theta);
    const float cp = std::cos(phi);
    const float sp = std::sin(phi);
    const float s = static_cast<float>(scale);
    // Back to full-resolution pixels, the unit of focal: x = 240 at scale 4 is 960.
    const float cx = s * static_cast<float>(x);
    const float cy = s * static_cast<float>(y);
    // At rotation 0 this keeps x, shortens y by cos(tilt) and adds a perspective term along y;
    // other rotations turn that axis. Its determinant is cos(tilt), so the inverse grows without
    // limit as the tilt nears 90 degrees.
    const Mat3 R{{{cp * cp + ct * sp * sp, sp * cp * (1 - ct), 0},
                  {sp * cp * (1 - ct), sp * sp + ct * cp * cp, 0},
                  {-st * sp, st * cp, 1}}};
    // The block's centre serves as the principal point, so the tilt leaves that point where it is
    // and the rest of the picture moves around it.
    const Mat3 K{{{focal, 0, cx}, {0, focal, cy}, {0, 0, 1}}};
    const Mat3 Kinv{{{1 / focal, 0, -cx / focal}, {0, 1 / focal, -cy / focal}, {0, 0, 1}}};
    const Mat3 S{{{s, 0, 0}, {0, s, 0}, {0, 0, 1}}};
    const Mat3 Sinv{{{1 / s, 0, 0}, {0, 1 / s, 0}, {0, 0, 1}}};
    // Centred to the half pixel: an odd plane keeps the output's centre on the plane's.
    const float n2 = static_cast<float>(n);
    const Mat3 T{{{1, 0, (static_cast<float>(planeWidth) - n2) / 2},
                  {0, 1, (static_cast<float>(planeHeight) - n2) / 2},
                  {0, 0, 1}}};
    // Read from right to left, this takes an output pixel to its source: T places the output
    // square in the middle of the plane, S scales to full resolution, Kinv removes the focal
    // length and centre, the inverse of R applies the tilt, then K and Sinv lead back to plane
    // pixels. Matrix products do not commute, so the order must stand.
    Mat3 M = Multiply(Multiply(Multiply(Multiply(Multiply(Sinv, K), Inverse(R)), Kinv), S), T);
    const float norm = M.m[2][2];
    const float coefficients[8] = {M.m[0][0], M.m[0][1], M.m[0][2], M.m[1][0],
                                   M.m[1][1], M.m[1][2], M.m[2][0], M.m[2][1]};
    for (int i = 0; i < 8; ++i) {
        // A homography is unchanged by a common factor; dividing by the last element makes it 1,
        // so eight numbers are enough.
        out.h[i] = ToQ20(coefficients[i] / norm);
    }
    return out;
}

// ---- UVPredistortBlockConfig ----

UVPredistortBlockConfig::UVPredistortBlockConfig(uint16_t height, uint16_t width, uint16_t bytesPerRow)
    : UVBlockConfig(height, width, bytesPerRow) {}

uint32_t UVPredistortBlockConfig::Allocate() {
    const uint32_t status = UVBlockConfig::Allocate();
    if (status != kOK) {
        return status;
    }
    if (!parameters_.Reserve(kParameterGrowth) || !patchHomographies_.Reserve(kParameterGrowth) ||
        !viewHomographies_.Reserve(kParameterGrowth)) {
        return kNoMemory;
    }
    // Kept when Allocate is called again, so pointers already handed out into the buffer remain
    // valid.
    if (!warp_) {
        warp_.reset(new (std::nothrow) uint8_t[PatternFormat::kWarpBufferBytes]());
        if (!warp_) {
            return kNoMemory;
        }
    }
    return kOK;
}

uint32_t UVPredistortBlockConfig::AddPredistortBlock(uint32_t scale, uint32_t x, uint32_t y, float focal, float tilt,
                                                     float rotation) {
    const uint32_t status = AddBlock(scale, x, y);
    if (status != kOK) {
        return status;
    }
    // AddBlock has already refused scale 0, so the divisions are defined.
    const uint32_t planeWidth = frameWidth_ / scale;
    const uint32_t planeHeight = frameHeight_ / scale;
    // Should one of these fail, the block reads through the first block's
    // parameters, as any block beyond the parameter list does.
    if (!parameters_.Append(PredistortParameters{focal, tilt, rotation}) ||
        !patchHomographies_.Append(ComputeBlockHomography(scale, x, y, focal, tilt, rotation, planeWidth, planeHeight,
                                                          PatternFormat::kPatchSize)) ||
        !viewHomographies_.Append(ComputeBlockHomography(scale, x, y, focal, tilt, rotation, planeWidth, planeHeight,
                                                         PatternFormat::kViewSize))) {
        return kNoMemory;
    }
    return kOK;
}

int64_t UVPredistortBlockConfig::PredistortIndex(uint32_t index) const {
    // The three lists are appended one after another and can differ in length if an append fails.
    // The shortest one sets the limit, so an index is valid in all of them.
    uint32_t count = parameters_.count();
    count = patchHomographies_.count() < count ? patchHomographies_.count() : count;
    count = viewHomographies_.count() < count ? viewHomographies_.count() : count;
    if (count == 0) {
        return -1;
    }
    // Parameters are matched to blocks by position. With 3 entries, block 2 uses entry 2 and block
    // 5 falls back to entry 0. Plain AddBlock adds no entry, so positions agree only while every
    // block comes through AddPredistortBlock.
    const uint32_t p = index < count ? index : 0;
    const PredistortParameters& params = parameters_[p];
    return params.tilt == 0.0f && params.rotation == 0.0f ? int64_t{-1} : int64_t{p};
}

uint32_t UVPredistortBlockConfig::CheckPredistortRequest(uint32_t index, const void* output) const {
    if (output == nullptr) {
        return kNoOutput;
    }
    if (index >= blocks_.count()) {
        return kOutOfRange;
    }
    // Both are tested because the base Allocate sets the flag before the warp buffer exists. On an
    // object never allocated there are no blocks, so the index test above answers first.
    if (!initialised_ || !warp_) {
        return kNotInitialised;
    }
    return kOK;
}

void UVPredistortBlockConfig::Warp(uint32_t index, const BlockHomography& homography, uint32_t size) {
    const ScalePlane& plane = slots_[ScaleSlot(blocks_[index]->scale)];
    if (plane.origin == nullptr || plane.stride < plane.columns) {
        return;
    }
    // The stride fits 16 bits: it equals the column count, which never exceeds the 16-bit frame
    // width. The last argument is the number of tiles along one side of the output.
    kernels_->warp(plane.origin, static_cast<uint16_t>(plane.stride), plane.rows, plane.columns, warp_.get(), size,
                   homography, size / PatternFormat::kWarpTileSize);
}

uint32_t UVPredistortBlockConfig::GetBlockPatch(uint32_t index, BlockPatch* patch) {
    const uint32_t status = CheckPredistortRequest(index, patch);
    if (status != kOK) {
        return status;
    }
    const int64_t p = PredistortIndex(index);
    if (p < 0) {
        // An ordinary block is served straight from its scale plane, so this patch is not touched
        // by later warps, only by a rebuild of that plane.
        return UVBlockConfig::GetBlockPatch(index, patch);
    }
    Warp(index, patchHomographies_[static_cast<uint32_t>(p)], PatternFormat::kPatchSize);
    *patch = BlockPatch{warp_.get(), PatternFormat::kPatchSize, 1};
    return kOK;
}

uint32_t UVPredistortBlockConfig::GetBlockView(uint32_t index, BlockView* view) {
    const uint32_t status = CheckPredistortRequest(index, view);
    if (status != kOK) {
        return status;
    }
    const int64_t p = PredistortIndex(index);
    if (p < 0) {
        return UVBlockConfig::GetBlockView(index, view);
    }
    Warp(index, viewHomographies_[static_cast<uint32_t>(p)], PatternFormat::kViewSize);
    // The warped view is a packed square whose stride equals its side, and its centre is reported
    // as the middle of that square instead of the block's place in the scale plane.
    constexpr uint32_t n = PatternFormat::kViewSize;
    *view = BlockView{warp_.get(), n, n, n / 2, n / 2, 1};
    return kOK;
}
