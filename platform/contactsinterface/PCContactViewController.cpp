#include "platform/contactsinterface/PCContactViewController.h"

#include <atomic>

#include "platform/core/KQShared.h"

KQ_REGISTER_CLASS(PCContactViewController)

namespace {

std::atomic<bool>& refuseNext() {
    static std::atomic<bool> flag{false};
    static const bool registered = [] {
        kq::detail::addTestResetHook([] { flag = false; });
        return true;
    }();
    (void)registered;
    return flag;
}

}  // namespace

std::vector<std::string> PCContactViewController::descriptorForRequiredKeys() {
    return {PCContactGivenNameKey, PCContactFamilyNameKey, PCContactPhoneNumbersKey, PCContactEmailAddressesKey};
}

std::shared_ptr<PCContactViewController> PCContactViewController::viewControllerForContact(const PCContactRef& contact) {
    if (!contact || refuseNext().exchange(false) || !contact->areKeysAvailable(descriptorForRequiredKeys())) return nullptr;
    auto card = std::shared_ptr<PCContactViewController>(new PCContactViewController());
    card->contact_ = contact;
    return card;
}

std::shared_ptr<PCContactViewController> PCContactViewController::viewControllerForUnknownContact(const PCContactRef& contact) {
    if (!contact || refuseNext().exchange(false)) return nullptr;
    auto card = std::shared_ptr<PCContactViewController>(new PCContactViewController());
    card->contact_ = contact;
    card->unknown_ = true;
    return card;
}

void PCContactViewControllerTesting::refuseNextCard() { refuseNext() = true; }
