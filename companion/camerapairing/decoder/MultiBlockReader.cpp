/*
 * Runs one frame through locating, ranking, reading and decoding. Attach must build the stages and
 * the key chain must hold a key before ReadFrame does any work. ReadFrame locates every block,
 * orders the records by quality through an index array, and passes located blocks within the read
 * limit to ReadBlock until one decodes. The outcome is left in the records, which the next frame
 * resets.
 */
#include "companion/camerapairing/decoder/MultiBlockReader.h"

#include <new>
#include <utility>

void MultiBlockReader::SetReadStats(const void* stats) {
    stats_ = stats;
    if (detect_) {
        detect_->SetReadStats(stats);
    }
}

void MultiBlockReader::SetReadStatsValue(uint32_t value) {
    statsValue_ = value;
    if (detect_) {
        detect_->SetReadStatsValue(value);
    }
}

void MultiBlockReader::SetKernels(const DecoderKernelSet& kernels) {
    // Keeps the address, so the set must outlive its use here. A choice made before Attach is
    // applied when Attach calls this again.
    kernels_ = &kernels;
    if (detect_) {
        detect_->kernels = &kernels;
    }
    if (readStage_) {
        readStage_->SetKernels(kernels);
    }
}

uint32_t MultiBlockReader::Attach(BlockConfigBase* config) {
    config_ = config;
    detect_.reset(new (std::nothrow) DetectStage);
    search_.reset(new (std::nothrow) PositionSearch);
    readStage_.reset(new (std::nothrow) ReadStage);
    if (!detect_ || !search_ || !readStage_) {
        return ConvCodeStatus::kNoMemory;
    }
    const uint32_t status = readStage_->Initialise();
    if (status != 0) {
        return status;
    }
    // The decoder gets a pointer to this object's own key chain, so keys added after Attach are
    // seen too.
    readStage_->Decoder().keyChain = &keyChain_;
    SetKernels(*kernels_);
    return 0;
}

bool MultiBlockReader::ReadBlock(uint32_t index, BlockRecord& record) {
    BlockView view;
    if (config_->GetBlockView(index, &view) != 0) {
        return false;
    }
    ReadStage& stage = *readStage_;
    stage.SetView(view.data, view.columns, view.rows, view.centreX, view.centreY, view.pixelStep);
    stage.ClearAccumulators();
    stage.WalkGrid(record);
    BlockDecoderContext& decoder = stage.Decoder();
    ++record.payload.decodeAttempts;
    // The soft symbols come from the grid walk, which needs the view set and the accumulators
    // cleared first.
    bool decoded = DecodeBlock(decoder, stage.MutableSoftSymbols());
    if (!decoded) {
        // The five strongest cells, re-read around their own offsets.
        CellHistoryEntry best[5];
        uint32_t count = 0;
        const CellHistoryEntry* history = stage.History();
        for (uint32_t i = 0; i < stage.HistoryLength(); ++i) {
            // A copy, so the re-reads below cannot disturb the selection. With peaks 9, 7, 5, 4, 3
            // kept, a 6 starts at 5, drops the 3, shifts 4 and 5 down and lands at index 2.
            CellHistoryEntry entry = history[i];
            // Stable: an equal peak stays behind the earlier cell.
            uint32_t at = count < 5 ? count++ : 5;
            while (at > 0 && best[at - 1].peak < entry.peak) {
                if (at < 5) {
                    best[at] = best[at - 1];
                }
                --at;
            }
            if (at < 5) {
                best[at] = entry;
            }
        }
        constexpr int32_t kSteps[8][2] = {{-1, -1}, {0, -1}, {1, -1}, {-1, 0}, {1, 0}, {-1, 1}, {0, 1}, {1, 1}};
        for (uint32_t c = 0; c < count; ++c) {
            for (const auto& step : kSteps) {
                // Up to 5 x 8 = 40 re-reads, with no clearing of the accumulators in between.
                stage.SetCentreOffset(ChipOffset{best[c].x, best[c].y});
                stage.SetRefineStep(step[0], step[1]);
                stage.ReadCell(record, best[c].row, best[c].column, 0);
            }
        }
        ++record.payload.decodeAttempts;
        decoded = DecodeBlock(decoder, stage.MutableSoftSymbols());
    }
    if (decoded) {
        record.payload.decoded = true;
        StorePayloadBits(decoder, record.payload);
        record.state = BlockState::kDecoded;
    }
    return decoded;
}

uint32_t MultiBlockReader::ReadFrame() {
    if (keyChain_.Count() == 0) {
        return ReadFrameStatus::kNoKeys;
    }
    if (config_ == nullptr || !detect_ || !search_ || !readStage_) {
        return ReadFrameStatus::kNoDescriptor;
    }
    const uint32_t blocks = config_->GetNBlocks();
    if (blocks != recordCount_ || !records_) {
        records_.reset();
        order_.reset();
        // Zeroed before allocating, so a failure leaves a count that matches the empty arrays.
        recordCount_ = 0;
        std::unique_ptr<BlockRecord[]> records(new (std::nothrow) BlockRecord[blocks == 0 ? 1 : blocks]);
        std::unique_ptr<uint32_t[]> order(new (std::nothrow) uint32_t[blocks == 0 ? 1 : blocks]);
        if (!records || !order) {
            return ReadFrameStatus::kNoMemory;
        }
        records_ = std::move(records);
        order_ = std::move(order);
        recordCount_ = blocks;
    }
    for (uint32_t i = 0; i < recordCount_; ++i) {
        records_[i] = BlockRecord{};
        order_[i] = i;
    }
    for (uint32_t i = 0; i < recordCount_; ++i) {
        if (config_->GetBlockDesc(i) == nullptr) {
            return ReadFrameStatus::kNoDescriptor;
        }
        records_[i].state = BlockState::kExamined;
        LocateBlock(*config_, i, *detect_, *search_, records_[i]);
    }
    // Insertion sort by quality, restarting after each swap; equal qualities keep their order.
    for (uint32_t i = 0; i + 1 < recordCount_;) {
        // A lower quality value ranks first: 5, 3, 4 becomes 3, 5, 4, then 3, 4, 5. Only the
        // indices move; records stay at their block's index.
        if (records_[order_[i + 1]].quality < records_[order_[i]].quality) {
            std::swap(order_[i], order_[i + 1]);
            i = 0;
        } else {
            ++i;
        }
    }
    for (uint32_t i = 0; i < readLimit_ && i < recordCount_; ++i) {
        BlockRecord& record = records_[order_[i]];
        // The limit counts ranks, not reads: a block that was not located still uses up its place.
        if (record.state == BlockState::kLocated && ReadBlock(order_[i], record)) {
            return ReadFrameStatus::kOK;
        }
    }
    // Also reached when nothing was decoded, so callers must check the records.
    return ReadFrameStatus::kOK;
}
