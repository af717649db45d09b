#pragma once

// The service run on its own: a stand-in host that plays an app asking for
// access, through the same remote-view connection the system makes, driven
// by session steps. Its window lists each didFinishWithError: it hears and
// the object statuses written for it, so a session report shows them.
//   {"step": "careAccessHost", "bundleIdentifier": "com.example.app"}   the host the container verifies
//   {"step": "careAccessRequest", "requests": [{"type": 1, "read": [ids], "share": [ids],
//            "readDescription": "…", "shareDescription": "…", "dismissWhenBackgrounded": false}]}
//   {"step": "careAccessShow"}
//   {"step": "careAccessSheet", "allow": true}        the user ends the sheet on top ("error": "text" fails it)
//   {"step": "careAccessPromptSession", "samples": 2, "bundleIdentifier": "…"}   (default: the host's own)
//   {"step": "careAccessPickDocuments", "enabled": [1]}
//   {"step": "careAccessHostState", "state": 1}       the host's application state changes
//   {"step": "careAccessClose"}                       the service's view goes away

#include <memory>
#include <string>
#include <vector>

#include "health-extensions/CareAccessService/XJCareAccessServiceInterfaces.h"
#include "platform/ui/UXApplication.h"
#include "platform/ui/UXLabel.h"
#include "platform/ui/UXView.h"

class XJCareAccessTestHostViewController : public UXViewController, public XJCareAccessHostRemoteViewControllerInterface {
    KQ_CLASS(XJCareAccessTestHostViewController, UXViewController)

public:
    static std::shared_ptr<XJCareAccessTestHostViewController> init();
    void didFinishWithError(KQErrorRef error) override;
    // "didFinishWithError: none" or "didFinishWithError: <domain> <code>", in order.
    const std::vector<std::string>& calls() const { return calls_; }
    // Shows a line under the calls, in words a person reads.
    void addLine(const std::string& line);
    // The page as a host app would show it: its name on top, what the service told it under it.
    void viewDidLoad() override;
    void viewDidLayoutSubviews() override;
    const std::vector<std::shared_ptr<UXLabel>>& lineLabels() const { return labels_; }
    // Embeds the service's principal controller as the remote view, connected with `bundleIdentifier` as verified.
    void connectService(const std::shared_ptr<UXViewController>& service, const std::string& bundleIdentifier);
    void closeService();
    const std::shared_ptr<UXViewController>& service() const { return service_; }

protected:
    XJCareAccessTestHostViewController() = default;

private:
    std::vector<std::string> calls_;
    std::vector<std::shared_ptr<UXLabel>> labels_;
    std::shared_ptr<UXLabel> titleLabel_, subtitleLabel_;
    std::shared_ptr<UXViewController> service_;
    size_t statusWritesBefore_ = 0;
};

class XJCareAccessServiceAppDelegate : public UXResponder, public UXApplicationDelegate {
    KQ_CLASS(XJCareAccessServiceAppDelegate, UXResponder)

public:
    static std::shared_ptr<XJCareAccessServiceAppDelegate> init();
    bool applicationDidFinishLaunchingWithOptions(UXApplication& application, const KQDictionary& options) override;
    const std::shared_ptr<UXWindow>& window() const { return window_; }
    const std::shared_ptr<XJCareAccessTestHostViewController>& host() const { return host_; }

protected:
    XJCareAccessServiceAppDelegate() = default;

private:
    std::shared_ptr<UXWindow> window_;
    std::shared_ptr<XJCareAccessTestHostViewController> host_;
};

// The tint every view of the service takes (the health app's).
void XJCareAccessServiceSetInterfaceTint();
void XJCareAccessServiceRegisterSessionSteps();
