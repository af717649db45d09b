#pragma once

// The authorization sheets of one app's request, shown one after another
// inside one authorization delegate transaction of the store; the host hears
// once how it ended. The host's identity is the one the remote-view container
// verified. A broken precondition of the host's calls ends the session with
// an error instead of stopping the service. Main queue only.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "health-extensions/CareAccessService/XJCareAccessServiceInterfaces.h"
#include "platform/dispatch/KQQueue.h"
#include "platform/launch/KQApplicationStateMonitor.h"
#include "platform/ui/UXRemoteViewService.h"

class XJHealthStore;
class XJHealthRecordsStore;

class XJCareAccessServiceAuthorizationViewController : public XJViewController,
                                                       public UXRemoteViewService,
                                                       public XJCareAccessServiceRemoteAuthorizationViewControllerInterface,
                                                       public XJCareAccessServicePromptControllerDelegate {
    KQ_CLASS(XJCareAccessServiceAuthorizationViewController, XJViewController)

public:
    static std::shared_ptr<XJCareAccessServiceAuthorizationViewController> initWithLayoutNameBundle(std::optional<std::string> layoutName,
                                                                                                  std::shared_ptr<KQObject> bundle);
    ~XJCareAccessServiceAuthorizationViewController() override;

    void viewDidLoad() override;
    void setRequestRecordPresentationRequests(XJAuthorizationRequestRecordRef record,
                                              std::vector<XJAuthorizationPresentationRequestRef> requests) override;
    void show() override;
    void promptControllerDidFinishError(XJCareAccessServicePromptController& controller, KQErrorRef error) override;

    void _presentRequestIfNeeded(const XJAuthorizationPresentationRequestRef& request);
    bool _isPresentingLastRequest() const;
    void _presentNextRequest();
    void _didFinishPresentingRequestWithError(KQErrorRef error);
    std::shared_ptr<XJCareAccessServicePromptController> _promptControllerForPresentationRequestSource(
        const XJAuthorizationPresentationRequestRef& request, const XJSourceRef& source);
    uint32_t _appStateTerminationUpperBound() const;
    void _hostApplicationStateDidChange(uint32_t state);
    void _hostDidTerminate();
    void _beginAuthorizationSessionWithIdentifier(std::optional<KQUUID> sessionIdentifier);
    void _finishWithError(KQErrorRef error);
    const std::shared_ptr<XJHealthRecordsStore>& healthRecordsStore();
    std::shared_ptr<XJCareAccessHostRemoteViewControllerInterface> _careAccessHostViewController() const;

    const std::shared_ptr<XJHealthStore>& healthStore() const { return healthStore_; }
    const std::optional<KQUUID>& currentTransactionSessionIdentifier() const { return currentSession_; }
    const std::optional<KQUUID>& openSessionIdentifier() const { return currentSession_; }
    const XJSourceRef& currentTransactionSource() const { return currentSource_; }
    const XJAuthorizationPresentationRequestRef& presentedRequest() const { return presentedRequest_; }
    bool showAtViewLoad() const { return showAtViewLoad_; }
    bool showAtNextSourceFetch() const { return showAtNextSourceFetch_; }

protected:
    XJCareAccessServiceAuthorizationViewController() = default;

private:
    std::shared_ptr<XJCareAccessServiceAuthorizationViewController> _self() {
        return std::static_pointer_cast<XJCareAccessServiceAuthorizationViewController>(shared_from_this());
    }
    // Logs the condition as the assertion handler would and ends the session with an error.
    void _failPrecondition(const std::string& condition);
    void _configureApplicationStateMonitor();

    bool showAtViewLoad_ = false, showAtNextSourceFetch_ = false;
    std::shared_ptr<XJHealthRecordsStore> healthRecordsStore_;
    std::shared_ptr<XJHealthStore> healthStore_;
    XJAuthorizationRequestRecordRef requestRecord_;
    std::optional<std::vector<XJAuthorizationPresentationRequestRef>> presentationRequests_;
    std::optional<KQUUID> currentSession_;
    XJSourceRef currentSource_;
    XJAuthorizationPresentationRequestRef presentedRequest_;
    std::shared_ptr<KQApplicationStateMonitor> applicationStateMonitor_;
};

// The error a session ends with when its host goes away (XJErrorDomain, 5).
KQErrorRef XJCareAccessHostTerminatedError();
// The error a broken precondition ends a session with (XJErrorDomain, invalid argument).
KQErrorRef XJCareAccessPreconditionError(const std::string& condition);
void XJCareAccessLogPrecondition(const std::string& condition);
// Runs `body` on the main queue while the controller lives and `session` is still the one it has open:
// the store's late answers for an ended session are dropped.
template <class Controller>
void XJCareAccessOnMainForSession(std::weak_ptr<Controller> weak, const KQUUID& session, std::function<void(Controller&)> body) {
    KQQueue::main()->async([weak, session, body] {
        auto self = weak.lock();
        if (self && self->openSessionIdentifier() == session) body(*self);
    });
}

// Watches the host app's state; `changed` runs on the main queue with the state number.
std::shared_ptr<KQApplicationStateMonitor> XJCareAccessMakeHostStateMonitor(const std::string& hostBundleIdentifier,
                                                                            std::function<void(uint32_t state)> changed);
