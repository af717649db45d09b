#include "phone/Voicemail/VMAccountChangeFlows.h"

#include "phone/PhoneApplication.h"
#include "phone/Voicemail/KQError+VoicemailExtras.h"
#include "phone/Voicemail/VMVoicemailText.h"
#include "platform/core/KQFormat.h"
#include "platform/dispatch/KQQueue.h"
#include "platform/log/KQLog.h"

KQ_REGISTER_CLASS(VMGreetingChangeViewController)
KQ_REGISTER_CLASS(VMPasscodeChangeViewController)



void VMDismissModalScreen(UXViewController& screen, std::function<void()> completion) {
    if (auto navigation = screen.navigationController())
        navigation->dismissViewControllerAnimatedCompletion(true, std::move(completion));
    else
        screen.dismissViewControllerAnimatedCompletion(true, std::move(completion));
}

void VMResetPasscodeScreenWithError(KJSetPINViewController& screen, const KQErrorRef& error) {
    std::optional<std::string> title, message;
    if (error) KQErrorVoicemailExtras::displayedErrorTitleMessage(*error, &title, &message);
    if (title.value_or("").empty() && message.value_or("").empty()) {
        title = VMVoicemailText("VOICEMAIL_ERROR_TITLE_ERROR");
        message = VMVoicemailText("VOICEMAIL_ERROR_MSG_TRY_AGAIN_LATER");
    }
    screen.resetWithErrorPromptTitle(message.value_or(""), title.value_or(""));
}

// ---- the shared flow

const std::shared_ptr<VMAccountsViewController>& VMAccountChangeFlowController::accountsViewController() {
    if (!accountsViewController_) {
        accountsViewController_ = VMAccountsViewController::initWithManager(manager());
        auto view = accountsViewController_->accountsView();
        auto self = std::dynamic_pointer_cast<VMAccountChangeFlowController>(shared_from_this());
        view->setDataSource(std::static_pointer_cast<VMAccountsViewDataSourceProtocol>(self));
        view->setDelegate(std::static_pointer_cast<VMAccountsViewDelegate>(self));
        std::weak_ptr<VMAccountChangeFlowController> weak = self;
        accountsViewController_->navigationItem()->setLeftBarButtonItemAnimated(
            UXBarButtonItem::initWithBarButtonSystemItemAction(UXBarButtonSystemItem::Cancel,
                                                               [weak](UXBarButtonItem&) {
                                                                   if (auto flow = weak.lock()) flow->cancelAction();
                                                               }),
            false);
    }
    return accountsViewController_;
}

void VMAccountChangeFlowController::viewDidLoad() {
    VMNavigationController::viewDidLoad();
    navigationItem()->setTitle(VMVoicemailUIText(titleKey()));
    updateAccounts();
    updateView();
}

void VMAccountChangeFlowController::updateAccounts() {
    std::vector<VMAccountRef> eligible;
    if (manager())
        for (const auto& account : manager()->accounts())
            if (account && isAccountEligible(*account)) eligible.push_back(account);
    accounts_ = std::move(eligible);
}

void VMAccountChangeFlowController::updateView() {
    const size_t all = manager() ? manager()->accounts().size() : 0;
    if (all < 2) {
        if (accounts_.empty()) {
            KQLogDefault(PHDefaultLog(), "No accounts were found.");
            return;
        }
        selectedAccount_ = accounts_.front();
        if (auto screen = screenForAccount(selectedAccount_)) setViewControllersAnimated({screen}, false);
        return;
    }
    setViewControllersAnimated({accountsViewController()}, false);
}

void VMAccountChangeFlowController::cancelAction() { dismissViewControllerAnimatedCompletion(true, {}); }

std::shared_ptr<UXButton> VMAccountChangeFlowController::accountsViewButtonForRowAtIndex(VMAccountsView&, uint64_t index) {
    auto button = VMAccountButton::accountButton();
    if (auto account = accountAtIndex(index)) {
        const bool single = manager() && manager()->accounts().size() == 1;
        button->setTitleForState(single ? VMVoicemailUIText(singleAccountButtonKey()) : account->accountDescription(),
                                 UXControlState::Normal);
    }
    return button;
}

std::optional<std::string> VMAccountChangeFlowController::titleForAccountsView(VMAccountsView&) {
    return VMVoicemailUIText(messageKey());
}

void VMAccountChangeFlowController::accountsViewButtonTappedForRowWithIndex(VMAccountsView&, uint64_t index) {
    auto account = accountAtIndex(index);
    if (!account) {
        KQLogDefault(PHDefaultLog(), "Could not retrieve account at index %lu", static_cast<unsigned long>(index));
        return;
    }
    selectedAccount_ = account;
    if (auto screen = screenForAccount(account)) pushViewControllerAnimated(screen, true);
}

