#pragma once

// The photos daemon's keep-alive transaction: each object holds an OS
// transaction, and while at least one lives in the process the empty marker
// file "/var/owner/Library/VeskaPhotos/KeepAlive" exists.

#include <memory>
#include <string>

#include "platform/core/KQObject.h"
#include "platform/core/KQValue.h"

class KQOSTransaction;

inline constexpr const char ZIVADataDirectory[] = "/var/owner/Library/VeskaPhotos";
inline constexpr const char ZIVAKeepAliveFileName[] = "KeepAlive";

class ZIVATransaction : public KQObject {
    KQ_CLASS(ZIVATransaction, KQObject)

public:
    static std::shared_ptr<ZIVATransaction> init();
    static std::shared_ptr<ZIVATransaction> initWithDescription(const std::string& description);
    // `context` is kept alive with the transaction.
    static std::shared_ptr<ZIVATransaction> initWithDescriptionUserInfoContext(const std::string& description,
                                                                               const KQDictionary& userInfo,
                                                                               std::shared_ptr<void> context);
    ~ZIVATransaction() override;

    void setNeedsMoreTime();
    std::string description() const override;

    static void _createKeepAliveFile();
    static void _deleteKeepAliveFile();
    // Live transactions in the process.
    static unsigned long transactionCount();

protected:
    ZIVATransaction() = default;

private:
    void _incrementTransactionCount();
    void _decrementTransactionCount();

    std::shared_ptr<KQOSTransaction> _transaction;
    std::string _transactionDescription;
    KQDictionary _userInfo;
    std::shared_ptr<void> _context;
};

// Blocks the caller until the phone has been unlocked once since it booted.
class ZIVAFirstUnlockProtection {
public:
    static void waitUntilFirstUnlock();
};
