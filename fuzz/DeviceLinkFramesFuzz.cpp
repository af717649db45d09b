// Device-link frames: whatever decodes renders and encodes again to a frame
// that decodes.

#include "fuzz/KQFuzzTarget.h"
#include "platform/core/KQDate.h"
#include "platform/core/KQFormat.h"
#include "platform/devicelink/QLXFrame.h"

using kq::detail::QLXFrame;
using kq::detail::QLXFrameKind;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto frame = kq::detail::decodeFrame(KQData(data, data + size));
    if (!frame) return 0;
    (void)KQFormat("%@ %@ %@", frame->metadata, frame->payload, frame->service);
    // Whatever decodeFrame accepted, encodeFrame must be able to write. The result is checked
    // before it is dereferenced for the second decode, which has to succeed but is not compared
    // field by field.
    auto again = kq::detail::encodeFrame(*frame);
    KQ_FUZZ_CHECK(again);
    KQ_FUZZ_CHECK(kq::detail::decodeFrame(*again));
    return 0;
}

std::vector<KQData> kqFuzzSeeds() {
    std::vector<KQData> seeds;
    QLXFrame protobuf;
    protobuf.kind = QLXFrameKind::Protobuf;
    protobuf.service = "com.kq.test.qlx";
    protobuf.identifier = "5A1D0E2C-0000-4000-8000-00000000A11C";
    protobuf.type = 513;
    protobuf.isResponse = true;
    protobuf.peerResponseIdentifier = "E0E0E0E0-0000-4000-8000-000000000001";
    protobuf.payload = {0x08, 0x96, 0x01};
    // The encoder's optional is dereferenced directly, here and for the two frames below, so a
    // seed frame has to be one that encodeFrame accepts.
    seeds.push_back(*kq::detail::encodeFrame(protobuf));
    QLXFrame resource;
    resource.kind = QLXFrameKind::Resource;
    resource.service = "com.kq.files";
    resource.resourceName = "../../notes.txt";
    resource.priority = 300;
    resource.expectsPeerResponse = true;
    // A date far beyond any calendar and a dictionary inside a list make both the codec and the
    // "%@" rendering walk nested and extreme values.
    resource.metadata = {{"when", KQDate(1e300)},
                         {"list", KQArray{1, "two", KQData{3}, KQDictionary{{"n", -4.5}}}},
                         {"flag", true}};
    seeds.push_back(*kq::detail::encodeFrame(resource));
    // The sparse case: kind, service and identifier are set and the other fields keep their
    // defaults.
    QLXFrame ack;
    ack.kind = QLXFrameKind::Ack;
    ack.service = "s";
    ack.identifier = "i";
    seeds.push_back(*kq::detail::encodeFrame(ack));
    return seeds;
}
