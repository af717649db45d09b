#pragma once

// The media store's identity of a phone account of the store: the PRID and
// alternate PRID the store gave the account at its sign-in.

#include <cstdint>
#include <optional>
#include <string>

#include "platform/stores/accounts/ATAccount.h"

struct SVAccountPRIDs {
    uint64_t PRID = 0;  // 0: none
    std::optional<std::string> altPRID;
};

// What the store knows of the phone's store accounts, read under the state
// root: a dictionary by account identifier of {"PRID": number, "altPRID": string}.
inline constexpr const char SVAccountIdentitySeedPath[] = "/var/owner/Library/Media/StoreAccountIdentities.plist";

// None when the store knows nothing of the account.
std::optional<SVAccountPRIDs> SVPRIDsForAccount(const ATAccount& account);
