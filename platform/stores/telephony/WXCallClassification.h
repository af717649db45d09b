#pragma once

// Reporting a call to a call-classification extension: the shared
// controller says whether one is installed and activated, a request holds
// the calls to classify, and the extension's host screen shows the
// extension and tells its delegate the answer. No extension ships here;
// the test face installs one and answers for it. Main thread only.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/KQObject.h"
#include "platform/core/KQDate.h"
#include "platform/ui/UXViewController.h"

struct WXCallCommunication {
    std::string sender;
    KQDate dateReceived;
};

struct WXCallClassificationRequest {
    std::vector<WXCallCommunication> callCommunications;
};

// 0 none, 1 report as junk, 2 block; the extension's own meanings.
struct WXClassificationResponse {
    int64_t action = 0;
};

class WXCallClassificationController : public KQObject {
    KQ_CLASS(WXCallClassificationController, KQObject)

public:
    static std::shared_ptr<WXCallClassificationController> sharedController();
    // Looks for an installed extension; the completion runs on the main queue.
    void activateWithCompletion(std::function<void()> completion);
    // After activation, while an extension is installed.
    bool isClassificationAvailable() const;

protected:
    WXCallClassificationController() = default;

private:
    bool activated_ = false;
};

class WXClassificationHostViewController;

class WXClassificationHostViewControllerDelegate {
public:
    virtual ~WXClassificationHostViewControllerDelegate() = default;
    virtual void controllerDidCompleteClassificationRequestWithResponse(WXClassificationHostViewController& controller,
                                                                        const WXCallClassificationRequest& request,
                                                                        const WXClassificationResponse& response) = 0;
};

class WXClassificationHostViewController : public UXViewController {
    KQ_CLASS(WXClassificationHostViewController, UXViewController)

public:
    // Not yet showing the extension: activate it first.
    static std::shared_ptr<WXClassificationHostViewController> unactivatedWithRequestSenderIsoCountryCode(
        WXCallClassificationRequest request, std::string sender, std::string isoCountryCode);
    const WXCallClassificationRequest& request() const { return request_; }
    const std::string& sender() const { return sender_; }
    const std::string& isoCountryCode() const { return isoCountryCode_; }
    std::shared_ptr<WXClassificationHostViewControllerDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<WXClassificationHostViewControllerDelegate> delegate) { delegate_ = std::move(delegate); }
    // The completion runs on the main queue once the extension is ready.
    void activateExtensionWithCompletion(std::function<void()> completion);
    bool isActivated() const { return activated_; }
    // The extension answers: the delegate is told.
    void _completeWithResponse(const WXClassificationResponse& response);

protected:
    WXClassificationHostViewController() = default;

private:
    WXCallClassificationRequest request_;
    std::string sender_, isoCountryCode_;
    std::weak_ptr<WXClassificationHostViewControllerDelegate> delegate_;
    bool activated_ = false;
};

struct WXCallClassificationTesting {
    static void setExtensionInstalled(bool installed);
};
