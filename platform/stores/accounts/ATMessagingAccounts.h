#pragma once

// The account store's side of the device link's messaging-service accounts:
// the store's account a service account stands for, and the calling
// services' profile identifier of an account.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/devicelink/QLXServiceAccounts.h"
#include "platform/stores/accounts/ATAccount.h"

// A signed-in (type 1) account of the service, after those it lists.
void QLXAddSignedInServiceAccount(const std::string& serviceName, const ATAccount& account);

// The store's account a service account stands for, or none.
std::shared_ptr<ATAccount> ATAccountForQLXAccount(const std::shared_ptr<QLXServiceAccount>& account,
                                                  const ATAccountStore& store);

// The calling services' profile identifier of an account; none when unknown.
std::optional<std::string> profileIDForATAccount(const ATAccount& account);
void setProfileIDForATAccount(const ATAccount& account, std::optional<std::string> profileID);
