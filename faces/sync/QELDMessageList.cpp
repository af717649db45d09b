/*
 * Keeps a queue of outgoing sync messages and a small store status, both optionally saved as
 * property lists. A message becomes a dictionary of its type and identifiers, while its payload is
 * held apart under a generated UUID, in a file when the list has a path and in memory otherwise.
 * Adding a message first drops listed ones it makes obsolete, unless coalescing is suspended, and
 * deletes their payloads. Enumeration works by position, so it asks for coalescing to be
 * suspended, and resuming replays the list through the same pruning. Changes to either object are
 * written out immediately, and write failures are logged.
 */
#include "faces/sync/QELDMessageList.h"

#include "platform/core/KQException.h"
#include "platform/core/KQFormat.h"
#include "platform/core/KQUUID.h"
#include "platform/fs/KQFileManager.h"
#include "platform/kits/faces/QELDefines.h"
#include "platform/plist/KQPlist.h"

KQ_REGISTER_CLASS(QELDMessageList)

namespace {

KQLogHandle logSync() { return QELLoggingObjectForDomain(5); }

std::shared_ptr<KQFileManager> files() { return KQFileManager::defaultManager(); }

// Spellings are the watch's and the files': kept as they are.
const char* const kType = "message-type";
const char* const kFaceUUID = "face-uuid";
const char* const kClientID = "complicaiton-clientID";
const char* const kFamily = "complication-family";
const char* const kPayloadID = "payload-id";

// A payload file only for an identifier that reads as a UUID: it names a file.
std::optional<std::string> payloadPathOf(const KQDictionary& d) {
    KQValue v = d.get(kPayloadID);
    if (!v.isString()) return std::nullopt;
    // The path is built from the parsed UUID, not from the stored text, so separators or dots in a
    // damaged list cannot lead outside the payload folder.
    auto uuid = KQUUID::initWithUUIDString(v.stringValue());
    if (!uuid) return std::nullopt;
    return QELDMessageList::payloadDirectory() + "/" + uuid->UUIDString() + ".data";
}

// An absent key passes; a present one of the wrong kind throws, which makes the callers below give
// up on the whole file.
void checkOptional(const KQDictionary& d, const char* key, bool number) {
    KQValue v = d.get(key);
    if (v.isNil() || (number ? v.isNumber() : v.isString())) return;
    throw KQException(KQInvalidArgumentException, KQFormat("expected a %s for key '%s' (instead found %@)",
                                                           number ? "number" : "string", key, QELValueClassName(v)));
}

}  // namespace

int64_t QELDMessageList::_getMessageType(const KQDictionary& d) {
    KQValue v = d.get(kType);
    return v.isNumber() ? v.integerValue() : 0;
}
// None stands both for a missing key and for text that does not parse as a UUID.
std::optional<KQUUID> QELDMessageList::_getFaceUUID(const KQDictionary& d) {
    KQValue v = d.get(kFaceUUID);
    return v.isString() ? KQUUID::initWithUUIDString(v.stringValue()) : std::nullopt;
}
std::optional<std::string> QELDMessageList::_getClientID(const KQDictionary& d) {
    KQValue v = d.get(kClientID);
    return v.isString() ? std::optional<std::string>(v.stringValue()) : std::nullopt;
}
std::optional<int64_t> QELDMessageList::_getFamily(const KQDictionary& d) {
    KQValue v = d.get(kFamily);
    return v.isNumber() ? std::optional<int64_t>(v.integerValue()) : std::nullopt;
}


std::shared_ptr<QELDMessageListEnumerator> QELDMessageListEnumerator::initWithBlock(NextObjectBlock block) {
    auto enumerator = std::shared_ptr<QELDMessageListEnumerator>(new QELDMessageListEnumerator());
    enumerator->nextObjectBlock_ = std::move(block);
    return enumerator;
}

std::string QELDMessageList::payloadDirectory() {
    std::string path = QELHomeDirectory() + "/Sync/MessagePayloads";
    // Asked for on each call, so a payload can be written even if the folder was removed while the
    // list was in use.
    files()->createDirectoryAtPath(path, true, {});
    return path;
}

