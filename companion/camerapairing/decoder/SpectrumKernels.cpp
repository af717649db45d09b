#include "companion/camerapairing/decoder/SpectrumKernels.h"

#include <algorithm>
#include <cmath>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "companion/camerapairing/decoder/FixedPoint.h"
#include "companion/camerapairing/decoder/PatternFormat.h"

using FixedPoint::RoundQ14;
using FixedPoint::Saturate16;

namespace {

constexpr int32_t kCos4 = 11585;  // cos(pi/4)
constexpr int32_t kCos8 = 15137;  // cos(pi/8)
constexpr int32_t kSin8 = 6270;   // sin(pi/8)
constexpr uint32_t kN = PatternFormat::kSpectrumSize;

struct Wide {
    int32_t re;
    int32_t im;
};

inline Wide Add(Wide a, Wide b) {
    return {a.re + b.re, a.im + b.im};
}
inline Wide Sub(Wide a, Wide b) {
    return {a.re - b.re, a.im - b.im};
}
// Multiplication by -i is exact.
inline Wide MinusI(Wide a) {
    return {a.im, -a.re};
}
// Product with a Q14 constant (wr, wi), each component rounded once.
inline Wide MulQ14(Wide a, int32_t wr, int32_t wi) {
    return {RoundQ14(int64_t{a.re} * wr - int64_t{a.im} * wi), RoundQ14(int64_t{a.re} * wi + int64_t{a.im} * wr)};
}
inline Wide Widen(Complex16 v) {
    return {v.re, v.im};
}
inline Complex16 Narrow(Wide v) {
    return {Saturate16(v.re), Saturate16(v.im)};
}

// W^k = e^(-2 pi i k / 128) in Q14, rounded to nearest.
struct TwiddleTable {
    int16_t re[kN];
    int16_t im[kN];
    TwiddleTable() {
        for (uint32_t k = 0; k < kN; ++k) {
            const double angle = 2.0 * M_PI * k / kN;
            re[k] = static_cast<int16_t>(std::lround(16384.0 * std::cos(angle)));
            im[k] = static_cast<int16_t>(std::lround(-16384.0 * std::sin(angle)));
        }
    }
};

const TwiddleTable& Twiddles() {
    static const TwiddleTable table;
    return table;
}

inline Wide Twiddle(Wide v, uint32_t k) {
    k &= kN - 1;
    if (k == 0) {
        return v;
    }
    const TwiddleTable& t = Twiddles();
    return MulQ14(v, t.re[k], t.im[k]);
}

// 4-point DFT, exact.
inline void Dft4(const Wide* p, Wide* out) {
    const Wide s02 = Add(p[0], p[2]);
    const Wide d02 = Sub(p[0], p[2]);
    const Wide s13 = Add(p[1], p[3]);
    const Wide d13 = MinusI(Sub(p[1], p[3]));
    out[0] = Add(s02, s13);
    out[1] = Add(d02, d13);
    out[2] = Sub(s02, s13);
    out[3] = Sub(d02, d13);
}

// 8-point DFT by decimation in frequency; W8^1 and W8^3 are the only rounded
// products.
void Dft8(const Wide* x, Wide* out) {
    Wide a[4];
    Wide b[4];
    for (int j = 0; j < 4; ++j) {
        a[j] = Add(x[j], x[j + 4]);
        b[j] = Sub(x[j], x[j + 4]);
    }
    b[1] = MulQ14(b[1], kCos4, -kCos4);
    b[2] = MinusI(b[2]);
    b[3] = MulQ14(b[3], -kCos4, -kCos4);
    Wide even[4];
    Wide odd[4];
    Dft4(a, even);
    Dft4(b, odd);
    for (int i = 0; i < 4; ++i) {
        out[2 * i] = even[i];
        out[2 * i + 1] = odd[i];
    }
}

// W16^j in Q14.
constexpr int32_t kW16Re[8] = {16384, kCos8, kCos4, kSin8, 0, -kSin8, -kCos4, -kCos8};
constexpr int32_t kW16Im[8] = {0, -kSin8, -kCos4, -kCos8, -16384, -kCos8, -kCos4, -kSin8};

void Dft16(const Wide* x, Wide* out) {
    Wide a[8];
    Wide b[8];
    for (int j = 0; j < 8; ++j) {
        a[j] = Add(x[j], x[j + 8]);
        const Wide d = Sub(x[j], x[j + 8]);
        b[j] = j == 0 ? d : (j == 4 ? MinusI(d) : MulQ14(d, kW16Re[j], kW16Im[j]));
    }
    Wide even[8];
    Wide odd[8];
    Dft8(a, even);
    Dft8(b, odd);
    for (int i = 0; i < 8; ++i) {
        out[2 * i] = even[i];
        out[2 * i + 1] = odd[i];
    }
}

inline int16_t Census4(int8_t v) {
    // Low 6 bits, sign-extended, times 4.
    const int32_t low = static_cast<uint8_t>(v) & 0x3F;
    return static_cast<int16_t>(((low ^ 0x20) - 0x20) * 4);
}

inline int32_t FloorHalf(int32_t v) {
    return v >> 1;
}
inline int32_t CeilHalf(int32_t v) {
    return -((-v) >> 1);
}

}  // namespace

