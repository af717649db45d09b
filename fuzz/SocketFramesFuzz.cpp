// Frames off a socket (32-bit length, binary property list) and the
// connection-service frames inside them, fed in chunks of every size.

#include "fuzz/KQFuzzTarget.h"
#include "platform/core/KQDate.h"
#include "platform/core/KQFormat.h"
#include "platform/ipc/KQQIPCFrame.h"
#include "platform/ipc/KQSocketFrames.h"
#include "platform/testing/KQHostileInputs.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    // The first byte picks how the stream arrives.
    const size_t chunk = 1 + data[0];
    kq::detail::SocketFrameBuffer buffer;
    for (size_t at = 1; at < size; at += chunk) {
        if (!buffer.append(data + at, std::min(chunk, size - at))) return 0;
        for (;;) {
            bool oversized = false;
            auto frame = buffer.next(oversized);
            if (oversized) return 0;
            if (!frame) break;
            // Read strings need not be writable (invalid UTF-8), so no round trip here.
            if (auto message = kq::detail::decodeSocketDictionary(*frame)) (void)KQFormat("%@", *message);
            if (auto call = kq::detail::qipcDecodeFrame(*frame)) KQ_FUZZ_CHECK(call->get("t").isString());
        }
    }
    return 0;
}

namespace {
KQData streamOf(std::initializer_list<KQData> frames, uint8_t chunk = 0xff) {
    KQData out{chunk};
    for (const KQData& f : frames) {
        kq::hostile::putBigEndian(out, f.size(), 4);
        out.insert(out.end(), f.begin(), f.end());
    }
    return out;
}
}  // namespace

std::vector<KQData> kqFuzzSeeds() {
    auto dictionary = [](const KQDictionary& d) { return *kq::detail::encodeSocketDictionary(d); };
    const KQData hello = dictionary({{"op", "hello"}, {"rid", int64_t(1)}, {"services", KQArray{"com.kq.a"}}});
    const KQData call = *kq::detail::qipcEncodeFrame(
        {{"t", "call"}, {"sel", "pingWithReply:"}, {"rid", int64_t(3)}, {"args", KQData{1, 2}}});
    const KQData state = dictionary({{"op", "state"}, {"when", KQDate(1e300)}, {"watches", KQArray{KQDictionary{}}}});
    std::vector<KQData> seeds = {
        streamOf({hello, call}),
        streamOf({state, {}}, 3),
        streamOf({call}, 0),
        // A large frame announced, 16 bytes of it sent.
        KQData{0x10, 0x00, 0x80, 0x00, 0x00, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16},
        streamOf({kq::hostile::nestedBinaryArrays(600, 2)}),
        streamOf({kq::hostile::nestedBinaryArrays(100000)}),
    };
    return seeds;
}