// ---- the greeting change

std::shared_ptr<VMGreetingChangeViewController> VMGreetingChangeViewController::initWithManager(VMVoicemailManagerRef manager) {
    auto flow = std::shared_ptr<VMGreetingChangeViewController>(new VMGreetingChangeViewController());
    flow->_initWithManager(std::move(manager));
    return flow;
}

bool VMGreetingChangeViewController::isAccountEligible(const VMAccount& account) const {
    return account.isProvisioned() && manager() && manager()->isGreetingChangeSupportedForAccountUUID(account.UUID());
}

std::shared_ptr<PHVoicemailGreetingViewController> VMGreetingChangeViewController::greetingViewControllerForAccount(
    const VMAccountRef& account) {
    auto screen = PHVoicemailGreetingViewController::initWithAccount(account);
    screen->setGreetingDelegate(std::dynamic_pointer_cast<PHVoicemailGreetingViewControllerDelegate>(shared_from_this()));
    return screen;
}

void VMGreetingChangeViewController::voicemailGreetingViewControllerFinished(PHVoicemailGreetingViewController& screen) {
    VMDismissModalScreen(screen);
}

// ---- the passcode change

std::shared_ptr<VMPasscodeChangeViewController> VMPasscodeChangeViewController::initWithManager(VMVoicemailManagerRef manager) {
    auto flow = std::shared_ptr<VMPasscodeChangeViewController>(new VMPasscodeChangeViewController());
    flow->_initWithManager(std::move(manager));
    return flow;
}

bool VMPasscodeChangeViewController::isAccountEligible(const VMAccount& account) const {
    return manager() && manager()->isPasscodeChangeSupportedForAccountUUID(account.UUID());
}

std::shared_ptr<KJSetPINViewController> VMPasscodeChangeViewController::passcodeViewControllerForAccount(const VMAccountRef& account) {
    if (!account || !manager()) return nullptr;
    auto screen = KJSetPINViewController::initForNewPINWithMinLengthMaxLengthConfirmPIN(
        manager()->minimumPasscodeLengthForAccountUUID(account->UUID()),
        manager()->maximumPasscodeLengthForAccountUUID(account->UUID()), true);
    screen->setDelegate(std::dynamic_pointer_cast<KJSetPINViewControllerDelegate>(shared_from_this()));
    screen->setPromptTextForOldPIN(VMVoicemailUIText("CHANGE_PASSCODE_VIEW_CONTROLLER_PASSCODE_CURRENT"));
    screen->setPromptTextForNewPIN(VMVoicemailUIText("CHANGE_PASSCODE_VIEW_CONTROLLER_PASSCODE_NEW"));
    screen->setPromptTextForConfirmingNewPIN(VMVoicemailUIText("CHANGE_PASSCODE_VIEW_CONTROLLER_PASSCODE_NEW_REENTER"));
    screen->setPromptTextForSavingPIN(VMVoicemailUIText("CHANGE_PASSCODE_VIEW_CONTROLLER_PASSCODE_SAVING"));
    return screen;
}

void VMPasscodeChangeViewController::setPINViewControllerFinishedSuccessOldPINNewPIN(KJSetPINViewController& screen, bool success,
                                                                                    const std::optional<std::string>&,
                                                                                    const std::optional<std::string>& newPIN) {
    std::weak_ptr<VMPasscodeChangeViewController> weak =
        std::static_pointer_cast<VMPasscodeChangeViewController>(shared_from_this());
    auto passcodeScreen = std::static_pointer_cast<KJSetPINViewController>(screen.shared_from_this());
    auto close = [weak, passcodeScreen] {
        KQQueue::main()->async([weak, passcodeScreen] {
            auto flow = weak.lock();
            if (!flow) return;
            flow->setSelectedAccount(nullptr);
            VMDismissModalScreen(*passcodeScreen);
        });
    };
    if (!success || !newPIN || !selectedAccount() || !manager()) return close();
    manager()->setPasscodeForAccountUUIDCompletion(*newPIN, selectedAccount()->UUID(),
                                                   [close, passcodeScreen](bool sent, KQErrorRef error) {
                                                       KQQueue::main()->async([close, passcodeScreen, sent, error] {
                                                           if (sent)
                                                               close();
                                                           else
                                                               VMResetPasscodeScreenWithError(*passcodeScreen, error);
                                                       });
                                                   });
}
