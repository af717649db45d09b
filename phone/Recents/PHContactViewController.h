#pragma once

// The contact card of a recent call's details page: it remembers the call
// or handle it was opened for and marks the caller's phone number, e-mail
// address or profile. Main thread only.

#include <memory>
#include <optional>
#include <string>

#include "platform/contactsinterface/PCContactViewController.h"
#include "platform/stores/telephony/QYRecentCall.h"
#include "platform/stores/telephony/WXHandle.h"

class PHContactViewController : public PCContactViewController {
    KQ_CLASS(PHContactViewController, PCContactViewController)

public:
    static std::shared_ptr<PHContactViewController> viewControllerForContact(const PCContactRef& contact);
    static std::shared_ptr<PHContactViewController> viewControllerForUnknownContact(const PCContactRef& contact);

    const QYRecentCallRef& recentCall() const { return recentCall_; }
    // A different call with a caller id marks the caller's property (important for a missed call).
    void setRecentCall(const QYRecentCallRef& call);
    const std::optional<QYHandle>& handle() const { return handle_; }
    void setHandle(const QYHandle& handle);
    // The base's answer, replaced by the call's handle type, then by the handle's.
    std::optional<std::string> primaryPropertyKey() const override;

protected:
    PHContactViewController() = default;

private:
    void highlight(WXHandleType type, const std::string& value, const std::string& isoCountryCode, bool important);
    QYRecentCallRef recentCall_;
    std::optional<QYHandle> handle_;
};
