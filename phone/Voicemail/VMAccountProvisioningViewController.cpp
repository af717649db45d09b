#include "phone/Voicemail/VMAccountProvisioningViewController.h"

#include <algorithm>

#include "phone/PhoneApplication.h"
#include "phone/Voicemail/VMAccountChangeFlows.h"
#include "phone/Voicemail/VMVoicemailText.h"
#include "platform/dispatch/KQQueue.h"
#include "platform/log/KQLog.h"
#include "platform/ui/UXColor.h"
#include "platform/ui/UXNavigationController.h"

KQ_REGISTER_CLASS(VMAccountProvisioningViewController)

std::shared_ptr<VMAccountProvisioningViewController> VMAccountProvisioningViewController::initWithManager(
    VMVoicemailManagerRef manager) {
    auto controller = std::shared_ptr<VMAccountProvisioningViewController>(new VMAccountProvisioningViewController());
    controller->_initAccountsViewController(std::move(manager));
    return controller;
}

void VMAccountProvisioningViewController::viewDidLoad() {
    // The accounts are read before the first appearance, as the base does.
    VMAccountsViewController::viewDidLoad();
    auto self = std::static_pointer_cast<VMAccountProvisioningViewController>(shared_from_this());
    if (auto view = accountsView()) {
        view->setBackgroundColor(UXColor::whiteColor());
        view->setDataSource(std::static_pointer_cast<VMAccountsViewDataSourceProtocol>(self));
        view->setDelegate(std::static_pointer_cast<VMAccountsViewDelegate>(self));
    }
    navigationItem()->setTitle(VMVoicemailUIText("ACCOUNTS_VIEW_CONTROLLER_NAVIGATION_ITEM_TITLE_VOICEMAIL"));
}

bool VMAccountProvisioningViewController::isProvisioningRequired(const VMVoicemailManagerRef& manager, VMProvisioningScope scope) {
    if (!manager) return false;
    const auto accounts = manager->accounts();
    const auto eligible = std::count_if(accounts.begin(), accounts.end(),
                                        [](const VMAccountRef& account) { return account && isAccountEligible(*account); });
    if (eligible == 0) return false;
    return scope == VMProvisioningScope::AnyAccount || static_cast<size_t>(eligible) == accounts.size();
}

void VMAccountProvisioningViewController::updateAccounts() {
    std::vector<VMAccountRef> eligible;
    if (manager())
        for (const auto& account : manager()->accounts())
            if (account && isAccountEligible(*account)) eligible.push_back(account);
    setAccounts(std::move(eligible));
}

std::shared_ptr<UXButton> VMAccountProvisioningViewController::accountsViewButtonForRowAtIndex(VMAccountsView&, uint64_t index) {
    auto button = VMAccountButton::accountButton();
    if (auto account = accountAtIndex(index)) {
        const bool single = manager() && manager()->accounts().size() == 1;
        button->setTitleForState(single ? VMVoicemailUIText("ACCOUNTS_VIEW_BUTTON_TITLE_SET_UP") : account->accountDescription(),
                                 UXControlState::Normal);
    }
    return button;
}

std::optional<std::string> VMAccountProvisioningViewController::titleForAccountsView(VMAccountsView&) {
    return VMVoicemailUIText("ACCOUNTS_VIEW_MESSAGE_TITLE_SET_UP");
}

void VMAccountProvisioningViewController::accountsViewButtonTappedForRowWithIndex(VMAccountsView& view, uint64_t index) {
    auto account = accountAtIndex(index);
    if (!account || !manager()) return;
    selectedAccount_ = account;
    auto screen = KJSetPINViewController::initForNewPINWithMinLengthMaxLengthConfirmPIN(
        manager()->minimumPasscodeLengthForAccountUUID(account->UUID()),
        manager()->maximumPasscodeLengthForAccountUUID(account->UUID()), true);
    screen->setDelegate(std::static_pointer_cast<KJSetPINViewControllerDelegate>(
        std::static_pointer_cast<VMAccountProvisioningViewController>(shared_from_this())));
    screen->setPromptTextForConfirmingNewPIN(VMVoicemailText("SETUP_PASSCODE_CONFIRM_ENTRY_PROMPT"));
    screen->setPromptTextForNewPIN(VMVoicemailText("SETUP_PASSCODE_FIRST_ENTRY_PROMPT"));
    screen->setPromptTextForSavingPIN(VMVoicemailText("SAVING_PASSWORD"));
    auto navigation = UXNavigationController::initWithRootViewController(screen);
    auto window = view.window();
    auto root = window ? window->rootViewController() : nullptr;
    if (root) root->presentViewControllerAnimatedCompletion(navigation, true, {});
}

void VMAccountProvisioningViewController::setPINViewControllerFinishedSuccessOldPINNewPIN(KJSetPINViewController& screen,
                                                                                         bool success,
                                                                                         const std::optional<std::string>&,
                                                                                         const std::optional<std::string>& newPIN) {
    auto passcodeScreen = std::static_pointer_cast<KJSetPINViewController>(screen.shared_from_this());
    if (!success || !newPIN || !selectedAccount_ || !manager()) {
        selectedAccount_.reset();
        VMDismissModalScreen(*passcodeScreen);
        return;
    }
    if (watchdog_) watchdog_->cancel();
    watchdog_ = UXDelayedWork::scheduleAfter(kPasscodeWatchdogSeconds,
                                             [passcodeScreen] { VMResetPasscodeScreenWithError(*passcodeScreen, nullptr); });
    std::weak_ptr<VMAccountProvisioningViewController> weak =
        std::static_pointer_cast<VMAccountProvisioningViewController>(shared_from_this());
    auto account = selectedAccount_;
    auto watchdog = watchdog_;
    manager()->setPasscodeForAccountUUIDCompletion(
        *newPIN, account->UUID(), [weak, passcodeScreen, account, watchdog](bool sent, KQErrorRef error) {
            KQQueue::main()->async([weak, passcodeScreen, account, watchdog, sent, error] {
                watchdog->cancel();
                auto self = weak.lock();
                if (!self) return;
                if (sent) {
                    if (self->manager() && self->manager()->isGreetingChangeSupportedForAccountUUID(account->UUID())) {
                        auto greeting = PHVoicemailGreetingViewController::initWithAccount(account);
                        greeting->setPresentedFromSetup(true);
                        greeting->setGreetingDelegate(std::static_pointer_cast<PHVoicemailGreetingViewControllerDelegate>(self));
                        if (auto navigation = passcodeScreen->navigationController())
                            navigation->pushViewControllerAnimated(greeting, true);
                    } else {
                        self->selectedAccount_.reset();
                        VMDismissModalScreen(*passcodeScreen);
                    }
                }
                // Both a success and an error: the flow moves on and alerts too.
                if (!sent || error) VMResetPasscodeScreenWithError(*passcodeScreen, error);
            });
        });
}

void VMAccountProvisioningViewController::voicemailGreetingViewControllerFinished(PHVoicemailGreetingViewController& screen) {
    selectedAccount_.reset();
    auto navigation = screen.navigationController();
    std::weak_ptr<VMAccountProvisioningViewController> weak =
        std::static_pointer_cast<VMAccountProvisioningViewController>(shared_from_this());
    auto done = [weak] {
        auto self = weak.lock();
        if (!self) return;
        if (auto delegate = self->delegate()) delegate->accountsViewControllerDidFinish(*self);
    };
    if (navigation)
        navigation->dismissViewControllerAnimatedCompletion(true, done);
    else
        done();
}