// A DFT on 16-bit values: widened, transformed, saturated back.
template <int N, void (*Dft)(const Wide*, Wide*)>
void Dft16Bit(const Complex16* in, Complex16* out) {
    Wide x[N];
    Wide y[N];
    for (int i = 0; i < N; ++i) {
        x[i] = Widen(in[i]);
    }
    Dft(x, y);
    for (int i = 0; i < N; ++i) {
        out[i] = Narrow(y[i]);
    }
}

void FFT8Stage(const Complex16* in, Complex16* out) {
    Dft16Bit<8, Dft8>(in, out);
}

void FFT16Butterfly(Complex16* values) {
    Dft16Bit<16, Dft16>(values, values);
}

void FFT16Stage(const Complex16* scratch, uint32_t q, Complex16* column) {
    const uint32_t classes[2] = {q, 8 - q};
    const int count = (q == 0 || q == 4) ? 1 : 2;
    for (int n = 0; n < count; ++n) {
        const uint32_t p = classes[n] & 7;
        Wide x[16];
        Wide y[16];
        for (uint32_t k = 0; k < 16; ++k) {
            x[k] = Twiddle(Widen(scratch[k * 8 + p]), k * p);
        }
        Dft16(x, y);
        for (uint32_t i = 0; i < 16; ++i) {
            column[p + 8 * i] = Narrow(y[i]);
        }
    }
}

void FFTRowStage(const Complex16* spectrum, uint32_t row, uint32_t q, Complex16* scratch) {
    const Complex16* in = spectrum + row * kN;
    Complex16 gathered[8];
    for (uint32_t m = 0; m < 8; ++m) {
        gathered[m] = in[q + 16 * m];
    }
    FFT8Stage(gathered, scratch + q * 8);
}

void FFTRowFinish(const Complex16* scratch, uint32_t a, Complex16* spectrumRow, uint16_t* magnitudeRow) {
    Wide x[16];
    Wide y[16];
    for (uint32_t q = 0; q < 16; ++q) {
        x[q] = Twiddle(Widen(scratch[q * 8 + a]), q * a);
    }
    Dft16(x, y);
    for (uint32_t i = 0; i < 16; ++i) {
        const uint32_t column = (a + 8 * i + 64) & (kN - 1);
        spectrumRow[column] = Narrow(y[i]);
        magnitudeRow[column] = SpectrumMagnitude(spectrumRow[column]);
    }
}

namespace {

inline uint16_t Magnitude(int32_t valueRe, int32_t valueIm) {
    const uint32_t re = static_cast<uint32_t>(valueRe < 0 ? -valueRe : valueRe);
    const uint32_t im = static_cast<uint32_t>(valueIm < 0 ? -valueIm : valueIm);
    const uint32_t a = re > im ? re : im;
    const uint32_t b = re > im ? im : re;
    return static_cast<uint16_t>(((62168u * a + 32768u) >> 16) + ((25752u * b + 32768u) >> 16));
}

}  // namespace

uint16_t SpectrumMagnitude(Complex16 value) {
    return Magnitude(value.re, value.im);
}

