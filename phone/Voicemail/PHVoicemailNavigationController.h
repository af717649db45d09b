#pragma once

// The Voicemail tab: its item, title and badge (the unread count of the
// subscribed service, else the carrier's indicator, cached process-wide
// under one lock and fetched off the main thread), the choice of its root
// screen (call voicemail, account set-up, the inbox or the out-of-order
// screen), the lists it makes on demand, the one message player they share
// (it keeps the open row in step and marks the message read once enough was
// heard), mailbox-full warnings, and "vmshow" links to one message. Also the
// small screens it shows and the bases of the voicemail flows. Main thread
// only, except the badge.

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "phone/PHBadge.h"
#include "phone/Voicemail/VMAccountProvisioningViewController.h"
#include "phone/Voicemail/XNVoicemailController.h"
#include "phone/Voicemail/XNVoicemailTableViewController.h"
#include "phone/shared/PhoneViewController.h"
#include "phone/voicemail-views/VMPlayerController.h"
#include "phone/voicemail-views/VMViewControllers.h"
#include "platform/ui/UXAlertController.h"
#include "platform/ui/UXContentUnavailableView.h"
#include "platform/ui/UXNavigationController.h"

class PHVoicemailNoContentViewController : public UXViewController {
    KQ_CLASS(PHVoicemailNoContentViewController, UXViewController)

public:
    static std::shared_ptr<PHVoicemailNoContentViewController> init();
    void loadView() override;

protected:
    PHVoicemailNoContentViewController() = default;
};

class VMCallVoicemailViewController : public VMViewController {
    KQ_CLASS(VMCallVoicemailViewController, VMViewController)

public:
    static std::shared_ptr<VMCallVoicemailViewController> initWithManager(VMVoicemailManagerRef manager);
    void viewDidLoad() override;

protected:
    VMCallVoicemailViewController() = default;
};

// The base of the passcode-change and greeting-change flows.
class VMNavigationController : public UXNavigationController {
    KQ_CLASS(VMNavigationController, UXNavigationController)

public:
    static std::shared_ptr<VMNavigationController> initWithManager(VMVoicemailManagerRef manager);
    // Not offered: each reports its selector and gives nothing.
    static std::shared_ptr<VMNavigationController> init();
    static std::shared_ptr<VMNavigationController> initWithCoder();
    static std::shared_ptr<VMNavigationController> initWithLayoutNameBundle(std::optional<std::string>,
                                                                          std::shared_ptr<KQObject>);
    const VMVoicemailManagerRef& manager() const { return manager_; }

protected:
    VMNavigationController() = default;
    void _initWithManager(VMVoicemailManagerRef manager);

private:
    VMVoicemailManagerRef manager_;
};

class VMContentUnavailableViewController : public UXViewController {
    KQ_CLASS(VMContentUnavailableViewController, UXViewController)

public:
    static std::shared_ptr<VMContentUnavailableViewController> init() { return initWithStyle(1); }
    static std::shared_ptr<VMContentUnavailableViewController> initWithStyle(uint64_t style);
    // Not offered: each reports its selector and gives nothing.
    static std::shared_ptr<VMContentUnavailableViewController> initWithCoder();
    static std::shared_ptr<VMContentUnavailableViewController> initWithLayoutNameBundle(std::optional<std::string>,
                                                                                      std::shared_ptr<KQObject>);
    const std::string& contentUnavailableTitle() const { return title_; }
    void setContentUnavailableTitle(std::string title) { title_ = std::move(title); }
    uint64_t contentUnavailableStyle() const { return style_; }
    const std::shared_ptr<UXContentUnavailableView>& contentUnavailableView();
    void loadView() override;

protected:
    VMContentUnavailableViewController() = default;

private:
    std::string title_;
    uint64_t style_ = 1;
    std::shared_ptr<UXContentUnavailableView> view_;
};

