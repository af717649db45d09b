/*
 * Recovers one payload from successive chroma frames by solving linear equations over GF(256).
 * Reset builds the solver, the predistorted blocks and the block reader; ProcessUVFrame then
 * checks the frame, runs the reader, takes the first decoded payload block and hands its index and
 * coded bytes to PayloadSolver::AddBlock. The index alone regenerates a block's coefficients, so
 * blocks can come in varying order and from different frames. Once the system is fully determined
 * and the CRC agrees, payload_ points into the solver's own right-hand side, which the next Reset
 * frees.
 */
#include "companion/camerapairing/decoder/PatternReader.h"

#include <array>
#include <new>

#include "companion/camerapairing/decoder/PatternFormat.h"

namespace {

using PatternFormat::kCodedBytesPerBlock;
using PatternFormat::kPayloadBytes;
using PatternFormat::kSourceBytes;

// Adds a shifted copy of a by XOR for each set bit of b, reducing x whenever it passes eight bits.
// For a = 0x80 and b = 2, x becomes 0x100, then 0x100 ^ 0x11D = 0x1D, which is the product.
constexpr uint8_t MultiplySlow(uint8_t a, uint8_t b) {
    uint32_t x = a;
    uint32_t product = 0;
    for (uint32_t bit = 0; bit < 8; ++bit) {
        if ((b >> bit) & 1) {
            product ^= x;
        }
        x <<= 1;
        if (x & 0x100) {
            x ^= 0x11D;
        }
    }
    return static_cast<uint8_t>(product);
}

struct FieldTables {
    uint8_t low[16][256];   // (nibble) x byte
    uint8_t high[16][256];  // (nibble x 16) x byte
    uint8_t inverse[256];
};

constexpr FieldTables MakeTables() {
    FieldTables t{};
    for (uint32_t n = 0; n < 16; ++n) {
        for (uint32_t b = 0; b < 256; ++b) {
            t.low[n][b] = MultiplySlow(static_cast<uint8_t>(n), static_cast<uint8_t>(b));
            t.high[n][b] = MultiplySlow(static_cast<uint8_t>(n << 4), static_cast<uint8_t>(b));
        }
    }
    // Zero has no inverse, so the search starts at 1 and inverse[0] keeps the zero from t{}.
    for (uint32_t a = 1; a < 256; ++a) {
        for (uint32_t b = 1; b < 256; ++b) {
            if (MultiplySlow(static_cast<uint8_t>(a), static_cast<uint8_t>(b)) == 1) {
                t.inverse[a] = static_cast<uint8_t>(b);
                break;
            }
        }
    }
    return t;
}

// Built once at start-up: the inverse search is too long for some compilers' constant evaluation.
const FieldTables kField = MakeTables();

// Multiplication distributes over XOR, so a is split into nibbles: 0x53 x b is (0x50 x b) ^ (0x03
// x b), two lookups.
inline uint8_t Mul(uint8_t a, uint8_t b) { return kField.low[a & 15][b] ^ kField.high[a >> 4][b]; }

// Whether the row's `count` entries from `row` on are all 0, 32 at a time.
bool AllZero(const uint8_t* row, uint32_t count) {
    uint32_t i = 0;
    for (; i + 32 <= count; i += 32) {
        uint8_t any = 0;
        for (uint32_t k = 0; k < 32; ++k) {
            any |= row[i + k];
        }
        if (any != 0) {
            return false;
        }
    }
    // The tail shorter than 32: a row of 114 is three runs and then 18 single entries.
    for (; i < count; ++i) {
        if (row[i] != 0) {
            return false;
        }
    }
    return true;
}

}  // namespace

namespace GF256 {
uint8_t Multiply(uint8_t a, uint8_t b) { return Mul(a, b); }
uint8_t Inverse(uint8_t a) { return kField.inverse[a]; }
}  // namespace GF256

uint32_t PayloadCrc32(const uint8_t* bytes, uint32_t count) {
    uint32_t crc = 0;
    for (uint32_t i = 0; i < count; ++i) {
        // Bytes enter at the top, high bit first. The single byte 0x01 reaches bit 31 after seven
        // shifts, and the eighth leaves 0x0000B3E1.
        crc ^= uint32_t{bytes[i]} << 24;
        for (uint32_t bit = 0; bit < 8; ++bit) {
            crc = (crc & 0x80000000u) ? (crc << 1) ^ 0x0000B3E1u : crc << 1;
        }
    }
    return crc;
}

