#pragma once

// The two modal flows that change something of one voicemail account: the
// greeting and the passcode. With fewer than two accounts in the manager the
// first eligible account's screen is the flow's only screen; with more, an
// account chooser with Cancel comes first and a tapped account's screen is
// pushed. Passcodes pass from the entry screen to the manager and are held
// nowhere else. Main thread only.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "phone/Voicemail/PHVoicemailGreetingViewController.h"
#include "phone/Voicemail/PHVoicemailNavigationController.h"
#include "phone/Voicemail/VMAccountsViewController.h"
#include "platform/kits/telephonyviews/KJSetPINViewController.h"

// The flow both share; a flow names its accounts, texts and per-account screen.
class VMAccountChangeFlowController : public VMNavigationController,
                                      public VMAccountsViewDataSourceProtocol,
                                      public VMAccountsViewDelegate {
    KQ_CLASS(VMAccountChangeFlowController, VMNavigationController)

public:
    const std::vector<VMAccountRef>& accounts() const { return accounts_; }
    const VMAccountRef& selectedAccount() const { return selectedAccount_; }
    void setSelectedAccount(VMAccountRef account) { selectedAccount_ = std::move(account); }
    VMAccountRef accountAtIndex(uint64_t index) const { return index < accounts_.size() ? accounts_[index] : nullptr; }
    const std::shared_ptr<VMAccountsViewController>& accountsViewController();

    void viewDidLoad() override;
    void updateAccounts();
    void updateView();
    void cancelAction();

    uint64_t numberOfRowsForAccountsView(VMAccountsView&) override { return accounts_.size(); }
    std::shared_ptr<UXButton> accountsViewButtonForRowAtIndex(VMAccountsView& view, uint64_t index) override;
    std::optional<std::string> titleForAccountsView(VMAccountsView& view) override;
    void accountsViewButtonTappedForRowWithIndex(VMAccountsView& view, uint64_t index) override;

protected:
    VMAccountChangeFlowController() = default;
    virtual bool isAccountEligible(const VMAccount& account) const = 0;
    virtual const char* titleKey() const = 0;
    virtual const char* messageKey() const = 0;
    virtual const char* singleAccountButtonKey() const = 0;
    virtual std::shared_ptr<UXViewController> screenForAccount(const VMAccountRef& account) = 0;

private:
    std::vector<VMAccountRef> accounts_;
    VMAccountRef selectedAccount_;
    std::shared_ptr<VMAccountsViewController> accountsViewController_;
};

class VMGreetingChangeViewController : public VMAccountChangeFlowController, public PHVoicemailGreetingViewControllerDelegate {
    KQ_CLASS(VMGreetingChangeViewController, VMAccountChangeFlowController)

public:
    static std::shared_ptr<VMGreetingChangeViewController> initWithManager(VMVoicemailManagerRef manager);
    std::shared_ptr<PHVoicemailGreetingViewController> greetingViewControllerForAccount(const VMAccountRef& account);
    void voicemailGreetingViewControllerFinished(PHVoicemailGreetingViewController& screen) override;

protected:
    VMGreetingChangeViewController() = default;
    bool isAccountEligible(const VMAccount& account) const override;
    const char* titleKey() const override { return "ACCOUNTS_VIEW_CONTROLLER_NAVIGATION_ITEM_TITLE_GREETING"; }
    const char* messageKey() const override { return "ACCOUNTS_VIEW_MESSAGE_TITLE_CHANGE_GREETING"; }
    const char* singleAccountButtonKey() const override { return "ACCOUNTS_VIEW_BUTTON_TITLE_CHANGE_GREETING"; }
    std::shared_ptr<UXViewController> screenForAccount(const VMAccountRef& account) override {
        return greetingViewControllerForAccount(account);
    }
};

class VMPasscodeChangeViewController : public VMAccountChangeFlowController, public KJSetPINViewControllerDelegate {
    KQ_CLASS(VMPasscodeChangeViewController, VMAccountChangeFlowController)

public:
    static std::shared_ptr<VMPasscodeChangeViewController> initWithManager(VMVoicemailManagerRef manager);
    std::shared_ptr<KJSetPINViewController> passcodeViewControllerForAccount(const VMAccountRef& account);
    // Only the new passcode goes to the manager; the current one is dropped unsent.
    void setPINViewControllerFinishedSuccessOldPINNewPIN(KJSetPINViewController& screen, bool success,
                                                         const std::optional<std::string>& oldPIN,
                                                         const std::optional<std::string>& newPIN) override;

protected:
    VMPasscodeChangeViewController() = default;
    bool isAccountEligible(const VMAccount& account) const override;
    const char* titleKey() const override { return "ACCOUNTS_VIEW_CONTROLLER_NAVIGATION_ITEM_TITLE_PASSWORD"; }
    const char* messageKey() const override { return "ACCOUNTS_VIEW_MESSAGE_TITLE_CHANGE_PASSWORD"; }
    const char* singleAccountButtonKey() const override { return "ACCOUNTS_VIEW_BUTTON_TITLE_CHANGE_PASSCODE"; }
    std::shared_ptr<UXViewController> screenForAccount(const VMAccountRef& account) override {
        return passcodeViewControllerForAccount(account);
    }
};

// Closes the modal flow a screen stands in: its navigation controller, else the screen.
void VMDismissModalScreen(UXViewController& screen, std::function<void()> completion = {});
// The texts of an error on the passcode screen: its own, else the generic ones.
void VMResetPasscodeScreenWithError(KJSetPINViewController& screen, const KQErrorRef& error);
