/*
 * Does the decoder's pixel and phase arithmetic, in integers apart from one float reciprocal:
 * census sign sums, warping an image into 16 x 16 tiles, sampling a rotated grid, scoring phase
 * candidates and two small ratio functions. Image positions are Q20, and bilinear blending uses
 * the top ten fraction bits. Census, warp and grid sampling run in vector lanes under SSE2 and in
 * scalar code otherwise; ScalarReference computes its kernels directly, one value at a time. The
 * functions keep no state between calls and write into buffers the caller supplies, so sizes and
 * strides must agree with the data.
 */
#include "companion/camerapairing/decoder/ImageHelpers.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "companion/camerapairing/decoder/FixedPoint.h"

namespace {

// ---- Census ----

inline int Sign(int p, int q) {
    // Gives 1, 0 or -1. Swapping p and q negates it, which lets the portable census serve two
    // pixels with one comparison.
    return (p > q) - (p < q);
}

// ---- Warp ----

constexpr int64_t kOneQ20 = int64_t{1} << 20;

// 64-bit products that wrap instead of overflowing: only geometry far outside
// any camera's can reach that, and the bounds test then refuses the tile.
inline int64_t MulWrap(int64_t a, int64_t b) {
    return static_cast<int64_t>(static_cast<uint64_t>(a) * static_cast<uint64_t>(b));
}
inline int64_t AddWrap(int64_t a, int64_t b) {
    return static_cast<int64_t>(static_cast<uint64_t>(a) + static_cast<uint64_t>(b));
}
inline int64_t RoundQ20(int64_t v) {
    return AddWrap(v, int64_t{1} << 19) >> 20;
}

// Reciprocal of w / 2^20 in single precision, times 2^20, truncated.
inline int64_t ReciprocalQ20(int64_t w) {
    // A zero denominator yields 0, which collapses the line onto position (0, 0) instead of
    // dividing by zero. The smallest other size, 1, gives 2^40, so the cast back to 64 bits cannot
    // overflow. Example: w = 2^21, that is 2.0, gives 524288, that is 0.5.
    if (w == 0) {
        return 0;
    }
    const float r = 1.0f / (static_cast<float>(w) / 1048576.0f);
    return static_cast<int64_t>(r * 1048576.0f);
}

// Start and step of one output line in Q20 source coordinates.
struct Line {
    int64_t x0, dx, y0, dy;
};

// Line `l` of the output: output row l on the row path, output column l on the
// column path. Position p along it lies at (x0 + p dx, y0 + p dy).
Line LineAt(const BlockHomography& hom, bool columnPath, int64_t l) {
    // A path is chosen so that the perspective denominator depends on l alone. One reciprocal then
    // serves the whole line, and source positions advance by a constant step. On the row path h[6]
    // is 0 and the denominator is 1 + h[7] l; the column path swaps the roles of h[6] and h[7],
    // and p then counts output rows. Products of two Q20 values are Q40, which RoundQ20 brings
    // back to Q20.
    const int32_t* h = hom.h;
    Line line{};
    if (!columnPath) {
        const int64_t q = ReciprocalQ20(AddWrap(kOneQ20, MulWrap(h[7], l)));
        line.x0 = RoundQ20(MulWrap(q, AddWrap(MulWrap(h[1], l), h[2])));
        line.dx = RoundQ20(MulWrap(q, h[0]));
        line.y0 = RoundQ20(MulWrap(q, AddWrap(MulWrap(h[4], l), h[5])));
        line.dy = RoundQ20(MulWrap(q, h[3]));
    } else {
        const int64_t q = ReciprocalQ20(AddWrap(kOneQ20, MulWrap(h[6], l)));
        line.x0 = RoundQ20(MulWrap(q, AddWrap(MulWrap(h[0], l), h[2])));
        line.dx = RoundQ20(MulWrap(q, h[1]));
        line.y0 = RoundQ20(MulWrap(q, AddWrap(MulWrap(h[3], l), h[5])));
        line.dy = RoundQ20(MulWrap(q, h[4]));
    }
    return line;
}

struct Source {
    const uint8_t* src;
    uint16_t stride;
    int64_t xLimit;  // (columns - 1) in Q20
    int64_t yLimit;  // (rows - 1) in Q20
};

inline bool Inside(const Source& s, int64_t x, int64_t y) {
    // The upper limits are exclusive because Sample also reads the right and lower neighbours.
    // With 640 columns x stays below 639.0, so the left pixel is at most 638 and its neighbour 639
    // still exists.
    return x >= 0 && x < s.xLimit && y >= 0 && y < s.yLimit;
}

// Both ends of a tile's stretch of a line inside the source: the samples in
// between lie on the segment, so they are inside too.
inline bool LineInside(const Source& s, const Line& line, int64_t first, int64_t last) {
    return Inside(s, line.x0 + first * line.dx, line.y0 + first * line.dy) &&
           Inside(s, line.x0 + last * line.dx, line.y0 + last * line.dy);
}

inline uint8_t Sample(const Source& s, int64_t x, int64_t y) {
    const int64_t ix = x >> 20;
    const int64_t iy = y >> 20;
    const int32_t fx = static_cast<int32_t>((x >> 10) & 1023);
    const int32_t fy = static_cast<int32_t>((y >> 10) & 1023);
    const uint8_t* p = s.src + iy * s.stride + ix;
    const int32_t p00 = p[0];
    const int32_t p01 = p[1];
    const int32_t p10 = p[s.stride];
    const int32_t p11 = p[s.stride + 1];
    // t and b are the upper and lower row blends in Q10. Dropping five bits of their difference
    // before multiplying by the ten-bit fy makes m Q15, the scale of 32 t.
    const int32_t t = 1024 * p00 + fx * (p01 - p00);
    const int32_t b = 1024 * p10 + fx * (p11 - p10);
    const int32_t m = ((b - t) >> 5) * fy + 32 * t;
    // The shift in (b - t) >> 5 rounds down, so m can fall just below zero. With p00 = 0, p01 = 1,
    // fx = 1, a lower row of zeros and fy = 1023, t is 1, b is 0 and m = -1023 + 32 = -991.
    // Without the test the byte would be 255, not 0.
    return m < 0 ? 0 : static_cast<uint8_t>(m >> 15);
}

#if defined(__SSE2__)
// The blends m = ((b - t) >> 5) fy + 32 t of four bilinear samples at Q20
// positions (px, py), in 32-bit lanes, from each sample's upper and lower
// neighbour pairs (the left one in the low word). Both row blends are pmaddwd
// pairs (1024 p0 + f (p1 - p0) = p0 (1024 - f) + p1 f), and (b - t) >> 5 fits
// 16 bits, so its low word times fy is the whole product.
inline __m128i BlendPairs(__m128i topPairs, __m128i bottomPairs, __m128i px, __m128i py) {
    const __m128i fraction = _mm_set1_epi32(1023);
    const __m128i fx = _mm_and_si128(_mm_srli_epi32(px, 10), fraction);
    const __m128i fy = _mm_and_si128(_mm_srli_epi32(py, 10), fraction);
    // Each lane holds the left weight in its low word and the right weight in its high word,
    // matching the order of the pixel pairs; pmaddwd then yields one finished row blend per lane.
    const __m128i wx = _mm_or_si128(_mm_sub_epi32(_mm_set1_epi32(1024), fx), _mm_slli_epi32(fx, 16));
    const __m128i t = _mm_madd_epi16(topPairs, wx);
    const __m128i b = _mm_madd_epi16(bottomPairs, wx);
    const __m128i d = _mm_srai_epi32(_mm_sub_epi32(b, t), 5);
    // SSE2 has no 32-bit low multiply, so pmaddwd stands in for it. The high word of fy is zero,
    // which cancels the sign-extension word of d.
    return _mm_add_epi32(_mm_madd_epi16(d, fy), _mm_slli_epi32(t, 5));
}

// The same of a one-byte-step image, every sample's lower-right neighbour
// inside: each neighbour pair is two adjacent bytes, one 16-bit insert
// widened in place.
inline __m128i BlendFour(const uint8_t* image, uint64_t pitch, __m128i px, __m128i py) {
    alignas(16) int32_t ix[4];
    alignas(16) int32_t iy[4];
    // The logical shift gives the integer part because positions are not negative here.
    _mm_store_si128(reinterpret_cast<__m128i*>(ix), _mm_srli_epi32(px, 20));
    _mm_store_si128(reinterpret_cast<__m128i*>(iy), _mm_srli_epi32(py, 20));
    auto pair = [](const uint8_t* p) {
        // The copy allows an unaligned address. On this little-endian target the left pixel lands
        // in the low byte and becomes the low word after widening.
        uint16_t v;
        std::memcpy(&v, p, 2);
        return v;
    };
    const uint8_t* p0 = image + uint64_t(iy[0]) * pitch + uint64_t(ix[0]);
    const uint8_t* p1 = image + uint64_t(iy[1]) * pitch + uint64_t(ix[1]);
    const uint8_t* p2 = image + uint64_t(iy[2]) * pitch + uint64_t(ix[2]);
    const uint8_t* p3 = image + uint64_t(iy[3]) * pitch + uint64_t(ix[3]);
    // Words 0 to 3 take the upper pairs and 4 to 7 the lower ones, so unpacking the low and high
    // halves with zero separates the two rows.
    __m128i pairs = _mm_setzero_si128();
    pairs = _mm_insert_epi16(pairs, pair(p0), 0);
    pairs = _mm_insert_epi16(pairs, pair(p1), 1);
    pairs = _mm_insert_epi16(pairs, pair(p2), 2);
    pairs = _mm_insert_epi16(pairs, pair(p3), 3);
    pairs = _mm_insert_epi16(pairs, pair(p0 + pitch), 4);
    pairs = _mm_insert_epi16(pairs, pair(p1 + pitch), 5);
    pairs = _mm_insert_epi16(pairs, pair(p2 + pitch), 6);
    pairs = _mm_insert_epi16(pairs, pair(p3 + pitch), 7);
    return BlendPairs(_mm_unpacklo_epi8(pairs, _mm_setzero_si128()), _mm_unpackhi_epi8(pairs, _mm_setzero_si128()),
                      px, py);
}

// Four lanes of 32-bit values as their low bytes.
inline int32_t LowBytes(__m128i v) {
    // Masking first makes the two saturating packs harmless: lanes are already 0 to 255. A lane of
    // -1 therefore becomes 255, where a saturating pack alone would turn it into 0. Lane 0 ends up
    // in the lowest byte.
    const __m128i low = _mm_and_si128(v, _mm_set1_epi32(0xFF));
    return _mm_cvtsi128_si32(_mm_packus_epi16(_mm_packs_epi32(low, low), low));
}
#endif

inline uint8_t* OutputAt(uint8_t* dst, uint32_t dstStride, uint32_t size, bool columnPath, int64_t l, int64_t p) {
    // On the column path output column l is stored as row size - 1 - l, so the picture is written
    // turned a quarter turn counterclockwise. That keeps the 16 samples of a line's stretch
    // adjacent in memory on both paths.
    return columnPath ? dst + (size - 1 - l) * dstStride + p : dst + l * dstStride + p;
}

bool TakesColumnPath(const BlockHomography& hom, bool* columnPath) {
    // At least one perspective term must be zero, or the denominator would change along rows and
    // columns alike and LineAt could not describe a line by a constant step. When both are zero
    // the row path wins. On false the output flag is left as it was.
    if (hom.h[6] == 0) {
        *columnPath = false;
        return true;
    }
    if (hom.h[7] == 0) {
        *columnPath = true;
        return true;
    }
    return false;
}

Source MakeSource(const uint8_t* src, uint16_t srcStride, uint32_t srcRows, uint32_t srcColumns) {
    // Zero or one column gives limit 0, and Inside then refuses every position. Rows behave the
    // same.
    const int64_t xLimit = srcColumns >= 1 ? (int64_t{srcColumns} - 1) << 20 : 0;
    const int64_t yLimit = srcRows >= 1 ? (int64_t{srcRows} - 1) << 20 : 0;
    return Source{src, srcStride, xLimit, yLimit};
}

// ---- Candidate sums ----

inline uint32_t CircularDistance(int d) {
    // The mask reduces a negative difference modulo 256 as well: d = -10 becomes 246, whose
    // distance is 10. Results run from 0 to 128.
    const uint32_t m = static_cast<uint32_t>(d) & 0xFF;
    return m < 256 - m ? m : 256 - m;
}

}  // namespace