void PayloadBlockCoefficients(uint32_t blockIndex, uint8_t* out) {
    // The index seeds a generator that relies on 32-bit wrap-around, so the sequence must stay
    // bit-exact. Index 0 gives x = 2531011 (0x269EC3) first, hence a first coefficient of 0x26.
    uint32_t x = blockIndex;
    for (uint32_t i = 0; i < kCodedBytesPerBlock * kSourceBytes; ++i) {
        x = x * 214013u + 2531011u;
        out[i] = static_cast<uint8_t>(x >> 16);
    }
}

bool PayloadSolver::Allocate() {
    coefficients.reset(new (std::nothrow) uint8_t[kRowCapacity * kColumns]());
    rightHandSide.reset(new (std::nothrow) uint8_t[kRowCapacity]());
    return coefficients && rightHandSide;
}

uint32_t PayloadSolver::AddBlock(uint32_t blockIndex, const uint8_t* codedBytes, bool* payloadSolved) {
    *payloadSolved = false;
    // Refuses before anything is written, so the new rows fit behind the held ones. A full system
    // of 114 rows still has room for one more block: 129 of 136.
    if (!coefficients || !rightHandSide || rowCount + kCodedBytesPerBlock > rowCapacity) {
        return ReaderStatus::kStageFailed;
    }
    const uint32_t n = columnCount;
    uint8_t* A = coefficients.get();
    uint8_t* b = rightHandSide.get();
    PayloadBlockCoefficients(blockIndex, A + rowCount * n);
    for (uint32_t o = 0; o < kCodedBytesPerBlock; ++o) {
        b[rowCount + o] = codedBytes[o];
    }
    rowCount += kCodedBytesPerBlock;

    // Forward elimination restarts at column 0 for the new rows; held rows already have zeros
    // below earlier pivots and are skipped quickly. Rows of a repeated block then reduce to zero
    // when the held rows all have their pivots.
    for (uint32_t u = 0; u < rowCount && u < n; ++u) {
        if (A[u * n + u] == 0) {
            uint32_t pick = 0;
            for (uint32_t r = rowCount; r-- > u + 1;) {
                if (A[r * n + u] != 0) {
                    pick = r;
                    break;
                }
            }
            // Candidates start at u + 1, so 0 can stand for "none". Without a pivot in this column
            // the elimination stops until later blocks supply one.
            if (pick == 0) {
                break;
            }
            // Columns left of u are already zero in both rows, so the swap can start at u; the
            // right-hand sides must move with their rows.
            for (uint32_t c = u; c < n; ++c) {
                const uint8_t t = A[u * n + c];
                A[u * n + c] = A[pick * n + c];
                A[pick * n + c] = t;
            }
            const uint8_t t = b[u];
            b[u] = b[pick];
            b[pick] = t;
        }
        const uint8_t p = kField.inverse[A[u * n + u]];
        for (uint32_t r = u + 1; r < rowCount; ++r) {
            const uint8_t e = A[r * n + u];
            if (e == 0) {
                continue;
            }
            // f is e divided by the pivot, so f times the pivot row cancels column u. With pivot 2
            // and e = 4, f is 2, and 4 ^ (2 x 2) = 0.
            const uint8_t f = Mul(e, p);
            const uint8_t* lo = kField.low[f & 15];
            const uint8_t* hi = kField.high[f >> 4];
            for (uint32_t c = u; c < n; ++c) {
                const uint8_t v = A[u * n + c];
                A[r * n + c] ^= lo[v] ^ hi[v];
            }
            b[r] ^= Mul(f, b[u]);
        }
    }
    // An all-zero row says 0 = b. With b = 0 it is redundant and its space is reclaimed; otherwise
    // the blocks disagree.
    while (rowCount > 0 && AllZero(A + (rowCount - 1) * n, n)) {
        if (b[rowCount - 1] != 0) {
            return ReaderStatus::kStageFailed;  // the equations contradict each other
        }
        --rowCount;
    }
    // Counts leading columns that have a pivot and only zeros below it; back substitution needs
    // this for all n columns.
    uint32_t complete = 0;
    for (uint32_t c = 0; c < rowCount && c < n; ++c) {
        if (A[c * n + c] == 0) {
            break;
        }
        bool clear = true;
        for (uint32_t r = c + 1; r < rowCount && clear; ++r) {
            clear = A[r * n + c] == 0;
        }
        if (!clear) {
            break;
        }
        ++complete;
    }
    // Not an error: more blocks are needed. At 15 equations each, seven blocks give 105, so at
    // least eight are required.
    if (complete < n) {
        return ReaderStatus::kOK;
    }
    // Back substitution runs from the last unknown up, so b[g] is final before it is removed from
    // the rows above. Each coefficient is read before it is overwritten. The matrix ends as the
    // identity, so later blocks leave these solved values unchanged.
    for (uint32_t g = n; g-- > 0;) {
        b[g] = Mul(b[g], kField.inverse[A[g * n + g]]);
        A[g * n + g] = 1;
        for (uint32_t h = 0; h < g; ++h) {
            b[h] ^= Mul(A[h * n + g], b[g]);
            A[h * n + g] = 0;
        }
    }
    // The last four unknowns are the CRC of the first 110, high byte first.
    const uint32_t expected = (uint32_t{b[110]} << 24) | (uint32_t{b[111]} << 16) | (uint32_t{b[112]} << 8) | b[113];
    *payloadSolved = PayloadCrc32(b, kPayloadBytes) == expected;
    return ReaderStatus::kOK;
}

