/*
 * Finds the pilot tones of a block in a 128 x 128 patch and derives its scale, angle and offset
 * from them. LocateBlock turns the patch into a spectrum and resamples that on log-polar axes,
 * where scale and rotation become shifts, so summing the map at the tones' offsets makes a pose
 * stand out as a peak. The best of ten peaks fixes the spectral matrix; the tone phases read
 * through it then give the offset, first by a coarse search and then by descent. The stage's
 * buffers are reused from step to step, so the order of steps matters. The record is filled as it
 * goes, and its state tells how far the search came.
 */
#include "companion/camerapairing/decoder/BlockDetection.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "companion/camerapairing/decoder/FixedPoint.h"

using namespace Detection;

namespace {

constexpr uint32_t kN = PatternFormat::kSpectrumSize;
constexpr uint32_t kSpecRows = PatternFormat::kSpectrumRows;
// Each polar row is stored twice in a row, so a tone's angle shift can be read straight on without
// wrapping.
constexpr uint32_t kPolarColumns = 2 * kAngles;
// One extra row of zeros lets a row be read just past the end of the map.
constexpr uint32_t kProfileRows = kPolarRows + 1;
constexpr uint32_t kTones = PatternFormat::kPilotTones;

// ---- Tables: they depend only on the constants and are made once ----

struct Tables {
    // Polar sampling of the contrast map.
    uint16_t polarIndex[kPolarRows][kAngles];
    // Weights of the cells (row, column), (row, column + 1), (row + 1, column) and (row + 1,
    // column + 1), in units of 1/256. PolarMapLanes loads its bytes in this same order.
    uint16_t polarWeight[kPolarRows][kAngles][4];
    // Profile: tone offsets sorted by row offset, and per scale row the range
    // of tones inside the map and its weights.
    int32_t toneRow[kTones];
    int32_t toneAngle[kTones];
    uint32_t rangeFirst[kPolarRows];
    uint32_t rangeEnd[kPolarRows];
    int32_t w0[kPolarRows];
    int32_t w1[kPolarRows];
    int32_t cosine[kAngles];
    int32_t sine[kAngles];
    int32_t scale[106];  // k = -1..104
    struct {
        int32_t re, im;
    } kernel[65];

