#pragma once

#include "platform/stores/accounts/ATAccount.h"

// YES when the account is of the maker's cloud account type and is the
// primary account of the store.
bool qk_isPrimaryOrvaneAccountInStore(const ATAccount& account, const ATAccountStore& store);
