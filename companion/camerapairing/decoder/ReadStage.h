#pragma once

// Reads a located block of the camera view one 32 x 32-chip cell at a time:
// samples the cell, aligns it by correlation with the reference tile, removes
// the reference and adds every chip into its soft symbol. Holds the four code
// set-ups of the block modes.

#include <cstdint>
#include <memory>

#include "companion/camerapairing/decoder/BlockDecoder.h"
#include "companion/camerapairing/decoder/BlockRecord.h"
#include "companion/camerapairing/decoder/ConvCode.h"
#include "companion/camerapairing/decoder/Demodulator.h"
#include "companion/camerapairing/decoder/KernelSet.h"

struct CellHistoryEntry {
    int32_t peak = 0;
    int32_t column = 0;
    int32_t row = 0;
    int32_t x = 0;  // offset, 1/256 chip
    int32_t y = 0;
};

struct ChipOffset {
    int32_t x = 0;  // 1/256 chip
    int32_t y = 0;
};

class ReadStage {
public:
    static constexpr uint32_t kMaxHistory = 200;
    static constexpr int32_t kMaxCell = 4;
    static constexpr uint32_t kGridSize = kSampleGridSize;
    static constexpr uint32_t kGridStride = kSampleGridStride;
    static constexpr int32_t kWeakPeak = 78;
    static constexpr int32_t kMaxDirectCorrection = 25;
    // Steps and K of the four code set-ups, in order (block modes 7 to 10).
    static constexpr uint32_t kCodeSetUps[4][2] = {{71, 9}, {96, 8}, {130, 8}, {149, 9}};

    ReadStage() = default;
    virtual ~ReadStage() = default;
    ReadStage(const ReadStage&) = delete;
    ReadStage& operator=(const ReadStage&) = delete;

    // Makes the buffers, the four code set-ups and the block decoder's
    // context: 0, the set-up's 2, or 6.
    uint32_t Initialise();

    void SetView(const uint8_t* data, uint32_t columns, uint32_t rows, uint32_t centreX, uint32_t centreY,
                 uint32_t pixelStep);
    // Clears the history, the soft symbols and the counters.
    void ClearAccumulators();

    // mode 1 accumulates (the grid walk), mode 0 refines (re-reads at the
    // refine step from the centre offset). False for a row or column outside
    // -4..4 and for a sample grid that would leave the view; true otherwise,
    // also for a cell too weak to accumulate.
    bool ReadCell(const BlockRecord& record, int32_t row, int32_t column, int32_t mode);
    // The reader's grid walk in accumulate mode: rows 0, 1, ... then -1, -2,
    // ..., each until its column 0 does not read; in each row the columns 0,
    // 1, ... and then -1, -2, ... while cells read.
    void WalkGrid(const BlockRecord& record);
    // The 36 x 36 grid around chip origin (x, y) at sub-chip offset (offX,
    // offY); mode 1 starts 18 chips before the origin, mode 0 17.
    bool SamplePatch(int32_t x, int32_t y, const BlockRecord& record, int32_t offX, int32_t offY, int32_t mode);

    const int16_t* SoftSymbols() const { return softSymbols_.get(); }
    int16_t* MutableSoftSymbols() { return softSymbols_.get(); }
    // The block decoder's context, its codes those of this stage.
    BlockDecoderContext& Decoder() { return decoder_; }
    const CellHistoryEntry* History() const { return history_.get(); }
    uint32_t HistoryLength() const { return historyLength_; }
    int32_t CellCount() const { return cellCount_; }
    int32_t PeakTotal() const { return peakTotal_; }
    int32_t LastGain() const { return lastGain_; }
    ChipOffset CentreOffset() const { return centreOffset_; }
    ChipOffset LastOffset() const { return lastOffset_; }
    void SetCentreOffset(ChipOffset offset) { centreOffset_ = offset; }
    void SetRefineStep(int32_t dx, int32_t dy) { refineStep_ = {dx, dy}; }
    const uint8_t* Samples() const { return sampleBuffer_.get(); }
    ConvCode& Code(uint32_t i) { return codes_[i]; }
    void SetKernels(const DecoderKernelSet& kernels) {
        kernels_ = &kernels;
        decoder_.genericAcs = kernels.genericAcs;
    }
    const Demodulator& ChipIndex() const { return demodulator_; }

private:
    struct Correlation {
        int32_t value[9];  // shifts (dx, dy), dy major, -1..1
        int32_t energyCensus;
        int32_t energyReference;
    };
    void BuildReference(const BlockRecord& record, int32_t cx, int32_t cy);
    Correlation Correlate(uint32_t origin, bool allShifts) const;
    // Chip values from the census at `origin` and accumulation into the soft symbols.
    void Accumulate(const BlockRecord& record, int32_t cx, int32_t cy, uint32_t origin, int32_t R, int32_t peak);
    void KeepOffsets(int32_t row, int32_t column, ChipOffset offset);

    int32_t lastGain_ = 0;
    uint32_t pixelStep_ = 1;

    ChipOffset centreOffset_;
    ChipOffset rowStartOffset_;
    ChipOffset lastOffset_;
    int32_t peakTotal_ = 0;
    int32_t cellCount_ = 0;
    ChipOffset refineStep_;
    std::unique_ptr<CellHistoryEntry[]> history_;
    uint32_t historyLength_ = 0;
    Demodulator demodulator_;
    ConvCode codes_[4];
    BlockDecoderContext decoder_;
    const DecoderKernelSet* kernels_ = &kShippedKernels;
    std::unique_ptr<uint8_t[]> sampleBuffer_;  // 36 x 36 samples (stride 48), then 32 x 32 chip values
    std::unique_ptr<int8_t[]> censusBuffer_;
    std::unique_ptr<int8_t[]> reference_;
    std::unique_ptr<int16_t[]> softSymbols_;
    const uint8_t* viewData_ = nullptr;
    uint32_t viewColumns_ = 0;
    uint32_t viewRows_ = 0;
    uint32_t viewCentreX_ = 0;
    uint32_t viewCentreY_ = 0;
};
