#pragma once

// Test face of the media store's account identities: what the store knows of
// an account, over what the seed file says. Reset between tests.

#include "platform/stores/media/SVAccountIdentity.h"

namespace SVAccountIdentityTesting {
// None: the store knows nothing of the account, whatever the seed file says.
void setPRIDsForAccount(const ATAccount& account, std::optional<SVAccountPRIDs> prids);
void reset();
}  // namespace SVAccountIdentityTesting
