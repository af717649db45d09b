// The screenshot service's messages from the watch: a keyed archive of a
// dictionary (type, image, date) and a recording's first bytes. Whatever
// reads as a message archives back to the same message.

#include "daemons/snapsyncd/SNPSSyncDaemon.h"
#include "fuzz/KQFuzzTarget.h"
#include "platform/archive/KQKeyedArchiver.h"

namespace {

KQData archive(const SNPSMessage& message) {
    KQDictionary values{{"t", message.type}};
    if (message.imageData) values.set("d", *message.imageData);
    if (message.created) values.set("c", *message.created);
    return KQKeyedArchiver::archivedDataWithRootObject(values).value_or(KQData{});
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const KQData bytes(data, data + size);
    (void)SNPSIsScreenRecordingHead(bytes);
    const SNPSMessage message = SNPSDecodeMessage(bytes);
    if (message.error) {
        KQ_FUZZ_CHECK(message.type == 0 && !message.imageData && !message.created);
        return 0;
    }
    const SNPSMessage back = SNPSDecodeMessage(archive(message));
    KQ_FUZZ_CHECK(!back.error && back.type == message.type && back.imageData == message.imageData);
    KQ_FUZZ_CHECK(back.created.has_value() == message.created.has_value());
    return 0;
}

std::vector<KQData> kqFuzzSeeds() {
    SNPSMessage screenshot;
    screenshot.imageData = KQData{0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    screenshot.created = KQDate(12.5);
    SNPSMessage face;
    face.type = int64_t(SNPSMessageType::WatchFace);
    face.imageData = KQData{0xff, 0xd8, 0xff};
    return {archive(screenshot), archive(face), archive(SNPSMessage{}),
            KQData{0, 0, 0, 20, 'f', 't', 'y', 'p', 'q', 't', ' ', ' ', 0, 0, 2, 0, 'q', 't', ' ', ' '}};
}