// Each neighbouring pair once: right, lower-left, lower, lower-right.
void PortableForm::CensusFilter(const uint8_t* src, int32_t width, int32_t height, int32_t srcStride, int8_t* out) {
    if (width <= 0 || height <= 0) {
        return;
    }
    // The whole output is cleared first because a pixel receives contributions from its left and
    // upper neighbours before the loop reaches it.
    for (int32_t i = 0; i < width * height; ++i) {
        out[i] = 0;
    }
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t* row = src + static_cast<int64_t>(y) * srcStride;
        const uint8_t* below = row + srcStride;
        int8_t* o = out + static_cast<int64_t>(y) * width;
        int8_t* ob = o + width;
        const bool hasBelow = y + 1 < height;
        for (int32_t x = 0; x < width; ++x) {
            const int p = row[x];
            if (x + 1 < width) {
                // The comparison counts with opposite signs for the two pixels: 9 beside 5 adds 1
                // to the left sum and takes 1 from the right. After all pairs a sum lies between
                // -8 and 8.
                const int s = Sign(p, row[x + 1]);
                o[x] = static_cast<int8_t>(o[x] + s);
                o[x + 1] = static_cast<int8_t>(o[x + 1] - s);
            }
            if (!hasBelow) {
                continue;
            }
            for (int dx = -1; dx <= 1; ++dx) {
                const int32_t nx = x + dx;
                if (nx < 0 || nx >= width) {
                    continue;
                }
                const int s = Sign(p, below[nx]);
                o[x] = static_cast<int8_t>(o[x] + s);
                ob[nx] = static_cast<int8_t>(ob[nx] - s);
            }
        }
    }
}

