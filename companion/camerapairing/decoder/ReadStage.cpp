/*
 * Reads a located block cell by cell and adds its chips into soft symbols. WalkGrid drives
 * ReadCell outwards from the centre; for each cell, SamplePatch resamples the view, the census
 * kernel turns the samples into signed values, BuildReference lays out the expected tile, and
 * Correlate compares the two over one-chip shifts. The correlation centroid corrects the cell's
 * offset, which KeepOffsets stores as the prediction for its neighbours, so the walking order
 * matters. Accumulate then removes the reference's share and adds what is left. Initialise and
 * SetView must come first, and ClearAccumulators separates one block's sums from the next.
 */
#include "companion/camerapairing/decoder/ReadStage.h"

#include <cstring>
#include <new>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "companion/camerapairing/decoder/FixedPoint.h"
#include "companion/camerapairing/decoder/ImageHelpers.h"
#include "companion/camerapairing/decoder/SpectrumKernels.h"

namespace {

constexpr int32_t kCellChips = 32;
constexpr int32_t kTile = static_cast<int32_t>(PatternFormat::kTileChips);

inline int32_t Mod(int32_t v, int32_t m) {
    // The C++ remainder takes the dividend's sign, so negative results are lifted into range:
    // Mod(-3, 256) is 253.
    const int32_t r = v % m;
    return r < 0 ? r + m : r;
}

// Tile columns first, first + 1, ... of a cell's 32 chips, wrapped once.
inline void TileColumns(int32_t first, int32_t* columns) {
    int32_t column = Mod(first, kTile);
    for (int32_t j = 0; j < kCellChips; ++j) {
        columns[j] = column;
        column = column + 1 == kTile ? 0 : column + 1;
    }
}

template <typename T>
std::unique_ptr<T[]> Zeroed(size_t count) {
    // Yields null instead of throwing when memory runs out; the trailing () zeroes the elements.
    return std::unique_ptr<T[]>(new (std::nothrow) T[count]());
}

}  // namespace

uint32_t ReadStage::Initialise() {
    history_ = Zeroed<CellHistoryEntry>(kMaxHistory + 1);
    sampleBuffer_ = Zeroed<uint8_t>(2048);
    censusBuffer_ = Zeroed<int8_t>(kGridSize * kGridStride);
    reference_ = Zeroed<int8_t>(kCellChips * kCellChips);
    softSymbols_ = Zeroed<int16_t>(PatternFormat::kSoftSymbols);
    if (!history_ || !sampleBuffer_ || !censusBuffer_ || !reference_ || !softSymbols_) {
        return ConvCodeStatus::kNoMemory;
    }
    for (uint32_t i = 0; i < 4; ++i) {
        const uint32_t status = ConfigureConvCode(codes_[i], kCodeSetUps[i][0], kCodeSetUps[i][1]);
        if (status != ConvCodeStatus::kOK) {
            return status;
        }
        // The decoder keeps pointers to this object's own codes_, so the stage must stay at one
        // address after this.
        decoder_.codes[i] = &codes_[i];
    }
    if (!decoder_.Allocate()) {
        return ConvCodeStatus::kNoMemory;
    }
    return 0;
}

void ReadStage::SetView(const uint8_t* data, uint32_t columns, uint32_t rows, uint32_t centreX, uint32_t centreY,
                        uint32_t pixelStep) {
    // Only the pointer is kept, so the pixels must stay valid while cells are read. A null view
    // makes SamplePatch refuse.
    viewData_ = data;
    viewColumns_ = columns;
    viewRows_ = rows;
    viewCentreX_ = centreX;
    viewCentreY_ = centreY;
    pixelStep_ = pixelStep == 2 ? 2 : 1;
}

void ReadStage::ClearAccumulators() {
    historyLength_ = 0;
    cellCount_ = 0;
    peakTotal_ = 0;
    if (softSymbols_) {
        // Symbols are running sums over cells, so leftovers would mix into the next block.
        for (uint32_t i = 0; i < PatternFormat::kSoftSymbols; ++i) {
            softSymbols_[i] = 0;
        }
    }
}