    Tables() {
        const double ratio = 63.0 / 12.0;
        for (uint32_t r = 0; r < kPolarRows; ++r) {
            // Radii grow geometrically from 12 at row 0 to 63 at row 104, so a change of scale is
            // the same row shift for every tone.
            const double radius = 12.0 * std::pow(ratio, r / 104.0);
            for (uint32_t a = 0; a < kAngles; ++a) {
                // The angles cover half a turn. That suffices because the spectrum of real input
                // has equal magnitude at opposite points.
                const double theta = a * M_PI / 160.0;
                const double y = radius * std::sin(theta);
                const double x = 64.0 + radius * std::cos(theta);
                const double fx = x - std::floor(x);
                const double fy = y - std::floor(y);
                polarIndex[r][a] = static_cast<uint16_t>(std::floor(y) * kN + std::floor(x));
                polarWeight[r][a][0] = static_cast<uint16_t>(std::lround(256 * (1 - fx) * (1 - fy)));
                polarWeight[r][a][1] = static_cast<uint16_t>(std::lround(256 * fx * (1 - fy)));
                polarWeight[r][a][2] = static_cast<uint16_t>(std::lround(256 * (1 - fx) * fy));
                polarWeight[r][a][3] = static_cast<uint16_t>(std::lround(256 * fx * fy));
            }
        }
        int32_t rows[kTones];
        int32_t angles[kTones];
        for (uint32_t k = 0; k < kTones; ++k) {
            const double x = PatternFormat::kPilotToneFrequencies[k][0];
            const double y = PatternFormat::kPilotToneFrequencies[k][1];
            // Offsets are relative to the radius sqrt(12 * 63) = 27.5, which is row 52. A tone at
            // twice that radius gets 104 * ln 2 / ln 5.25, rounded to 43.
            rows[k] = static_cast<int32_t>(
                std::lround(104.0 * std::log(std::sqrt(x * x + y * y) / std::sqrt(756.0)) / std::log(ratio)));
            // Opposite directions count as one, hence the remainder by 160. The second step makes
            // it non-negative: -40 becomes 120.
            angles[k] = static_cast<int32_t>(((std::lround(160.0 * std::atan2(x, y) / M_PI) % 160) + 160) % 160);
        }
        uint32_t order[kTones];
        for (uint32_t k = 0; k < kTones; ++k) {
            order[k] = k;
        }
        // Sorting by row makes the tones that fall inside the map for a given profile row one
        // unbroken range, so a first and an end index describe them.
        std::stable_sort(order, order + kTones, [&](uint32_t a, uint32_t b) { return rows[a] < rows[b]; });
        for (uint32_t k = 0; k < kTones; ++k) {
            toneRow[k] = rows[order[k]];
            toneAngle[k] = angles[order[k]];
        }
        for (uint32_t j = 0; j < kPolarRows; ++j) {
            uint32_t first = kTones;
            uint32_t end = 0;
            for (uint32_t k = 0; k < kTones; ++k) {
                const int32_t row = static_cast<int32_t>(j) + toneRow[k];
                // Row kPolarRows is the row of zeros: a tone there adds nothing to the sum but
                // still counts towards n.
                if (row >= 0 && row <= static_cast<int32_t>(kPolarRows)) {
                    first = std::min(first, k);
                    end = k + 1;
                }
            }
            rangeFirst[j] = first < end ? first : 0;
            rangeEnd[j] = first < end ? end : 0;
            const double n = first < end ? end - first : 0;
            // The sum over n tones is scaled by 1 / sqrt(n), and w1 makes up for the missing tones
            // with the map's mean. For n = 16 the weights are 1024 and 8192, for n = 64 they are
            // 512 and 0.
            w0[j] = n > 0 ? static_cast<int32_t>(std::lround(4096.0 / std::sqrt(n))) : 0;
            // mean4 carries two fractional bits, so its weight is 2048 (8 - sqrt n):
            // with 8192 the mean term outweighs the tones fourfold and rows with
            // few tones win every peak.
            w1[j] = static_cast<int32_t>(std::lround(2048.0 * (8.0 - std::sqrt(n))));
        }
        for (uint32_t k = 0; k < kAngles; ++k) {
            cosine[k] = static_cast<int32_t>(std::lround(16384.0 * std::cos(2 * M_PI * k / 320.0)));
            sine[k] = static_cast<int32_t>(std::lround(16384.0 * std::sin(2 * M_PI * k / 320.0)));
        }
        for (int32_t k = -1; k <= 104; ++k) {
            // Scale in units of 1/8192: k = 52 gives exactly 8192. Entries at k and 104 - k are
            // reciprocal, which LocateBlock uses to get the inverse scale.
            scale[k + 1] =
                static_cast<int32_t>(std::lround(8192.0 * std::sqrt(12.0 / 63.0) * std::pow(ratio, k / 104.0)));
        }
        kernel[0] = {16384, 0};
        // Entry f is the response at f/64 of a cell from a spectral line, sinc(t) * e^(it) in
        // units of 1/16384. At f = 32 it is (0, 10430), and at f = 64 it is zero. Entry 0 is set
        // apart because sin(t) / t would divide by zero.
        for (uint32_t f = 1; f <= 64; ++f) {
            const double t = M_PI * f / 64.0;
            const double sinc = std::sin(t) / t;
            kernel[f] = {static_cast<int32_t>(std::lround(16384.0 * sinc * std::cos(t))),
                         static_cast<int32_t>(std::lround(16384.0 * sinc * std::sin(t)))};
        }
    }
};

const Tables& T() {
    // Built on the first call; the language guarantees that concurrent first calls still build it
    // once.
    static const Tables tables;
    return tables;
}

constexpr int32_t kFine1[8] = {0, 0, 1, 2, 3, 5, 7, 10};
constexpr int32_t kFine2[8] = {0, 161, 322, 483, 643, 804, 965, 1126};
// Growth of the scale over j eighths of a row, in units of 1/65536; DetectionScale adds 65536 and
// multiplies.
constexpr int32_t kScaleFine[8] = {0, 131, 262, 393, 525, 656, 788, 921};

// The mask reduces negative differences too: -6 becomes 250 and gives 6. Results run from 0 to
// 128.
uint8_t CircularDistance8(int32_t d) {
    const uint32_t m = static_cast<uint32_t>(d) & 0xFF;
    return static_cast<uint8_t>(m < 256 - m ? m : 256 - m);
}

uint32_t CircularDistance16(int64_t d) {
    const uint32_t m = static_cast<uint32_t>(d) & 0xFFFF;
    return m < 65536 - m ? m : 65536 - m;
}

void CensusStep2(const uint8_t* src, uint32_t stride, int8_t* out) {
    for (int32_t y = 0; y < 128; ++y) {
        for (int32_t x = 0; x < 128; ++x) {
            // The second byte of each pair, as the gray planes keep it.
            const int p = src[y * stride + 2 * x + 1];
            int sum = 0;
            for (int dy = -1; dy <= 1; ++dy) {
                for (int dx = -1; dx <= 1; ++dx) {
                    const int nx = x + dx;
                    const int ny = y + dy;
                    // Neighbours outside the patch are left out, so a corner pixel has three votes
                    // instead of eight and the result stays within -8..8.
                    if ((dx == 0 && dy == 0) || nx < 0 || ny < 0 || nx >= 128 || ny >= 128) {
                        continue;
                    }
                    const int q = src[ny * stride + 2 * nx + 1];
                    sum += (p > q) - (p < q);
                }
            }
            out[y * 128 + x] = static_cast<int8_t>(sum);
        }
    }
}

#if defined(__SSE2__)
// The polar map four angles at a time; its sum. Each value's two pairs of
// neighbouring contrast bytes meet its four weights in one pmaddwd; a
// weighted sum is at most 256 x 255 x 4, so the packs saturate exactly at 255.
int64_t PolarMapLanes(const uint8_t* contrast, uint8_t* polar) {
    const Tables& t = T();
    const __m128i zero = _mm_setzero_si128();
    __m128i total = zero;
    // Fetches two neighbouring bytes at any alignment; memcpy avoids a misaligned 16-bit read.
    auto pair = [&](uint32_t i) {
        uint16_t v;
        std::memcpy(&v, contrast + i, 2);
        return v;
    };
    for (uint32_t r = 0; r < kPolarRows; ++r) {
        for (uint32_t a = 0; a < kAngles; a += 4) {
            const uint16_t* index = &t.polarIndex[r][a];
            __m128i bytes = zero;
            bytes = _mm_insert_epi16(bytes, pair(index[0]), 0);
            bytes = _mm_insert_epi16(bytes, pair(index[0] + kN), 1);
            bytes = _mm_insert_epi16(bytes, pair(index[1]), 2);
            bytes = _mm_insert_epi16(bytes, pair(index[1] + kN), 3);
            bytes = _mm_insert_epi16(bytes, pair(index[2]), 4);
            bytes = _mm_insert_epi16(bytes, pair(index[2] + kN), 5);
            bytes = _mm_insert_epi16(bytes, pair(index[3]), 6);
            bytes = _mm_insert_epi16(bytes, pair(index[3] + kN), 7);
            const __m128i* weights = reinterpret_cast<const __m128i*>(t.polarWeight[r][a]);
            const __m128i first = _mm_madd_epi16(_mm_unpacklo_epi8(bytes, zero), _mm_loadu_si128(weights));
            const __m128i second = _mm_madd_epi16(_mm_unpackhi_epi8(bytes, zero), _mm_loadu_si128(weights + 1));
            const __m128 f = _mm_castsi128_ps(first);
            const __m128 g = _mm_castsi128_ps(second);
            // Each angle now has one partial sum for its upper pair of cells and one for its lower
            // pair, in adjacent lanes. The shuffles gather the even and the odd lanes, so one
            // addition completes four angles.
            const __m128i sums = _mm_add_epi32(_mm_castps_si128(_mm_shuffle_ps(f, g, _MM_SHUFFLE(2, 0, 2, 0))),
                                               _mm_castps_si128(_mm_shuffle_ps(f, g, _MM_SHUFFLE(3, 1, 3, 1))));
            const __m128i values = _mm_srli_epi32(sums, 8);
            const __m128i packed = _mm_packus_epi16(_mm_packs_epi32(values, zero), zero);
            total = _mm_add_epi32(total, _mm_unpacklo_epi16(_mm_unpacklo_epi8(packed, zero), zero));
            const int32_t four = _mm_cvtsi128_si32(packed);
            std::memcpy(polar + r * kPolarColumns + a, &four, 4);
            // The second copy that SumShiftedRows relies on when an angle shift runs past the end
            // of the row.
            std::memcpy(polar + r * kPolarColumns + a + kAngles, &four, 4);
        }
    }
    alignas(16) int32_t lanes[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(lanes), total);
    return int64_t{lanes[0]} + lanes[1] + lanes[2] + lanes[3];
}
#endif

// Per column of profile row j, the sum of the polar map at tone k's row and
// angle offsets, over tones first .. end - 1; whole shifted polar rows at a
// time, so the additions run in lanes. At most 64 x 255: 16 bits hold them.
void SumShiftedRows(const uint8_t* polar, uint32_t j, uint32_t first, uint32_t end, uint16_t* sums) {
    const Tables& t = T();
#if defined(__SSE2__)
    // Half a row of sums at a time stays in registers across the tones.
    constexpr uint32_t kHalf = kAngles / 2;
    // A half row has to be a whole number of 16-byte loads, or the last angles would go unsummed.
    static_assert(kHalf % 16 == 0);
    const __m128i zero = _mm_setzero_si128();
    for (uint32_t half = 0; half < kAngles; half += kHalf) {
        __m128i acc[kHalf / 8];
        for (auto& a : acc) {
            a = zero;
        }
        for (uint32_t k = first; k < end; ++k) {
            // toneRow may be negative, and the unsigned addition then wraps to the right row as
            // long as k lies in the range the tables give for j. The angle shift is at most 159,
            // so the read ends inside the doubled row.
            const uint8_t* row = polar + (j + t.toneRow[k]) * kPolarColumns + t.toneAngle[k] + half;
            for (uint32_t i = 0; i < kHalf / 16; ++i) {
                const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + 16 * i));
                acc[2 * i] = _mm_add_epi16(acc[2 * i], _mm_unpacklo_epi8(v, zero));
                acc[2 * i + 1] = _mm_add_epi16(acc[2 * i + 1], _mm_unpackhi_epi8(v, zero));
            }
        }
        for (uint32_t i = 0; i < kHalf / 8; ++i) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(sums + half + 8 * i), acc[i]);
        }
    }
