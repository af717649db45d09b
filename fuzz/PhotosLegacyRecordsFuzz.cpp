// The legacy photos protocol's ten records from older watches.

#include "fuzz/KQFuzzRecords.h"
#include "photos-sync/legacy/ZIVALegacyRecords.h"

namespace {
using Kinds = KQFuzzRecordKinds<ZIVALegacyFullSync, ZIVALegacySyncRequest, ZIVALegacySyncResponse, ZIVALegacyDiskFullRequest,
                                ZIVALegacyAssetRepresentation, ZIVALegacyAsset, ZIVALegacyAssetRequest,
                                ZIVALegacyAssetResponse, ZIVALegacyGlimraVideoRequest, ZIVALegacyGlimraVideoResponse>;
}  // namespace

// The same Kinds list serves run here and seed below, so a record type added to it also needs a
// filled example among the seeds.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Kinds::run(data, size);
    // libFuzzer reads 0 as a normal run; -1 would keep the input out of the corpus.
    return 0;
}

// Builds one filled record for each type in Kinds. Inner records are filled before an outer one
// takes them (fullSync into syncResponse, representation into asset, asset into assetResponse), so
// the seeds hold the full content whether or not a setter copies.
std::vector<KQData> kqFuzzSeeds() {
    // The result is dereferenced unchecked, so this text must stay a well-formed UUID.
    const KQUUID uuid = *KQUUID::initWithUUIDString("00000001-0000-4000-8000-000000000000");
    const KQData uuidBytes(uuid.bytes().begin(), uuid.bytes().end());
    auto fullSync = ZIVALegacyFullSync::init();
    // Two entries, matched by two dates below; repeating one UUID also puts a duplicate in the
    // array.
    fullSync->setAssetUUIDArray({uuid, uuid});
    // One date has a fraction and one is negative; both numbers are exact in binary floating
    // point.
    fullSync->setModificationDatesAsDates({KQDate(1000.25), KQDate(-5)});
    auto syncRequest = ZIVALegacySyncRequest::init();
    syncRequest->setLastSyncHash(KQData{1, 2, 3});
    syncRequest->setGlimraSupported(true);
    auto syncResponse = ZIVALegacySyncResponse::init();
    syncResponse->setSync(fullSync);
    auto diskFull = ZIVALegacyDiskFullRequest::init();
    diskFull->setMissingPhotosCount(7);
    auto representation = ZIVALegacyAssetRepresentation::init();
    representation->setImage(KQData{0xff, 0xd8, 0xff});
    representation->setOrientation(6);
    representation->setMetadataDictionary(KQDictionary{{"w", 10}});
    auto asset = ZIVALegacyAsset::init();
    asset->setUuid(uuidBytes);
    asset->setIndex(3);
    asset->setRepresentation(representation);
    asset->setCreationDateAsDate(KQDate(12.5));
    auto assetRequest = ZIVALegacyAssetRequest::init();
    assetRequest->setUuid(uuidBytes);
    assetRequest->setUrl(std::string("assets-library://asset/1"));
    assetRequest->setProgress(1);
    assetRequest->setProgressTotal(2);
    auto assetResponse = ZIVALegacyAssetResponse::init();
    assetResponse->setAsset(asset);
    auto videoRequest = ZIVALegacyGlimraVideoRequest::init();
    videoRequest->setUuid(uuidBytes);
    auto videoResponse = ZIVALegacyGlimraVideoResponse::init();
    videoResponse->setSuccess(true);
    // Same order as the Kinds list, which makes a forgotten type easy to spot.
    return {Kinds::seed(*fullSync),       Kinds::seed(*syncRequest),  Kinds::seed(*syncResponse),
            Kinds::seed(*diskFull),       Kinds::seed(*representation), Kinds::seed(*asset),
            Kinds::seed(*assetRequest),   Kinds::seed(*assetResponse), Kinds::seed(*videoRequest),
            Kinds::seed(*videoResponse)};
}
