#pragma once

// The accounts the device link's messaging and video-calling services list,
// in order: each with its account type (1 is the user's signed-in account)
// and the identifier of the account store's account it stands for.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/KQObject.h"

inline constexpr const char QLXServiceNameChirva[] = "com.kq.qlx.chirva";
inline constexpr const char QLXServiceNameOcutel[] = "com.kq.qlx.ocutel";

class QLXServiceAccount : public KQObject {
    KQ_CLASS(QLXServiceAccount, KQObject)

public:
    static std::shared_ptr<QLXServiceAccount> init(int64_t accountType, std::string storeAccountIdentifier);
    int64_t accountType() const { return accountType_; }
    const std::string& storeAccountIdentifier() const { return storeAccountIdentifier_; }

protected:
    QLXServiceAccount() = default;

private:
    int64_t accountType_ = 0;
    std::string storeAccountIdentifier_;
};

// A service's accounts, in order.
std::vector<std::shared_ptr<QLXServiceAccount>> QLXServiceAccountsForServiceName(const std::string& serviceName);
// Seeding and the test face: the accounts a service lists, or one more after them.
void QLXSetServiceAccountsForServiceName(const std::string& serviceName,
                                         std::vector<std::shared_ptr<QLXServiceAccount>> accounts);
void QLXAddServiceAccount(const std::string& serviceName, std::shared_ptr<QLXServiceAccount> account);
