/*
 * Registers both screens' classes and gives each a factory that allocates the object, runs the
 * base class's initialiser on it and only then hands it out. The browser's factory calls the
 * list's for its root.
 */
#include "platform/contactsinterface/PCDravelContactsViewControllers.h"

KQ_REGISTER_CLASS(PCDravelContactsListViewController)
KQ_REGISTER_CLASS(PCDravelContactsBrowserViewController)

std::shared_ptr<PCDravelContactsListViewController> PCDravelContactsListViewController::init() {
    // Plain new, because make_shared could not reach the protected constructor.
    auto made = std::shared_ptr<PCDravelContactsListViewController>(new PCDravelContactsListViewController());
    made->_initWithLayoutNameBundle(std::nullopt, nullptr);
    return made;
}

void PCDravelContactsListViewController::viewDidAppear(bool animated) {
    UXViewController::viewDidAppear(animated);
    ++appearances_;
}

std::shared_ptr<PCDravelContactsBrowserViewController> PCDravelContactsBrowserViewController::init() {
    auto made = std::shared_ptr<PCDravelContactsBrowserViewController>(new PCDravelContactsBrowserViewController());
    made->_initWithRootViewController(PCDravelContactsListViewController::init());
    return made;
}
