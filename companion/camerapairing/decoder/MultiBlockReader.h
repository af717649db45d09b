#pragma once

// The per-frame engine: locates the pattern in every block of the
// configuration, reads the best located block and decodes it.

#include <cstdint>
#include <memory>

#include "companion/camerapairing/decoder/BlockConfig.h"
#include "companion/camerapairing/decoder/BlockDecoder.h"
#include "companion/camerapairing/decoder/BlockDetection.h"
#include "companion/camerapairing/decoder/BlockRecord.h"
#include "companion/camerapairing/decoder/ReadStage.h"

namespace ReadFrameStatus {
inline constexpr uint32_t kOK = 0;
inline constexpr uint32_t kNoDescriptor = 4;
inline constexpr uint32_t kNoKeys = 6;
inline constexpr uint32_t kNoMemory = 7;  // ours: the records could not be made
}  // namespace ReadFrameStatus

class MultiBlockReader : public IProvideReadStats {
public:
    MultiBlockReader() = default;
    MultiBlockReader(const MultiBlockReader&) = delete;
    MultiBlockReader& operator=(const MultiBlockReader&) = delete;

    void SetReadStats(const void* stats) override;
    void SetReadStatsValue(uint32_t value) override;

    // Takes the configuration (not owned) and makes the stages: 0, or the read
    // stage's failure (2 or 6).
    uint32_t Attach(BlockConfigBase* config);

    uint32_t ReadFrame();

    CMCKeyChain& KeyChain() { return keyChain_; }
    uint32_t RecordCount() const { return recordCount_; }
    const BlockRecord& Record(uint32_t i) const { return records_[i]; }
    const uint32_t* Order() const { return order_.get(); }
    ReadStage* Stage() { return readStage_.get(); }
    void SetReadLimit(uint32_t limit) { readLimit_ = limit; }
    // The kernels of detection and reading (shipped by default).
    void SetKernels(const DecoderKernelSet& kernels);

private:
    // Grid walk, decoding and the refine re-reads of block `index`; true once decoded.
    bool ReadBlock(uint32_t index, BlockRecord& record);

    BlockConfigBase* config_ = nullptr;
    std::unique_ptr<DetectStage> detect_;
    std::unique_ptr<PositionSearch> search_;
    std::unique_ptr<ReadStage> readStage_;
    CMCKeyChain keyChain_;
    std::unique_ptr<BlockRecord[]> records_;
    std::unique_ptr<uint32_t[]> order_;
    uint32_t recordCount_ = 0;
    uint32_t readLimit_ = 1;
    const DecoderKernelSet* kernels_ = &kShippedKernels;
    const void* stats_ = nullptr;
    uint32_t statsValue_ = 0;
};