#else
    for (uint32_t a = 0; a < kAngles; ++a) {
        sums[a] = 0;
    }
    for (uint32_t k = first; k < end; ++k) {
        const uint8_t* row = polar + (j + t.toneRow[k]) * kPolarColumns + t.toneAngle[k];
        for (uint32_t a = 0; a < kAngles; ++a) {
            sums[a] = static_cast<uint16_t>(sums[a] + row[a]);
        }
    }
#endif
}

// A peak position in eighths of a profile row and of an angle step.
struct Peak {
    int32_t row8;
    int32_t angle8;
};

// The column wraps round, so -1 reads column 159, but the row does not: it has to lie within
// 0..kPolarRows.
int16_t ProfileAt(const int16_t* profile, int32_t row, int32_t column) {
    return profile[row * kAngles + ((column % 160) + 160) % 160];
}

// Sub-cell offset (1/65536) of a peak between its neighbours.
int32_t SubCell(int64_t left, int64_t centre, int64_t right) {
    if (right >= left) {
        int64_t d = centre + right - 2 * left;
        d = d == 0 ? 1 : d;
        return static_cast<int32_t>(((right - left) * 65536 + (d >> 1)) / d);
    }
    int64_t d = centre + left - 2 * right;
    d = d == 0 ? 1 : d;
    return static_cast<int32_t>(-(((left - right) * 65536 + (d >> 1)) / d));
}

// The bilinear weights of 15-bit fractions f (rows) and g (columns).
struct BilinearWeights {
    uint32_t w[4];
};

BilinearWeights WeightsOf(int64_t rowQ, int64_t columnQ) {
    // Weights are at most 2^15 and magnitudes below 2^16: 32 bits hold every product.
    const uint32_t f = static_cast<uint32_t>(rowQ & 32767);
    const uint32_t g = static_cast<uint32_t>(columnQ & 32767);
    // In the order of the cells in MagnitudeAt. Halfway between cells in both directions, each
    // weight is 8192, a quarter of 32768.
    return {{((32768 - f) * (32768 - g)) >> 15, ((32768 - f) * g) >> 15, (f * (32768 - g)) >> 15, (f * g) >> 15}};
}

// Bilinear magnitude at whole cell (r, c) with the weights of its fractions.
inline int64_t MagnitudeAt(const uint16_t* magnitude, int64_t r, int64_t c, const BilinearWeights& weights) {
    // In the last row or column the neighbour is the cell itself, which keeps the read inside the
    // map.
    const int64_t r1 = std::min<int64_t>(r + 1, kSpecRows - 1);
    const int64_t c1 = std::min<int64_t>(c + 1, kN - 1);
    const uint32_t m[4] = {magnitude[r * kN + c], magnitude[r * kN + c1], magnitude[r1 * kN + c],
                           magnitude[r1 * kN + c1]};
    uint32_t sum = 0;
    for (int i = 0; i < 4; ++i) {
        sum += std::min<uint32_t>((weights.w[i] * m[i]) >> 15, 32767);
    }
    return sum;
}

// Tone k through the spectral matrix: X along the rows, Y along the columns (Q20).
inline void SpectralPoint(const int32_t c[4], uint32_t k, int64_t* X, int64_t* Y) {
    const int64_t x = PatternFormat::kPilotToneFrequencies[k][0];
    const int64_t y = PatternFormat::kPilotToneFrequencies[k][1];
    *X = c[0] * y + c[2] * x;
    *Y = c[3] * x + c[1] * y;
}