// Visits rows 0, 1, 2 and so on, then -1, -2 and so on. Each row starts at column 0, runs right
// until ReadCell refuses, then left. A row whose column 0 is refused ends that direction, and
// ReadCell's limit on row and column guarantees an end.
void ReadStage::WalkGrid(const BlockRecord& record) {
    for (int32_t direction : {1, -1}) {
        for (int32_t row = direction == 1 ? 0 : -1;; row += direction) {
            if (!ReadCell(record, row, 0, 1)) {
                break;
            }
            for (int32_t column = 1; ReadCell(record, row, column, 1); ++column) {
            }
            for (int32_t column = -1; ReadCell(record, row, column, 1); --column) {
            }
        }
    }
}

bool ReadStage::SamplePatch(int32_t x, int32_t y, const BlockRecord& record, int32_t offX, int32_t offY, int32_t mode) {
    if (viewData_ == nullptr || !sampleBuffer_) {
        return false;
    }
    const int64_t A = record.pose[0];
    const int64_t B = record.pose[2];
    // The lead matches the origin later given to Correlate: 18 with origin 2, 17 with origin 1.
    // Both put the cell's first chip at x - 16; the wider lead leaves margin for one-chip shifts.
    const int64_t lead = mode == 1 ? 18 : 17;
    const int64_t u0 = x - lead;
    const int64_t v0 = y - lead;
    // Offsets are in 1/256 chip and positions have 20 fraction bits. With A = 1 << 20 (one pixel
    // per chip) and B = 0, an offX of 128 moves the grid by 524288, half a pixel.
    const int64_t subX = (A * offX - B * offY) >> 8;
    const int64_t subY = (B * offX + A * offY) >> 8;
    auto positionX = [&](int64_t u, int64_t v) { return (int64_t{viewCentreX_} << 20) + A * u - B * v + subX; };
    auto positionY = [&](int64_t u, int64_t v) { return (int64_t{viewCentreY_} << 20) + B * u + A * v + subY; };
    // All four corners inside, before and after the rounding half is added:
    // the grid is affine, so then every sample and its lower-right neighbour is.
    const int64_t last = kGridSize - 1;
    const int64_t corners[4][2] = {{u0, v0}, {u0 + last, v0}, {u0, v0 + last}, {u0 + last, v0 + last}};
    for (const auto& c : corners) {
        const int64_t px = positionX(c[0], c[1]);
        const int64_t py = positionY(c[0], c[1]);
        for (int64_t p : {px, px + 512}) {
            // Stops one short of the last column because the right neighbour is read too: in a
            // view of 640 columns, 638 is the last accepted.
            if (p < 0 || (p >> 20) >= int64_t{viewColumns_} - 1) {
                return false;
            }
        }
        for (int64_t p : {py, py + 512}) {
            if (p < 0 || (p >> 20) >= int64_t{viewRows_} - 1) {
                return false;
            }
        }
    }
    const int64_t rowX = positionX(u0, v0) + 512;
    const int64_t rowY = positionY(u0, v0) + 512;
    kernels_->sampleGrid(viewData_, viewColumns_, pixelStep_, rowX, rowY, A, B, sampleBuffer_.get());
    return true;
}

namespace {

// The reference tile's chip levels, each row followed by its first cell's
// worth again, so a cell's run of columns is one copy wherever it starts.
struct ReferenceLevels {
    int8_t level[kTile][kTile + kCellChips];
    ReferenceLevels() {
        const uint32_t* tile = ReferenceTile();
        for (int32_t row = 0; row < kTile; ++row) {
            for (int32_t column = 0; column < kTile + kCellChips; ++column) {
                level[row][column] = static_cast<int8_t>(ReferenceLevel(
                    ReferenceCode(tile, static_cast<uint32_t>(row), static_cast<uint32_t>(column % kTile))));
            }
        }
    }
};

const ReferenceLevels& Levels() {
    // Built on the first call and shared afterwards by all stages.
    static const ReferenceLevels levels;
    return levels;
}

}  // namespace

void ReadStage::BuildReference(const BlockRecord& record, int32_t cx, int32_t cy) {
    const ReferenceLevels& levels = Levels();
    // offsetX counts eighths of a chip; the shift keeps whole chips, and ReadCell puts the
    // remaining eighths into the sampling offset. The 16 moves from the cell's centre to its first
    // chip.
    const int32_t first = Mod((record.offsetX >> 3) + cx - 16, kTile);
    for (int32_t i = 0; i < kCellChips; ++i) {
        const int32_t row = Mod((record.offsetY >> 3) + cy + i - 16, kTile);
        std::memcpy(reference_.get() + i * kCellChips, &levels.level[row][first], kCellChips);
    }
}

