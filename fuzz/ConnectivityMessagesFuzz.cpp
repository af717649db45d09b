// The connectivity daemon's wire messages, the type-9 user-info transfer
// (also the form of a user-info file on the link) and the user info inside
// it: whatever reads as a message writes bytes that read back to an equal
// message.

#include <functional>
#include <memory>

#include "fuzz/KQFuzzTarget.h"
#include "platform/kits/connectivity/JVContentFiles.h"
#include "platform/plist/KQPlist.h"
#include "watchapp-connectivity/messages/JVDProtoMessages.h"

namespace {

template <class T>
void roundTrip(const KQData& bytes) {
    auto message = T::initWithData(bytes);
    if (!message) return;
    auto back = T::initWithData(message->data());
    KQ_FUZZ_CHECK(back && back->isEqual(*message) && back->hash() == message->hash());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    KQData bytes(data, data + size);
    roundTrip<JVDProtoMessageRequest>(bytes);
    roundTrip<JVDProtoMessageResponse>(bytes);
    roundTrip<JVDProtoApplicationContext>(bytes);
    roundTrip<JVDProtoDaemonClientsInformation>(bytes);
    roundTrip<JVDProtoFirstUnlockState>(bytes);
    roundTrip<JVDProtoFirstUnlockAck>(bytes);
    roundTrip<JVDProtoTwinSyncComplicationsStartedAck>(bytes);
    roundTrip<JVDProtoComplicationPing>(bytes);
    roundTrip<JVDProtoDaemonStartedUp>(bytes);
    roundTrip<JVDProtoUserInfoTransfer>(bytes);
    if (auto transfer = JVDProtoUserInfoTransfer::initWithData(bytes); transfer && transfer->clientData()) {
        KQErrorRef error;
        KQ_FUZZ_CHECK(JVIsUserInfoData(*transfer->clientData(), &error) == !error);
    }
    return 0;
}

std::vector<KQData> kqFuzzSeeds() {
    auto request = JVDProtoMessageRequest::init();
    request->setVersion(1);
    request->setClientData(KQData{1, 2, 3});
    request->setExpectsResponse(true);
    request->setIsInUse(false);
    auto response = JVDProtoMessageResponse::init();
    response->setErrorCode(7);
    auto ping = JVDProtoComplicationPing::init();
    ping->setCommunicationID("com.example.app");
    const KQData userInfo =
        KQPlist::dataFromValue(KQDictionary{{"temperature", 21.5}, {"unit", "C"}}, KQPlistFormat::Binary).value_or(KQData{});
    return {request->data(), response->data(), ping->data(),
            JVUserInfoTransferProtobufData(userInfo, "6F9619FF-8B86-D011-B42D-00C04FC964FF"),
            JVUserInfoTransferProtobufData(KQData{'b', 'p', 'l', 'i', 's', 't'}, ""),
            // An unknown group, a fixed32 under a varint field, a length past the end.
            KQData{0x53, 0x08, 0x01, 0x54, 0x0d, 7, 0, 0, 0}, KQData{0x12, 0x7f, 0x61}};
}
