#pragma once
// What a face collection store and a complication store share: the folder of
// one collection of one watch (or the global one), its work queue and its
// observer queue (each turn inside a named transaction), and its version
// file. Operations marked "waits" run synchronously on the store queue and
// must not be called from it.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/core/KQObject.h"
#include "platform/core/KQUUID.h"
#include "platform/dispatch/KQQueue.h"

class QELDStoreBase : public KQObject {
    KQ_CLASS(QELDStoreBase, KQObject)
public:
    void synchronize();  // waits
    void _onQueue_async(std::function<void()> block);
    void _onObserverQueue_async(std::function<void()> block);
    float version();  // waits

    const std::string& collectionIdentifier() const { return collectionIdentifier_; }
    const std::optional<KQUUID>& deviceUUID() const { return deviceUUID_; }
    const std::string& storeDirectory() const { return storeDirectory_; }
    // "<collection>:<device UUID>" or "<collection>:global".
    std::string description() const override;

    // The names of the two queues and of their turns' transactions (string
    // literals: a turn names its transaction when it ends).
    struct Names {
        const char* queue;
        const char* observerQueue;
        const char* asyncWorkTransaction;
        const char* observerTransaction;
    };

protected:
    QELDStoreBase(Names names, std::string collectionIdentifier, std::optional<KQUUID> deviceUUID,
                  std::string storeDirectory);
    // False, with a log line naming `kind`, for an identifier that cannot name a folder.
    static bool acceptsCollectionIdentifier(const char* kind, const std::string& collectionIdentifier,
                                            const std::optional<KQUUID>& deviceUUID);
    std::string path(std::string_view name) const { return storeDirectory_ + "/" + std::string(name); }
    void _queue_writeVersion(float version);

    KQQueueRef queue_;
    KQQueueRef observerCallbackQueue_;
    uint64_t seqId_ = 0;

private:
    std::string storeDirectory_;
    std::string collectionIdentifier_;
    std::optional<KQUUID> deviceUUID_;
    Names names_;
};
