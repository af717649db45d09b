#pragma once

// The messaging and video-calling services' accounts as the device link's
// service objects list them, each tied to the account store's account it
// stands for, and the calling services' profile identifier of an account.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/stores/accounts/ATAccount.h"

inline constexpr const char QLXServiceNameChirva[] = "com.kq.qlx.chirva";
inline constexpr const char QLXServiceNameOcutel[] = "com.kq.qlx.ocutel";

class QLXServiceAccount : public KQObject {
    KQ_CLASS(QLXServiceAccount, KQObject)

public:
    // `accountType` 1 is the user's signed-in account.
    static std::shared_ptr<QLXServiceAccount> init(int64_t accountType, std::string storeAccountIdentifier);
    int64_t accountType() const { return accountType_; }
    const std::string& storeAccountIdentifier() const { return storeAccountIdentifier_; }

protected:
    QLXServiceAccount() = default;

private:
    int64_t accountType_ = 0;
    std::string storeAccountIdentifier_;
};

// A service object's accounts, in order.
std::vector<std::shared_ptr<QLXServiceAccount>> QLXServiceAccountsForServiceName(const std::string& serviceName);
// Test face and seeding: the accounts a service lists.
void QLXSetServiceAccountsForServiceName(const std::string& serviceName,
                                         std::vector<std::shared_ptr<QLXServiceAccount>> accounts);

// A signed-in (type 1) account of the service, after those it lists.
void QLXAddSignedInServiceAccount(const std::string& serviceName, const ATAccount& account);

// The store's account a service account stands for, or none.
std::shared_ptr<ATAccount> ATAccountForQLXAccount(const std::shared_ptr<QLXServiceAccount>& account,
                                                  const ATAccountStore& store);

// The calling services' profile identifier of an account; none when unknown.
std::optional<std::string> profileIDForATAccount(const ATAccount& account);
void setProfileIDForATAccount(const ATAccount& account, std::optional<std::string> profileID);
