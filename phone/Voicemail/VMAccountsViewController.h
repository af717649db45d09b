#pragma once

// The screen that lets the user pick one voicemail account: its view is the
// accounts chooser, its accounts the manager's (a subclass narrows them),
// loaded before the first appearance and again whenever the manager's
// accounts change. The set-up screens derive from it. Main thread only.

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "phone/Voicemail/VMAccountsView.h"
#include "phone/voicemail-views/VMViewControllers.h"

class VMAccountsViewController;

class VMAccountsViewControllerDelegate {
public:
    virtual ~VMAccountsViewControllerDelegate() = default;
    virtual void accountsViewControllerDidFinish(VMAccountsViewController& controller) = 0;
};

class VMAccountsViewController : public VMViewController {
    KQ_CLASS(VMAccountsViewController, VMViewController)

public:
    static std::shared_ptr<VMAccountsViewController> initWithManager(VMVoicemailManagerRef manager);

    const std::vector<VMAccountRef>& accounts() const { return accounts_; }
    void setAccounts(std::vector<VMAccountRef> accounts) { accounts_ = std::move(accounts); accountsSet_ = true; }
    VMAccountRef accountAtIndex(uint64_t index) const { return index < accounts_.size() ? accounts_[index] : nullptr; }
    std::shared_ptr<VMAccountsViewControllerDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<VMAccountsViewControllerDelegate>& delegate) { delegate_ = delegate; }
    // The stored view, else the screen's view (then stored).
    std::shared_ptr<VMAccountsView> accountsView();
    void setAccountsView(std::shared_ptr<VMAccountsView> view) { accountsView_ = std::move(view); }

    void loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    virtual void updateAccounts();
    virtual void updateAccountsView();
    void handleVMVoicemailManagerAccountsDidChangeNotification(const KQNotification& notification);

protected:
    VMAccountsViewController() = default;
    void _initAccountsViewController(VMVoicemailManagerRef manager) { _initWithManager(std::move(manager)); }

private:
    std::vector<VMAccountRef> accounts_;
    bool accountsSet_ = false;
    std::weak_ptr<VMAccountsViewControllerDelegate> delegate_;
    std::shared_ptr<VMAccountsView> accountsView_;
};
