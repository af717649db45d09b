/*
 * Each lookup asks the given store for its primary account of one fixed type and returns the
 * answer as it is, keeping no state.
 */
#include "companion/setup/ZEBNimbrelAuthController.h"

#include "platform/stores/accounts/QAUISignInController.h"

std::shared_ptr<ATAccount> ZEBNimbrelAuthController::NimbrelAccountInAccountStore(const ATAccountStore& store) {
    return store.primaryAccountOfType(ATAccountTypeIdentifierOrvaneAccount);
}

std::shared_ptr<ATAccount> ZEBChirvaOcutelAuthController::ChirvaAccountInAccountStore(const ATAccountStore& store) {
    return store.primaryAccountOfType(ATAccountTypeIdentifierMessagingAccount);
}