namespace {

#if defined(__SSE2__)
// The sum of signs at one pixel, for the border of the vector form.
int8_t CensusAt(const uint8_t* src, int32_t width, int32_t height, int32_t stride, int32_t x, int32_t y) {
    // Neighbours outside the image add nothing, so a corner sums three signs at most. This matches
    // the pairwise form, which skips the same pairs.
    const int p = src[static_cast<int64_t>(y) * stride + x];
    int sum = 0;
    for (int dy = -1; dy <= 1; ++dy) {
        for (int dx = -1; dx <= 1; ++dx) {
            const int32_t nx = x + dx;
            const int32_t ny = y + dy;
            if ((dx != 0 || dy != 0) && nx >= 0 && ny >= 0 && nx < width && ny < height) {
                sum += Sign(p, src[static_cast<int64_t>(ny) * stride + nx]);
            }
        }
    }
    return static_cast<int8_t>(sum);
}

// Sixteen pixels at a time against their eight neighbours (five in the first
// and last rows); the first and last columns pixel by pixel.
void CensusSse2(const uint8_t* src, int32_t width, int32_t height, int32_t stride, int8_t* out) {
    // SSE2 compares bytes only as signed. Flipping the top bit maps 0..255 onto -128..127 in the
    // same order, so the signed comparison ranks the pixels correctly.
    const __m128i bias = _mm_set1_epi8(static_cast<char>(0x80));
    // Rows y + dyFirst .. y + dyLast: the first and last rows leave out the one they lack.
    auto chunk = [&](int32_t x, int32_t y, int dyFirst, int dyLast) {
        const uint8_t* at = src + static_cast<int64_t>(y) * stride + x;
        const __m128i p = _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(at)), bias);
        __m128i sum = _mm_setzero_si128();
        for (int dy = dyFirst; dy <= dyLast; ++dy) {
            for (int dx = -1; dx <= 1; ++dx) {
                if (dx == 0 && dy == 0) {
                    continue;
                }
                const __m128i q =
                    _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(at + dy * stride + dx)), bias);
                // A true comparison is -1 in its byte, so subtracting the mask of p > q adds 1 and
                // adding the mask of q > p takes 1 away. Equal pixels change nothing.
                sum = _mm_add_epi8(_mm_sub_epi8(sum, _mm_cmpgt_epi8(p, q)), _mm_cmpgt_epi8(q, p));
            }
        }
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + static_cast<int64_t>(y) * width + x), sum);
    };
    for (int32_t y = 0; y < height; ++y) {
        int32_t x = 0;
        // A chunk needs 16 pixels with a column on either side, hence 18 columns. Narrower images
        // and single rows are left entirely to CensusAt.
        if (height >= 2 && width >= 18) {
            const int dyFirst = y > 0 ? -1 : 0;
            const int dyLast = y + 1 < height ? 1 : 0;
            out[static_cast<int64_t>(y) * width] = CensusAt(src, width, height, stride, 0, y);
            // The bound keeps the read at dx = 1 within the row: the chunk's rightmost neighbour
            // is column x + 16, at most width - 1.
            for (x = 1; x + 16 <= width - 1; x += 16) {
                chunk(x, y, dyFirst, dyLast);
            }
            // The last interior pixels as one more, overlapping chunk.
            if (x < width - 1) {
                // Recomputing a few pixels stores the same values again, provided out does not
                // overlap src. For width 40 the chunks start at 1 and 17, then this one covers 23
                // to 38, and column 39 is done by CensusAt.
                chunk(width - 17, y, dyFirst, dyLast);
                x = width - 1;
            }
        }
        for (; x < width; ++x) {
            out[static_cast<int64_t>(y) * width + x] = CensusAt(src, width, height, stride, x, y);
        }
    }
}
#endif

}  // namespace

