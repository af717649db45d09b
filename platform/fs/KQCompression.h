#pragma once

// A stream compressor in the shape callers of the platform expect: the caller
// points the stream at its source and destination buffers and calls process
// until it answers End. The bytes never leave the process, so the codec is
// ours to choose: zlib's format (deflate with a header and a checksum, so a
// damaged or foreign input is refused rather than inflated into garbage).
//
//   KQCompressionStream s;
//   if (KQCompressionStreamInit(s, KQCompressionStreamOperation::Encode, KQCompressionAlgorithmStream) != OK) ...
//   s.srcPtr = ...; s.srcSize = ...; s.dstPtr = buf; s.dstSize = sizeof buf;
//   KQCompressionStreamProcess(s, KQCompressionStreamFinalize);
//   KQCompressionStreamDestroy(s);
//
// Process consumes source bytes and fills the destination, moving both
// pointers and shrinking both sizes. It answers OK when it needs more room or
// more input (input cut short ends as OK with room left in the destination),
// End once the whole stream has been written (encode: only with the finalize
// flag) or read (decode), Error for a damaged stream or a misuse.

#include <cstddef>
#include <cstdint>

enum class KQCompressionStatus : int32_t {
    OK = 0,
    End = 1,
    Error = -1,
};

enum class KQCompressionStreamOperation : int32_t {
    Encode = 0,
    Decode = 1,
};

// The one algorithm there is.
inline constexpr int32_t KQCompressionAlgorithmStream = 0x801;

// Flags of KQCompressionStreamProcess.
inline constexpr int32_t KQCompressionStreamFinalize = 0x0001;

struct KQCompressionStream {
    uint8_t* dstPtr = nullptr;
    size_t dstSize = 0;
    const uint8_t* srcPtr = nullptr;
    size_t srcSize = 0;
    void* state = nullptr;  // owned; released by KQCompressionStreamDestroy
};

// Error for an unknown algorithm or operation, or when the codec cannot start.
KQCompressionStatus KQCompressionStreamInit(KQCompressionStream& stream, KQCompressionStreamOperation operation,
                                            int32_t algorithm);
KQCompressionStatus KQCompressionStreamProcess(KQCompressionStream& stream, int32_t flags);
// Safe on a stream that failed to start or was destroyed already.
KQCompressionStatus KQCompressionStreamDestroy(KQCompressionStream& stream);
