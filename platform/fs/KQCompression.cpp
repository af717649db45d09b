/*
 * Streams bytes through zlib in either direction, keeping the z_stream behind the state pointer of
 * the caller's stream. Init allocates a StreamState and starts deflate or inflate on it; process
 * copies the caller's pointers and sizes into zlib, runs it and writes the progress back; destroy
 * ends the zlib side and frees the state. Process therefore needs a successful init first, and the
 * direction chosen there picks the zlib calls in the later steps.
 */
#include "platform/fs/KQCompression.h"

#include <zlib.h>

#include <algorithm>
#include <limits>
#include <new>

namespace {

struct StreamState {
    z_stream z{};
    KQCompressionStreamOperation operation = KQCompressionStreamOperation::Encode;
    // Set once zlib reports the end of the stream, so that further calls answer End without
    // touching zlib or the caller's buffers.
    bool ended = false;
};

// zlib counts in 32-bit units; longer buffers are fed in slices.
constexpr size_t kSlice = std::numeric_limits<uInt>::max();

}  // namespace

KQCompressionStatus KQCompressionStreamInit(KQCompressionStream& stream, KQCompressionStreamOperation operation,
                                            int32_t algorithm) {
    // Clears the stream without releasing its state, so a live stream has to be destroyed before
    // it is started again. Every error return below leaves state null.
    stream = KQCompressionStream{};
    if (algorithm != KQCompressionAlgorithmStream) return KQCompressionStatus::Error;
    if (operation != KQCompressionStreamOperation::Encode && operation != KQCompressionStreamOperation::Decode)
        return KQCompressionStatus::Error;
    auto* state = new (std::nothrow) StreamState();
    if (!state) return KQCompressionStatus::Error;
    state->operation = operation;
    int rc = operation == KQCompressionStreamOperation::Encode ? deflateInit(&state->z, Z_DEFAULT_COMPRESSION)
                                                               : inflateInit(&state->z);
    if (rc != Z_OK) {
        delete state;
        return KQCompressionStatus::Error;
    }
    stream.state = state;
    return KQCompressionStatus::OK;
}

KQCompressionStatus KQCompressionStreamProcess(KQCompressionStream& stream, int32_t flags) {
    auto* state = static_cast<StreamState*>(stream.state);
    if (!state) return KQCompressionStatus::Error;
    if (state->ended) return KQCompressionStatus::End;
    if ((stream.srcSize && !stream.srcPtr) || (stream.dstSize && !stream.dstPtr)) return KQCompressionStatus::Error;
    const bool encode = state->operation == KQCompressionStreamOperation::Encode;
    const bool finalize = (flags & KQCompressionStreamFinalize) != 0;
    z_stream& z = state->z;
    for (;;) {
        // Given enough output room, a 4294967300-byte source goes in as 4294967295 bytes and then
        // 5; when finalizing, only the second slice is passed with Z_FINISH.
        const uInt inSlice = static_cast<uInt>(std::min(stream.srcSize, kSlice));
        const uInt outSlice = static_cast<uInt>(std::min(stream.dstSize, kSlice));
        z.next_in = const_cast<Bytef*>(stream.srcPtr);
        z.avail_in = inSlice;
        z.next_out = stream.dstPtr;
        z.avail_out = outSlice;
        // Finish only once the last slice of input is in.
        const int flush = encode && finalize && inSlice == stream.srcSize ? Z_FINISH : Z_NO_FLUSH;
        const int rc = encode ? deflate(&z, flush) : inflate(&z, Z_NO_FLUSH);
        const size_t used = inSlice - z.avail_in;
        const size_t written = outSlice - z.avail_out;
        stream.srcPtr = stream.srcPtr ? stream.srcPtr + used : nullptr;
        stream.srcSize -= used;
        stream.dstPtr = stream.dstPtr ? stream.dstPtr + written : nullptr;
        stream.dstSize -= written;
        if (rc == Z_STREAM_END) {
            state->ended = true;
            return KQCompressionStatus::End;
        }
        // Z_BUF_ERROR only says no progress was possible: more room or more input is needed.
        if (rc != Z_OK && rc != Z_BUF_ERROR) return KQCompressionStatus::Error;
        if (stream.dstSize == 0 || stream.srcSize == 0) return KQCompressionStatus::OK;
        // zlib moved nothing in either direction, so another round with the same buffers would
        // spin forever.
        if (used == 0 && written == 0) return KQCompressionStatus::OK;
    }
}

KQCompressionStatus KQCompressionStreamDestroy(KQCompressionStream& stream) {
    auto* state = static_cast<StreamState*>(stream.state);
    if (state) {
        if (state->operation == KQCompressionStreamOperation::Encode)
            deflateEnd(&state->z);
        else
            inflateEnd(&state->z);
        delete state;
    }
    stream = KQCompressionStream{};
    return KQCompressionStatus::OK;
}