void CensusSpectrumReference(const int8_t* census, Complex16* spectrum, uint16_t* magnitude, Complex16* scratch) {
    Complex16 column[kN];
    for (uint32_t c = 0; c < kN; c += 2) {
        for (uint32_t k = 0; k < 16; ++k) {
            Complex16 samples[8];
            for (uint32_t m = 0; m < 8; ++m) {
                const int8_t* row = census + (k + 16 * m) * kN;
                samples[m] = {Census4(row[c]), Census4(row[c + 1])};
            }
            FFT8Stage(samples, scratch + k * 8);
        }
        for (uint32_t q = 0; q <= 4; ++q) {
            FFT16Stage(scratch, q, column);
        }
        // Two real columns out of one complex one.
        for (uint32_t f = 0; f < PatternFormat::kSpectrumRows; ++f) {
            const Wide z = Widen(column[f]);
            const Wide mirror = Widen(column[(kN - f) & (kN - 1)]);
            Complex16* out = spectrum + f * kN + c;
            out[0] = Narrow({FloorHalf(z.re + mirror.re), CeilHalf(z.im - mirror.im)});
            out[1] = Narrow({FloorHalf(z.im + mirror.im), FloorHalf(mirror.re - z.re)});
        }
    }
    for (uint32_t f = 0; f < PatternFormat::kSpectrumRows; ++f) {
        for (uint32_t q = 0; q < 16; ++q) {
            FFTRowStage(spectrum, f, q, scratch);
        }
        for (uint32_t a = 0; a < 8; ++a) {
            FFTRowFinish(scratch, a, spectrum + f * kN, magnitude + f * kN);
        }
    }
}

