/*
 * Pushes contact cards over a list controller made during initialisation. Showing a contact asks
 * the delegate first, while adding one does not. Either way the card receives the data source
 * before it is pushed, and a null contact or a card that PCContactViewController declines to make
 * leaves the stack as it was.
 */
#include "platform/contactsinterface/PCContactNavigationController.h"

KQ_REGISTER_CLASS(PCContactListViewController)
KQ_REGISTER_CLASS(PCContactNavigationController)

std::shared_ptr<PCContactListViewController> PCContactListViewController::init() {
    auto list = std::shared_ptr<PCContactListViewController>(new PCContactListViewController());
    list->_initWithLayoutNameBundle(std::nullopt, nullptr);
    return list;
}

std::shared_ptr<PCContactNavigationController> PCContactNavigationController::initWithDataSourceAllowsLargeTitles(
    PCContactStoreRef dataSource, bool allowsLargeTitles) {
    auto navigation = std::shared_ptr<PCContactNavigationController>(new PCContactNavigationController());
    navigation->_initContactNavigationController(std::move(dataSource), allowsLargeTitles);
    return navigation;
}

void PCContactNavigationController::_initContactNavigationController(PCContactStoreRef dataSource, bool allowsLargeTitles) {
    // The list must exist before the base initialiser runs, which takes it as the root.
    list_ = PCContactListViewController::init();
    _initWithRootViewController(list_);
    dataSource_ = std::move(dataSource);
    allowsLargeTitles_ = allowsLargeTitles;
}

void PCContactNavigationController::showCardForContactAnimated(const PCContactRef& contact, bool animated) {
    if (!contact) return;
    auto d = contactDelegate();
    // Without a delegate the card opens; only an answer of false stops it.
    if (d && !d->contactNavigationControllerShouldShowCardForContact(*this, contact)) return;
    // Null comes back when the contact lacks the card's required keys, so a sparsely fetched
    // contact opens nothing.
    auto card = PCContactViewController::viewControllerForContact(contact);
    if (!card) return;
    card->setContactStore(dataSource_);
    pushViewControllerAnimated(card, animated);
}

void PCContactNavigationController::addContactAnimated(const PCContactRef& contact, bool animated) {
    if (!contact) return;
    // This factory skips the required-keys check, so a partly filled contact can still open.
    auto card = PCContactViewController::viewControllerForUnknownContact(contact);
    if (!card) return;
    card->setContactStore(dataSource_);
    pushViewControllerAnimated(card, animated);
}

void PCContactNavigationController::checkForSocialNetworkContactsWithDelayAllowAlert(double delay, bool allowAlert) {
    // Calls with (2, true) and then (5, false) leave a count of 2 and the pair {5, false}.
    ++socialChecks_;
    lastSocialCheck_ = {delay, allowAlert};
}

void PCContactNavigationController::_cancel() {
    // Only the delegate is told; closing the screen is left to it.
    if (auto d = contactDelegate()) d->contactNavigationControllerDidCancel(*this);
}
