#pragma once

// The account set-up screen: the accounts chooser over the accounts that
// still need setting up (a handle and not provisioned). A tapped account
// gets a passcode entry screen; the passcode goes to the voicemail client
// (a 30-second watchdog shows the generic error meanwhile, and a later
// answer still counts), then the greeting screen follows in set-up mode
// where the account allows it. The tab shows it as its root or as a list
// header while such accounts exist. Main thread only.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "phone/Voicemail/PHVoicemailGreetingViewController.h"
#include "phone/Voicemail/VMAccountsViewController.h"
#include "platform/kits/telephonyviews/KJSetPINViewController.h"
#include "platform/ui/UXDelayedWork.h"

// Which accounts must still need setting up before set-up is asked for.
enum class VMProvisioningScope { AnyAccount, EveryAccount };

class VMAccountProvisioningViewController : public VMAccountsViewController,
                                            public VMAccountsViewDataSourceProtocol,
                                            public VMAccountsViewDelegate,
                                            public KJSetPINViewControllerDelegate,
                                            public PHVoicemailGreetingViewControllerDelegate {
    KQ_CLASS(VMAccountProvisioningViewController, VMAccountsViewController)

public:
    static constexpr double kPasscodeWatchdogSeconds = 30;
    static std::shared_ptr<VMAccountProvisioningViewController> initWithManager(VMVoicemailManagerRef manager);
    static bool isAccountEligible(const VMAccount& account) { return account.handle() && !account.isProvisioned(); }
    // True when some (AnyAccount) or every (EveryAccount) one of the manager's
    // accounts is eligible; never without a manager or accounts.
    static bool isProvisioningRequired(const VMVoicemailManagerRef& manager, VMProvisioningScope scope);
    void viewDidLoad() override;
    void updateAccounts() override;
    const VMAccountRef& selectedAccount() const { return selectedAccount_; }
    const UXDelayedWorkRef& passcodeWatchdog() const { return watchdog_; }

    uint64_t numberOfRowsForAccountsView(VMAccountsView&) override { return accounts().size(); }
    std::shared_ptr<UXButton> accountsViewButtonForRowAtIndex(VMAccountsView& view, uint64_t index) override;
    std::optional<std::string> titleForAccountsView(VMAccountsView& view) override;
    void accountsViewButtonTappedForRowWithIndex(VMAccountsView& view, uint64_t index) override;
    void setPINViewControllerFinishedSuccessOldPINNewPIN(KJSetPINViewController& screen, bool success,
                                                         const std::optional<std::string>& oldPIN,
                                                         const std::optional<std::string>& newPIN) override;
    void voicemailGreetingViewControllerFinished(PHVoicemailGreetingViewController& screen) override;

protected:
    VMAccountProvisioningViewController() = default;

private:
    VMAccountRef selectedAccount_;
    UXDelayedWorkRef watchdog_;
};