namespace {

// The same transform with every butterfly run across lanes of independent
// transforms (real and imaginary parts in separate arrays), in 32-bit
// arithmetic, so the compiler can keep whole lanes in vector registers. Every
// value matches the one-transform-at-a-time form bit for bit:
// - the column pass sees census values (|x| <= 128): an 8-point result stays
//   within 8 x 128 sqrt 2 and a column value within 16 times that, 23170, so
//   its saturations never act and are left out;
// - a plain 32-bit product is used only where its operands are bounded: the
//   column pass's values, and every row-pass product other than the cos(pi/4) ones takes a
//   saturated 16-bit value, or a sum or difference of two twiddled ones
//   (modulus at most 92684), times a Q14 constant of modulus at most 16385;
// - the cos(pi/4) products of the 8-point networks can reach 2^31 inside a
//   row's 16-point network, so they are split at bit 14:
//   round(w s / 2^14) = w (s >> 14) + round(w (s & 16383) / 2^14), exactly.
template <uint32_t L>
struct Lanes {
    int32_t re[L];
    int32_t im[L];
};

inline int32_t MulCos4(int32_t s, int32_t w) {
    return (s >> 14) * w + (((s & 16383) * w + 8192) >> 14);
}

inline int32_t Clamp16(int32_t v) {
    return v > 32767 ? 32767 : (v < -32768 ? -32768 : v);
}

// The first radix-2 stage: a[j] = x[j] + x[j + H], b[j] = x[j] - x[j + H].
template <uint32_t L, uint32_t H>
inline void SplitHalves(const Lanes<L>* x, Lanes<L>* a, Lanes<L>* b) {
    for (uint32_t j = 0; j < H; ++j) {
        for (uint32_t l = 0; l < L; ++l) {
            a[j].re[l] = x[j].re[l] + x[j + H].re[l];
            a[j].im[l] = x[j].im[l] + x[j + H].im[l];
            b[j].re[l] = x[j].re[l] - x[j + H].re[l];
            b[j].im[l] = x[j].im[l] - x[j + H].im[l];
        }
    }
}

// The even results from the half transform of the sums, the odd ones from that of the differences.
template <uint32_t L, uint32_t H>
inline void Interleave(const Lanes<L>* even, const Lanes<L>* odd, Lanes<L>* out) {
    for (uint32_t i = 0; i < H; ++i) {
        out[2 * i] = even[i];
        out[2 * i + 1] = odd[i];
    }
}

template <uint32_t L>
inline void Dft4Lanes(const Lanes<L>* p, Lanes<L>* out) {
    for (uint32_t l = 0; l < L; ++l) {
        const int32_t s02r = p[0].re[l] + p[2].re[l];
        const int32_t s02i = p[0].im[l] + p[2].im[l];
        const int32_t d02r = p[0].re[l] - p[2].re[l];
        const int32_t d02i = p[0].im[l] - p[2].im[l];
        const int32_t s13r = p[1].re[l] + p[3].re[l];
        const int32_t s13i = p[1].im[l] + p[3].im[l];
        // -i (p1 - p3)
        const int32_t d13r = p[1].im[l] - p[3].im[l];
        const int32_t d13i = p[3].re[l] - p[1].re[l];
        out[0].re[l] = s02r + s13r;
        out[0].im[l] = s02i + s13i;
        out[1].re[l] = d02r + d13r;
        out[1].im[l] = d02i + d13i;
        out[2].re[l] = s02r - s13r;
        out[2].im[l] = s02i - s13i;
        out[3].re[l] = d02r - d13r;
        out[3].im[l] = d02i - d13i;
    }
}

template <uint32_t L>
void Dft8Lanes(const Lanes<L>* x, Lanes<L>* out) {
    Lanes<L> a[4];
    Lanes<L> b[4];
    SplitHalves<L, 4>(x, a, b);
    for (uint32_t l = 0; l < L; ++l) {
        const int32_t r1 = b[1].re[l];
        const int32_t i1 = b[1].im[l];
        b[1].re[l] = MulCos4(r1 + i1, kCos4);
        b[1].im[l] = MulCos4(i1 - r1, kCos4);
        const int32_t r2 = b[2].re[l];
        b[2].re[l] = b[2].im[l];
        b[2].im[l] = -r2;
        const int32_t r3 = b[3].re[l];
        const int32_t i3 = b[3].im[l];
        b[3].re[l] = MulCos4(i3 - r3, kCos4);
        b[3].im[l] = MulCos4(r3 + i3, -kCos4);
    }
    Lanes<L> even[4];
    Lanes<L> odd[4];
    Dft4Lanes(a, even);
    Dft4Lanes(b, odd);
    Interleave<L, 4>(even, odd, out);
}

template <uint32_t L>
inline void MulQ14Lanes(Lanes<L>& v, int32_t wr, int32_t wi) {
    for (uint32_t l = 0; l < L; ++l) {
        const int32_t r = v.re[l];
        const int32_t i = v.im[l];
        v.re[l] = (r * wr - i * wi + 8192) >> 14;
        v.im[l] = (r * wi + i * wr + 8192) >> 14;
    }
}

template <uint32_t L>
void Dft16Lanes(const Lanes<L>* x, Lanes<L>* out) {
    Lanes<L> a[8];
    Lanes<L> b[8];
    SplitHalves<L, 8>(x, a, b);
    for (uint32_t j = 1; j < 8; ++j) {
        if (j == 4) {
            for (uint32_t l = 0; l < L; ++l) {
                const int32_t r = b[j].re[l];
                b[j].re[l] = b[j].im[l];
                b[j].im[l] = -r;
            }
        } else {
            MulQ14Lanes(b[j], kW16Re[j], kW16Im[j]);
        }
    }
    Lanes<L> even[8];
    Lanes<L> odd[8];
    Dft8Lanes(a, even);
    Dft8Lanes(b, odd);
    Interleave<L, 8>(even, odd, out);
}

constexpr uint32_t kColumnLanes = 16;  // column pairs per pass of the column transform

// Column transforms of column pairs j0 .. j0 + 15, split into the two real
// columns' spectra, rows 0..64, into the planes `outRe` / `outIm`.
void ColumnPass(const int8_t* census, uint32_t j0, int16_t* outRe, int16_t* outIm) {
    constexpr uint32_t L = kColumnLanes;
    const TwiddleTable& tw = Twiddles();
    Lanes<L> stage[16][8];  // [k][p]: 8-point results of rows k, k + 16, ...
    for (uint32_t k = 0; k < 16; ++k) {
        Lanes<L> x[8];
        for (uint32_t m = 0; m < 8; ++m) {
            const int8_t* row = census + (k + 16 * m) * kN + 2 * j0;
            for (uint32_t l = 0; l < L; ++l) {
                x[m].re[l] = Census4(row[2 * l]);
                x[m].im[l] = Census4(row[2 * l + 1]);
            }
        }
        Dft8Lanes(x, stage[k]);
    }
    Lanes<L> column[kN];
    for (uint32_t p = 0; p < 8; ++p) {
        Lanes<L> x[16];
        for (uint32_t k = 0; k < 16; ++k) {
            x[k] = stage[k][p];
            const uint32_t t = (k * p) & (kN - 1);
            if (t != 0) {
                MulQ14Lanes(x[k], tw.re[t], tw.im[t]);
            }
        }
        Lanes<L> y[16];
        Dft16Lanes(x, y);
        for (uint32_t i = 0; i < 16; ++i) {
            column[p + 8 * i] = y[i];
        }
    }
    for (uint32_t f = 0; f < PatternFormat::kSpectrumRows; ++f) {
        const Lanes<L>& z = column[f];
        const Lanes<L>& m = column[(kN - f) & (kN - 1)];
        int16_t* re = outRe + f * kN + 2 * j0;
        int16_t* im = outIm + f * kN + 2 * j0;
        for (uint32_t l = 0; l < L; ++l) {
            re[2 * l] = static_cast<int16_t>(FloorHalf(z.re[l] + m.re[l]));
            im[2 * l] = static_cast<int16_t>(CeilHalf(z.im[l] - m.im[l]));
            re[2 * l + 1] = static_cast<int16_t>(FloorHalf(z.im[l] + m.im[l]));
            im[2 * l + 1] = static_cast<int16_t>(FloorHalf(m.re[l] - z.re[l]));
        }
    }
}

// Per-lane twiddles of a row's second stage: lane a of element q turns by W^(q a).
struct RowTwiddles {
    int32_t re[16][8];
    int32_t im[16][8];
    RowTwiddles() {
        const TwiddleTable& tw = Twiddles();
        for (uint32_t q = 0; q < 16; ++q) {
            for (uint32_t a = 0; a < 8; ++a) {
                re[q][a] = tw.re[q * a];
                im[q][a] = tw.im[q * a];
            }
        }
    }
};

// Row transform of one row given as planes, into the stored layout with magnitudes.
void RowPass(const int16_t* inRe, const int16_t* inIm, Complex16* spectrumRow, uint16_t* magnitudeRow,
             const RowTwiddles& rt) {
    // First stage: lanes q = 0..15, the 8-point DFT over columns q + 16 m.
    Lanes<16> x[8];
    for (uint32_t m = 0; m < 8; ++m) {
        for (uint32_t q = 0; q < 16; ++q) {
            x[m].re[q] = inRe[q + 16 * m];
            x[m].im[q] = inIm[q + 16 * m];
        }
    }
    Lanes<16> s[8];  // [a][q]
    Dft8Lanes(x, s);
    // Second stage: lanes a = 0..7, the twiddled 16-point DFT over q.
    Lanes<8> v[16];
    for (uint32_t q = 0; q < 16; ++q) {
        for (uint32_t a = 0; a < 8; ++a) {
            const int32_t r = Clamp16(s[a].re[q]);
            const int32_t i = Clamp16(s[a].im[q]);
            const int32_t wr = rt.re[q][a];
            const int32_t wi = rt.im[q][a];
            v[q].re[a] = (r * wr - i * wi + 8192) >> 14;
            v[q].im[a] = (r * wi + i * wr + 8192) >> 14;
        }
    }
    Lanes<8> y[16];
    Dft16Lanes(v, y);
    for (uint32_t i = 0; i < 16; ++i) {
        const uint32_t base = (8 * i + 64) & (kN - 1);
        for (uint32_t a = 0; a < 8; ++a) {
            const int32_t re = Clamp16(y[i].re[a]);
            const int32_t im = Clamp16(y[i].im[a]);
            spectrumRow[base + a] = Complex16{static_cast<int16_t>(re), static_cast<int16_t>(im)};
            magnitudeRow[base + a] = Magnitude(re, im);
        }
    }
}

}  // namespace

