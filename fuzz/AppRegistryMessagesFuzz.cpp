// The app registry's sync changes from the watch: whatever reads as a record
// writes bytes that read back to a record writing the same bytes (a list
// left empty by strings that did not read is not written, so equality is
// not the check), and an envelope's application wrapper converts (or is
// refused) without harm.

#include "daemons/veskaappregistryd/QIWPBMessages.h"
#include "fuzz/KQFuzzTarget.h"
#include "platform/fs/KQBundle.h"
#include "platform/plist/KQPlist.h"

namespace {

template <class T>
void roundTrip(const KQData& bytes) {
    auto record = T::initWithData(bytes);
    if (!record) return;
    auto back = T::initWithData(record->data());
    KQ_FUZZ_CHECK(back && back->data() == record->data());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    KQData bytes(data, data + size);
    roundTrip<QIWPBProtoBuffMessage>(bytes);
    roundTrip<QIWPBApplicationWrapper>(bytes);
    roundTrip<QIWPBWorkspaceMetadata>(bytes);
    roundTrip<QIWPBLocalizationInfo>(bytes);
    roundTrip<QIWPBApplicationStateWrapper>(bytes);
    QIWZWStoreSerializer serializer;
    auto change = serializer.changeFromDataOfType(bytes, ZWChangeTypeAdd);
    if (auto wrapper = std::dynamic_pointer_cast<QIWPBApplicationWrapper>(change)) {
        auto application = QIJApplicationFromWrapper(*wrapper);
        KQ_FUZZ_CHECK(!application || !application->applicationIdentifier().empty());
    }
    serializer.changeFromDataOfType(bytes, ZWChangeTypeDelete);
    return 0;
}

std::vector<KQData> kqFuzzSeeds() {
    auto wrapper = QIWPBApplicationWrapper::init();
    wrapper->setVersion(1);
    wrapper->setSyncId("com.example.watchapp");
    wrapper->setSparsePlistData(
        *KQPlist::dataFromValue(KQValue(KQDictionary{{KQBundleIdentifierKey, "com.example.watchapp"}}), KQPlistFormat::Binary));
    auto localization = QIWPBLocalizationInfo::init();
    localization->setLocalization("en");
    localization->addKey("CFName");
    localization->addLocalizedValue("Example");
    wrapper->addLocalizationInfo(localization);
    wrapper->addAppTags("hidden");
    auto state = QIWPBApplicationStateWrapper::init();
    state->setIsRestricted(true);
    wrapper->setAppState(state);
    wrapper->setSupportsForegroundApplication(false);
    auto metadata = QIWPBWorkspaceMetadata::init();
    metadata->setSequenceNumber(4);
    metadata->setUUID("0C6D6E0B-5B1E-4F7A-9E55-6A2D0B1C0A11");
    return {*QIWZWStoreSerializer::dataWithZWObject(wrapper), *QIWZWStoreSerializer::dataWithZWObject(metadata),
            // Unused fields 9 and 10, an over-long varint, a sub-record cut short.
            KQData{0x48, 0x01, 0x52, 0x00, 0x38, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0x01},
            KQData{0x0a, 0x05, 0x5a, 0x03, 0x08}};
}
