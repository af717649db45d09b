// Session step of the in-app browser sheet: the page in the sheet on top
// redirects to an address of the app.
//   {"step": "browserRedirect", "url": "rivorahealth://clinical-login?code=C", "carry": "state"}
// "carry" (optional) names a query item of the sheet's own address that the
// page hands back, as a login page hands back its session's state. The
// address reaches the app as the system hands over an address of the app's
// own scheme, so the app checks it as it checks any other.
//   {"step": "browserRedirect", "replay": true}: the last redirect again,
// with or without a sheet.

#include <optional>
#include <string>

#include "platform/core/KQSessionSteps.h"
#include "platform/core/KQURL.h"
#include "platform/ui/UXApplication.h"
#include "platform/ui/UXInAppBrowserViewController.h"
#include "platform/ui/UXView.h"
#include "platform/ui/UXViewController.h"

namespace {

using StepError = std::optional<std::string>;

std::optional<KQURL>& lastRedirect() {
    static std::optional<KQURL> last;
    return last;
}

// A sheet may be presented by any controller under the root, not only by the root's chain.
void findBrowser(const std::shared_ptr<UXViewController>& controller, std::shared_ptr<UXInAppBrowserViewController>& found) {
    if (!controller) return;
    if (auto browser = kq::as<UXInAppBrowserViewController>(controller)) found = browser;
    for (const auto& child : controller->childViewControllers()) findBrowser(child, found);
    findBrowser(controller->presentedViewController(), found);
}

std::shared_ptr<UXInAppBrowserViewController> topBrowser() {
    std::shared_ptr<UXInAppBrowserViewController> found;
    if (auto window = UXApplication::sharedApplication()->keyWindow()) findBrowser(window->rootViewController(), found);
    return found;
}

StepError deliver(const KQURL& url) {
    lastRedirect() = url;
    if (!UXApplication::sharedApplication()->_openURL(url)) return std::string("the app did not take the redirect");
    return std::nullopt;
}

StepError browserRedirect(const KQDictionary& arguments) {
    if (auto unknown = KQSessionSteps::unknownArgument(arguments, {"url", "carry", "replay"})) return unknown;
    if (arguments.get("replay").boolValue()) {
        if (arguments.contains("url") || arguments.contains("carry")) return std::string("a replay takes no \"url\" or \"carry\"");
        if (!lastRedirect()) return std::string("no redirect to replay");
        return deliver(*lastRedirect());
    }
    StepError error;
    auto text = KQSessionSteps::string(arguments, "url", error);
    auto carry = KQSessionSteps::string(arguments, "carry", error);
    if (error) return error;
    if (!text) return std::string("give the \"url\" the page redirects to");
    auto browser = topBrowser();
    if (!browser) return std::string("no in-app browser shows");
    std::string address = *text;
    if (carry) {
        std::optional<std::string> value;
        for (const auto& [name, decoded] : browser->URL().queryItems())
            if (name == *carry) value = KQURL::percentEncodeQueryValue(decoded);
        if (!value) return "the browser's address has no \"" + *carry + "\"";
        address += (address.find('?') == std::string::npos ? "?" : "&") + *carry + "=" + *value;
    }
    auto url = KQURL::URLWithString(address);
    if (!url) return "\"" + address + "\" is not a URL";
    return deliver(*url);
}

const bool registered = [] {
    KQSessionSteps::registerStep("browserRedirect", "the in-app browser's page hands \"url\" back to the app (\"carry\": a query item)", browserRedirect);
    return true;
}();

}  // namespace
