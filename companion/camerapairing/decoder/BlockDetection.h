#pragma once

// Block detection and position search: from a block's 128 x 128 patch, decide
// whether the pattern is present, at which rotation and scale (magnitude
// spectrum on a log-polar grid) and at which position (phases of the 64 pilot
// tones), and write it into the block's record.

#include <cstdint>
#include <memory>

#include "companion/camerapairing/decoder/BlockConfig.h"
#include "companion/camerapairing/decoder/BlockRecord.h"
#include "companion/camerapairing/decoder/ImageHelpers.h"
#include "companion/camerapairing/decoder/PatternFormat.h"
#include "companion/camerapairing/decoder/SpectrumKernels.h"

// Statistics hooks of the reading objects; no caller in this system uses them.
class IProvideReadStats {
public:
    virtual void SetReadStats(const void* stats) = 0;
    virtual void SetReadStatsValue(uint32_t value) = 0;
    virtual ~IProvideReadStats() = default;
};

namespace Detection {
inline constexpr uint32_t kPolarRows = 104;
inline constexpr uint32_t kAngles = 160;
inline constexpr uint32_t kTileRows = 13;
inline constexpr uint32_t kTileColumns = 10;
inline constexpr uint32_t kPeaks = 10;
inline constexpr int32_t kDetectScore = 91;
inline constexpr int32_t kLocateQuality = -1769472;
inline constexpr int32_t kQualityPerTone = 87163;
}  // namespace Detection

class DetectStage : public IProvideReadStats {
public:
    void SetReadStats(const void*) override {}
    void SetReadStatsValue(uint32_t) override {}

    // The detection buffers, made on first use.
    bool Allocate();

    std::unique_ptr<Complex16[]> spectrum;  // 65 x 128
    std::unique_ptr<uint16_t[]> magnitude;  // 65 x 128
    std::unique_ptr<Complex16[]> scratch;   // transform scratch, then the tile scores
    std::unique_ptr<uint8_t[]> polar;       // 105 x 320
    std::unique_ptr<uint8_t[]> sharedMaps;  // census, then contrast map, then profile map (33,600 bytes)
    int32_t detectionScore = 0;
    uint16_t radialStartRow = 0;
    uint16_t scaleRows = 104;
    uint16_t firstPolarRow = 0;
    uint16_t polarRows = 104;
    const DecoderKernelSet* kernels = &kShippedKernels;
};

// The work record of the position search.
struct PositionSearch {
    int16_t phase[PatternFormat::kPilotTones] = {};
    bool valid[PatternFormat::kPilotTones] = {};
    uint32_t toneCount = 0;
    int8_t toneX[PatternFormat::kPilotTones] = {};
    int8_t toneY[PatternFormat::kPilotTones] = {};
    uint8_t phase8[2][PatternFormat::kPilotTones] = {};  // 0 and 180 degree hypotheses
    uint16_t phase16[2][PatternFormat::kPilotTones] = {};
    uint32_t pairCount = 0;
    uint8_t pairDifference[2][32] = {};
    uint8_t pairSum[2][32] = {};
    int32_t pairX2[32] = {};
    int32_t pairY2[32] = {};
    uint8_t uCandidates[kCandidatePairs] = {};
    uint8_t vCandidates[kCandidatePairs] = {};
    uint16_t sums[4 * kCandidatePairs] = {};
    int32_t bestU = 0;
    int32_t bestV = 0;
    int32_t orientation = 0;  // 0 or 180
    int32_t error = 0;
    int32_t quality = 0;
};

// Q13 scale of polar row position rho (eighths of a row); Scale(832 - rho) is
// its reciprocal.
int32_t DetectionScale(int32_t rho);

// An offset in 1/8 chip brought into -512..512 by whole periods of 1024.
int32_t WrapPatternOffset(int32_t offset);

// Position-fit quality (lower is better) of `validTones` tones with summed
// phase error `error`; a block is located below Detection::kLocateQuality.
int32_t PositionQuality(uint32_t validTones, uint32_t error);

// Runs the location step on block `index` of `config`; the caller has set the
// record's state to 0.
void LocateBlock(BlockConfigBase& config, uint32_t index, DetectStage& stage, PositionSearch& search,
                 BlockRecord& record);
