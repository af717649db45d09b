// The camera proxy's frames from the watch: the first byte says request
// (even) or response (odd); the frame's body reads as the record its message
// id maps to. A frame writes back to its very bytes, and a record that reads
// writes bytes that read back to the same bytes.

#include "devicelink-requests/ZEKRecords.h"
#include "fuzz/KQFuzzTarget.h"
#include "remote-camera/JORemoteCameraMessages.h"

namespace {

const KQClass* recordClass(uint16_t messageID, bool response) {
    for (const auto& m : JORemoteCameraMessageMappings())
        if (m.messageID == messageID) return response ? m.response : m.request;
    return nullptr;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const bool response = data[0] % 2 == 1;
    const KQData bytes(data + 1, data + size);
    const auto frame = response ? ZEKParseResponseFrame(bytes) : ZEKParseRequestFrame(bytes);
    if (!frame) {
        KQ_FUZZ_CHECK(bytes.size() < (response ? 2u : 3u));
        return 0;
    }
    KQ_FUZZ_CHECK((response ? ZEKResponseFrame(frame->messageID, frame->body)
                            : ZEKRequestFrame(frame->messageID, frame->priority, frame->body)) == bytes);
    const KQClass* cls = recordClass(frame->messageID, response);
    auto record = ZEKDecodeMessage(cls, frame->body);
    if (!record) return 0;
    (void)record->dictionaryRepresentation();
    const KQData once = record->data();
    auto back = ZEKDecodeMessage(cls, once);
    KQ_FUZZ_CHECK(back && back->data() == once);
    return 0;
}

std::vector<KQData> kqFuzzSeeds() {
    auto framed = [](bool response, uint16_t id, const KQData& body) {
        return kqFuzzSeedChoosing(response ? 1 : 0, response ? ZEKResponseFrame(id, body) : ZEKRequestFrame(id, 1, body));
    };
    auto zoom = JOSetZoomRequest::init();
    zoom->setZoomAmount(2.5f);
    auto state = JOCameraStateChangedRequest::init();
    state->setFlashMode(JOCameraModeAuto);
    state->setCapturing(true);
    auto burst = JOEndBurstCaptureResponse::init();
    burst->setNumberOfPhotos(12);
    return {framed(false, JOMessageIDSetZoom, zoom->data()), framed(false, JOMessageIDCameraStateChanged, state->data()),
            framed(true, JOMessageIDEndBurstCapture, burst->data()), framed(false, JOMessageIDOpenCamera, KQData{}),
            framed(true, 999, KQData{1, 2, 3})};
}
