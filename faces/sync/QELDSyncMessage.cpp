/*
 * Builds, archives and describes the change records of the face sync, and turns their payloads
 * into bytes and back. A sender makes a message through a factory, fills its payload with one of
 * the encoders and archives it; the receiver restores it with initWithCoder and hands the payload
 * to the matching decoder. The message does not look into its payload, so messageType_ has to tell
 * the receiver which decoder fits. The two decoders that unpack archives wait for an asynchronous
 * completion and block the calling thread meanwhile.
 */
#include "faces/sync/QELDSyncMessage.h"

#include "faces/sync/QELDFaceArchive.h"
#include "platform/archive/KQKeyedArchiver.h"
#include "platform/core/KQException.h"
#include "platform/core/KQFormat.h"
#include "platform/core/KQString.h"
#include "platform/dispatch/KQSemaphore.h"
#include "platform/fs/KQFileManager.h"
#include "platform/fs/KQPlistCodec.h"
#include "platform/kits/faces/QELDefines.h"
#include "platform/plist/KQJSON.h"

KQ_REGISTER_SECURE_CODING(QELDSyncMessage)

namespace {

KQLogHandle logSync() { return QELLoggingObjectForDomain(5); }

// The placeholder is more than log text: objectIdentifier uses it too, so changing it changes the
// identifiers of messages without a client.
std::string orNull(const std::optional<std::string>& text) { return text.value_or("(null)"); }

}  // namespace

// Plain new is used because the constructor is protected and out of reach for make_shared. The
// type is not checked; a value outside the enum is kept and later gets the identifier "unknown"
// and the change type update.
std::shared_ptr<QELDSyncMessage> QELDSyncMessage::messageOfType(int64_t type) {
    auto message = std::shared_ptr<QELDSyncMessage>(new QELDSyncMessage());
    message->messageType_ = type;
    return message;
}

std::shared_ptr<QELDSyncMessage> QELDSyncMessage::messageOfTypeWithFaceUUID(int64_t type,
                                                                            const std::optional<KQUUID>& uuid) {
    auto message = messageOfType(type);
    message->faceUUID_ = uuid;
    return message;
}

std::shared_ptr<QELDSyncMessage> QELDSyncMessage::messageOfTypeWithComplicationClientIdFamily(
    int64_t type, const std::optional<std::string>& clientIdentifier, std::optional<int64_t> family) {
    auto message = messageOfType(type);
    message->complicationClientID_ = clientIdentifier;
    message->complicationFamily_ = family;
    return message;
}

// A field that is missing or of the wrong class leaves its optional empty, and progress falls back
// to 0.0, so a sparse archive still gives a message. The client identifier's text is the one thing
// that makes the whole message null.
std::shared_ptr<QELDSyncMessage> QELDSyncMessage::initWithCoder(KQCoder& coder) {
    auto message = messageOfType(coder.decodeInt64ForKey("messageType"));
    KQValue uuid = coder.decodeObjectOfClassForKey(KQValueClasses::uuid(), "faceUUID");
    if (uuid.isUUID()) message->faceUUID_ = uuid.uuidValue();
    KQValue payload = coder.decodeObjectOfClassForKey(KQValueClasses::data(), "payload");
    if (payload.isData()) message->payloadData_ = payload.dataValue();
    KQValue progress = coder.decodeObjectOfClassForKey(KQValueClasses::number(), "progress");
    message->progress_ = progress.isNumber() ? progress.doubleValue() : 0.0;
    KQValue client = coder.decodeObjectOfClassForKey(KQValueClasses::string(), "complicationClientID");
    // A client identifier no archive can hold again is refused here, as writing would refuse it.
    if (client.isString() && !KQPlistCanHoldText(client.stringValue())) return nullptr;
    if (client.isString()) message->complicationClientID_ = client.stringValue();
    KQValue family = coder.decodeObjectOfClassForKey(KQValueClasses::number(), "complicationFamily");
    if (family.isNumber()) message->complicationFamily_ = family.integerValue();
    return message;
}

// An empty optional writes no key at all, which initWithCoder reads back as empty. Progress goes
// out as a number object, not a raw double, because the reader asks for an object of the number
// class. Keys here and there must stay identical.
void QELDSyncMessage::encodeWithCoder(KQCoder& coder) const {
    coder.encodeInt64ForKey(messageType_, "messageType");
    if (faceUUID_) coder.encodeObjectForKey(KQValue(*faceUUID_), "faceUUID");
    if (payloadData_) coder.encodeObjectForKey(KQValue(*payloadData_), "payload");
    coder.encodeObjectForKey(KQValue(progress_), "progress");
    if (complicationClientID_) coder.encodeObjectForKey(KQValue(*complicationClientID_), "complicationClientID");
    if (complicationFamily_) coder.encodeObjectForKey(KQValue(*complicationFamily_), "complicationFamily");
}

std::string QELDSyncMessage::description() const {
    return KQFormat("type=%@, faceUUID=%@, complicationClientID=%@, complicationFamily=%@", std::to_string(messageType_),
                    faceUUID_ ? faceUUID_->UUIDString() : std::string("(null)"), orNull(complicationClientID_),
                    complicationFamily_ ? std::to_string(*complicationFamily_) : std::string("(null)"));
}

