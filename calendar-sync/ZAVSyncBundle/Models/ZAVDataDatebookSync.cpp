/*
 * Compresses and decompresses whole byte buffers in memory. Both directions share one loop that
 * drains the platform's stream through a fixed buffer until the stream reports its end, and they
 * differ only in operation, flags and log texts. Compression also logs how much it saved.
 */
#include "calendar-sync/ZAVSyncBundle/Models/ZAVDataDatebookSync.h"

#include <array>

#include "calendar-sync/ZAVSyncBundle/Models/ZAVEnvelopeLog.h"
#include "platform/fs/KQCompression.h"

namespace {

const KQLogHandle& phoneLog() { return kq::detail::calendarEnvelopeLog(); }

constexpr size_t kBufferSize = 4096;

// One pass of the stream over `data` through a fixed buffer. Room left with
// status OK means the stream wants input it will never get: a failure.
std::optional<KQData> run(const KQData& data, KQCompressionStreamOperation operation, int32_t flags,
                          const char* initFailed, const char* processFailed) {
    KQData output;
    if (operation == KQCompressionStreamOperation::Decode) output.reserve(kBufferSize);
    KQCompressionStream stream;
    if (KQCompressionStreamInit(stream, operation, KQCompressionAlgorithmStream) != KQCompressionStatus::OK) {
        KQLogError(phoneLog(), initFailed);
        return std::nullopt;
    }
    // The whole input is handed over once and the loop never refills it; only the destination is
    // reset on each round.
    stream.srcPtr = data.data();
    stream.srcSize = data.size();
    std::array<uint8_t, kBufferSize> buffer;
    for (;;) {
        stream.dstPtr = buffer.data();
        stream.dstSize = buffer.size();
        const KQCompressionStatus status = KQCompressionStreamProcess(stream, flags);
        // The stream lowers dstSize by what it wrote: with 96 bytes left free of 4096, used is
        // 4000.
        const size_t used = buffer.size() - stream.dstSize;
        // A full buffer with status OK means more output may be pending, so go round again: 10000
        // bytes of output take two full rounds and a last one of 1808.
        if (status == KQCompressionStatus::OK && stream.dstSize == 0) {
            output.insert(output.end(), buffer.begin(), buffer.end());
            continue;
        }
        if (status == KQCompressionStatus::End) {
            output.insert(output.end(), buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(used));
            // Once initialized, the stream must be destroyed on both ways out of the loop; a
            // failed init returns earlier, with nothing to destroy.
            KQCompressionStreamDestroy(stream);
            return output;
        }
        KQLogError(phoneLog(), processFailed);
        KQCompressionStreamDestroy(stream);
        return std::nullopt;
    }
}

}  // namespace

std::optional<KQData> ZAVSqueeze(const KQData& data) {
    auto output = run(data, KQCompressionStreamOperation::Encode, KQCompressionStreamFinalize,
                      "ZAVSqueeze failed to initialize", "ZAVSqueeze failed to compress");
    if (output) {
        // Empty input would divide by zero, so it counts as 0. Shrinking 1000 bytes to 250 logs
        // 75.0%, and output larger than the input logs a negative figure.
        const double saving = data.empty() ? 0.0
                                           : (static_cast<double>(data.size()) - static_cast<double>(output->size())) /
                                                 static_cast<double>(data.size()) * 100.0;
        KQLogDefault(phoneLog(), "Compressed ICS %d->%d %.01f%%", static_cast<int>(data.size()),
                     static_cast<int>(output->size()), saving);
    }
    return output;
}

std::optional<KQData> ZAVFluff(const KQData& data) {
    return run(data, KQCompressionStreamOperation::Decode, 0, "ZAVFluff failed to initialize",
               "ZAVFluff failed to uncompress");
}