// Returns the reference's correlation with the census at shifts (dx, dy), stored at (dy + 1) * 3 +
// dx + 1, so index 4 is no shift; the others stay 0 unless allShifts is set. With allShifts,
// origin must be at least 1 and origin + 33 must fit in kGridSize. Both branches produce the same
// integers, so a change to one belongs in the other.
ReadStage::Correlation ReadStage::Correlate(uint32_t origin, bool allShifts) const {
    Correlation c{};
    const int8_t* census = censusBuffer_.get();
#if defined(__SSE2__)
    // In 16-bit lanes: the census widened once serves every shift, and each
    // pair of products is one pmaddwd (|reference x census| <= 256, so the
    // sums stay far below 2^31 in any order).
    constexpr int32_t kWide = kGridSize + 4;
    alignas(16) int16_t wide[kGridSize * kWide];
    alignas(16) int16_t reference[kCellChips * kCellChips];
    for (uint32_t r = 0; r < kGridSize; ++r) {
        for (uint32_t k = 0; k < kGridSize; ++k) {
            wide[r * kWide + k] = census[r * kGridSize + k];
        }
    }
    for (int32_t k = 0; k < kCellChips * kCellChips; ++k) {
        reference[k] = reference_[k];
    }
    auto dot = [&](const int16_t* a, int32_t strideA, const int16_t* b) {
        __m128i acc = _mm_setzero_si128();
        for (int32_t i = 0; i < kCellChips; ++i) {
            for (int32_t q = 0; q < kCellChips; q += 8) {
                const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + i * strideA + q));
                const __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + i * kCellChips + q));
                acc = _mm_add_epi32(acc, _mm_madd_epi16(x, y));
            }
        }
        alignas(16) int32_t lanes[4];
        _mm_store_si128(reinterpret_cast<__m128i*>(lanes), acc);
        return lanes[0] + lanes[1] + lanes[2] + lanes[3];
    };
    for (int32_t dy = -1; dy <= 1; ++dy) {
        for (int32_t dx = -1; dx <= 1; ++dx) {
            if (allShifts || (dx == 0 && dy == 0)) {
                // The census window moves while the reference stays put, so a peak at dx = 1 means
                // the pattern lies one chip further right than predicted.
                c.value[(dy + 1) * 3 + dx + 1] = dot(wide + (origin + dy) * kWide + origin + dx, kWide, reference);
            }
        }
    }
    // The census energy: the same window against itself, row by row.
    __m128i energy = _mm_setzero_si128();
    for (int32_t i = 0; i < kCellChips; ++i) {
        for (int32_t q = 0; q < kCellChips; q += 8) {
            const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(wide + (origin + i) * kWide + origin + q));
            energy = _mm_add_epi32(energy, _mm_madd_epi16(x, x));
        }
    }
    alignas(16) int32_t lanes[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(lanes), energy);
    c.energyCensus = lanes[0] + lanes[1] + lanes[2] + lanes[3];
    c.energyReference = dot(reference, kCellChips, reference);
    return c;
#else
    for (int32_t dy = -1; dy <= 1; ++dy) {
        for (int32_t dx = -1; dx <= 1; ++dx) {
            if (!allShifts && (dx != 0 || dy != 0)) {
                continue;
            }
            int32_t sum = 0;
            for (int32_t i = 0; i < kCellChips; ++i) {
                const int8_t* row = census + (origin + dy + i) * kGridSize + origin + dx;
                const int8_t* ref = reference_.get() + i * kCellChips;
                for (int32_t j = 0; j < kCellChips; ++j) {
                    sum += int32_t{ref[j]} * row[j];
                }
            }
            c.value[(dy + 1) * 3 + dx + 1] = sum;
        }
    }
    for (int32_t i = 0; i < kCellChips; ++i) {
        for (int32_t j = 0; j < kCellChips; ++j) {
            const int32_t v = census[(origin + i) * kGridSize + origin + j];
            const int32_t r = reference_[i * kCellChips + j];
            c.energyCensus += v * v;
            c.energyReference += r * r;
        }
    }
    return c;
#endif
}

void ReadStage::KeepOffsets(int32_t row, int32_t column, ChipOffset offset) {
    // Three memories serve ReadCell's predictions: the last cell, the current row's column 0, and
    // the centre cell.
    lastOffset_ = offset;
    if (column == 0) {
        rowStartOffset_ = offset;
        if (row == 0) {
            centreOffset_ = offset;
        }
    }
}