void CensusFilter(const uint8_t* src, int32_t width, int32_t height, int32_t srcStride, int8_t* out) {
    if (width <= 0 || height <= 0) {
        return;
    }
#if defined(__SSE2__)
    // Both forms give the same sums; only the order of the work differs.
    CensusSse2(src, width, height, srcStride, out);
#else
    PortableForm::CensusFilter(src, width, height, srcStride, out);
#endif
}

bool WarpTiles(const uint8_t* src, uint16_t srcStride, uint32_t srcRows, uint32_t srcColumns, uint8_t* dst,
               uint32_t dstStride, const BlockHomography& homography, uint32_t tiles) {
    // The output is a square of 16 x tiles pixels a side. On false nothing has been written to
    // dst.
    bool columnPath = false;
    if (!TakesColumnPath(homography, &columnPath)) {
        return false;
    }
    const Source source = MakeSource(src, srcStride, srcRows, srcColumns);
    const uint32_t size = 16 * tiles;
    Line lines[16];
    for (uint32_t tl = 0; tl < tiles; ++tl) {
        for (int i = 0; i < 16; ++i) {
            // The 16 lines are worked out once per band and reused by all tiles along it, which
            // saves a reciprocal and its multiplications per tile and line.
            lines[i] = LineAt(homography, columnPath, int64_t{tl} * 16 + i);
        }
        for (uint32_t tp = 0; tp < tiles; ++tp) {
            const int64_t first = int64_t{tp} * 16;
            bool inside = true;
            for (int i = 0; i < 16 && inside; ++i) {
                // A tile is taken or refused as a whole: if one end of one of its lines falls
                // outside the source, all 256 output pixels become 0.
                inside = LineInside(source, lines[i], first, first + 15);
            }
            for (int i = 0; i < 16; ++i) {
                const int64_t l = int64_t{tl} * 16 + i;
                const Line& line = lines[i];
                // Both paths write a tile's stretch of a line to 16 consecutive bytes.
                uint8_t* out = OutputAt(dst, dstStride, size, columnPath, l, first);
                if (!inside) {
                    std::fill(out, out + 16, uint8_t{0});
                    continue;
                }
                // Each stretch starts from the line equation, not from the previous tile's last
                // position, so a refused tile does not disturb the ones after it.
                int64_t x = line.x0 + first * line.dx;
                int64_t y = line.y0 + first * line.dy;
#if defined(__SSE2__)
                // Both ends inside: every position of the stretch is below 2^31 in Q20.
                const __m128i laneX = _mm_setr_epi32(0, static_cast<int32_t>(line.dx), static_cast<int32_t>(2 * line.dx),
                                                     static_cast<int32_t>(3 * line.dx));
                const __m128i laneY = _mm_setr_epi32(0, static_cast<int32_t>(line.dy), static_cast<int32_t>(2 * line.dy),
                                                     static_cast<int32_t>(3 * line.dy));
                __m128i px = _mm_add_epi32(_mm_set1_epi32(static_cast<int32_t>(x)), laneX);
                __m128i py = _mm_add_epi32(_mm_set1_epi32(static_cast<int32_t>(y)), laneY);
                // The lanes hold four consecutive positions, so one vector step advances each by
                // four samples.
                const __m128i stepX = _mm_set1_epi32(static_cast<int32_t>(4 * line.dx));
                const __m128i stepY = _mm_set1_epi32(static_cast<int32_t>(4 * line.dy));
                for (int k = 0; k < 16; k += 4) {
                    const __m128i m = BlendFour(source.src, source.stride, px, py);
                    // Below zero near black: 0, as Sample gives.
                    const int32_t four = LowBytes(_mm_srli_epi32(_mm_andnot_si128(_mm_srai_epi32(m, 31), m), 15));
                    std::memcpy(out + k, &four, 4);
                    px = _mm_add_epi32(px, stepX);
                    py = _mm_add_epi32(py, stepY);
                }
#else
                for (int k = 0; k < 16; ++k) {
                    out[k] = Sample(source, x, y);
                    x += line.dx;
                    y += line.dy;
                }
#endif
            }
        }
    }
    return true;
}