// Loading is all or nothing: one bad entry leaves the list empty, though still tied to its path,
// so the next save replaces the file. No path, or nothing readable there, also gives an empty
// list.
std::shared_ptr<QELDMessageList> QELDMessageList::initWithPersistencePath(const std::optional<std::string>& path) {
    auto list = std::shared_ptr<QELDMessageList>(new QELDMessageList());
    list->persistencePath_ = path;
    if (!path) return list;
    KQValue array = KQPlist::read(*path);
    if (array.isNil()) return list;
    try {
        // Has to come first, since the loop below takes each entry as a dictionary.
        QELValidateArray(array, {QELValueClass::Dictionary});
        for (const auto& entry : array.arrayValue()) {
            KQDictionary d = entry.dictionaryValue();
            if (!d.get(kType).isNumber()) {
                throw KQException(KQInvalidArgumentException,
                                  KQFormat("expected a number for key '%s' (instead found %@)", kType,
                                           QELValueClassName(d.get(kType))));
            }
            checkOptional(d, kFaceUUID, false);
            checkOptional(d, kClientID, false);
            checkOptional(d, kPayloadID, false);
            checkOptional(d, kFamily, true);
        }
        // A second pass, so entries are taken over only once all of them have passed the checks.
        for (const auto& entry : array.arrayValue()) list->messageDictionaries_.push_back(entry.dictionaryValue());
    } catch (const KQException& exception) {
        KQLogError(logSync(), "unable to read message list at path %@: %@", *path, exception.reason());
        list->messageDictionaries_.clear();
    }
    return list;
}

// Must run while the entry is still at hand, because its payload identifier is the only link to
// the stored bytes. Entries without a payload are left alone.
void QELDMessageList::deletePayload(const KQDictionary& dictionary) {
    if (!persistencePath_) {
        KQValue id = dictionary.get(kPayloadID);
        if (id.isString()) memoryPayloads_.erase(id.stringValue());
        return;
    }
    if (auto path = payloadPathOf(dictionary)) files()->removeItemAtPath(*path);
}

// The payload is stored before the entry is listed and saved, so a saved list does not name a
// payload that was never written. A null message or a failed payload write returns false with the
// list untouched and nothing pruned.
bool QELDMessageList::enqueueMessage(const std::shared_ptr<QELDSyncMessage>& message) {
    if (!message) return false;
    KQLogDefault(logSync(), "message list enqueue message %@", message->description());
    KQDictionary d;
    d.set(kType, message->messageType());
    if (message->faceUUID()) d.set(kFaceUUID, message->faceUUID()->UUIDString());
    if (message->complicationClientID()) d.set(kClientID, *message->complicationClientID());
    if (message->complicationFamily()) d.set(kFamily, *message->complicationFamily());
    if (message->payloadData() && !persistencePath_) {
        std::string id = KQUUID::UUID().UUIDString();
        memoryPayloads_[id] = *message->payloadData();
        d.set(kPayloadID, id);
    } else if (message->payloadData()) {
        std::string id = KQUUID::UUID().UUIDString();
        std::string path = payloadDirectory() + "/" + id + ".data";
        KQErrorRef error;
        if (!files()->writeData(*message->payloadData(), path, KQDataWritingAtomic, &error)) {
            KQLogError(logSync(), "unable to write message payload to %@: %@", path,
                       error ? error->description() : std::string());
            return false;
        }
        // The entry carries only the identifier, which keeps the payload bytes out of the property
        // list.
        d.set(kPayloadID, id);
    }
    _enqueueMessageDict(d);
    _persistMessageDictionaries();
    return true;
}

void QELDMessageList::_enqueueMessageDict(const KQDictionary& dictionary) {
    // Pruning comes before the append; afterwards the new message would match its own rule and be
    // removed too.
    if (!coalescingSuspended_)
        _pruneMessagesMadeObsoleteByNewMessageOfTypeWithFaceUUIDClientIDFamily(
            _getMessageType(dictionary), _getFaceUUID(dictionary), _getClientID(dictionary), _getFamily(dictionary));
    messageDictionaries_.push_back(dictionary);
}

