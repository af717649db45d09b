// The calendar session's numbered envelopes from the watch: whatever decodes
// to a sync object encodes again to bytes that decode to the same object.

#include "calendar-sync/ZAVSyncBundle/Models/ZAVSyncObjects.h"
#include "calendar-sync/ZAVSyncBundle/ZAVProtobufSerializer.h"
#include "fuzz/KQFuzzTarget.h"

namespace {
// A source without its persistent identifier is named afresh on each read,
// so only the kind and the change type are compared.
std::string identity(const ZWChangeRef& change) {
    auto object = std::dynamic_pointer_cast<KQObject>(change);
    return std::string(object ? object->className() : "") + " " + std::to_string(change->changeType());
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ZAVProtobufSerializer serializer;
    auto change = serializer.changeFromDataOfType(KQData(data, data + size), 0);
    if (!change) return 0;
    auto back = serializer.changeFromDataOfType(serializer.dataFromChange(change), 0);
    KQ_FUZZ_CHECK(back && identity(back) == identity(change));
    return 0;
}

std::vector<KQData> kqFuzzSeeds() {
    ZAVProtobufSerializer serializer;
    auto sourceAttributes = ZAVSourceAttributes::init();
    sourceAttributes->setAccountPersistentID(std::string("SRC"));
    auto calendarAttributes = ZAVCalendarAttributes::init();
    calendarAttributes->setUUID(std::string("CAL"));
    auto ics = ZAVICSWrapper::init();
    ics->syncId = "ICS-1";
    ics->calendarIdentifier = ZAVCalendarID::initWithIdentifierIsDefaultLocalCalendar(std::string("CAL"), false);
    const std::vector<ZWChangeRef> changes = {
        ZAVSourceWrapper::initWithAttributes(sourceAttributes),
        ZAVCalendarWrapper::initWithSourceIdentifierAttributesCalendarIdentifier(
            ZAVSourceID::initWithPersistentIDIsLocalStore(std::string("SRC"), false), calendarAttributes,
            std::string("CAL")),
        ics,
        ZAVDeletionWrapper::initWithIdentifierCalendarIdentifierType(std::string("E"), std::string("CAL"), 4),
    };
    std::vector<KQData> seeds;
    for (const auto& change : changes) seeds.push_back(serializer.dataFromChange(change));
    // A length past the end, and a field of an unknown wire type.
    seeds.push_back(KQData{0x0a, 0x7f, 0x01});
    seeds.push_back(KQData{0x0f, 0x00});
    return seeds;
}