void ReadStage::Accumulate(const BlockRecord& record, int32_t cx, int32_t cy, uint32_t origin, int32_t R,
                           int32_t peak) {
    // Without a demodulation table the cell adds nothing and is not counted.
    if (!demodulator_.Build()) {
        return;
    }
    const uint16_t* table = demodulator_.Table();
    const int32_t X = (record.offsetX >> 3) + cx;
    const int32_t Y = (record.offsetY >> 3) + cy;
    const int8_t* census = censusBuffer_.get();
    int32_t columns[kCellChips];
    TileColumns(X - 16, columns);
    for (int32_t i = 0; i < kCellChips; ++i) {
        const int32_t tileRow = Mod(Y + i - 16, kTile);
        for (int32_t j = 0; j < kCellChips; ++j) {
            const int32_t c = census[(origin + i) * kGridSize + origin + j];
            // lastGain_ is the reference's fitted gain times 1024. With gain 256 (a quarter), R =
            // 4 and level 8, this gives (8192 + 512) >> 10 = 8, which is 4 x 0.25 x 8. Correlate
            // and lastGain_ must therefore come from the same census window.
            const int64_t removed = (int64_t{lastGain_} * R * reference_[i * kCellChips + j] + 512) >> 10;
            // R weights the chip, so cells that correlate better count for more in the sums.
            const int16_t value = FixedPoint::Saturate16(int64_t{c} * R - removed);
            const uint16_t entry = table[tileRow * kTile + columns[j]];
            int16_t& symbol = softSymbols_[demodulator_.Symbol(entry)];
            // Accumulators saturate rather than wrap.
            symbol = FixedPoint::Saturate16(int64_t{symbol} - int64_t{value} * demodulator_.Polarity(entry));
        }
    }
    ++cellCount_;
    peakTotal_ += peak;
}