// Names the thing a change is about, not the change: adding, configuring and removing one face all
// give the same UUID text. Selection and order exist once per library, so they have fixed names.
std::string QELDSyncMessage::objectIdentifier() const {
    auto face = [&] { return faceUUID_ ? faceUUID_->UUIDString() : std::string("(null)"); };
    switch (messageType_) {
    case QELDSyncMessageTypeAddFace:
    case QELDSyncMessageTypeFaceConfiguration:
    case QELDSyncMessageTypeFaceResources:
    case QELDSyncMessageTypeRemoveFace:
    case QELDSyncMessageTypeUpgradeFace: return face();
    case QELDSyncMessageTypeSelectedFace: return "face-selection";
    case QELDSyncMessageTypeFaceOrder: return "face-order";
    case QELDSyncMessageTypeComplicationSampleData:
    case QELDSyncMessageTypeRemoveComplicationClient: return orNull(complicationClientID_);
    // Templates are kept apart per family: client "abc" with family 3 gives "abc-3", and without a
    // family "abc-(null)".
    case QELDSyncMessageTypeComplicationTemplate:
        return KQFormat("%@-%@", orNull(complicationClientID_),
                        complicationFamily_ ? std::to_string(*complicationFamily_) : std::string("(null)"));
    default: return "unknown";
    }
}

// Only one type adds and two delete; everything else, including a reset and unknown types, counts
// as an update.
int32_t QELDSyncMessage::changeType() const {
    switch (messageType_) {
    case QELDSyncMessageTypeAddFace: return ZWChangeTypeAdd;
    case QELDSyncMessageTypeRemoveFace:
    case QELDSyncMessageTypeRemoveComplicationClient: return ZWChangeTypeDelete;
    default: return ZWChangeTypeUpdate;
    }
}

// ---- payloads -------------------------------------------------------------------------

std::optional<KQData> QELDSyncEncodeFaceArchive(const std::shared_ptr<QELFace>& face) {
    return QELDZippedDataForFace(face);
}

// Turns the callback interface into a plain return by waiting on a semaphore. The caller must not
// occupy a thread or queue that the completion needs, or the wait never ends. The unpacked folder
// is not removed here; its path is returned with the face.
std::pair<std::shared_ptr<QELFace>, std::optional<std::string>> QELDSyncDecodeFaceArchive(
    const KQData& data, const std::optional<KQUUID>& deviceUUID) {
    struct Result {
        std::shared_ptr<QELFace> face;
        std::optional<std::string> folder;
    };
    // Held by shared pointer, like the semaphore, so the handler's copy keeps both alive even if
    // this function returns while signal is still finishing.
    auto result = std::make_shared<Result>();
    auto done = KQSemaphore::create(0);
    auto device = deviceUUID ? ZLVDevice::deviceForVXDeviceUUID(*deviceUUID) : nullptr;
    QELDCreateFaceFromZippedData(data, device, false,
                                 [result, done](const std::shared_ptr<QELFace>& face, const std::optional<std::string>& folder) {
                                     result->face = face;
                                     result->folder = folder;
                                     done->signal();
                                 });
    done->wait();
    return {result->face, result->folder};
}

std::optional<KQData> QELDSyncEncodeFaceJSON(const std::shared_ptr<QELFace>& face) {
    if (!face) return std::nullopt;
    return KQJSON::dataWithValue(face->JSONObjectRepresentation());
}

// Builds a whole face only to take its configuration. A KQException raised by malformed content
// becomes null, the same answer as for bytes that are not JSON. Without a device UUID the face is
// built with a null device.
std::shared_ptr<QELFaceConfiguration> QELDSyncDecodeFaceJSON(const KQData& data,
                                                             const std::optional<KQUUID>& deviceUUID) {
    KQValue json = KQJSON::valueWithData(data);
    if (json.isNil()) return nullptr;
    try {
        auto device = deviceUUID ? ZLVDevice::deviceForVXDeviceUUID(*deviceUUID) : nullptr;
        auto face = QELFace::faceWithJSONObjectRepresentation(json, device, false);
        return face ? face->configuration() : nullptr;
    } catch (const KQException&) {
        return nullptr;
    }
}

std::optional<KQData> QELDSyncEncodeResourceArchive(const std::optional<std::string>& resourceDirectory) {
    if (resourceDirectory) return QELDSharedZIPArchivist()->zippedDataForPath(*resourceDirectory);
    // With no directory, a fresh empty folder is zipped, so the receiver gets a real archive with
    // nothing in it and can tell "no resources" from a failed encoding.
    auto empty = QELDMakeTemporaryFolder();
    if (!empty) return std::nullopt;
    auto data = QELDSharedZIPArchivist()->zippedDataForPath(*empty);
    // The folder is needed only while zipping, so it goes whether or not data was made.
    KQFileManager::defaultManager()->removeItemAtPath(*empty);
    return data;
}

