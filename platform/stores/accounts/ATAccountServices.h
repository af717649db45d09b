#pragma once

// Which services the device's accounts are used for.

#include "platform/stores/accounts/ATAccount.h"

// The store's primary account is the maker's cloud account: the phone uses the cloud service.
inline bool ATAccountStorePrimaryAccountUsesCloudService(const ATAccountStore& store) {
    return store.primaryAccountOfType(ATAccountTypeIdentifierOrvaneAccount) != nullptr;
}
