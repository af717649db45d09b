// The face sync's change records from the watch and their payloads: the
// first byte picks the decoder, the rest is its input. Whatever decodes
// and encodes again decodes again, to the same where the payload has a
// plain value.

#include "faces/sync/QELDSyncMessage.h"
#include "fuzz/KQFuzzTarget.h"
#include "platform/archive/KQKeyedArchiver.h"

namespace {

// Feeds each input to one of six decoders and traps when something that decoded does not survive
// another trip through its encoder. The entry point takes the first byte modulo kDecoders, so
// kDecoders has to stay last; a byte of 7 gives 1, which is kFaceJSON. Whole messages go through
// archived() and unarchived(), payloads through the QELDSync encode and decode functions. The
// seeds start with the same enum values, so reordering the enum changes what a saved input means.
enum Decoder : uint8_t { kMessage, kFaceJSON, kSelectedUUID, kUUIDList, kSampleData, kTemplate, kDecoders };

// A refusal by the archiver becomes empty bytes. The target traps on that for a decoded message,
// while seed() just appends nothing.
KQData archived(const std::shared_ptr<QELDSyncMessage>& message) {
    return KQKeyedArchiver::archivedDataWithRootObjectRequiringSecureCoding(KQValue(message), true).value_or(KQData{});
}

// A null result is an ordinary rejection for the fuzzer's own bytes, but a finding for bytes that
// archived() has just written.
std::shared_ptr<QELDSyncMessage> unarchived(const KQData& bytes) {
    return KQKeyedUnarchiver::unarchivedObjectOfClass(QELDSyncMessage::kqClass(), bytes).objectAs<QELDSyncMessage>();
}

KQData seed(Decoder decoder, const std::optional<KQData>& bytes) {
    KQData out{decoder};
    // When an encoder gives nothing, the seed is the decoder byte alone, which is still a valid
    // input with an empty payload.
    if (bytes) out.insert(out.end(), bytes->begin(), bytes->end());
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    kqFuzzUsePrivateRoot();
    // The first byte must exist before data[0] is read; with size 1 the payload is simply empty.
    if (size == 0) return 0;
    const KQData bytes(data + 1, data + size);
    switch (data[0] % kDecoders) {
    case kMessage:
        // Every message that decodes archives again (text no archive holds does not decode).
        if (auto message = unarchived(bytes)) {
            const KQData again = archived(message);
            KQ_FUZZ_CHECK(!again.empty());
            auto back = unarchived(again);
            // The null test comes first, so a failed second decode traps here and the fields are
            // not read through a null pointer.
            KQ_FUZZ_CHECK(back && back->messageType() == message->messageType() && back->faceUUID() == message->faceUUID() &&
                          back->payloadData() == message->payloadData() &&
                          back->complicationClientID() == message->complicationClientID() &&
                          back->complicationFamily() == message->complicationFamily());
        }
        break;
    case kFaceJSON:
        (void)QELDSyncDecodeFaceJSON(bytes, std::nullopt);
        break;
    case kSelectedUUID:
        // Both sides of the comparison are optionals, so a second decode that yields nothing also
        // counts as a difference.
        if (auto uuid = QELDSyncDecodeSelectedUUID(bytes)) KQ_FUZZ_CHECK(QELDSyncDecodeSelectedUUID(QELDSyncEncodeSelectedUUID(*uuid)) == uuid);
        break;
    case kUUIDList:
        if (auto list = QELDSyncDecodeUUIDList(bytes)) {
            auto again = QELDSyncEncodeUUIDList(*list);
            // Unlike samples and templates, a list that decoded must encode, so a missing result
            // traps before it is dereferenced.
            KQ_FUZZ_CHECK(again && QELDSyncDecodeUUIDList(*again) == list);
        }
        break;
    case kSampleData:
        if (auto sample = QELDSyncDecodeSampleData(bytes)) {
            // Not every decoded sample archives again (a template the archiver refuses).
            if (auto again = QELDSyncEncodeSampleData(sample)) KQ_FUZZ_CHECK(QELDSyncDecodeSampleData(*again));
        }
        break;
    case kTemplate:
        if (auto sampleTemplate = QELDSyncDecodeTemplate(bytes)) {
            if (auto again = QELDSyncEncodeTemplate(sampleTemplate)) KQ_FUZZ_CHECK(QELDSyncDecodeTemplate(*again));
        }
        break;
    }
    return 0;
}

std::vector<KQData> kqFuzzSeeds() {
    // Seeds are built before the first input runs, so the private root has to be set up here too;
    // later calls in the process change nothing.
    kqFuzzUsePrivateRoot();
    const KQUUID a = *KQUUID::initWithUUIDString("00000001-0000-4000-8000-000000000000");
    const KQUUID b = *KQUUID::initWithUUIDString("00000002-0000-4000-8000-000000000000");
    auto face = QELFace::faceWithStyle(3);
    auto configuration = QELFaceConfiguration::init();
    configuration->setOptionForName("blue", "color");
    face->applyConfiguration(*configuration);
    auto sampleTemplate = ZLVComplicationTemplate::templateWithFamilyTexts(ZLVComplicationFamily::GridSmall, {{"body", "72"}});
    auto sample = QELComplicationSampleData::initWithSupportedFamilies({ZLVComplicationFamily::GridSmall});
    sample->setTemplateForFamily(sampleTemplate, ZLVComplicationFamily::GridSmall);

    auto selected = QELDSyncMessage::messageOfTypeWithFaceUUID(QELDSyncMessageTypeSelectedFace, a);
    selected->setPayloadData(QELDSyncEncodeSelectedUUID(a));
    auto complication = QELDSyncMessage::messageOfTypeWithComplicationClientIdFamily(
        QELDSyncMessageTypeComplicationSampleData, std::string("com.example.c"), 2);
    complication->setPayloadData(QELDSyncEncodeSampleData(sample));
    complication->setProgress(0.5);
    return {
        seed(kMessage, archived(selected)),
        seed(kMessage, archived(complication)),
        seed(kMessage, archived(QELDSyncMessage::messageOfType(QELDSyncMessageTypeReset))),
        seed(kFaceJSON, QELDSyncEncodeFaceJSON(face)),
        seed(kSelectedUUID, QELDSyncEncodeSelectedUUID(b)),
        seed(kUUIDList, QELDSyncEncodeUUIDList({a, b})),
        seed(kSampleData, QELDSyncEncodeSampleData(sample)),
        seed(kTemplate, QELDSyncEncodeTemplate(sampleTemplate)),
    };
}
