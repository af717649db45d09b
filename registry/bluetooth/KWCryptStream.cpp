/*
 * Runs a whole input stream through one cipher in place, chunk by chunk, and passes the result to
 * the output.
 */
#include "registry/bluetooth/KWCryptStream.h"

#include <vector>

#include "platform/security/KQCrypto.h"
#include "registry/bluetooth/KWMigrationKeyConstants.h"

int KWCryptStream(KQInputStream& input, KQOutputStream& output, const uint8_t* key32) {
    const auto& counter = KWMigrationKeyConstants::kInitialCounterBlock;
    // Made once outside the loop, so the counter runs on from chunk to chunk.
    auto cipher = KQAES256CounterMode::make(key32, KQCrypto::kAES256KeyLength, counter.data(), counter.size());
    if (!cipher) return KWCryptStreamIOError;
    std::vector<uint8_t> buffer(KWCryptStreamChunkLength);
    for (;;) {
        long got = input.read(buffer.data(), buffer.size());
        if (got <= 0) return 0;
        if (!cipher->transform(buffer.data(), size_t(got))) return KWCryptStreamIOError;
        size_t done = 0;
        // The output may take fewer bytes than offered: if 16384 are offered and 10000 taken, the
        // next turn offers the remaining 6384.
        while (done < size_t(got)) {
            long wrote = output.write(buffer.data() + done, size_t(got) - done);
            if (wrote <= 0) return KWCryptStreamIOError;
            done += size_t(wrote);
        }
    }
}
