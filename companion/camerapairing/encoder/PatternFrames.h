#pragma once
// The chroma plane of a 1920 × 1080 frame (960 × 540 Cb/Cr pairs) in which
// the watch shows payload block `index` of `text`, seen through the reader's
// view `view` (0 to 8) with a pose that varies with both. Plain computation.
#include <cstdint>
#include <string>
#include <vector>

#include "companion/camerapairing/decoder/PatternReader.h"
#include "companion/camerapairing/encoder/BlockEncoder.h"
#include "companion/camerapairing/encoder/PatternRenderer.h"

inline std::vector<uint8_t> RenderPayloadFrameChroma(const std::string& text, uint32_t index, uint32_t view) {
    static HCImagePerspectiveReader geometry(540, 960, 1920, 1);
    if (!geometry.IsReady()) geometry.Reset();
    const auto coded = BlockEncoder::CodedBytes(BlockEncoder::SourceBytes(text), index);
    const auto signs = BlockEncoder::EncodeBlock(10, BlockEncoder::PayloadBlockBits(index, coded));
    RenderSettings settings;
    settings.angle = 0.15 * view - 0.5;
    settings.offsetX = 41 * int32_t(index) - 300;
    settings.offsetY = -17 * int32_t(view);
    return RenderChromaFrame(signs, settings, *geometry.DecoderObjects()->blockConfig, view, 960, 540);
}
