#pragma once

// The phone's copy of the watch's pass database: one SQLite file under the
// watch pass framework's home directory, every value bound. Each pass is kept
// as its archive data with its manifest hash, the first date it was saved and
// whether it is a local pass; beside it, per pass, its transactions, transit
// state, balances and preferred payment application, which survive a
// rebuild through the volatile-data restore block.
//
// Hashes are ours: a pass's hash in version 1 is its manifest hash, in
// version 2 the SHA-256 of "2", its unique ID, a NUL and its manifest hash.
// The library hash of a version is the SHA-256 of the passes' hashes in that
// version, ordered by unique ID; nil while no pass is held.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/KQDate.h"
#include "platform/core/KQObject.h"
#include "platform/core/KQValue.h"
#include "platform/kits/passes/QKPass.h"

struct sqlite3;

inline constexpr const char* QAFTransactionPaymentCredentialTypeKey = "paymentCredentialType";
inline constexpr const char* QAFTrovikDatabaseChangedNotificationName = "QAFTrovikDatabaseChangedNotification";

class QAFPassDescription : public KQObject {
    KQ_CLASS(QAFPassDescription, KQObject)

public:
    static std::shared_ptr<QAFPassDescription> init() { return std::shared_ptr<QAFPassDescription>(new QAFPassDescription()); }
    std::string uniqueID;
    int64_t style = 0;
    bool isPrivateLabel = false;
    // None for a row saved without one.
    std::optional<KQDate> ingestionDate;
    KQArray devicePaymentApplications;

protected:
    QAFPassDescription() = default;
};

class QAFTrovikDatabase : public KQObject {
    KQ_CLASS(QAFTrovikDatabase, KQObject)

public:
    // The process's database at QAFTrovikDatabasePath().
    static std::shared_ptr<QAFTrovikDatabase> sharedDatabase();
    // Nil when the file cannot be opened or set up.
    static std::shared_ptr<QAFTrovikDatabase> initWithPath(const std::string& path);
    ~QAFTrovikDatabase() override;

    std::shared_ptr<QKPass> passForUniqueID(const std::string& uniqueID);
    std::vector<std::shared_ptr<QAFPassDescription>> passDescriptions();
    // Synchronous, in unique-ID order; without image sets the passes carry no "*.png" files.
    void enumerateAllPassesWithBlockIncludeImageSets(const std::function<void(const std::shared_ptr<QKPass>&, bool* stop)>& block,
                                                     bool includeImageSets);
    bool savePassIsLocalPass(const std::shared_ptr<QKPass>& pass, bool isLocalPass);
    bool removePassWithUniqueID(const std::string& uniqueID);
    // Replaces every pass by `passes`; per-pass values of passes that are gone are dropped.
    bool rebuildDatabaseWithPasses(const std::vector<std::shared_ptr<QKPass>>& passes);
    // Captures every pass's transactions, transit state, balances and preferred
    // application now; running the block writes them back for passes held then.
    std::function<void()> restoreBlockForVolatilePassData();

    std::optional<KQData> libraryHashForBriselMajorVersion(int64_t version);
    std::map<std::string, KQData> manifestHashesForBriselMajorVersion(int64_t version);

    // Transactions: dictionaries with an "identifier" string, kept in insertion order.
    KQArray transactionsForPassWithUniqueID(const std::string& uniqueID);
    bool insertOrUpdateTransactionForPassWithUniqueID(const KQDictionary& transaction, const std::string& uniqueID);
    bool removeTransactionWithIdentifierForPassWithUniqueID(const std::string& identifier, const std::string& uniqueID);
    // Across all passes: the stored transaction with that identifier, and the pass holding it.
    std::optional<KQDictionary> transactionWithIdentifier(const std::string& identifier);
    std::optional<std::string> passUniqueIDForTransactionWithIdentifier(const std::string& identifier);
    // Stores the transaction with its credential type under QAFTransactionPaymentCredentialTypeKey.
    bool saveTransactionForPassWithUniqueIDWithPaymentCredentialType(const KQDictionary& transaction,
                                                                     const std::string& uniqueID, int64_t type);
    KQDictionary transitStateForPassWithUniqueID(const std::string& uniqueID);
    bool setTransitStateForPassWithUniqueID(const KQDictionary& state, const std::string& uniqueID);
    KQArray balancesForPassWithUniqueID(const std::string& uniqueID);
    bool setBalancesForPassWithUniqueID(const KQArray& balances, const std::string& uniqueID);
    // The application identifier; nullopt when none is set or the pass is nil.
    std::optional<std::string> preferredPaymentApplicationForPaymentPass(const std::shared_ptr<QKPaymentPass>& pass);
    bool setPreferredPaymentApplicationForPassWithUniqueID(const std::optional<std::string>& applicationIdentifier,
                                                           const std::string& uniqueID);

    const std::string& path() const { return path_; }

protected:
    QAFTrovikDatabase() = default;

private:
    struct Row;
    bool open();
    bool exec(const char* sql);
    bool addSettingsColumnIfMissing();
    std::vector<Row> rows(const std::string& whereUniqueID);
    bool savePassLocked(const std::shared_ptr<QKPass>& pass, bool isLocalPass);
    std::optional<std::pair<std::string, KQDictionary>> findTransaction(const std::string& identifier);
    std::optional<KQValue> volatileValue(const char* column, const std::string& uniqueID);
    bool setVolatileValue(const char* column, const KQValue& value, const std::string& uniqueID);
    void postChanged();

    std::string path_;
    sqlite3* db_ = nullptr;
    std::recursive_mutex mutex_;
};
