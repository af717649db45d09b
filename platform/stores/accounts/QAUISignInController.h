#pragma once

// The account sign-in sheet, as apps find it by class name: told the service
// it signs in (the cloud account unless the messaging type is set), asked
// whether it may be shown over a page, then presented; it reports success or
// cancel to its delegate. The sheet itself is the platform's: here the test
// face answers the prepare step and ends the sheets, and a successful
// sign-in adds the service's account to the default account store.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/KQError.h"
#include "platform/ui/UXViewController.h"

inline constexpr const char QAUISignInControllerClassName[] = "QAUISignInController";
// Service types of the account-authentication service.
inline constexpr const char QAUIServiceTypeCloud[] = "com.kq.authentication.service.nimbrel";
inline constexpr const char QAUIServiceTypeMessaging[] = "com.kq.authentication.service.chirva";
// The messaging service's account type in the account store (ours).
inline constexpr const char ATAccountTypeIdentifierMessagingAccount[] = "com.kq.account.chirva";

class QAUISignInController;

class QAUISignInControllerDelegate {
public:
    virtual ~QAUISignInControllerDelegate() = default;
    virtual void signInControllerDidCompleteWithSuccessError(QAUISignInController& sheet, bool success,
                                                             const KQErrorRef& error) = 0;
    virtual void signInControllerDidCancel(QAUISignInController& sheet) = 0;
};

class QAUISignInController : public UXViewController {
    KQ_CLASS(QAUISignInController, UXViewController)

public:
    static std::shared_ptr<QAUISignInController> init();

    void setDelegate(std::weak_ptr<QAUISignInControllerDelegate> delegate) { delegate_ = std::move(delegate); }
    const std::string& serviceType() const { return serviceType_; }
    void setServiceType(std::string serviceType) { serviceType_ = std::move(serviceType); }
    // The completion runs on the main queue: whether the sheet may be shown, and why not.
    void prepareInViewControllerCompletion(const std::shared_ptr<UXViewController>& page,
                                           std::function<void(bool shouldContinue, KQErrorRef error)> completion);

    // Test face: the user signs in (or fails to) or cancels.
    void _finishForTesting(bool success);
    void _cancelForTesting();

protected:
    QAUISignInController() = default;

private:
    std::weak_ptr<QAUISignInControllerDelegate> delegate_;
    std::string serviceType_ = QAUIServiceTypeCloud;
};

namespace QAUISignInTesting {

// How the next prepare steps answer (may continue, no error, until set).
void setPrepareAnswer(bool shouldContinue, KQErrorRef error = nullptr);
// The sheets prepared, in order.
std::vector<std::shared_ptr<QAUISignInController>> preparedSheets();

}  // namespace QAUISignInTesting
