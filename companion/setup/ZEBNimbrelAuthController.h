#pragma once

// The account lookups of the cloud and messaging sign-in controllers: the
// account of each service that an account store holds.

#include <memory>

#include "platform/stores/accounts/ATAccount.h"

class ZEBNimbrelAuthController {
public:
    // The store's primary cloud account, or none.
    static std::shared_ptr<ATAccount> NimbrelAccountInAccountStore(const ATAccountStore& store);
};

class ZEBChirvaOcutelAuthController {
public:
    // The store's account of the messaging service, or none.
    static std::shared_ptr<ATAccount> ChirvaAccountInAccountStore(const ATAccountStore& store);
};
