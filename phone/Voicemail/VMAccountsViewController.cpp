/*
 * Keeps an account list and its chooser view in step with a voicemail manager. Both the first
 * appearance and the manager's change notification run the same pair of steps: updateAccounts()
 * stores the list, then updateAccountsView() has the view ask its data source again, so the order
 * matters.
 */
#include "phone/Voicemail/VMAccountsViewController.h"

#include "phone/shared/PHPreferences.h"
#include "platform/core/KQFormat.h"
#include "platform/log/KQLog.h"
#include "platform/ui/UXColor.h"

KQ_REGISTER_CLASS(VMAccountsViewController)

std::shared_ptr<VMAccountsViewController> VMAccountsViewController::initWithManager(VMVoicemailManagerRef manager) {
    auto controller = std::shared_ptr<VMAccountsViewController>(new VMAccountsViewController());
    controller->_initAccountsViewController(std::move(manager));
    return controller;
}

std::shared_ptr<VMAccountsView> VMAccountsViewController::accountsView() {
    if (!accountsView_) accountsView_ = kq::as<VMAccountsView>(view());
    return accountsView_;
}

void VMAccountsViewController::loadView() {
    auto accounts = VMAccountsView::init();
    accounts->setAutoresizingMask(UXViewAutoresizing::FlexibleWidth);
    accountsView_ = accounts;
    setView(accounts);
}

void VMAccountsViewController::viewDidLoad() {
    VMViewController::viewDidLoad();
    if (auto accounts = accountsView()) accounts->setBackgroundColor(UXColor::whiteColor());
    // The observer block holds the controller weakly, so the registration does not keep a
    // dismissed screen alive; a late notification then does nothing.
    std::weak_ptr<VMAccountsViewController> weak = kq::as<VMAccountsViewController>(shared_from_this());
    observers_.push_back(KQNotificationCenter::defaultCenter().addObserverForName(
        VMVoicemailManagerAccountsDidChangeNotification, manager().get(), nullptr, [weak](const KQNotification& n) {
            if (auto self = weak.lock()) self->handleVMVoicemailManagerAccountsDidChangeNotification(n);
        }));
}

void VMAccountsViewController::viewWillAppear(bool animated) {
    VMViewController::viewWillAppear(animated);
    // setAccounts() sets this flag, even for an empty list. Accounts supplied before the first
    // appearance are therefore kept, and later appearances do not load again; from then on changes
    // arrive through the notification.
    if (accountsSet_) return;
    updateAccounts();
    updateAccountsView();
}

void VMAccountsViewController::updateAccounts() { setAccounts(manager() ? manager()->accounts() : std::vector<VMAccountRef>{}); }

void VMAccountsViewController::updateAccountsView() {
    if (auto accounts = accountsView()) accounts->reloadData();
}

void VMAccountsViewController::handleVMVoicemailManagerAccountsDidChangeNotification(const KQNotification& notification) {
    KQLogDefault(PHDefaultLog(), "%@ is handling %@", className(), notification.name);
    updateAccounts();
    updateAccountsView();
}
