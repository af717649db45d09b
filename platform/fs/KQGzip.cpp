/*
 * Compresses a whole buffer in one zlib stream, growing the output piece by piece until the stream
 * ends. A process-wide one-shot flag can make the next call return nothing.
 */
#include "platform/fs/KQGzip.h"

#include <zlib.h>

#include <atomic>

namespace {
std::atomic<bool> failNextStart{false};
constexpr size_t kPiece = 16384;
}  // namespace

void KQGzipFailNextStartForTesting() { failNextStart = true; }

std::optional<KQData> KQGzipCompress(const KQData& input) {
    if (failNextStart.exchange(false)) return std::nullopt;
    z_stream z{};
    if (deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 31, 8, Z_DEFAULT_STRATEGY) != Z_OK) return std::nullopt;
    z.next_in = const_cast<Bytef*>(input.data());
    z.avail_in = static_cast<uInt>(input.size());
    KQData out;
    int status = Z_OK;
    do {
        const size_t at = out.size();
        out.resize(at + kPiece);
        z.next_out = out.data() + at;
        z.avail_out = static_cast<uInt>(kPiece);
        status = deflate(&z, Z_FINISH);
        // Cuts off the unused tail: with 16000 of the 16384 bytes left free, the output grows by
        // 384.
        out.resize(at + kPiece - z.avail_out);
    } while (status == Z_OK || (status == Z_BUF_ERROR && z.avail_out == 0));
    deflateEnd(&z);
    if (status != Z_STREAM_END) return std::nullopt;
    return out;
}
