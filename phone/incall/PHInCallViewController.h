#pragma once

// The page a call placed from the phone app stands on while it lasts: who is
// called (the contact's name, else the number as the phone writes it), where
// the call is (calling, its running time, on hold, ended) and the red end
// button. It follows its call through the call centre's status changes and
// goes away once the call has ended; tapping end ends the call.

#include <memory>
#include <optional>
#include <string>

#include "platform/notify/KQNotificationCenter.h"
#include "platform/stores/contacts/PCContactStore.h"
#include "platform/stores/telephony/WXCallCenter.h"
#include "platform/ui/UXLabel.h"
#include "platform/ui/UXViewController.h"

class PHBottomBarButton;

class PHInCallViewController : public UXViewController {
    KQ_CLASS(PHInCallViewController, UXViewController)

public:
    // The contact of `store` that has the call's number names the callee.
    static std::shared_ptr<PHInCallViewController> initWithCall(WXCallRef call, const PCContactStoreRef& store);
    ~PHInCallViewController() override;

    void loadView() override;
    void viewDidAppear(bool animated) override;

    const WXCallRef& call() const { return call_; }
    // Who the page says is called, and what it says of the call now.
    std::string calleeText() const { return callee_; }
    std::string statusText() const;
    std::shared_ptr<UXLabel> calleeLabel() const { return calleeLabel_; }
    std::shared_ptr<UXLabel> statusLabel() const { return statusLabel_; }
    std::shared_ptr<PHBottomBarButton> endButton() const { return endButton_; }

    // The callee as the page writes it: "Voicemail" for a call to the mailbox; the contact's name, else the
    // formatted number, else the handle as dialled.
    static std::string calleeTextForCall(const WXCall& call, const PCContactStoreRef& store);
    // What an in-call screen says of `call` now: "calling…" while it goes out, the time it has run since
    // `connectedAt` (seconds since the reference date; none counts from now) while active, on hold, ending,
    // "Call Ended" once over or without a call.
    static std::string statusTextForCall(const WXCallRef& call, std::optional<double> connectedAt);
    // The in-call page presented over `root` (of `call` when one is given), if any.
    static std::shared_ptr<PHInCallViewController> shownOver(std::shared_ptr<UXViewController> root,
                                                             const WXCallRef& call = nullptr);

private:
    PHInCallViewController() = default;
    void _callStatusChanged();
    void _endTapped();
    void _refreshStatus();
    void _scheduleDurationTick();

    WXCallRef call_;
    std::string callee_;
    std::optional<double> connectedAt_;
    bool dismissing_ = false;
    std::shared_ptr<UXLabel> calleeLabel_, statusLabel_;
    std::shared_ptr<PHBottomBarButton> endButton_;
    KQObserverToken statusObserver_;
};