int32_t CandidateScore(const uint16_t* magnitude, const int32_t c[4]) {
    int64_t total = 0;
    for (uint32_t k = 0; k < kTones; ++k) {
        int64_t X = 0;
        int64_t Y = 0;
        SpectralPoint(c, k, &X, &Y);
        // From 20 to 15 fractional bits, rounded.
        int64_t row = (X + 16) >> 5;
        int64_t column = (Y + 16) >> 5;
        // True exactly when the rounded row is negative. The spectrum holds only non-negative
        // rows, so the tone is read at the opposite point, which has the same magnitude.
        if (X <= -17) {
            row = -row;
            column = -column;
        }
        // Leaves room for the neighbours two cells away: row 2 reaches up to row 0, and column -62
        // reaches stored column 0, since zero frequency lies at column 64.
        if (row < 2 * 32768 || row > 61 * 32768 || column < -62 * 32768 || column > 61 * 32768) {
            continue;
        }
        const int64_t columnQ = column + 64 * 32768;
        // The eight around are whole cells away: the centre's fractions, and its weights.
        const BilinearWeights weights = WeightsOf(row, columnQ);
        const int64_t r = row >> 15;
        // From here to the end of the loop body c is the column and hides the matrix of the same
        // name.
        const int64_t c = columnQ >> 15;
        const int64_t centre = MagnitudeAt(magnitude, r, c, weights);
        int64_t around = 0;
        for (int dr = -2; dr <= 2; dr += 2) {
            for (int dc = -2; dc <= 2; dc += 2) {
                if (dr != 0 || dc != 0) {
                    around += MagnitudeAt(magnitude, r + dr, c + dc, weights);
                }
            }
        }
        // A tone skipped above adds nothing, so it weighs the same as one with a contrast of 127.
        total += int64_t{SpectrumContrast(centre, std::min<int64_t>(around, 65535))} - 127;
    }
    return static_cast<int32_t>(total >> 4);
}

// Q20 spectral matrix entries (S', N') of a peak at (rho, alpha) for scale s.
void Orientation(int32_t alpha, int32_t s, int32_t* outS, int32_t* outN) {
    const Tables& t = T();
    const int32_t A = std::clamp(alpha >> 3, 0, static_cast<int32_t>(kAngles) - 1);
    const int32_t j = alpha & 7;
    const int64_t S = ((65536 + int64_t{kFine1[j]}) * t.sine[A] + int64_t{kFine2[j]} * t.cosine[A] + 32768) >> 16;
    const int64_t N = (int64_t{kFine2[j]} * t.sine[A] - (65536 + int64_t{kFine1[j]}) * t.cosine[A] + 32768) >> 16;
    *outS = static_cast<int32_t>((S * s + 64) >> 7);
    *outN = static_cast<int32_t>((N * s + 64) >> 7);
}

// The ten lowest costs (ascending; equal costs keep their order).
void TenLowest(const uint32_t* cost, uint8_t* out) {
    uint32_t values[10];
    uint8_t index[10];
    uint32_t count = 0;
    for (uint32_t u = 0; u < 128; ++u) {
        if (count == 10 && cost[u] >= values[9]) {
            continue;
        }
        // Once the list is full, the insertion starts at the last slot and drops the worst entry.
        uint32_t at = count < 10 ? count++ : 9;
        while (at > 0 && values[at - 1] > cost[u]) {
            values[at] = values[at - 1];
            index[at] = index[at - 1];
            --at;
        }
        values[at] = cost[u];
        index[at] = static_cast<uint8_t>(u);
    }
    for (uint32_t i = 0; i < 10; ++i) {
        out[i] = i < count ? index[i] : 0;
    }
}

struct CoarseResult {
    int32_t u;
    int32_t v;
    uint32_t sum;
};

// Searches the offset in units of 1/256 turn. The pairs are treated as tones (x, y) and (-x, y):
// their phase difference then depends on u alone and their sum on v alone, so two searches of 128
// steps replace one of 128 x 128. The ten best of each axis are combined and judged on the single
// tones.
CoarseResult CoarseSearch(PositionSearch& s, uint32_t h, const DecoderKernelSet& kernels) {
    uint32_t costX[128];
    uint32_t costY[128];
    // 128 steps are enough here, because the doubled frequencies give u and u + 128 the same cost
    // modulo 256. The four variants below settle which of them is meant.
    for (uint32_t u = 0; u < 128; ++u) {
        uint32_t cx = 0;
        uint32_t cy = 0;
        for (uint32_t p = 0; p < s.pairCount; ++p) {
            cx += CircularDistance8(s.pairDifference[h][p] - static_cast<int32_t>(u) * s.pairX2[p]);
            cy += CircularDistance8(s.pairSum[h][p] - static_cast<int32_t>(u) * s.pairY2[p]);
        }
        costX[u] = cx;
        costY[u] = cy;
    }
    uint8_t us[10];
    uint8_t vs[10];
    TenLowest(costX, us);
    TenLowest(costY, vs);
    for (uint32_t i = 0; i < kCandidatePairs; ++i) {
        // The first 100 entries pair each u with each v; further entries are padding that the
        // kernel gets but the selection below ignores.
        s.uCandidates[i] = i < 100 ? us[i / 10] : 0;
        s.vCandidates[i] = i < 100 ? vs[i % 10] : 0;
    }
    kernels.candidateSums(s.toneX, s.toneY, s.toneCount, s.phase8[h], s.uCandidates, s.vCandidates, s.sums);
    CoarseResult best{0, 0, UINT32_MAX};
    for (uint32_t i = 0; i < 100; ++i) {
        for (uint32_t variant = 0; variant < 4; ++variant) {
            const uint32_t sum = s.sums[4 * i + variant];
            // Bit 0 of the variant adds half a period to u and bit 1 adds it to v, so the kernel
            // has to write its four sums per pair in that order. On a tie the earlier one stays.
            if (sum < best.sum) {
                best = {s.uCandidates[i] + ((variant & 1) ? 128 : 0), s.vCandidates[i] + ((variant & 2) ? 128 : 0),
                        sum};
            }
        }
    }
    return best;
}

