/*
 * Keeps one process-wide table from an expected redirect to its handler, and hands an opened URL
 * to the handler whose redirect fits it best. A wait is added, may be cancelled, and is used up by
 * the first URL it takes, so opening the same URL again returns false unless a new wait was made.
 * The controller object holds no state of its own.
 */
#include "platform/settingskit/XTOAuthAccountRedirectURLController.h"

#include <map>

#include "platform/core/KQShared.h"

namespace {

std::map<std::string, XTOAuthAccountRedirectURLController::Handler>& waiting() {
    static auto* handlers = [] {
        auto* made = new std::map<std::string, XTOAuthAccountRedirectURLController::Handler>();
        kq::detail::addTestResetHook([made] { made->clear(); });
        return made;
    }();
    return *handlers;
}

bool isRedirect(const std::string& url, const std::string& redirect) {
    if (redirect.empty() || url.compare(0, redirect.size(), redirect) != 0) return false;
    if (url.size() == redirect.size()) return true;
    const char next = url[redirect.size()];
    return next == '?' || next == '#' || next == '/';
}

}  // namespace

XTOAuthAccountRedirectURLController& XTOAuthAccountRedirectURLController::sharedInstance() {
    static XTOAuthAccountRedirectURLController controller;
    return controller;
}

void XTOAuthAccountRedirectURLController::waitForRedirectURL(const std::string& redirect, Handler handler) {
    // An ignored call leaves an earlier wait for the same redirect in place.
    if (redirect.empty() || !handler) return;
    waiting()[redirect] = std::move(handler);
}

void XTOAuthAccountRedirectURLController::cancelWaitForRedirectURL(const std::string& redirect) { waiting().erase(redirect); }

bool XTOAuthAccountRedirectURLController::handleOAuthRedirectURL(const std::string& url) {
    auto& handlers = waiting();
    // The most specific wait takes it, when one redirect lies under another.
    auto taker = handlers.end();
    for (auto it = handlers.begin(); it != handlers.end(); ++it)
        if (isRedirect(url, it->first) && (taker == handlers.end() || it->first.size() > taker->first.size())) taker = it;
    if (taker == handlers.end()) return false;
    // Taken out first: the handler may wait for another redirect.
    Handler handler = std::move(taker->second);
    handlers.erase(taker);
    handler(url);
    return true;
}
