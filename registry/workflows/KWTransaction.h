#pragma once

// The contracts between the routing slip and the steps it runs: the
// transaction base, the delegate the slip answers as, the service registry
// the steps find their collaborators in, and the table of transaction
// classes an archived slip may name.

#include <memory>
#include <string>
#include <string_view>

#include "platform/core/KQObject.h"

class KWRoutingSlipEntry;
class KWTransaction;

class KWTransactionDelegate {
public:
    virtual ~KWTransactionDelegate() = default;
    // Sent on the slip's queue when a begin or rollback has ended.
    virtual void transactionDidComplete(const std::shared_ptr<KWTransaction>& transaction) = 0;
};

class KWServiceRegistry {
public:
    virtual ~KWServiceRegistry() = default;
    // The object registered under the name, or nullptr.
    virtual std::shared_ptr<KQObject> serviceForName(std::string_view name) const = 0;
};

// One step of a routing slip. A class adopts it by deriving from it, giving
// `static std::shared_ptr<T> init()` and `static bool canRollback()`, and
// registering with KW_REGISTER_TRANSACTION(T) in its .cpp. A step reports
// its end with transactionDidComplete on the entry's queue, after recording
// any failure as an error of its entry (and persisting the entry).
class KWTransaction : public KQObject {
    KQ_CLASS(KWTransaction, KQObject)

public:
    using EntryRef = std::shared_ptr<KWRoutingSlipEntry>;
    using RegistryRef = std::shared_ptr<KWServiceRegistry>;

    virtual void beginTransactionWithRoutingSlipEntryServiceRegistry(const EntryRef& entry,
                                                                     const RegistryRef& registry) = 0;
    virtual void beginRollbackWithRoutingSlipEntryServiceRegistry(const EntryRef& entry,
                                                                  const RegistryRef& registry) = 0;

    std::shared_ptr<KWTransactionDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<KWTransactionDelegate> delegate) { delegate_ = std::move(delegate); }

protected:
    KWTransaction() = default;

    // Sends transactionDidComplete (with this transaction) to the delegate,
    // asynchronously on the entry's queue; nothing when the slip is gone.
    void scheduleTransactionDidComplete(const EntryRef& entry);
    // The same, now: for code already running on the entry's queue.
    void reportTransactionDidComplete();
    // Appends an error of the domain (code 0) with the text as its
    // description, then persists the entry when asked.
    static void recordError(const EntryRef& entry, const std::string& domain, const std::string& text, bool persist);
    // A step that cannot undo its work: on the entry's queue records
    // "Unable to rollback" in its own domain, persists, and completes.
    void refuseRollback(const EntryRef& entry, const std::string& domain);

private:
    std::weak_ptr<KWTransactionDelegate> delegate_;
};

// Only registered transaction classes are ever looked up by name or created
// for an entry, so an archive cannot make the slip build any other class.
const KQClass* KWTransactionClassNamed(std::string_view name);
bool KWTransactionClassIsRegistered(const KQClass* cls);
// The class operation canRollback; NO for an unregistered class.
bool KWTransactionClassCanRollback(const KQClass* cls);
// A new instance made with the class's plain initialiser; nullptr for an
// unregistered class.
std::shared_ptr<KWTransaction> KWTransactionClassCreate(const KQClass* cls);

namespace kq::detail {

class TransactionClassRegistrar {
public:
    TransactionClassRegistrar(const KQClass* cls, bool (*canRollback)());
    ~TransactionClassRegistrar();
    TransactionClassRegistrar(const TransactionClassRegistrar&) = delete;
    TransactionClassRegistrar& operator=(const TransactionClassRegistrar&) = delete;

private:
    const KQClass* cls_;
};

}  // namespace kq::detail

#define KW_REGISTER_TRANSACTION(Name)                                                              \
    KQ_REGISTER_CLASS(Name)                                                                        \
    namespace {                                                                                    \
    const ::kq::detail::TransactionClassRegistrar KQ_CONCAT(kwTransactionRegistrar_, __LINE__){    \
        Name::kqClass(), &Name::canRollback};                                                      \
    }
