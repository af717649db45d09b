#pragma once

// The authentication kit's identity of an identity-management account: its
// PRID and alternate PRID, as the kit learnt them at sign-in.

#include <cstdint>
#include <optional>
#include <string>

#include "platform/stores/accounts/ATAccount.h"

struct OAAccountPRIDs {
    uint64_t PRID = 0;  // 0: none
    std::optional<std::string> altPRID;
};

// None when the kit knows nothing of the account.
std::optional<OAAccountPRIDs> OAPRIDsForAccount(const ATAccount& account);
void OASetPRIDsForAccount(const ATAccount& account, std::optional<OAAccountPRIDs> prids);