// Sums how far each measured phase lies from the one predicted by (u, v), with 65536 as a full
// turn. Each tone adds at most 32768, so 64 tones stay far below the 32-bit limit.
uint32_t PhaseError(const PositionSearch& s, uint32_t h, int64_t u, int64_t v) {
    uint32_t e = 0;
    for (uint32_t i = 0; i < s.toneCount; ++i) {
        e += CircularDistance16(int64_t{s.phase16[h][i]} - (u * s.toneX[i] + v * s.toneY[i]));
    }
    return e;
}

}  // namespace

// Both ends of -512..512 are kept as they are: 700 becomes -324, -513 becomes 511 and 512 stays.
int32_t WrapPatternOffset(int32_t v) {
    while (v > 512) {
        v -= 1024;
    }
    while (v < -512) {
        v += 1024;
    }
    return v;
}

// Lower is better: each valid tone lowers the value by kQualityPerTone, and the phase error raises
// it by about 6.28 per unit, so an error of 1000 adds 6281.
int32_t PositionQuality(uint32_t validTones, uint32_t error) {
    const uint32_t fit = (error * 402u + 32u) >> 6;
    return -kQualityPerTone * static_cast<int32_t>(validTones) + static_cast<int32_t>(fit);
}

bool DetectStage::Allocate() {
    if (spectrum) {
        return true;
    }
    spectrum.reset(new (std::nothrow) Complex16[kSpectrumValues]());
    magnitude.reset(new (std::nothrow) uint16_t[kSpectrumValues]());
    scratch.reset(new (std::nothrow) Complex16[kSpectrumScratchValues]());
    polar.reset(new (std::nothrow) uint8_t[kProfileRows * kPolarColumns]());
    sharedMaps.reset(new (std::nothrow) uint8_t[kProfileRows * kAngles * 2]());
    if (!spectrum || !magnitude || !scratch || !polar || !sharedMaps) {
        // The spectrum pointer doubles as the sign that every buffer exists. Clearing it makes the
        // next call allocate again instead of going on with a missing buffer.
        spectrum.reset();
        return false;
    }
    return true;
}

// rho counts eighths of a row: 416 is row 52 and gives 8192, a scale of 1. The shift rounds down
// for negative values, so rho = -1 uses entry k = -1 with seven eighths added.
int32_t DetectionScale(int32_t rho) {
    const Tables& t = T();
    const int32_t k = std::clamp(rho >> 3, -1, 104);
    return static_cast<int32_t>((int64_t{t.scale[k + 1]} * (65536 + kScaleFine[rho & 7]) + 32768) >> 16);
}

