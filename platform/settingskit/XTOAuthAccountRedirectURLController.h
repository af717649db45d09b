#pragma once

// Where an account sign-in that went out to the provider's web page waits for
// its way back: the sign-in names the redirect URL it expects and what to do
// with it, and the app offers each URL it is opened with here before anything
// else may take it. Each wait takes one redirect. In memory for the process
// (reset between tests); main thread only.

#include <functional>
#include <string>

class XTOAuthAccountRedirectURLController {
public:
    using Handler = std::function<void(const std::string& url)>;

    static XTOAuthAccountRedirectURLController& sharedInstance();

    // A later wait for the same redirect replaces the earlier one.
    void waitForRedirectURL(const std::string& redirect, Handler handler);
    void cancelWaitForRedirectURL(const std::string& redirect);
    // YES when a waiting sign-in took the URL: it is the redirect itself, or the redirect
    // followed by its query, fragment or a further path ("…/cb" does not take "…/cbx");
    // of two that fit, the longer redirect.
    bool handleOAuthRedirectURL(const std::string& url);
};
