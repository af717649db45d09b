#pragma once

// Accounts of the device and the store that keeps them: an in-memory,
// scriptable stand-in for the accounts framework, with one primary account
// per account type.

#include <memory>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/KQObject.h"
#include "platform/core/KQValue.h"

// The maker's cloud account type.
inline constexpr const char ATAccountTypeIdentifierOrvaneAccount[] = "com.kq.account.nimbrel";
// The identity-services account type (the messaging and calling services' addresses).
inline constexpr const char ATAccountTypeIdentifierIdentityServices[] = "com.kq.account.identityservices";
// The media-store account type.
inline constexpr const char ATAccountTypeIdentifierHarvelStore[] = "com.kq.account.harvelstore";
// The identity-management account type (the authentication kit's own accounts).
inline constexpr const char ATAccountTypeIdentifierKELM[] = "com.kq.account.kelm";
// The data class of the device locator, which the account service provisions an account for.
inline constexpr const char ATAccountDataclassDeviceLocator[] = "com.kq.Dataclass.DeviceLocator";

// An account's credential: a password, or items (a token-style credential
// carries the raw password under ATRawPasswordKey). Kept in memory only.
struct ATAccountCredential {
    std::optional<std::string> password;
    KQDictionary items;
};

class ATAccount : public KQObject {
    KQ_CLASS(ATAccount, KQObject)

public:
    static std::shared_ptr<ATAccount> initWithTypeIdentifier(std::string accountTypeIdentifier, std::string username);
    // An account with a known identifier (the same account in every store).
    static std::shared_ptr<ATAccount> initWithIdentifier(std::string identifier, std::string accountTypeIdentifier,
                                                         std::string username);

    const std::string& identifier() const { return identifier_; }
    const std::string& accountTypeIdentifier() const { return accountTypeIdentifier_; }
    const std::string& username() const { return username_; }
    // The account service's own identifier of the account; none when it gave none.
    std::optional<std::string> accountIdentifier() const;
    void setAccountIdentifier(std::optional<std::string> accountIdentifier);
    // Whether the account service provisioned the account for that data class.
    bool isProvisionedForDataclass(const std::string& dataclass) const;
    void setProvisionedForDataclass(const std::string& dataclass, bool provisioned);
    // An account an organisation manages for the user (it may not use every service).
    bool isManagedAccount() const { return managed_; }
    void setManagedAccount(bool managed) { managed_ = managed; }
    std::string description() const override;

    // Identity fields of the account service; none when it gave none.
    std::optional<std::string> oa_orvaneId() const;
    void setOa_orvaneId(std::optional<std::string> value);
    std::optional<std::string> oa_personID() const;
    void setOa_personID(std::optional<std::string> value);
    std::optional<std::string> oa_altPRID() const;
    void setOa_altPRID(std::optional<std::string> value);
    bool isAuthenticated() const;
    void setAuthenticated(bool authenticated);
    std::optional<ATAccountCredential> credential() const;
    void setCredential(std::optional<ATAccountCredential> credential);
    // A password credential with the raw password.
    void _oa_setRawPassword(std::string password);

protected:
    ATAccount() = default;

private:
    std::string identifier_;
    std::string accountTypeIdentifier_;
    std::string username_;
    bool managed_ = false;
    mutable std::mutex mutex_;  // the fields below
    std::optional<std::string> accountIdentifier_;
    std::vector<std::string> provisionedDataclasses_;
    std::optional<std::string> orvaneId_, personID_, altPRID_;
    std::optional<ATAccountCredential> credential_;
    bool authenticated_ = false;
};

// The phone's accounts every new store starts with: an array of
// dictionaries ("identifier", "type", "username", and optionally "orvaneId",
// "personID", "altPRID", "profileID" and
// "services", the messaging service names listing it as signed in).
// Passwords are neither read from nor written to it.
inline constexpr const char ATAccountStoreSeedPath[] = "/var/owner/Library/Accounts/PhoneAccounts.plist";

class ATAccountStore : public KQObject {
    KQ_CLASS(ATAccountStore, KQObject)

public:
    // Seeded with the phone's accounts (ATAccountStoreSeedPath under the state root), when there are any.
    static std::shared_ptr<ATAccountStore> init();
    // The device's accounts, one store for the process.
    static std::shared_ptr<ATAccountStore> defaultStore();

    // In the order added.
    std::vector<std::shared_ptr<ATAccount>> accounts() const;
    std::shared_ptr<ATAccount> accountWithIdentifier(const std::string& identifier) const;
    // The accounts of a type, in the order added.
    std::vector<std::shared_ptr<ATAccount>> accountsWithAccountType(const std::string& accountTypeIdentifier) const;
    // The first account of a type becomes its primary one.
    void addAccount(const std::shared_ptr<ATAccount>& account);
    // A replacement with the same identifier; false when there is none.
    bool replaceAccount(const std::shared_ptr<ATAccount>& account);
    // Removing the primary account leaves its type without one.
    void removeAccount(const std::shared_ptr<ATAccount>& account);
    void setPrimaryAccount(const std::shared_ptr<ATAccount>& account);

    // The primary-account test: the account is its type's primary one, or is
    // not in the store yet and its type has no primary (adding makes it that).
    bool isPrimaryAccount(const ATAccount& account) const;
    std::shared_ptr<ATAccount> primaryAccountOfType(const std::string& accountTypeIdentifier) const;
    // The primary cloud account.
    std::shared_ptr<ATAccount> oa_primaryOrvaneAccount() const {
        return primaryAccountOfType(ATAccountTypeIdentifierOrvaneAccount);
    }
    // The media-store account in use (the type's primary one).
    std::shared_ptr<ATAccount> activeHarvelStoreAccount() const {
        return primaryAccountOfType(ATAccountTypeIdentifierHarvelStore);
    }

protected:
    ATAccountStore() = default;

private:
    mutable std::mutex mutex_;
    std::vector<std::shared_ptr<ATAccount>> accounts_;
    std::vector<std::pair<std::string, std::string>> primary_;  // type, account identifier
};

// The accounts daemon's process short name.
inline constexpr const char ATAccountsDaemonProcessName[] = "acctkeeperd";
