// The software-update relay's messages from the watch: a binary property
// list dictionary whose archived objects (an error, an update's descriptor,
// a download, its documentation) decode only as their own class. Each object
// that decodes archives again to bytes that decode to the same archive, and
// a message as the logs show it holds no secret and no raw data.

#include "fuzz/KQFuzzTarget.h"
#include "platform/kits/softwareupdate/QWZDefines.h"
#include "platform/kits/softwareupdate/QWZDescriptor.h"
#include "platform/kits/softwareupdate/QWZDocumentation.h"
#include "platform/kits/softwareupdate/QWZDownload.h"
#include "platform/kits/softwareupdate/QWZUtilities.h"
#include "platform/plist/KQPlist.h"

namespace {

void roundTrip(const KQDictionary& message, const char* key, const KQClass* cls) {
    const KQValue object = QWZUnarchivedObjectForKey(message, key, cls);
    if (object.isNil()) return;
    const KQValue once = QWZArchivedDataForObject(object);
    // Text that is not UTF-8 (or holds a NUL) is read but never written, as with any property list.
    if (!once.isData()) return;
    const KQValue back = QWZUnarchivedObjectForKey(KQDictionary{{key, once}}, key, cls);
    KQ_FUZZ_CHECK(!back.isNil() && QWZArchivedDataForObject(back) == once);
}

void checkRedacted(const KQDictionary& redacted) {
    for (const auto& [key, value] : redacted) {
        KQ_FUZZ_CHECK(!value.isData());
        if (key.isString() && (key.stringValue() == QWZPasscodeKey || key.stringValue() == QWZSsoTokenKey))
            KQ_FUZZ_CHECK(value == KQValue("<redacted>"));
        if (value.isDictionary()) checkRedacted(value.dictionaryValue());
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const KQValue decoded = KQPlist::valueFromData(KQData(data, data + size));
    if (!decoded.isDictionary()) return 0;
    const KQDictionary message = decoded.dictionaryValue();
    roundTrip(message, QWZErrorKey, KQError::kqClass());
    roundTrip(message, QWZDescriptorKey, QWZDescriptor::kqClass());
    roundTrip(message, QWZDownloadKey, QWZDownload::kqClass());
    roundTrip(message, QWZDocumentationKey, QWZDocumentation::kqClass());
    checkRedacted(QWZRedactedMessage(message));
    return 0;
}

std::vector<KQData> kqFuzzSeeds() {
    auto descriptor = QWZDescriptor::init();
    descriptor->setProductVersion(std::string("9.1"));
    descriptor->setProductBuildVersion(std::string("21S100"));
    descriptor->setDownloadSize(1 << 20);
    descriptor->setDenialReasons(KQError::errorWithDomain("QWZErrorDomain", 3));
    descriptor->setDocumentation(QWZDocumentation::init());
    const KQDictionary install{{QWZMessageTypeKey, "Install"},
                               {QWZDescriptorKey, QWZArchivedDataForObject(KQValue(descriptor))},
                               {QWZPasscodeKey, "1234"}};
    const KQDictionary progress{{QWZMessageTypeKey, "Progress"},
                                {QWZDownloadKey, QWZArchivedDataForObject(KQValue(QWZDownload::downloadWithDescriptorAndProgress(
                                                     descriptor, nullptr)))}};
    const KQDictionary failed{{QWZErrorKey, QWZArchivedDataForObject(KQValue(KQError::errorWithDomain(
                                               "QWZErrorDomain", 5, KQDictionary{{"KQLocalizedDescription", "no"}})))},
                              {"Nested", KQDictionary{{QWZSsoTokenKey, "t"}}}};
    std::vector<KQData> seeds;
    for (const KQDictionary& message : {install, progress, failed})
        if (auto bytes = KQPlist::dataFromValue(KQValue(message), KQPlistFormat::Binary)) seeds.push_back(*bytes);
    return seeds;
}