// Returns true when the walk may go on, even if the cell was too weak to contribute, and false at
// the grid limit, without symbol storage, or when a patch leaves the view.
bool ReadStage::ReadCell(const BlockRecord& record, int32_t row, int32_t column, int32_t mode) {
    if (row < -kMaxCell || row > kMaxCell || column < -kMaxCell || column > kMaxCell || !softSymbols_) {
        return false;
    }
    int32_t cy = kCellChips * row;
    int32_t cx = kCellChips * column;
    ChipOffset predicted;
    if (mode == 1) {
        if (row == 0 && column == 0) {
            // The part of the offset that BuildReference drops, in 1/256 chip. For offsetX = 13
            // the tile moves by one whole chip and the rest is Mod(416, 256) = 160, or 5/8 chip,
            // applied negated.
            predicted = {-Mod(record.offsetX * 32, 256), -Mod(record.offsetY * 32, 256)};
        } else if (column == -1) {
            // The last cell read is now at the far right of the row, so the row's start is the
            // nearer neighbour.
            predicted = rowStartOffset_;
        } else if (column == 0 && row == -1) {
            // By now rowStartOffset_ belongs to the last row read in the other direction; the
            // centre is adjacent to row -1.
            predicted = centreOffset_;
        } else if (column == 0) {
            predicted = rowStartOffset_;
        } else {
            predicted = lastOffset_;
        }
    } else {
        // Other modes shift the cell by half-cell steps and predict from the centre, so a mode 1
        // walk must have set centreOffset_ before.
        cy += 16 * refineStep_.y;
        cx += 16 * refineStep_.x;
        predicted = centreOffset_;
    }
    if (!SamplePatch(cx, cy, record, predicted.x, predicted.y, 1)) {
        return false;
    }
    BuildReference(record, cx, cy);
    kernels_->census(sampleBuffer_.get(), kGridSize, kGridSize, kGridStride, censusBuffer_.get());
    Correlation c = Correlate(2, true);
    int32_t normalised[9] = {};
    if (c.energyCensus != 0 && c.energyReference != 0) {
        // Dividing by energy / 1024 gives the gain ten fraction bits: correlation 16384 with
        // reference energy 65536 gives 16384 / 64 = 256. An energy below 512 rounds to divisor 0
        // and the gain is set to 0.
        const int32_t divisor = (c.energyReference + 512) >> 10;
        lastGain_ = divisor != 0 ? c.value[4] / divisor : 0;
        const int32_t r = IntSqrt(c.energyCensus);
        for (int i = 0; i < 9; ++i) {
            // Dividing by the census's root energy makes cells of different contrast comparable. A
            // correlation of 4000 with a root of 100 gives 84000 / 100 = 840, then 105 after the
            // shift.
            const int64_t scaled = r == -1 ? -21 * int64_t{c.value[i]} : 21 * int64_t{c.value[i]};
            normalised[i] = r == 0 ? 0 : static_cast<int32_t>((r == -1 ? scaled : scaled / r) >> 3);
        }
    } else {
        lastGain_ = 0;
    }
    int32_t peak = normalised[0] < 0 ? 0 : normalised[0];
    for (int i = 1; i < 9; ++i) {
        peak = normalised[i] > peak ? normalised[i] : peak;
    }
    // Too weak to trust its shift: the prediction passes on unchanged to the neighbours, with no
    // history entry and no symbols.
    if (peak < kWeakPeak) {
        KeepOffsets(row, column, predicted);
        return true;
    }
    int64_t total = 0;
    for (int32_t& v : normalised) {
        // Negative correlations would pull the centroid the wrong way. This also keeps the weight
        // taken from normalised[4] below from going negative.
        v = v < 0 ? 0 : v;
        total += v;
    }
    // Either the numerator is multiplied by 256 or the total is divided by it, so the result is in
    // 1/256 chip both ways. A difference of 150 over a total of 600 gives 64, a quarter chip.
    const int64_t N = total < (1 << 23) ? total : (total + 128) >> 8;
    const int q = total <= (1 << 23) - 1 ? 8 : 0;
    int32_t O = 0;
    int32_t P = 0;
    if (N >= 1) {
        const int64_t vertical =
            int64_t{normalised[6]} + normalised[7] + normalised[8] - normalised[0] - normalised[1] - normalised[2];
        const int64_t horizontal =
            int64_t{normalised[2]} + normalised[5] + normalised[8] - normalised[0] - normalised[3] - normalised[6];
        P = static_cast<int32_t>(vertical * (int64_t{1} << q) / N);
        O = static_cast<int32_t>(horizontal * (int64_t{1} << q) / N);
    }
    const ChipOffset corrected{predicted.x + O, predicted.y + P};
    bool appended = false;
    if (mode == 1 && historyLength_ < kMaxHistory) {
        history_[historyLength_++] = CellHistoryEntry{peak, column, row, corrected.x, corrected.y};
        appended = true;
    }
    KeepOffsets(row, column, corrected);
    // A small correction is only passed on to the neighbours; this cell uses the samples it
    // already has, hence origin 2.
    if (O <= kMaxDirectCorrection && O >= -kMaxDirectCorrection && P <= kMaxDirectCorrection &&
        P >= -kMaxDirectCorrection) {
        Accumulate(record, cx, cy, 2, (normalised[4] + 8) >> 4, peak);
        return true;
    }
    // A larger correction: sample again at the corrected offset.
    if (!SamplePatch(cx, cy, record, corrected.x, corrected.y, 0)) {
        if (appended) {
            // The cell turned out to be unreadable, so its history entry is taken back.
            --historyLength_;
        }
        return false;
    }
    // Overwrites the first census; reference_ still fits because the cell's chip position has not
    // changed.
    kernels_->census(sampleBuffer_.get(), kGridSize, kGridSize, kGridStride, censusBuffer_.get());
    c = Correlate(1, false);
    if (c.energyCensus > 0 && c.energyReference > 0) {
        const int32_t divisor = (c.energyReference + 512) >> 10;
        // Accumulate reads lastGain_, so it must be recomputed for the new samples.
        lastGain_ = divisor != 0 ? c.value[4] / divisor : 0;
        const int32_t u = static_cast<int32_t>(21 * int64_t{c.value[4]} / IntSqrt(c.energyCensus));
        if (u > 575) {
            // u lacks the earlier shift by 3, so it is applied here to put both weights on one
            // scale: 576 becomes 72, then (72 + 8) >> 4 = 5. The peak passed on is still the first
            // pass's.
            Accumulate(record, cx, cy, 1, ((u >> 3) + 8) >> 4, peak);
            return true;
        }
    }
    // The second look did not confirm the correction, so the offsets stored above go back to the
    // prediction and neighbours do not inherit the jump.
    KeepOffsets(row, column, predicted);
    return true;
}