void CensusSpectrum(const int8_t* census, Complex16* spectrum, uint16_t* magnitude, Complex16*) {
    static const RowTwiddles rowTwiddles;
    int16_t planeRe[PatternFormat::kSpectrumRows * kN];
    int16_t planeIm[PatternFormat::kSpectrumRows * kN];
    for (uint32_t j0 = 0; j0 < kN / 2; j0 += kColumnLanes) {
        ColumnPass(census, j0, planeRe, planeIm);
    }
    for (uint32_t f = 0; f < PatternFormat::kSpectrumRows; ++f) {
        RowPass(planeRe + f * kN, planeIm + f * kN, spectrum + f * kN, magnitude + f * kN, rowTwiddles);
    }
}

uint16_t TileScore(const uint16_t* map, uint32_t r0, uint32_t c0) {
    constexpr uint32_t kColumns = PatternFormat::kProfileColumns;
    c0 %= kColumns;
    uint16_t best = 0;
    if (c0 + 16 < kColumns) {
        // No column of the tile, nor its right neighbour, wraps.
        for (uint32_t r = r0; r < r0 + 8; ++r) {
            const uint16_t* row = map + r * kColumns + c0;
            const uint16_t* below = row + kColumns;
            for (uint32_t i = 0; i < 16; ++i) {
                const uint16_t neighbour = row[i + 1] > below[i] ? row[i + 1] : below[i];
                const uint16_t value = static_cast<uint16_t>(row[i] + neighbour);
                best = value > best ? value : best;
            }
        }
        return best;
    }
    for (uint32_t r = r0; r < r0 + 8; ++r) {
        const uint16_t* row = map + r * kColumns;
        const uint16_t* below = row + kColumns;
        for (uint32_t i = 0; i < 16; ++i) {
            const uint32_t c = (c0 + i) % kColumns;
            const uint32_t right = (c + 1) % kColumns;
            const uint16_t neighbour = row[right] > below[c] ? row[right] : below[c];
            const uint16_t value = static_cast<uint16_t>(row[c] + neighbour);
            if (value > best) {
                best = value;
            }
        }
    }
    return best;
}

