// The contacts session's sync objects from the watch, through both protocol
// versions' decoders: whatever decodes keeps its type, and an envelope that
// decodes encodes again to one that does.

#include "contacts-sync/ZNTPBSyncObject.h"
#include "contacts-sync/ZNTSyncSession.h"
#include "fuzz/KQFuzzTarget.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const KQData bytes(data, data + size);
    ZNTSerializer serializer;
    if (auto change = serializer.changeFromDataOfType(bytes, 3)) KQ_FUZZ_CHECK(change->changeType() == 3);
    if (auto change = serializer.decodeChangeDataFromProtocolVersionOfType(bytes, 1, 1))
        KQ_FUZZ_CHECK(change->changeType() == 2);
    if (auto container = ZNTSyContainer::initWithData(bytes)) {
        KQ_FUZZ_CHECK(container->pbObject());
        KQ_FUZZ_CHECK(ZNTSyContainer::initWithData(container->pbObject()->data()));
    }
    return 0;
}

std::vector<KQData> kqFuzzSeeds() {
    auto favorites = ZNTPBSyncObject::init();
    favorites->setFavoritesSyncObject(ZNTPBFavoritesSyncObject::init());
    return {favorites->data(), ZNTPBSyncObject::init()->data(), KQData{0x0a, 0x05, 0x0a, 0x03, 'a', 'b', 'c'},
            KQData{0x12, 0xff, 0xff, 0xff, 0xff, 0x0f}};
}
