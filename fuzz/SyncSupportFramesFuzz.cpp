// Sync-support message frames (type and payload behind 32-bit lengths):
// whatever decodes frames again to the same message.

#include "fuzz/KQFuzzTarget.h"
#include "sync-support/JYWMessaging.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto message = JYWMessaging::_makeMessageFromWireData(KQData(data, data + size));
    if (!message) return 0;
    KQ_FUZZ_CHECK(message->data() && message->data()->size() <= size);
    auto again = JYWMessaging::_makeWireMessageTypeContent(message->msgType(), message->data());
    KQ_FUZZ_CHECK(again);
    auto back = JYWMessaging::_makeMessageFromWireData(*again);
    KQ_FUZZ_CHECK(back && back->data() == message->data());
    // A type that is not UTF-8 is read as none, and none is written as empty.
    if (message->msgType()) KQ_FUZZ_CHECK(back->msgType() == message->msgType());
    return 0;
}

std::vector<KQData> kqFuzzSeeds() {
    std::vector<KQData> seeds;
    const std::pair<std::optional<std::string>, std::optional<KQData>> samples[] = {
        {"com.kq.sync.hello", KQData{1, 2, 3, 4}},
        {"", KQData{}},
        {std::nullopt, KQData(300, 0x41)},
        {"t\xc3\xa9", std::nullopt},
    };
    for (const auto& [type, content] : samples)
        if (auto frame = JYWMessaging::_makeWireMessageTypeContent(type, content)) seeds.push_back(*frame);
    // Lengths that run past the end.
    seeds.push_back(KQData{0xff, 0xff, 0xff, 0x7f, 'a'});
    seeds.push_back(KQData{0x01, 0, 0, 0, 'a', 0xff, 0xff, 0xff, 0xff});
    return seeds;
}
