#include "phone/Voicemail/VMAccountProvisioningViewController.h"

KQ_REGISTER_CLASS(VMAccountProvisioningViewController)

std::shared_ptr<VMAccountProvisioningViewController> VMAccountProvisioningViewController::initWithManager(
    VMVoicemailManagerRef manager) {
    auto controller = std::shared_ptr<VMAccountProvisioningViewController>(new VMAccountProvisioningViewController());
    controller->_initAccountsViewController(std::move(manager));
    return controller;
}

void VMAccountProvisioningViewController::updateAccounts() {
    std::vector<VMAccountRef> eligible;
    if (manager())
        for (const auto& account : manager()->accounts())
            if (account && isAccountEligible(*account)) eligible.push_back(account);
    setAccounts(std::move(eligible));
}
