#include "platform/ui/UXWebView.h"

KQ_REGISTER_CLASS(UXWebView)

std::shared_ptr<UXWebView> UXWebView::initWithFrame(GRRect frame) {
    auto view = std::shared_ptr<UXWebView>(new UXWebView());
    view->_initWithFrame(frame);
    return view;
}

void UXWebView::loadHTMLStringBaseURL(std::string html, std::optional<std::string> baseURL) {
    html_ = std::move(html);
    baseURL_ = std::move(baseURL);
    // A new document starts without the scripts run in the last one.
    scripts_.clear();
    ++loads_;
}

std::string UXWebView::stringByEvaluatingJavaScriptFromString(const std::string& script) {
    scripts_.push_back(script);
    return {};
}