namespace {

// floor(16 sqrt(i)).
struct SqrtTable {
    uint8_t value[256];
    SqrtTable() {
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t v = static_cast<uint32_t>(std::sqrt(256.0 * i));
            while (v * v > 256 * i) {
                --v;
            }
            while ((v + 1) * (v + 1) <= 256 * i) {
                ++v;
            }
            value[i] = static_cast<uint8_t>(v);
        }
    }
};

}  // namespace

int32_t IntSqrt(int32_t x) {
    static const SqrtTable table;
    if (x < 0) {
        return -1;
    }
    if (x < 256) {
        return table.value[x] >> 4;
    }
    int bits = 0;
    while ((x >> bits) != 0) {
        ++bits;
    }
    const int s = (bits - 7) / 2;  // x >> 2s lies in 64..255
    // (sqrt(n) + 1) 2^s is never below sqrt(x), so the refinement descends.
    int64_t g = ((int64_t{table.value[x >> (2 * s)]} + 16) << s) >> 4;
    for (;;) {
        const int64_t next = (g + x / g) / 2;
        if (next >= g) {
            break;
        }
        g = next;
    }
    if (g * g > x) {
        --g;
    }
    return static_cast<int32_t>(g);
}

namespace {

constexpr int32_t kMapRows = 65;
constexpr int32_t kMapColumns = 128;

// Value (r, c) of the contrast map, by the rules.
uint8_t ContrastAt(const uint16_t* magnitude, int32_t r, int32_t c) {
    auto mag = [&](int32_t row, int32_t column) -> int64_t {
        return magnitude[std::min(row, kMapRows - 1) * kMapColumns + std::clamp(column, 0, kMapColumns - 1)];
    };
    int64_t s = 0;
    for (int dr = -1; dr <= 1; ++dr) {
        for (int dc = -1; dc <= 1; ++dc) {
            if (dr == 0 && dc == 0) {
                continue;
            }
            // Above row 0: row 1 at the mirrored columns.
            s += r + dr < 0 ? magnitude[1 * kMapColumns + std::min(128 - c - dc, kMapColumns - 1)] : mag(r + dr, c + dc);
        }
    }
    return SpectrumContrast(magnitude[r * kMapColumns + c], s);
}

#if defined(__SSE2__)
// SpectrumContrast() in four lanes. Every step is exact in single precision:
// s < 2^19 converts exactly, so its exponent is its bit count less one;
// scaling by a power of two is exact, and truncation floors what is not
// negative; m scaled by 2^shift keeps its 16 significant bits.
inline __m128i Contrast4(__m128i m, __m128i s) {
    const __m128 sf = _mm_cvtepi32_ps(s);
    // The biased exponent of 2^L, L = 16 - bits.
    const __m128i scaleExponent = _mm_sub_epi32(_mm_set1_epi32(269), _mm_srli_epi32(_mm_castps_si128(sf), 23));
    const __m128i sn = _mm_cvttps_epi32(_mm_mul_ps(sf, _mm_castsi128_ps(_mm_slli_epi32(scaleExponent, 23))));
    __m128i p = _mm_srli_epi32(_mm_add_epi32(sn, _mm_set1_epi32(32)), 6);
    const __m128i halve = _mm_cmpgt_epi32(p, _mm_set1_epi32(685));
    p = _mm_or_si128(_mm_and_si128(halve, _mm_srli_epi32(_mm_add_epi32(p, _mm_set1_epi32(1)), 1)),
                     _mm_andnot_si128(halve, p));
    const __m128i shiftExponent = _mm_add_epi32(scaleExponent, halve);  // halve is -1 or 0
    const __m128 vf = _mm_min_ps(_mm_mul_ps(_mm_cvtepi32_ps(m), _mm_castsi128_ps(_mm_slli_epi32(shiftExponent, 23))),
                                 _mm_set1_ps(65535.0f));
    const __m128i v = _mm_cvttps_epi32(vf);
    const __m128i factor = _mm_sub_epi32(_mm_set1_epi32(4096), _mm_slli_epi32(p, 2));
    // v * factor < 2^28, in the even and the odd lanes.
    const __m128i even = _mm_srli_epi64(_mm_mul_epu32(v, factor), 16);
    const __m128i odd = _mm_srli_epi64(_mm_mul_epu32(_mm_srli_si128(v, 4), _mm_srli_si128(factor, 4)), 16);
    const __m128i product = _mm_unpacklo_epi32(_mm_shuffle_epi32(even, _MM_SHUFFLE(0, 0, 2, 0)),
                                               _mm_shuffle_epi32(odd, _MM_SHUFFLE(0, 0, 2, 0)));
    return _mm_andnot_si128(_mm_cmpeq_epi32(s, _mm_setzero_si128()), product);
}
#endif

}  // namespace