class PHVoicemailNavigationController : public PhoneNavigationController,
                                        public PhoneTabItemSource,
                                        public PhoneBadgeable,
                                        public VMPlayerControllerDelegate,
                                        public VMAccountsViewControllerDelegate {
    KQ_CLASS(PHVoicemailNavigationController, PhoneNavigationController)

public:
    static constexpr uint64_t kMailboxWarningLevel = 90;

    static std::shared_ptr<PHVoicemailNavigationController> init();
    ~PHVoicemailNavigationController() override;

    // The tab's description.
    static std::string tabBarIconImageNameForClass() { return "tabbar_voicemail"; }
    std::optional<UXImageRef> tabBarIconImage() const override;
    std::optional<std::string> tabBarIconName() const override;
    std::optional<PHBadge> classBadgeForTabItem() const override { return classBadge(); }
    int64_t tabViewType() const override { return PhoneTabViewTypeVoicemail; }
    bool shouldSnapshot() const override { return true; }

    // The class's badge: the cached record; a stale cache starts a fetch and answers the exact record held, or zero.
    static PHBadge classBadge();
    PHBadge badge() const override { return classBadge(); }
    void _invalidateBadge();
    // The test face: forgets the cache (fresh flag and record).
    static void _resetBadgeCacheForTesting();

    const XNVoicemailControllerRef& voicemailController() const { return voicemailController_; }
    void setVoicemailController(XNVoicemailControllerRef controller) { voicemailController_ = std::move(controller); }
    std::shared_ptr<XNVoicemailTableViewController> inboxViewController();
    std::shared_ptr<XNVoicemailTableViewController> trashViewController();
    std::shared_ptr<XNVoicemailTableViewController> blockedViewController();
    const std::shared_ptr<XNVoicemailTableViewController>& heldTrashViewController() const { return trash_; }
    const std::shared_ptr<XNVoicemailTableViewController>& heldBlockedViewController() const { return blocked_; }
    const std::shared_ptr<PHVoicemailNoContentViewController>& noContentViewController();
    const std::shared_ptr<VMCallVoicemailViewController>& callVoicemailViewController();
    void setCallVoicemailViewController(std::shared_ptr<VMCallVoicemailViewController> controller) {
        callVoicemail_ = std::move(controller);
    }
    const std::shared_ptr<VMAccountProvisioningViewController>& accountProvisioningViewController();
    void setAccountProvisioningViewController(std::shared_ptr<VMAccountProvisioningViewController> controller) {
        provisioning_ = std::move(controller);
    }
    const VMPlayerControllerRef& playerController();
    void setPlayerController(VMPlayerControllerRef controller) { player_ = std::move(controller); }
    const VMPlayerControllerRef& heldPlayerController() const { return player_; }
    const std::shared_ptr<UXAlertController>& mailboxStorageAlertController() const { return mailboxAlert_; }
    bool previousAccountProvisioningRequired() const { return previousProvisioning_; }
    bool sharedServiceIsSubscribedPreviousValue() const { return previousSubscribed_; }
    bool isActive() const { return active_; }

    void viewDidLoad() override;
    // The pop, then the empty trash and blocked lists are let go.
    std::vector<std::shared_ptr<UXViewController>> popToRootViewControllerAnimated(bool animated);
    bool respondsToHandleURL() const override { return true; }
    void handleURL(const KQURL& url) override;
    // The link's message number: digits only, 1 to 2^63 − 1; anything else is none.
    static std::optional<int64_t> messageNumberForURL(const KQURL& url);
    VMVoicemailRef selectedMessage();
    XNVoicemailMessageTableViewCell* selectedMessageTableViewCell();
    bool isAccountProvisioningRequired() const;
    VMVoicemailManagerRef voicemailManager() const;

    void _updateUIState() { _updateUIStateForce(false); }
    void _updateUIStateForce(bool force);
    void _checkMailboxUsage();

    void accountsViewControllerDidFinish(VMAccountsViewController& controller) override;

    void playerControllerDidChangeToCurrentTime(VMPlayerController& controller, float time) override;
    void playerControllerDidChangeToDuration(VMPlayerController& controller, double duration) override;
    void playerControllerDidChangeToStatus(VMPlayerController& controller, int64_t status) override;
    void playerControllerDidChangeToTimeControlStatus(VMPlayerController& controller, int64_t status) override;
    void playerControllerDidSeekToTime(VMPlayerController& controller, float time) override;
    void playerControllerDidReset(VMPlayerController& controller) override;

    void _handlePhoneActivationChangedNotification(const KQNotification& notification);
    void _handleVoicemailsChangedNotification(const KQNotification& notification);
    void _handleVoicemailSubscriptionStatusChangedNotification(const KQNotification& notification);
    void _handleStorageUsageChangedNotification(const KQNotification& notification);
    void _handleApplicationResumeNotification(const KQNotification& notification);
    void _handleVMVoicemailManagerAccountsDidChangeNotification(const KQNotification& notification);
    void _handleCarrierVoicemailIndicatorNotification(const KQNotification& notification);

protected:
    PHVoicemailNavigationController() = default;

private:
    std::shared_ptr<PHVoicemailNavigationController> self();
    void addNotificationObservers();
    void removeNotificationObservers();
    // Makes `screen` the only one unless it is among the stack already.
    void installRootIfAbsent(const std::shared_ptr<UXViewController>& screen);

    XNVoicemailControllerRef voicemailController_;
    std::shared_ptr<XNVoicemailTableViewController> inbox_, trash_, blocked_;
    std::shared_ptr<PHVoicemailNoContentViewController> noContent_;
    std::shared_ptr<VMCallVoicemailViewController> callVoicemail_;
    std::shared_ptr<VMAccountProvisioningViewController> provisioning_;
    VMPlayerControllerRef player_;
    std::shared_ptr<UXAlertController> mailboxAlert_;
    bool previousProvisioning_ = false;
    bool previousSubscribed_ = false;
    bool active_ = true;
    bool observesTelephonyCenter_ = false;
    std::vector<KQObserverToken> observers_;
    std::set<uint64_t> markedRead_;
};

// The tab bar's maker of the Voicemail tab: the tab over the services' voicemail model.
std::shared_ptr<PHVoicemailNavigationController> XNMakeVoicemailTab();
