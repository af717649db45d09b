#pragma once
// The face sync's persisted queues: an ordered list of sync messages in a
// property-list file, each payload in a file of its own under
// "Sync/MessagePayloads", with coalescing (a new message removes the listed
// ones it makes obsolete); and a store's sync status. Neither locks: each is
// used on one queue at a time.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "faces/sync/QELDSyncMessage.h"
#include "platform/core/KQObject.h"
#include "platform/core/KQValue.h"

class QELDMessageListEnumerator : public KQObject {
    KQ_CLASS(QELDMessageListEnumerator, KQObject)
public:
    using NextObjectBlock = std::function<std::shared_ptr<QELDSyncMessage>()>;
    static std::shared_ptr<QELDMessageListEnumerator> initWithBlock(NextObjectBlock block);
    std::shared_ptr<QELDSyncMessage> nextObject() { return nextObjectBlock_ ? nextObjectBlock_() : nullptr; }
    const NextObjectBlock& nextObjectBlock() const { return nextObjectBlock_; }
    void setNextObjectBlock(NextObjectBlock block) { nextObjectBlock_ = std::move(block); }

protected:
    QELDMessageListEnumerator() = default;

private:
    NextObjectBlock nextObjectBlock_;
};

class QELDMessageList : public KQObject {
    KQ_CLASS(QELDMessageList, KQObject)
public:
    // None: a list in memory only, never written.
    static std::shared_ptr<QELDMessageList> initWithPersistencePath(const std::optional<std::string>& path);
    // "<home>/Sync/MessagePayloads", made on first use.
    static std::string payloadDirectory();

    // False (and an error line) when the payload file cannot be written:
    // nothing is listed then.
    bool enqueueMessage(const std::shared_ptr<QELDSyncMessage>& message);
    bool hasMessages() const { return !messageDictionaries_.empty(); }
    void clearAllMessages() { clearMessageCount(count()); }
    // At most the list's count.
    void clearMessageCount(size_t count);
    size_t count() const { return messageDictionaries_.size(); }
    // Hands out messages appended while it runs too; suspend coalescing meanwhile.
    std::shared_ptr<QELDMessageListEnumerator> messageEnumerator();
    std::shared_ptr<QELDSyncMessage> firstMessage() const;
    void dequeueFirstMessage();
    void suspendCoalescing() { coalescingSuspended_ = true; }
    void resumeCoalescing();
    bool isCoalescingSuspended() const { return coalescingSuspended_; }

    std::shared_ptr<QELDSyncMessage> _messageAtIndex(size_t index) const;
    void _enqueueMessageDict(const KQDictionary& dictionary);
    void _persistMessageDictionaries() const;
    void _pruneMessagesMadeObsoleteByNewMessageOfTypeWithFaceUUIDClientIDFamily(int64_t type,
                                                                              const std::optional<KQUUID>& face,
                                                                              const std::optional<std::string>& client,
                                                                              const std::optional<int64_t>& family);
    // Called by the enumerator before each message: the hook for a debug check, empty here.
    void _ensureCoalescingSuspended() const {}
    // One value of a listed message: the type is 0 when absent.
    static int64_t _getMessageType(const KQDictionary& message);
    static std::optional<KQUUID> _getFaceUUID(const KQDictionary& message);
    static std::optional<std::string> _getClientID(const KQDictionary& message);
    static std::optional<int64_t> _getFamily(const KQDictionary& message);

protected:
    QELDMessageList() = default;

private:
    void deletePayload(const KQDictionary& dictionary);

    std::optional<std::string> persistencePath_;
    std::vector<KQDictionary> messageDictionaries_;
    bool coalescingSuspended_ = false;
    // A list without a path keeps its payloads in memory.
    std::map<std::string, KQData> memoryPayloads_;
};

class QELDStoreStatus : public KQObject {
    KQ_CLASS(QELDStoreStatus, KQObject)
public:
    static std::shared_ptr<QELDStoreStatus> initWithPersistencePath(const std::optional<std::string>& path);
    bool needsResetSync() const;
    void setNeedsResetSync(bool needs);
    std::optional<uint64_t> seqId() const;
    // None removes the number.
    void setSeqId(std::optional<uint64_t> seqId);

protected:
    QELDStoreStatus() = default;

private:
    void persist() const;

    std::optional<std::string> persistencePath_;
    KQDictionary status_;
};
