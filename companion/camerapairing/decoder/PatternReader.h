#pragma once

// The front object of the pattern decoder: takes the chroma plane of each
// camera frame, finds, reads and decodes pattern blocks, and solves the
// payload blocks of successive frames over GF(256) for the 110-byte payload
// and its CRC-32.

#include <cstdint>
#include <memory>

#include "companion/camerapairing/decoder/BlockConfig.h"
#include "companion/camerapairing/decoder/MultiBlockReader.h"

namespace ReaderStatus {
inline constexpr uint32_t kOK = 0;
inline constexpr uint32_t kBadBytesPerRow = 2;
inline constexpr uint32_t kNullPlane = 3;
inline constexpr uint32_t kNotReady = 4;
inline constexpr uint32_t kGeometryMismatch = 5;
inline constexpr uint32_t kResetFailed = 6;
inline constexpr uint32_t kStageFailed = 7;
inline constexpr uint32_t kPlaneTooShort = 8;  // ours: the plane's byte size is below height x bytesPerRow
}  // namespace ReaderStatus

// Arithmetic in GF(256) with the field polynomial 0x11D.
namespace GF256 {
uint8_t Multiply(uint8_t a, uint8_t b);
uint8_t Inverse(uint8_t a);  // 0 for 0
}  // namespace GF256

// The payload CRC-32: polynomial 0xB3E1, initial 0, no reflection, no final XOR.
uint32_t PayloadCrc32(const uint8_t* bytes, uint32_t count);

// The payload blocks' equations over GF(256), 114 unknowns.
struct PayloadSolver {
    static constexpr uint32_t kColumns = 114;
    static constexpr uint32_t kRowCapacity = 136;

    uint32_t columnCount = kColumns;
    uint32_t rowCount = 0;
    uint32_t rowCapacity = kRowCapacity;
    std::unique_ptr<uint8_t[]> coefficients;   // rowCapacity x columnCount
    std::unique_ptr<uint8_t[]> rightHandSide;  // rowCapacity

    bool Allocate();
    // Appends the block's 15 equations, eliminates and, when complete, solves:
    // 0 (payloadSolved tells whether the CRC matched) or 7.
    uint32_t AddBlock(uint32_t blockIndex, const uint8_t* codedBytes, bool* payloadSolved);
};

// The coefficients of payload block `blockIndex`: 15 rows of 114 bytes.
void PayloadBlockCoefficients(uint32_t blockIndex, uint8_t* out);

class HCImagePerspectiveReader {
public:
    struct SingleFrameDetectorResult {
        bool payloadBlockFound = false;
        float blockScale = 0;
    };

    struct InternalDataStructPersp {
        std::unique_ptr<UVPredistortBlockConfig> blockConfig;
        std::unique_ptr<PayloadSolver> solver;
        std::unique_ptr<MultiBlockReader> blockReader;
    };

    HCImagePerspectiveReader(uint32_t height, uint32_t width, uint32_t bytesPerRow, uint32_t scale);
    HCImagePerspectiveReader(const HCImagePerspectiveReader&) = delete;
    HCImagePerspectiveReader& operator=(const HCImagePerspectiveReader&) = delete;

    uint32_t Initialize();
    uint32_t Reset();
    float GetDecoderProgress() const;
    bool IsPayloadReady() const { return payload_ != nullptr; }
    const uint8_t* GetPayloadBytePtr() const { return payload_; }
    uint32_t GetNPayloadBytes() const { return 110; }

    uint32_t ProcessUVFrame(const uint8_t* uvPlane, uint32_t height, uint32_t width, uint32_t bytesPerRow,
                            SingleFrameDetectorResult* result);
    // The form the scanner calls: also refuses (8) a plane shorter than height x bytesPerRow.
    uint32_t ProcessUVFrame(const uint8_t* uvPlane, uint64_t planeBytes, uint32_t height, uint32_t width,
                            uint32_t bytesPerRow, SingleFrameDetectorResult* result);

    // The kernels the next Reset builds the pipeline with: the shipped ones by
    // default, the scalar references for comparison.
    void SetKernels(const DecoderKernelSet& kernels) { kernels_ = &kernels; }

    bool IsReady() const { return ready_; }
    int32_t Scale() const { return scale_; }
    InternalDataStructPersp* DecoderObjects() { return decoderObjects_.get(); }

private:
    bool ready_ = false;
    uint32_t frameHeight_;
    uint32_t frameWidth_;
    uint32_t frameBytesPerRow_;
    int32_t scale_;
    std::unique_ptr<InternalDataStructPersp> decoderObjects_;
    const uint8_t* payload_ = nullptr;
    const DecoderKernelSet* kernels_ = &kShippedKernels;
};