HCImagePerspectiveReader::HCImagePerspectiveReader(uint32_t height, uint32_t width, uint32_t bytesPerRow,
                                                   uint32_t scale)
    : frameHeight_(height),
      frameWidth_(width),
      frameBytesPerRow_(bytesPerRow),
      scale_(scale >= 1 && scale <= 4 ? static_cast<int32_t>(scale) : 1) {}

uint32_t HCImagePerspectiveReader::Initialize() { return Reset(); }

uint32_t HCImagePerspectiveReader::Reset() {
    using ReaderStatus::kResetFailed;
    // Both are cleared first: payload_ points into the solver released below, and any early return
    // must leave the reader not ready.
    ready_ = false;
    payload_ = nullptr;
    if (decoderObjects_) {
        decoderObjects_->solver.reset();
        // The reader was attached to the configuration through a raw pointer, so it goes before
        // the configuration.
        decoderObjects_->blockReader.reset();
        decoderObjects_->blockConfig.reset();
    } else {
        decoderObjects_.reset(new (std::nothrow) InternalDataStructPersp);
        if (!decoderObjects_) {
            return kResetFailed;
        }
    }
    InternalDataStructPersp& objects = *decoderObjects_;
    objects.solver.reset(new (std::nothrow) PayloadSolver);
    if (!objects.solver || !objects.solver->Allocate()) {
        return kResetFailed;
    }
    objects.blockConfig.reset(new (std::nothrow) UVPredistortBlockConfig(static_cast<uint16_t>(frameHeight_),
                                                                         static_cast<uint16_t>(frameWidth_),
                                                                         static_cast<uint16_t>(frameBytesPerRow_)));
    if (!objects.blockConfig || objects.blockConfig->Allocate() != 0) {
        return kResetFailed;
    }
    objects.blockConfig->SetKernels(*kernels_);
    const uint32_t s = static_cast<uint32_t>(scale_);
    const uint16_t W = static_cast<uint16_t>(frameWidth_ / (2 * s));
    const uint16_t H = static_cast<uint16_t>(frameHeight_ / (2 * s));
    // The focal length follows the frame width: 1296 gives 1800 and 648 gives 900.
    const float F = static_cast<float>(frameWidth_) / 1296.0f * 1800.0f;
    struct Variant {
        float focal, tilt, rotation;
    };
    // One entry with all values zero, then tilts 18 and 24, each at four rotations a quarter turn
    // apart.
    const Variant variants[9] = {{0, 0, 0},  {F, 18, 0},  {F, 18, 90},  {F, 18, 180}, {F, 18, 270},
                                 {F, 24, 0}, {F, 24, 90}, {F, 24, 180}, {F, 24, 270}};
    for (const Variant& v : variants) {
        if (objects.blockConfig->AddPredistortBlock(s, W, H, v.focal, v.tilt, v.rotation) != 0) {
            return kResetFailed;
        }
    }
    objects.blockReader.reset(new (std::nothrow) MultiBlockReader);
    // A null reader is caught by the next test, which then fails the reset.
    if (objects.blockReader) {
        objects.blockReader->SetKernels(*kernels_);
    }
    if (!objects.blockReader ||
        !objects.blockReader->KeyChain().Add(PatternFormat::kKeyRecord, PatternFormat::kKeyRecordBytes)) {
        return kResetFailed;
    }
    if (objects.blockReader->Attach(objects.blockConfig.get()) != 0) {
        return kResetFailed;
    }
    payload_ = nullptr;
    ready_ = true;
    return ReaderStatus::kOK;
}

