#pragma once

// A headless web view: it keeps the HTML it was given, its user style sheet
// and its options, and records the scripts it is asked to run. Nothing is
// parsed, run or fetched: it never touches the network.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/UXView.h"

struct UXWebViewOptions {
    bool opaque = true;
    bool dataDetectors = true;
    bool browserTakesTouches = true;
    bool doubleTapZoom = true;
    bool loadsSynchronously = false;
    bool whiteScrollIndicator = false;
    bool scrollShadows = true;
    double minimumZoomFontSize = 0;
};

class UXWebView : public UXView {
    KQ_CLASS(UXWebView, UXView)

public:
    static std::shared_ptr<UXWebView> initWithFrame(GRRect frame);

    // Replaces what is shown; a base URL is kept, never loaded from.
    void loadHTMLStringBaseURL(std::string html, std::optional<std::string> baseURL);
    const std::optional<std::string>& html() const { return html_; }
    const std::optional<std::string>& baseURL() const { return baseURL_; }
    // Counted loads (a page that reloads shows here).
    int loadCount() const { return loads_; }

    const std::string& userStyleSheet() const { return styleSheet_; }
    void setUserStyleSheet(std::string css) { styleSheet_ = std::move(css); }
    const UXWebViewOptions& options() const { return options_; }
    void setOptions(const UXWebViewOptions& options) { options_ = options; }

    // Recorded in order, never run: the answer is always empty.
    std::string stringByEvaluatingJavaScriptFromString(const std::string& script);
    const std::vector<std::string>& scripts() const { return scripts_; }

protected:
    UXWebView() = default;

private:
    std::optional<std::string> html_;
    std::optional<std::string> baseURL_;
    std::string styleSheet_;
    UXWebViewOptions options_;
    std::vector<std::string> scripts_;
    int loads_ = 0;
};
