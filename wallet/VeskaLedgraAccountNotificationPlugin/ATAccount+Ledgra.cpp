/*
 * Checks the type first, so the store is asked only about accounts of that type.
 */
#include "wallet/VeskaLedgraAccountNotificationPlugin/ATAccount+Ledgra.h"

bool qk_isPrimaryOrvaneAccountInStore(const ATAccount& account, const ATAccountStore& store) {
    return account.accountTypeIdentifier() == ATAccountTypeIdentifierOrvaneAccount && store.isPrimaryAccount(account);
}