float HCImagePerspectiveReader::GetDecoderProgress() const {
    if (!decoderObjects_ || !decoderObjects_->solver) {
        return 0;
    }
    // Counts the rows left after trimming, not the frames seen: 60 rows give about 0.53.
    return static_cast<float>(decoderObjects_->solver->rowCount) / static_cast<float>(PayloadSolver::kColumns);
}

uint32_t HCImagePerspectiveReader::ProcessUVFrame(const uint8_t* uvPlane, uint32_t height, uint32_t width,
                                                  uint32_t bytesPerRow, SingleFrameDetectorResult* result) {
    // The largest size passes the length check for all 32-bit geometries, so here the caller
    // answers for the plane's length.
    return ProcessUVFrame(uvPlane, UINT64_MAX, height, width, bytesPerRow, result);
}

uint32_t HCImagePerspectiveReader::ProcessUVFrame(const uint8_t* uvPlane, uint64_t planeBytes, uint32_t height,
                                                  uint32_t width, uint32_t bytesPerRow,
                                                  SingleFrameDetectorResult* result) {
    using namespace ReaderStatus;
    if (!ready_) {
        return kNotReady;
    }
    if (uvPlane == nullptr) {
        return kNullPlane;
    }
    if (2 * width > bytesPerRow) {
        return kBadBytesPerRow;
    }
    if (height != frameHeight_ || width != frameWidth_ || bytesPerRow != frameBytesPerRow_) {
        return kGeometryMismatch;
    }
    if (planeBytes < uint64_t{height} * bytesPerRow) {
        return kPlaneTooShort;
    }
    InternalDataStructPersp& objects = *decoderObjects_;
    if (objects.blockConfig->SetFrame(uvPlane) != 0) {
        return kStageFailed;
    }
    // Cleared before reading, so a frame without a payload block reports none. The earlier error
    // returns leave result untouched.
    if (result != nullptr) {
        result->payloadBlockFound = false;
        result->blockScale = 0;
    }
    MultiBlockReader& reader = *objects.blockReader;
    if (reader.ReadFrame() != 0) {
        return kStageFailed;
    }
    const BlockRecord* found = nullptr;
    // One payload block at most is used per frame: the first that decoded in payload mode.
    for (uint32_t i = 0; i < reader.RecordCount() && found == nullptr; ++i) {
        const BlockRecord& record = reader.Record(i);
        if (record.state == BlockState::kDecoded && record.payload.mode == PatternFormat::kPayloadMode) {
            found = &record;
        }
    }
    if (found == nullptr) {
        return kOK;
    }
    if (result != nullptr) {
        result->payloadBlockFound = true;
        // The scale has 13 fraction bits: 12288 becomes 1.5.
        result->blockScale = static_cast<float>(found->scale) / 8192.0f;
    }
    auto bit = [&](uint32_t j) { return (found->payload.words[j / 32] >> (j % 32)) & 1u; };
    uint32_t blockIndex = 0;
    for (uint32_t i = 0; i < 5; ++i) {
        blockIndex |= bit(i) << i;
    }
    uint8_t coded[kCodedBytesPerBlock];
    // Unlike the index, whose lowest bit comes first, each coded byte starts with its highest bit.
    // Byte 3 takes bits 29 to 36 and so spans two words.
    for (uint32_t k = 0; k < kCodedBytesPerBlock; ++k) {
        uint32_t byte = 0;
        for (uint32_t i = 0; i < 8; ++i) {
            byte = (byte << 1) | bit(5 + 8 * k + i);
        }
        coded[k] = static_cast<uint8_t>(byte);
    }
    bool solved = false;
    const uint32_t status = objects.solver->AddBlock(blockIndex, coded, &solved);
    if (status != kOK) {
        return status;
    }
    if (solved) {
        // No copy is made; the pointer holds until Reset or destruction frees the solver.
        payload_ = objects.solver->rightHandSide.get();
    }
    return kOK;
}