void LocateBlock(BlockConfigBase& config, uint32_t index, DetectStage& stage, PositionSearch& search,
                 BlockRecord& record) {
    BlockPatch patch;
    // Without a patch or buffers the record is left as it was.
    if (config.GetBlockPatch(index, &patch) != BlockConfigStatus::kOK || patch.data == nullptr || !stage.Allocate()) {
        return;
    }
    const Tables& t = T();
    // 1-3: census and spectrum.
    int8_t* census = reinterpret_cast<int8_t*>(stage.sharedMaps.get());
    if (patch.pixelStep == 2) {
        CensusStep2(patch.data, patch.stride, census);
    } else {
        stage.kernels->census(patch.data, 128, 128, static_cast<int32_t>(patch.stride), census);
    }
    stage.kernels->spectrum(census, stage.spectrum.get(), stage.magnitude.get(), stage.scratch.get());
    const uint16_t* magnitude = stage.magnitude.get();

    // 4: contrast map.
    uint8_t* contrast = stage.sharedMaps.get();
    stage.kernels->contrastMap(magnitude, contrast);

    // 5: polar map.
    uint8_t* polar = stage.polar.get();
    int64_t polarSum = 0;
#if defined(__SSE2__)
    // The vector version has done every row, so the scalar loop below has nothing left to do.
    const uint32_t vectorRows = kPolarRows;
    polarSum = PolarMapLanes(contrast, polar);
#else
    const uint32_t vectorRows = 0;
#endif
    for (uint32_t r = vectorRows; r < kPolarRows; ++r) {
        for (uint32_t a = 0; a < kAngles; ++a) {
            const uint32_t i = t.polarIndex[r][a];
            const uint16_t* w = t.polarWeight[r][a];
            const uint32_t value =
                (w[0] * contrast[i] + w[1] * contrast[i + 1] + w[2] * contrast[i + kN] + w[3] * contrast[i + kN + 1]) >>
                8;
            const uint8_t v = static_cast<uint8_t>(value > 255 ? 255 : value);
            polar[r * kPolarColumns + a] = v;
            polar[r * kPolarColumns + a + kAngles] = v;
            polarSum += v;
        }
    }
    for (uint32_t a = 0; a < kPolarColumns; ++a) {
        polar[kPolarRows * kPolarColumns + a] = 0;
    }
    const int64_t mean4 = (4 * polarSum + 2) / (kPolarRows * kAngles);

    // 6: profile map (reuses the shared scratch; the contrast map is done).
    int16_t* profile = reinterpret_cast<int16_t*>(stage.sharedMaps.get());
    for (uint32_t j = 0; j < kPolarRows; ++j) {
        uint16_t sums[kAngles];
        SumShiftedRows(polar, j, t.rangeFirst[j], t.rangeEnd[j], sums);
        // mean4 <= 1020, w1 <= 16384, w0 <= 4096 and sums < 2^14: 32 bits hold it all.
        const int32_t bias = static_cast<int32_t>(mean4) * t.w1[j];
        const int32_t weight = 2 * t.w0[j];
        for (uint32_t a = 0; a < kAngles; ++a) {
            // For n = 16, mean4 = 40 and a sum of 400 this is (40 * 8192 + 2048 * 400) >> 10 =
            // 1120. Neither term is negative, so the map may later be read as unsigned through the
            // same memory.
            const int32_t value = (bias + weight * sums[a]) >> 10;
            profile[j * kAngles + a] = static_cast<int16_t>(value > 32767 ? 32767 : (value < -32768 ? -32768 : value));
        }
    }
    for (uint32_t a = 0; a < kAngles; ++a) {
        profile[kPolarRows * kAngles + a] = 0;
    }
    const uint16_t* map = reinterpret_cast<const uint16_t*>(profile);

    // 7: tile scores.
    uint16_t* tiles = reinterpret_cast<uint16_t*>(stage.scratch.get());
    auto score = [&](uint32_t tr, uint32_t tc) { tiles[tr * kTileColumns + tc] = TileScore(map, 8 * tr, 16 * tc); };
    for (uint32_t tr = 0; tr < kTileRows; ++tr) {
        for (uint32_t tc = 0; tc < kTileColumns; ++tc) {
            score(tr, tc);
        }
    }

    // 8: ten peaks.
    Peak peaks[kPeaks];
    // Each round takes the highest tile, finds the cell behind its score, refines the position,
    // clears the area around it and rescores the tiles nearby, so the next round finds a different
    // peak.
    for (uint32_t p = 0; p < kPeaks; ++p) {
        uint32_t bestTile = 0;
        for (uint32_t i = 1; i < kTileRows * kTileColumns; ++i) {
            bestTile = tiles[i] > tiles[bestTile] ? i : bestTile;
        }
        const uint32_t tr = bestTile / kTileColumns;
        const uint32_t tc = bestTile % kTileColumns;
        const uint16_t target = tiles[bestTile];
        int32_t row = static_cast<int32_t>(8 * tr);
        int32_t column = static_cast<int32_t>(16 * tc);
        bool found = false;
        for (uint32_t dc = 0; dc < 16 && !found; ++dc) {
            for (int32_t dr = 7; dr >= 0 && !found; --dr) {
                const int32_t r = static_cast<int32_t>(8 * tr) + dr;
                const int32_t c = static_cast<int32_t>((16 * tc + dc) % kAngles);
                const uint16_t v = map[r * kAngles + c];
                const uint16_t right = map[r * kAngles + (c + 1) % kAngles];
                const uint16_t below = map[(r + 1) * kAngles + c];
                // A tile's score is matched against a cell plus the larger of its right and lower
                // neighbours. If no cell matches, the tile's first cell is used.
                if (static_cast<uint16_t>(v + std::max(right, below)) == target) {
                    row = r;
                    column = c;
                    found = true;
                }
            }
        }
        {
            const int32_t v = ProfileAt(profile, row, column);
            const int32_t right = ProfileAt(profile, row, column + 1);
            const int32_t below = row + 1 <= static_cast<int32_t>(kPolarRows) ? ProfileAt(profile, row + 1, column) : 0;
            // The match covers two cells, so the position moves on to the larger one; the sub-cell
            // step needs the true maximum at its centre.
            if (right > v && right > below) {
                column = (column + 1) % kAngles;
            } else if (below > v) {
                row = row + 1;
            }
        }
        // Row 0 takes the row of zeros as its upper neighbour.
        const int32_t up = row == 0 ? static_cast<int32_t>(kPolarRows) : row - 1;
        const int32_t down = row == static_cast<int32_t>(kPolarRows) ? 0 : row + 1;
        const int32_t angleOffset = SubCell(ProfileAt(profile, row, column - 1), ProfileAt(profile, row, column),
                                            ProfileAt(profile, row, column + 1));
        const int32_t rowOffset =
            SubCell(ProfileAt(profile, up, column), ProfileAt(profile, row, column), ProfileAt(profile, down, column));
        const int64_t A = int64_t{column} * 65536 + angleOffset;
        const int64_t Rw = int64_t{row} * 65536 + rowOffset;
        // From 1/65536 of a step to eighths, rounded. A peak just below column 0 belongs at the
        // far end of the half turn: column 0 with an offset of -0.3 gives -2 + 1280 = 1278.
        peaks[p].angle8 = static_cast<int32_t>(((A + 4096) >> 13) + (A < -4096 ? 1280 : 0));
        peaks[p].row8 = Rw < -4096 ? 0 : static_cast<int32_t>((Rw + 4096) >> 13);
        // Clears 13 rows by 19 columns. Angles wrap round while rows stop at the edges of the map.
        for (int32_t r = std::max(row - 6, 0); r <= std::min(row + 6, static_cast<int32_t>(kPolarRows)); ++r) {
            for (int32_t c = column - 9; c <= column + 9; ++c) {
                profile[r * kAngles + ((c % 160) + 160) % 160] = 0;
            }
        }
        // A peak can lie in the row of zeros, past the last tile row, so the index is capped.
        const uint32_t ptr =
            static_cast<uint32_t>(row) / 8 < kTileRows ? static_cast<uint32_t>(row) / 8 : kTileRows - 1;
        const uint32_t ptc = static_cast<uint32_t>(column) / 16;
        const int32_t rt = row - static_cast<int32_t>(8 * ptr);
        const int32_t ct = column - static_cast<int32_t>(16 * ptc);
        // Angles are circular, so the left neighbour of tile 0 is the last tile of the row.
        auto wrap = [](int32_t c) { return static_cast<uint32_t>((c + kTileColumns) % kTileColumns); };
        score(ptr, ptc);
        // A neighbour with an outdated score could be picked again although its cells are gone. At
        // ct = 3, for example, the cleared columns begin six to the left of this tile.
        if (ct < 9) {
            score(ptr, wrap(static_cast<int32_t>(ptc) - 1));
        }
        const bool rightDone = ct > 6;
        if (rightDone) {
            score(ptr, wrap(static_cast<int32_t>(ptc) + 1));
        }
        if (ptr > 0 && rt <= 5) {
            score(ptr - 1, ptc);
            if (ct < 9) {
                score(ptr - 1, wrap(static_cast<int32_t>(ptc) - 1));
            }
            if (ct > 7) {
                score(ptr - 1, wrap(static_cast<int32_t>(ptc) + 1));
            }
        }
        if (ptr + 1 < kTileRows && rt > 2) {
            score(ptr + 1, ptc);
            if (ct < 9) {
                score(ptr + 1, wrap(static_cast<int32_t>(ptc) - 1));
            }
            if (rightDone) {
                score(ptr + 1, wrap(static_cast<int32_t>(ptc) + 1));
            }
        }
    }

    // 9-11: candidates and their scores.
    int32_t bestScore = INT32_MIN;
    int32_t best[4] = {};
    int32_t bestRho = 0;
    int32_t bestAlpha = 0;
    for (const Peak& peak : peaks) {
        const int32_t rho = peak.row8 + 8 * stage.radialStartRow;
        int32_t S = 0;
        int32_t N = 0;
        Orientation(peak.angle8, DetectionScale(rho), &S, &N);
        const int32_t c[4] = {S, -N, N, S};
        const int32_t candidateScore = CandidateScore(magnitude, c);
        if (candidateScore > bestScore) {
            bestScore = candidateScore;
            std::copy(c, c + 4, best);
            bestRho = rho;
            bestAlpha = peak.angle8;
        }
    }
    stage.detectionScore = bestScore;
    record.detectionScore = bestScore;
    std::copy(best, best + 4, record.spectralPose);
    {
        int32_t S = 0;
        int32_t N = 0;
        // 832 is eight times 104, so this mirrors the row position and yields the reciprocal of
        // the spectral scale: the finer the pattern's spectrum is spread, the smaller the pattern
        // is in the image.
        const int32_t inverse = DetectionScale(832 - bestRho);
        Orientation(bestAlpha, inverse, &S, &N);
        record.pose[0] = S;
        record.pose[1] = -N;
        record.pose[2] = N;
        record.pose[3] = S;
        record.scaleQ13 = inverse;
    }
    // The half turn of 1280 eighths becomes 16384 units, centred on zero: alpha = 640 gives 0. A
    // full turn is therefore 32768.
    record.angleQ = (bestAlpha * 2048) / 160 - 8192;
    // 12.
    if (bestScore < kDetectScore) {
        return;
    }
    record.state = BlockState::kDetected;
    record.scale = record.scaleQ13;

    // 13: pilot phases.
    const Complex16* spectrum = stage.spectrum.get();
    search.toneCount = 0;
    search.pairCount = 0;
    for (uint32_t k = 0; k < kTones; ++k) {
        search.valid[k] = false;
        int64_t X = 0;
        int64_t Y = 0;
        SpectralPoint(best, k, &X, &Y);
        // From 20 fractional bits to 1/64 of a cell, which is the step of the kernel table.
        int64_t r = (X + 8192) >> 14;
        int64_t q = (Y + 8192) >> 14;
        int64_t sign = 1;
        // The value at the opposite point of a real signal's spectrum is the complex conjugate, so
        // the sign is kept and applied to the imaginary part after interpolation.
        if (X < -8192) {
            r = -r;
            q = -q;
            sign = -1;
        }
        // The last allowed positions are row 63 and stored column 126, which leaves one more row
        // and column to interpolate with.
        if (r < 0 || r >= 4096 || q + 4096 < 0 || q + 4096 > 8127) {
            continue;
        }
        const int64_t row = r >> 6;
        const int64_t fr = r & 63;
        const int64_t column = (q + 4096) >> 6;
        const int64_t fc = (q + 4096) & 63;
        auto K = [&](int64_t f) { return t.kernel[f]; };
        struct W {
            int64_t re, im;
        };
        // Products of two Q14 kernel values, each component rounded to Q16.
        auto product = [](int64_t ar, int64_t ai, int64_t br, int64_t bi) {
            return W{(ar * br - ai * bi + 2048) >> 12, (ar * bi + ai * br + 2048) >> 12};
        };
        const auto kr = K(fr);
        const auto kc = K(fc);
        // The farther neighbour is 64 - f away. At f = 0 its kernel entry is zero and the nearer
        // one counts alone.
        const auto kr1 = K(64 - fr);
        const auto kc1 = K(64 - fc);
        const W w[4] = {product(kr.re, -kr.im, kc.re, kc.im), product(kr.re, -kr.im, kc1.re, -kc1.im),
                        product(kr1.re, kr1.im, kc.re, kc.im), product(kr1.re, kr1.im, kc1.re, -kc1.im)};
        const Complex16 v[4] = {spectrum[row * kN + column], spectrum[row * kN + column + 1],
                                spectrum[(row + 1) * kN + column], spectrum[(row + 1) * kN + column + 1]};
        int64_t re = 0;
        int64_t im = 0;
        for (int i = 0; i < 4; ++i) {
            re += w[i].re * v[i].re - w[i].im * v[i].im;
            im += w[i].re * v[i].im + w[i].im * v[i].re;
        }
        im *= sign;
        // Halving both parts together keeps their ratio, and so the phase, while bringing them
        // into 32 bits.
        while (re > INT32_MAX || re < -INT32_MAX || im > INT32_MAX || im < -INT32_MAX) {
            re >>= 1;
            im >>= 1;
        }
        const int32_t re32 = static_cast<int32_t>(re);
        const int32_t im32 = static_cast<int32_t>(im);
        int32_t phase = 0;
        // The part with the smaller magnitude is passed second in both branches, which keeps the
        // ratio within one. A full turn is 65536, so the quarter turn is 16384 and the half turn
        // for a negative real part is 32768.
        if (std::abs(int64_t{im32}) < std::abs(int64_t{re32})) {
            phase = PhaseOfRatio(re32, im32) - (re32 <= 0 ? 32768 : 0);
        } else {
            phase = (im32 > 0 ? 16384 : -16384) - PhaseOfRatio(im32, re32);
        }
        search.phase[k] = static_cast<int16_t>(phase);
        search.valid[k] = true;
    }

    // 14: lists.
    for (uint32_t k = 0; k < kTones; ++k) {
        if (!search.valid[k]) {
            continue;
        }
        const uint32_t i = search.toneCount++;
        const uint16_t p = static_cast<uint16_t>(search.phase[k]);
        const uint16_t ref = PatternFormat::kPilotTonePhases[k];
        search.toneX[i] = PatternFormat::kPilotToneFrequencies[k][0];
        search.toneY[i] = PatternFormat::kPilotToneFrequencies[k][1];
        // List 0 assumes the pattern is upright. List 1 assumes a half turn, which negates the
        // reference phases, so they are added instead of subtracted.
        search.phase16[0][i] = static_cast<uint16_t>(p - ref);
        search.phase16[1][i] = static_cast<uint16_t>(p + ref);
        // Rounds to the upper byte in 16 bits, so a phase close to a full turn wraps to zero:
        // 65500 + 128 becomes 92, which gives 0.
        search.phase8[0][i] = static_cast<uint8_t>(static_cast<uint16_t>(p - ref + 128) >> 8);
        search.phase8[1][i] = static_cast<uint8_t>(static_cast<uint16_t>(p + ref + 128) >> 8);
    }
    for (uint32_t k = 0; k + 1 < kTones; k += 2) {
        // A pair is useful only when both of its tones were read; one alone cannot separate u from
        // v.
        if (!search.valid[k] || !search.valid[k + 1]) {
            continue;
        }
        const uint32_t i = search.pairCount++;
        const uint16_t p0 = static_cast<uint16_t>(search.phase[k]);
        const uint16_t p1 = static_cast<uint16_t>(search.phase[k + 1]);
        const uint16_t r0 = PatternFormat::kPilotTonePhases[k];
        const uint16_t r1 = PatternFormat::kPilotTonePhases[k + 1];
        const uint16_t a0[2] = {static_cast<uint16_t>(p0 - r0), static_cast<uint16_t>(p0 + r0)};
        const uint16_t a1[2] = {static_cast<uint16_t>(p1 - r1), static_cast<uint16_t>(p1 + r1)};
        for (uint32_t h = 0; h < 2; ++h) {
            // Combined in 16 bits and rounded once, so the two rounding errors do not add up.
            search.pairDifference[h][i] = static_cast<uint8_t>(static_cast<uint16_t>(a0[h] - a1[h] + 128) >> 8);
            search.pairSum[h][i] = static_cast<uint8_t>(static_cast<uint16_t>(a0[h] + a1[h] + 128) >> 8);
        }
        search.pairX2[i] = 2 * PatternFormat::kPilotToneFrequencies[k][0];
        search.pairY2[i] = 2 * PatternFormat::kPilotToneFrequencies[k][1];
    }

    // 15-16: coarse search under both hypotheses; the orientation.
    const CoarseResult upright = CoarseSearch(search, 0, *stage.kernels);
    const CoarseResult turned = CoarseSearch(search, 1, *stage.kernels);
    // An exact tie goes to the half-turned reading.
    const uint32_t h = upright.sum < turned.sum ? 0 : 1;
    const CoarseResult& coarse = h == 0 ? upright : turned;
    search.orientation = h == 0 ? 0 : 180;

    // 17: refinement on the 16-bit phases.
    int64_t u = int64_t{coarse.u} * 256;
    int64_t v = int64_t{coarse.v} * 256;
    for (int64_t step = 256; step >= 16; step /= 2) {
        // Moves one step at a time along an axis while that lowers the error. Each move makes a
        // non-negative whole number strictly smaller, so the loop ends, and the position is then
        // no worse than its four neighbours.
        for (;;) {
            const uint32_t e = PhaseError(search, h, u, v);
            if (PhaseError(search, h, u - step, v) < e) {
                u -= step;
            } else if (PhaseError(search, h, u + step, v) < e) {
                u += step;
            } else if (PhaseError(search, h, u, v - step) < e) {
                v -= step;
            } else if (PhaseError(search, h, u, v + step) < e) {
                v += step;
            } else {
                break;
            }
        }
        const int32_t e = static_cast<int32_t>(PhaseError(search, h, u, v));
        // Both parabola offsets are measured before either is applied, so they belong to the same
        // centre. They are fractions of the step in units of 1/32768.
        const int32_t hu = ParabolicOffset(static_cast<int32_t>(PhaseError(search, h, u - step, v)), e,
                                           static_cast<int32_t>(PhaseError(search, h, u + step, v)));
        const int32_t hv = ParabolicOffset(static_cast<int32_t>(PhaseError(search, h, u, v - step)), e,
                                           static_cast<int32_t>(PhaseError(search, h, u, v + step)));
        u += (int64_t{hu} * step + 16384) >> 15;
        v += (int64_t{hv} * step + 16384) >> 15;
    }
    search.bestU = static_cast<int32_t>(u);
    search.bestV = static_cast<int32_t>(v);
    search.error = static_cast<int32_t>(PhaseError(search, h, u, v));

    // 18: quality and offsets.
    search.quality = PositionQuality(search.toneCount, static_cast<uint32_t>(search.error));
    record.quality = search.quality;
    // The shift by 6 turns a full period of 65536 into 1024, the period that WrapPatternOffset
    // removes. The matrix terms move the reference point and are rounded on their own first.
    int32_t offsetX = static_cast<int32_t>((u + ((16 - best[0] + best[2]) >> 5) + 32) >> 6);
    int32_t offsetY = static_cast<int32_t>((v + ((16 - best[1] + best[3]) >> 5) + 32) >> 6);
    // Under the half-turn reading the offset and both matrices change sign and the angle moves by
    // half a turn, in whichever direction keeps it within -16384..16384.
    if (h == 1) {
        offsetX = -offsetX;
        offsetY = -offsetY;
        for (int i = 0; i < 4; ++i) {
            record.pose[i] = -record.pose[i];
            record.spectralPose[i] = -record.spectralPose[i];
        }
        record.angleQ = record.angleQ < 0 ? record.angleQ + 16384 : record.angleQ - 16384;
    }
    record.upright = h == 0;
    record.offsetShift = 3;
    record.offsetX = WrapPatternOffset(offsetX);
    record.offsetY = WrapPatternOffset(offsetY);
    // 19.
    if (record.quality < kLocateQuality) {
        record.state = BlockState::kLocated;
        record.angle = record.angleQ;
    }
}