uint16_t PhaseOfRatio(int32_t x0, int32_t y0) {
    int64_t x = x0;
    int64_t y = y0;
    // The caller gets phase 0 for x = 0. This also guarantees that the doubling loop below ends,
    // since x is then not zero at the start.
    if (x == 0) {
        return 0;
    }
    // Both values are halved or doubled together, which keeps their ratio up to rounding.
    // Afterwards the larger in size lies between 16384 and 32768, so the products keep their
    // precision and the squares fit 32 bits.
    while (x > 32768 || x < -32768 || y < -32768 || y > 32768) {
        x >>= 1;
        y >>= 1;
    }
    while (x < 16384 && y >= -16383 && y <= 16383 && x >= -16383) {
        x *= 2;
        y *= 2;
    }
    // The result is x y / (x^2 + 9/32 y^2), scaled: e is the numerator and d the denominator, with
    // 16384 added for rounding. The sign follows x y, so (x, y) and (-x, -y) give the same phase.
    // For x0 = y0 = 16384, e = 1304 and d = 10496, doubled once to 20992 with k = 1; the
    // reciprocal is 51151, v = 4071 and the function returns 8142, close to 8192, an eighth of a
    // 65536-unit turn.
    const int64_t e = ((((x * y + 16384) >> 15) * 5215) + 16384) >> 15;
    const uint32_t y2 = static_cast<uint32_t>(y * y);
    const uint32_t c = (y2 >> 5) + (y2 >> 2) + static_cast<uint32_t>(x * x) + 16384u;
    int64_t d = c >> 15;
    int k = 0;
    if (c < (1u << 29)) {
        // ReciprocalQ15 expects at least 16384. As x or y has reached that size, d starts at 2304
        // or more, so k is at most 3 and the shift counts below stay positive.
        while (d < 16384 && d > 0) {
            d *= 2;
            ++k;
        }
    }
    const int64_t r = FixedPoint::ReciprocalQ15(d);
    const int64_t v = (r * e + (int64_t{1} << (14 - k))) >> (15 - k);
    // The mask wraps a negative phase into the upper half of the range: v = -1 becomes 65534.
    return static_cast<uint16_t>((v << 1) & 0xFFFF);
}