// Decides from the new message's type which listed ones it replaces. With [add A, configure A,
// order] listed, a new configuration for A leaves [add A, order] and is then appended; removing A
// instead leaves only [order] before the removal is appended.
void QELDMessageList::_pruneMessagesMadeObsoleteByNewMessageOfTypeWithFaceUUIDClientIDFamily(
    int64_t type, const std::optional<KQUUID>& face, const std::optional<std::string>& client,
    const std::optional<int64_t>& family) {
    auto obsolete = [&](const KQDictionary& listed) {
        switch (type) {
        case QELDSyncMessageTypeAddFace:
        // Adding or removing a face supersedes whatever is listed for that face, of any type.
        case QELDSyncMessageTypeRemoveFace: return _getFaceUUID(listed) == face;
        case QELDSyncMessageTypeFaceConfiguration:
        case QELDSyncMessageTypeFaceResources: return _getFaceUUID(listed) == face && _getMessageType(listed) == type;
        case QELDSyncMessageTypeSelectedFace:
        case QELDSyncMessageTypeFaceOrder: return _getMessageType(listed) == type;
        case QELDSyncMessageTypeComplicationSampleData:
        // Matches on the client alone, so templates of every family for that client go as well; a
        // new template replaces only messages with the same client and family.
        case QELDSyncMessageTypeRemoveComplicationClient: return _getClientID(listed) == client;
        case QELDSyncMessageTypeComplicationTemplate: return _getClientID(listed) == client && _getFamily(listed) == family;
        case QELDSyncMessageTypeUpgradeFace: return false;
        // A type not named above empties the list, so a new message type needs its own case if
        // earlier messages are to survive it.
        default: return true;
        }
    };
    // The predicate also deletes the payload, which works because std::erase_if tests each element
    // exactly once.
    std::erase_if(messageDictionaries_, [&](const KQDictionary& listed) {
        if (!obsolete(listed)) return false;
        KQLogDefault(logSync(), "Pruning enqueued message made obsolete by new message. Pruned message: %@",
                     KQValue(listed).description());
        deletePayload(listed);
        return true;
    });
}

// Rewrites the whole list every time. If that fails, the list in memory stays as it is and the
// next change tries again.
void QELDMessageList::_persistMessageDictionaries() const {
    if (!persistencePath_) return;
    KQArray array;
    for (const auto& d : messageDictionaries_) array.add(d);
    if (!KQPlist::write(array, *persistencePath_, KQPlistFormat::XML)) {
        KQLogError(logSync(), "unable to write message list at path %@", *persistencePath_);
    }
}

void QELDMessageList::clearMessageCount(size_t count) {
    // Clamped so that asking for 5 with 3 listed clears those 3 instead of running past the end.
    count = std::min(count, messageDictionaries_.size());
    for (size_t i = 0; i < count; ++i) deletePayload(messageDictionaries_[i]);
    messageDictionaries_.erase(messageDictionaries_.begin(), messageDictionaries_.begin() + static_cast<ptrdiff_t>(count));
    _persistMessageDictionaries();
}

void QELDMessageList::dequeueFirstMessage() {
    if (!messageDictionaries_.empty()) {
        deletePayload(messageDictionaries_.front());
        messageDictionaries_.erase(messageDictionaries_.begin());
    }
    _persistMessageDictionaries();
}

void QELDMessageList::resumeCoalescing() {
    // Cleared before the replay, or the entries would be appended again without any pruning.
    coalescingSuspended_ = false;
    // The entries are moved out so that each is compared only with those before it. [order 1,
    // select, order 2] becomes [select, order 2]: the second order drops the first, payload
    // included. Survivors keep their payload identifiers, and the file is written once at the end.
    auto listed = std::move(messageDictionaries_);
    messageDictionaries_.clear();
    for (const auto& d : listed) _enqueueMessageDict(d);
    _persistMessageDictionaries();
}