void ContrastMapReference(const uint16_t* magnitude, uint8_t* contrast) {
    for (int32_t r = 0; r < kMapRows; ++r) {
        for (int32_t c = 0; c < kMapColumns; ++c) {
            contrast[r * kMapColumns + c] = ContrastAt(magnitude, r, c);
        }
    }
}

void ContrastMap(const uint16_t* magnitude, uint8_t* contrast) {
    for (int32_t r = 0; r < kMapRows; ++r) {
        int32_t c = 0;
        const bool inner = r > 0 && r + 1 < kMapRows;
#if defined(__SSE2__)
        if (inner) {
            // No neighbour of columns 1 .. 120 is clamped or mirrored.
            const __m128i zero = _mm_setzero_si128();
            auto load = [](const uint16_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); };
            contrast[r * kMapColumns] = ContrastAt(magnitude, r, 0);
            for (c = 1; c + 8 <= 121; c += 8) {
                const uint16_t* at = magnitude + r * kMapColumns + c;
                const __m128i ring[8] = {load(at - kMapColumns - 1), load(at - kMapColumns), load(at - kMapColumns + 1),
                                         load(at - 1),               load(at + 1),          load(at + kMapColumns - 1),
                                         load(at + kMapColumns),     load(at + kMapColumns + 1)};
                __m128i low = zero;
                __m128i high = zero;
                for (const __m128i& v : ring) {
                    low = _mm_add_epi32(low, _mm_unpacklo_epi16(v, zero));
                    high = _mm_add_epi32(high, _mm_unpackhi_epi16(v, zero));
                }
                const __m128i m = load(at);
                const __m128i a = Contrast4(_mm_unpacklo_epi16(m, zero), low);
                const __m128i b = Contrast4(_mm_unpackhi_epi16(m, zero), high);
                // Values below 2^12: the packs saturate only at the top, at 255.
                _mm_storel_epi64(reinterpret_cast<__m128i*>(contrast + r * kMapColumns + c),
                                 _mm_packus_epi16(_mm_packs_epi32(a, b), zero));
            }
        }
#endif
        for (; c < kMapColumns; ++c) {
            if (inner && c > 0 && c + 1 < kMapColumns) {
                const uint16_t* at = magnitude + r * kMapColumns + c;
                const int64_t s = int64_t{at[-kMapColumns - 1]} + at[-kMapColumns] + at[-kMapColumns + 1] + at[-1] +
                                  at[1] + at[kMapColumns - 1] + at[kMapColumns] + at[kMapColumns + 1];
                contrast[r * kMapColumns + c] = SpectrumContrast(at[0], s);
            } else {
                contrast[r * kMapColumns + c] = ContrastAt(magnitude, r, c);
            }
        }
    }
}