// All arithmetic modulo 256 in bytes, so sixteen tones share a vector: adding
// 128 to U or V flips the top bit of the residual of every odd x or y, and
// the circular distance of a residual d is min(d, -d).
void CandidateSums(const int8_t* toneX, const int8_t* toneY, uint32_t toneCount, const uint8_t* phases,
                   const uint8_t* uCandidates, const uint8_t* vCandidates, uint16_t* sums) {
    constexpr uint32_t kMaxTones = 64;
    uint8_t x[kMaxTones];
    uint8_t y[kMaxTones];
    uint8_t flipX[kMaxTones];
    uint8_t flipY[kMaxTones];
    // The local arrays hold 64 tones, and further ones are ignored. Up to that number the sums
    // equal those of the scalar reference.
    const uint32_t count = toneCount < kMaxTones ? toneCount : kMaxTones;
    for (uint32_t j = 0; j < count; ++j) {
        x[j] = static_cast<uint8_t>(toneX[j]);
        y[j] = static_cast<uint8_t>(toneY[j]);
        flipX[j] = static_cast<uint8_t>((x[j] & 1) << 7);
        flipY[j] = static_cast<uint8_t>((y[j] & 1) << 7);
    }
    for (uint32_t i = 0; i < kCandidatePairs; ++i) {
        const uint8_t u = uCandidates[i];
        const uint8_t v = vCandidates[i];
        uint32_t acc[4] = {0, 0, 0, 0};
        for (uint32_t j = 0; j < count; ++j) {
            // One residual serves four candidates. With phase 10, u = 3, x = 5 and v = 0, base is
            // 10 - 15 = 251, distance 5. For u + 128 the odd x flips the top bit: 251 becomes 123,
            // distance 123, as the full product 131 x 5 would give.
            const uint8_t base = static_cast<uint8_t>(phases[j] - static_cast<uint8_t>(u * x[j]) -
                                                      static_cast<uint8_t>(v * y[j]));
            const uint8_t r[4] = {base, static_cast<uint8_t>(base ^ flipX[j]), static_cast<uint8_t>(base ^ flipY[j]),
                                  static_cast<uint8_t>(base ^ flipX[j] ^ flipY[j])};
            for (int k = 0; k < 4; ++k) {
                const uint8_t negated = static_cast<uint8_t>(-r[k]);
                acc[k] += r[k] < negated ? r[k] : negated;
            }
        }
        for (int k = 0; k < 4; ++k) {
            // Bit 0 of k means u + 128 and bit 1 means v + 128, the order ScalarReference uses
            // too. At most 64 x 128 = 8192 accumulates, so the 16-bit value loses nothing.
            sums[4 * i + k] = static_cast<uint16_t>(acc[k] & 0xFFFF);
        }
    }
}

int32_t ParabolicOffset(int32_t a, int32_t b, int32_t c) {
    // Places the vertex of the parabola through a, b and c at -1, 0 and 1, as d / D in Q15, where
    // 32768 is one sample. With a = 100, b = 200 and c = 140, d = -20 and D = -160, so the result
    // is 4096, an eighth of a sample towards c. Equal neighbours give 0, and so does D = 0, where
    // the points form a straight line without a vertex.
    const int64_t d = (int64_t{a} >> 1) - (int64_t{c} >> 1);
    if (d == 0) {
        return 0;
    }
    const int64_t D = int64_t{a} + c - 2 * int64_t{b};
    if (D == 0) {
        return 0;
    }
    const bool negative = (d < 0) != (D < 0);
    int64_t den = D < 0 ? -D : D;
    int doublings = 0;
    int halvings = 0;
    // The denominator is brought into 16384..32767 for ReciprocalQ15, and the shifts are counted
    // so that s can undo them. In the example 160 doubles seven times to 20480.
    while (den >= 32768) {
        den >>= 1;
        ++halvings;
    }
    while (den < 16384) {
        den <<= 1;
        ++doublings;
    }
    const int64_t r = FixedPoint::ReciprocalQ15(den);
    int64_t num = d < 0 ? -d : d;
    int numHalvings = 0;
    while (num >= 32768) {
        num >>= 1;
        ++numHalvings;
    }
    // 15 scales the Q15 reciprocal's product back to a Q15 quotient; the other terms cancel the
    // scaling of den and num. The example has s = 15 - 7 = 8. A negative s shifts left, for a
    // large d over a tiny D.
    const int s = 15 - doublings + halvings - numHalvings;
    const int64_t magnitude = FixedPoint::RoundShift(num * r, s < -30 ? -30 : s);
    // The sign is applied after rounding, so mirrored inputs give mirrored offsets; extreme ratios
    // saturate.
    return FixedPoint::Saturate32(negative ? -magnitude : magnitude);
}