// Rebuilds a message from its entry, with null for an index past the end. If the payload is no
// longer stored, the message is still returned, just without payload data.
std::shared_ptr<QELDSyncMessage> QELDMessageList::_messageAtIndex(size_t index) const {
    if (index >= messageDictionaries_.size()) return nullptr;
    const KQDictionary& d = messageDictionaries_[index];
    auto message = QELDSyncMessage::messageOfTypeWithFaceUUID(_getMessageType(d), _getFaceUUID(d));
    message->setComplicationClientID(_getClientID(d));
    message->setComplicationFamily(_getFamily(d));
    if (!persistencePath_) {
        KQValue id = d.get(kPayloadID);
        auto found = id.isString() ? memoryPayloads_.find(id.stringValue()) : memoryPayloads_.end();
        if (found != memoryPayloads_.end()) message->setPayloadData(found->second);
    } else if (auto path = payloadPathOf(d)) {
        if (auto data = files()->contentsAtPath(*path)) message->setPayloadData(*data);
    }
    return message;
}

std::shared_ptr<QELDSyncMessage> QELDMessageList::firstMessage() const { return _messageAtIndex(0); }

std::shared_ptr<QELDMessageListEnumerator> QELDMessageList::messageEnumerator() {
    auto me = std::static_pointer_cast<QELDMessageList>(shared_from_this());
    // Shared so that copies of the block advance the same position. The block also holds the list
    // itself, which therefore lives as long as the enumerator.
    auto index = std::make_shared<size_t>(0);
    return QELDMessageListEnumerator::initWithBlock([me, index]() -> std::shared_ptr<QELDSyncMessage> {
        // Repeated at each step because pruning would shift entries under the index. Taking
        // entries off the front shifts them too: after two steps, clearing two messages makes the
        // next step return the fifth original one, so clear only once enumeration is done.
        me->_ensureCoalescingSuspended();
        // The count is read afresh each time, so messages appended during enumeration are reached
        // as well.
        if (*index >= me->count()) return nullptr;
        return me->_messageAtIndex((*index)++);
    });
}

// ---- store status -------------------------------------------------------------------------

std::shared_ptr<QELDStoreStatus> QELDStoreStatus::initWithPersistencePath(const std::optional<std::string>& path) {
    auto status = std::shared_ptr<QELDStoreStatus>(new QELDStoreStatus());
    status->persistencePath_ = path;
    if (!path) return status;
    KQValue value = KQPlist::read(*path);
    if (value.isNil()) return status;
    try {
        if (!value.isDictionary()) {
            throw KQException(KQInvalidArgumentException,
                              KQFormat("expected a dictionary (instead found %@)", QELValueClassName(value)));
        }
        KQDictionary d = value.dictionaryValue();
        checkOptional(d, "needs-reset-sync", true);
        checkOptional(d, "sequence-id", true);
        // Assigned only after both checks pass. A rejected file leaves the status empty, which
        // reads as no reset needed and no sequence number.
        status->status_ = d;
    } catch (const KQException& exception) {
        KQLogError(logSync(), "Unable to read store status at path %@: %@", *path, exception.reason());
    }
    return status;
}

bool QELDStoreStatus::needsResetSync() const {
    KQValue v = status_.get("needs-reset-sync");
    return v.isNumber() && v.boolValue();
}

void QELDStoreStatus::setNeedsResetSync(bool needs) {
    status_.set("needs-reset-sync", needs);
    persist();
}

std::optional<uint64_t> QELDStoreStatus::seqId() const {
    KQValue v = status_.get("sequence-id");
    return v.isNumber() ? std::optional<uint64_t>(v.unsignedValue()) : std::nullopt;
}

void QELDStoreStatus::setSeqId(std::optional<uint64_t> seqId) {
    if (seqId) {
        status_.set("sequence-id", *seqId);
    } else {
        // Removing the key keeps "no sequence number" distinct from a stored 0.
        status_.remove("sequence-id");
    }
    persist();
}

void QELDStoreStatus::persist() const {
    if (!persistencePath_) return;
    if (!KQPlist::write(status_, *persistencePath_, KQPlistFormat::XML)) {
        KQLogError(logSync(), "Unable to write store status at path %@", *persistencePath_);
    }
}
