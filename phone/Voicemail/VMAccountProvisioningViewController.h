#pragma once

// The account set-up screen: the accounts chooser over the accounts that
// still need setting up (a handle and not provisioned). The tab shows it as
// its root or as a list header while such accounts exist; the passcode
// steps behind its buttons come with the set-up flow. Main thread only.

#include <memory>

#include "phone/Voicemail/VMAccountsViewController.h"

class VMAccountProvisioningViewController : public VMAccountsViewController {
    KQ_CLASS(VMAccountProvisioningViewController, VMAccountsViewController)

public:
    static std::shared_ptr<VMAccountProvisioningViewController> initWithManager(VMVoicemailManagerRef manager);
    static bool isAccountEligible(const VMAccount& account) { return account.handle() && !account.isProvisioned(); }
    void updateAccounts() override;

protected:
    VMAccountProvisioningViewController() = default;
};