#if defined(__SSE2__)
namespace {

// Four samples at a time. Every position of the grid lies inside the view
// (below 2^29 in Q20), so 32-bit lanes hold the positions exactly. With a step
// of 2 a neighbour pair is not adjacent: its bytes are gathered one at a time.
template <uint32_t Step>
__m128i CellBlendFour(const uint8_t* view, uint64_t pitch, __m128i px, __m128i py) {
    if constexpr (Step == 1) {
        return BlendFour(view, pitch, px, py);
    } else {
        alignas(16) int32_t ix[4];
        alignas(16) int32_t iy[4];
        _mm_store_si128(reinterpret_cast<__m128i*>(ix), _mm_srli_epi32(px, 20));
        _mm_store_si128(reinterpret_cast<__m128i*>(iy), _mm_srli_epi32(py, 20));
        __m128i top[4];
        __m128i bottom[4];
        for (int k = 0; k < 4; ++k) {
            const uint8_t* p = view + uint64_t(iy[k]) * pitch + uint64_t(ix[k]) * Step;
            // The left pixel goes to the low word and the right one to the high word, the layout
            // BlendPairs expects.
            top[k] = _mm_cvtsi32_si128(p[0] | (p[Step] << 16));
            bottom[k] = _mm_cvtsi32_si128(p[pitch] | (p[pitch + Step] << 16));
        }
        // In registers: four scalar stores read back as one vector would stall.
        auto gather = [](const __m128i* v) {
            return _mm_unpacklo_epi64(_mm_unpacklo_epi32(v[0], v[1]), _mm_unpacklo_epi32(v[2], v[3]));
        };
        return BlendPairs(gather(top), gather(bottom), px, py);
    }
}

template <uint32_t Step>
void SampleGridLanes(const uint8_t* viewData, uint32_t columns, int64_t rowX, int64_t rowY, int64_t A, int64_t B,
                     uint8_t* samples) {
    // The column loop writes four bytes at a time and has no scalar tail.
    static_assert(kSampleGridSize % 4 == 0);
    const uint64_t pitch = uint64_t{columns} * Step;
    // With two bytes per pixel the samples come from the second byte of each. The pitch assumes
    // rows packed without padding.
    const uint8_t* view = viewData + (Step == 2 ? 1 : 0);
    const __m128i laneX =
        _mm_setr_epi32(0, static_cast<int32_t>(A), static_cast<int32_t>(2 * A), static_cast<int32_t>(3 * A));
    const __m128i laneY =
        _mm_setr_epi32(0, static_cast<int32_t>(B), static_cast<int32_t>(2 * B), static_cast<int32_t>(3 * B));
    const __m128i stepX = _mm_set1_epi32(static_cast<int32_t>(4 * A));
    const __m128i stepY = _mm_set1_epi32(static_cast<int32_t>(4 * B));
    for (uint32_t r = 0; r < kSampleGridSize; ++r) {
        __m128i px = _mm_add_epi32(_mm_set1_epi32(static_cast<int32_t>(rowX)), laneX);
        __m128i py = _mm_add_epi32(_mm_set1_epi32(static_cast<int32_t>(rowY)), laneY);
        uint8_t* out = samples + r * kSampleGridStride;
        for (uint32_t c = 0; c < kSampleGridSize; c += 4) {
            // Near black the blend can round below zero: its byte is then the
            // scalar form's, -1 as 255.
            const int32_t four = LowBytes(_mm_srai_epi32(CellBlendFour<Step>(view, pitch, px, py), 15));
            std::memcpy(out + c, &four, 4);
            px = _mm_add_epi32(px, stepX);
            py = _mm_add_epi32(py, stepY);
        }
        // Along a row the position moves by (A, B), and from row to row by (-B, A), which is
        // perpendicular and equally long. The grid is thus a rotated, scaled square: A = 2^20 and
        // B = 0 sample every pixel of an upright one.
        rowX -= B;
        rowY += A;
    }
}

}  // namespace
#endif

void SampleGrid(const uint8_t* view, uint32_t columns, uint32_t pixelStep, int64_t rowX, int64_t rowY, int64_t A,
                int64_t B, uint8_t* out) {
#if defined(__SSE2__)
    // Nothing here tests bounds: the caller must keep every grid position, with its right and
    // lower neighbours, inside the view. A pixel step other than 2 is handled as 1.
    if (pixelStep == 2) {
        SampleGridLanes<2>(view, columns, rowX, rowY, A, B, out);
    } else {
        SampleGridLanes<1>(view, columns, rowX, rowY, A, B, out);
    }
#else
    ScalarReference::SampleGrid(view, columns, pixelStep, rowX, rowY, A, B, out);
#endif
}

namespace ScalarReference {

void CensusFilter(const uint8_t* src, int32_t width, int32_t height, int32_t srcStride, int8_t* out) {
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x) {
            // Compares each pixel with its own neighbours, visiting every pair twice, so no sum
            // depends on the order of the loops.
            const int p = src[static_cast<int64_t>(y) * srcStride + x];
            int sum = 0;
            for (int dy = -1; dy <= 1; ++dy) {
                for (int dx = -1; dx <= 1; ++dx) {
                    const int32_t nx = x + dx;
                    const int32_t ny = y + dy;
                    if ((dx == 0 && dy == 0) || nx < 0 || ny < 0 || nx >= width || ny >= height) {
                        continue;
                    }
                    sum += Sign(p, src[static_cast<int64_t>(ny) * srcStride + nx]);
                }
            }
            out[static_cast<int64_t>(y) * width + x] = static_cast<int8_t>(sum);
        }
    }
}