// Waits for the unzip like QELDSyncDecodeFaceArchive. On success the folder stays on disk and
// belongs to the caller; on failure it is deleted before none is returned.
std::optional<std::string> QELDSyncDecodeResourceArchive(const KQData& data) {
    auto folder = QELDMakeTemporaryFolder();
    if (!folder) return std::nullopt;
    auto outcome = std::make_shared<bool>(false);
    auto done = KQSemaphore::create(0);
    QELDSharedZIPArchivist()->unzipStreamToPathCompletionHandler(std::make_shared<KQDataInputStream>(data), *folder,
                                                                  [outcome, done](bool success) {
                                                                      *outcome = success;
                                                                      done->signal();
                                                                  });
    done->wait();
    if (*outcome) return folder;
    KQFileManager::defaultManager()->removeItemAtPath(*folder);  // nothing half-extracted stays
    return std::nullopt;
}

// The payload is the bare UUID text, without quotes, JSON or a terminating zero, unlike the UUID
// list below.
KQData QELDSyncEncodeSelectedUUID(const KQUUID& uuid) {
    std::string text = uuid.UUIDString();
    return KQData(text.begin(), text.end());
}

std::optional<KQUUID> QELDSyncDecodeSelectedUUID(const KQData& data) {
    std::string text(data.begin(), data.end());
    if (!KQString::isValidUTF8(text)) return std::nullopt;
    return KQUUID::initWithUUIDString(text);
}

// The array keeps the order of the vector, which is what a face order payload has to carry. An
// empty list becomes an empty array, not none.
std::optional<KQData> QELDSyncEncodeUUIDList(const std::vector<KQUUID>& uuids) {
    KQArray texts;
    for (const auto& uuid : uuids) texts.add(uuid.UUIDString());
    return KQJSON::dataWithValue(texts);
}

// All or nothing: with three entries and a bad second one the answer is none, not the two good
// ones, since a shortened order would pass for a real one. Failures are thrown as KQException so
// that they meet in one log line.
std::optional<std::vector<KQUUID>> QELDSyncDecodeUUIDList(const KQData& data) {
    try {
        KQErrorRef error;
        KQValue json = KQJSON::valueWithData(data, &error);
        if (json.isNil()) {
            throw KQException(KQInvalidArgumentException, error ? error->description() : std::string("not JSON"));
        }
        // The check comes before arrayValue and stringValue, which the loop uses without asking
        // for types again.
        QELValidateArray(json, {QELValueClass::String});
        std::vector<KQUUID> uuids;
        for (const auto& text : json.arrayValue()) {
            auto uuid = KQUUID::initWithUUIDString(text.stringValue());
            if (!uuid) throw KQException(KQInvalidArgumentException, KQFormat("invalid UUID string: %@", text.stringValue()));
            uuids.push_back(*uuid);
        }
        return uuids;
    } catch (const KQException& exception) {
        KQLogError(logSync(), "Unable to convert payload data to array of UUIDS: %@", exception.reason());
        return std::nullopt;
    }
}

std::optional<KQData> QELDSyncEncodeSampleData(const std::shared_ptr<QELComplicationSampleData>& sampleData) {
    if (!sampleData) return std::nullopt;
    return KQKeyedArchiver::archivedDataWithRootObjectRequiringSecureCoding(KQValue(sampleData), true);
}

// Secure decoding accepts only listed classes, so the list names the containers and values nested
// in sample data as well as the root class. That also lets a plain string through as root;
// objectAs then turns it into null and the log says "not sample data".
std::shared_ptr<QELComplicationSampleData> QELDSyncDecodeSampleData(const KQData& data) {
    KQErrorRef error;
    KQValue root = KQKeyedUnarchiver::unarchivedObjectOfClasses(
        {KQValueClasses::dictionary(), KQValueClasses::string(), KQValueClasses::number(),
         ZLVComplicationTemplate::kqClass(), QELComplicationSampleData::kqClass()},
        data, &error);
    auto sampleData = root.objectAs<QELComplicationSampleData>();
    if (!sampleData) {
        KQLogError(logSync(), "Unable to convert payload data to QELComplicationSampleData: %@",
                   error ? error->description() : std::string("not sample data"));
    }
    return sampleData;
}

std::optional<KQData> QELDSyncEncodeTemplate(const std::shared_ptr<ZLVComplicationTemplate>& sampleTemplate) {
    if (!sampleTemplate) return std::nullopt;
    return KQKeyedArchiver::archivedDataWithRootObjectRequiringSecureCoding(KQValue(sampleTemplate), true);
}

// Here the template class alone is passed as the expected root, and anything else ends as null
// with a log line.
std::shared_ptr<ZLVComplicationTemplate> QELDSyncDecodeTemplate(const KQData& data) {
    KQErrorRef error;
    KQValue root = KQKeyedUnarchiver::unarchivedObjectOfClass(ZLVComplicationTemplate::kqClass(), data, &error);
    auto sampleTemplate = root.objectAs<ZLVComplicationTemplate>();
    if (!sampleTemplate) {
        KQLogError(logSync(), "Unable to convert payload data to ZLVComplicationTemplate: %@",
                   error ? error->description() : std::string("not a template"));
    }
    return sampleTemplate;
}