bool WarpTiles(const uint8_t* src, uint16_t srcStride, uint32_t srcRows, uint32_t srcColumns, uint8_t* dst,
               uint32_t dstStride, const BlockHomography& homography, uint32_t tiles) {
    bool columnPath = false;
    if (!TakesColumnPath(homography, &columnPath)) {
        return false;
    }
    const Source source = MakeSource(src, srcStride, srcRows, srcColumns);
    const uint32_t size = 16 * tiles;
    for (int64_t firstLine = 0; firstLine < size; firstLine += 16) {
        for (int64_t first = 0; first < size; first += 16) {
            bool inside = true;
            for (int64_t k = firstLine; k < firstLine + 16; ++k) {
                // Lines are evaluated afresh for each test and pixel, but the rule is the same:
                // one failing end blanks the tile.
                inside = inside && LineInside(source, LineAt(homography, columnPath, k), first, first + 15);
            }
            for (int64_t l = firstLine; l < firstLine + 16; ++l) {
                for (int64_t p = first; p < first + 16; ++p) {
                    const Line line = LineAt(homography, columnPath, l);
                    *OutputAt(dst, dstStride, size, columnPath, l, p) =
                        inside ? Sample(source, line.x0 + p * line.dx, line.y0 + p * line.dy) : 0;
                }
            }
        }
    }
    return true;
}

void CandidateSums(const int8_t* toneX, const int8_t* toneY, uint32_t toneCount, const uint8_t* phases,
                   const uint8_t* uCandidates, const uint8_t* vCandidates, uint16_t* sums) {
    for (uint32_t i = 0; i < kCandidatePairs; ++i) {
        for (int s = 0; s < 4; ++s) {
            const int u = uCandidates[i] + ((s & 1) ? 128 : 0);
            const int v = vCandidates[i] + ((s & 2) ? 128 : 0);
            uint32_t sum = 0;
            for (uint32_t j = 0; j < toneCount; ++j) {
                // The predicted phase is u x + v y modulo 256; the mask handles negative tone
                // coordinates too.
                const int prediction = (u * toneX[j] + v * toneY[j]) & 0xFF;
                sum += CircularDistance(phases[j] - prediction);
            }
            sums[4 * i + s] = static_cast<uint16_t>(sum & 0xFFFF);
        }
    }
}

// The pixel step is a template argument so the four neighbours' offsets are constants.
template <uint32_t Step>
void SampleGridScalar(const uint8_t* viewData, uint32_t columns, int64_t rowX, int64_t rowY, int64_t A, int64_t B,
                      uint8_t* samples) {
    const uint64_t pitch = uint64_t{columns} * Step;
    const uint8_t* view = viewData + (Step == 2 ? 1 : 0);
    for (uint32_t r = 0; r < kSampleGridSize; ++r) {
        int64_t px = rowX;
        int64_t py = rowY;
        uint8_t* out = samples + r * kSampleGridStride;
        for (uint32_t c = 0; c < kSampleGridSize; ++c) {
            const uint8_t* p = view + uint64_t(py >> 20) * pitch + uint64_t(px >> 20) * Step;
            const int32_t fx = static_cast<int32_t>((px >> 10) & 1023);
            const int32_t fy = static_cast<int32_t>((py >> 10) & 1023);
            const int32_t p00 = p[0];
            const int32_t p01 = p[Step];
            const int32_t p10 = p[pitch];
            const int32_t p11 = p[pitch + Step];
            const int32_t t = 1024 * p00 + fx * (p01 - p00);
            const int32_t b = 1024 * p10 + fx * (p11 - p10);
            // Unlike Sample, this has no test for a negative blend: a value of -1 is stored as
            // 255, and the vector form matches it.
            out[c] = static_cast<uint8_t>((fy * ((b - t) >> 5) + 32 * t) >> 15);
            px += A;
            py += B;
        }
        rowX -= B;
        rowY += A;
    }
}

void SampleGrid(const uint8_t* view, uint32_t columns, uint32_t pixelStep, int64_t rowX, int64_t rowY, int64_t A,
                int64_t B, uint8_t* out) {
    // Builds without SSE2 reach this through the outer SampleGrid, so the bounds it demands of the
    // caller apply here too.
    if (pixelStep == 2) {
        SampleGridScalar<2>(view, columns, rowX, rowY, A, B, out);
    } else {
        SampleGridScalar<1>(view, columns, rowX, rowY, A, B, out);
    }
}

}  // namespace ScalarReference
