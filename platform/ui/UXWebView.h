#pragma once

// A web view without a renderer: it parses the markup it is given (HTML,
// with libxml2's forgiving parser) into its visible text and its links, and
// asks its delegate before every navigation, with the navigation's kind.
// Scripts inside the markup never run; scripts the app evaluates are
// recorded in order, and the app's user style sheet is kept. A test taps a
// link by index: an in-page anchor ("#name") moves to it, any other address
// is not loaded in the view.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/UXScrollView.h"
#include "platform/ui/UXView.h"

enum class UXWebViewNavigationType : int64_t {
    LinkClicked = 0,
    FormSubmitted = 1,
    BackForward = 2,
    Reload = 3,
    FormResubmitted = 4,
    Other = 5,
};

class UXWebView;

class UXWebViewDelegate {
public:
    virtual ~UXWebViewDelegate() = default;
    // NO: the navigation is not performed.
    virtual bool webViewShouldStartLoadWithRequestNavigationType(UXWebView&, const std::string& /*url*/, UXWebViewNavigationType) {
        return true;
    }
    virtual void webViewDidFinishLoad(UXWebView&) {}
};

// The browser settings a page asks for; kept, not acted on (there is no renderer).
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

struct UXWebViewLink {
    std::string href;
    std::string text;
};

class UXWebView : public UXView {
    KQ_CLASS(UXWebView, UXView)

public:
    static std::shared_ptr<UXWebView> initWithFrame(GRRect frame);

    void setDelegate(std::weak_ptr<UXWebViewDelegate> delegate) { delegate_ = std::move(delegate); }
    // The markup as the page: the delegate is asked first (kind Other, the base address or "about:blank").
    void loadHTMLStringBaseURL(const std::string& markup, const std::optional<std::string>& baseURL);
    // The markup and base address of the page shown (none before a load), and the loads so far.
    const std::optional<std::string>& html() const { return html_; }
    const std::optional<std::string>& baseURL() const { return baseURL_; }
    int loadCount() const { return loads_; }
    // The app's own script: recorded, not interpreted; the answer is always empty.
    std::string stringByEvaluatingJavaScriptFromString(const std::string& script);
    // The app's scripts evaluated since the page was loaded.
    std::vector<std::string> scripts() const;
    const UXWebViewOptions& options() const { return options_; }
    void setOptions(const UXWebViewOptions& options) { options_ = options; }

    const std::string& userStyleSheet() const { return userStyleSheet_; }
    void setUserStyleSheet(std::string css) { userStyleSheet_ = std::move(css); }
    uint64_t dataDetectorTypes() const { return dataDetectorTypes_; }
    void setDataDetectorTypes(uint64_t types) { dataDetectorTypes_ = types; }
    bool detectsPhoneNumbers() const { return detectsPhoneNumbers_; }
    void setDetectsPhoneNumbers(bool detects) { detectsPhoneNumbers_ = detects; }
    void flashScrollIndicators() { ++scrollIndicatorFlashes_; }
    int scrollIndicatorFlashes() const { return scrollIndicatorFlashes_; }

    // What the loaded page shows: its text (blocks on lines of their own), its links, in order.
    const std::string& text() const { return text_; }
    const std::vector<UXWebViewLink>& links() const { return links_; }
    // Scripts of the markup that were dropped, and the app's scripts evaluated, in order.
    size_t droppedPageScripts() const { return droppedScripts_; }
    const std::vector<std::string>& evaluatedScripts() const { return evaluated_; }
    // The in-page anchor moved to last (empty before any).
    const std::string& fragment() const { return fragment_; }
    bool isLoaded() const { return loaded_; }

    // The page scrolls as in a scroll view over the whole web view: its content is the page's text at the
    // view's width, and a finger drags it while the text is taller than the view (a shorter page leaves its
    // touches to what lies under it). Pictures move the text by whole lines. The text is set as blocks: the
    // headings (h1 to h6) bold, the first two larger than the text, space between paragraphs and more above a
    // heading, none after a line break.
    const std::shared_ptr<UXScrollView>& scrollView() const { return scrollView_; }
    void layoutSubviews() override;

    // Test face: a tap on the link at `index`; false when there is no such link.
    bool _tapLinkAtIndex(size_t index);

    // Pictures: the page's text set from the top (below the bars over the view), its headings in their sizes,
    // its links in the tint, in the body colours the app styled (its user style sheet's body rule, or a plain assignment to
    // document.body.style in its scripts).
    void _drawAppearanceInContext(UXGraphicsContext& context) override;

protected:
    UXWebView() = default;

private:
    bool ask(const std::string& url, UXWebViewNavigationType kind);
    // One line of the page as it is set at a width: its UTF-16 range in the text, its top below the page's
    // first line and its height.
    struct PageLine {
        UXRange range;
        double y = 0, height = 0;
    };
    std::vector<PageLine> pageLines(double width);
    // The page's text as it draws: the body colours, its links in the tint.
    UXAttributedStringRef styledText();
    void updateContentSize();
    std::shared_ptr<UXScrollView> scrollView_;
    std::weak_ptr<UXWebViewDelegate> delegate_;
    std::string userStyleSheet_;
    uint64_t dataDetectorTypes_ = 0;
    bool detectsPhoneNumbers_ = true;
    int scrollIndicatorFlashes_ = 0;
    std::string text_;
    // Per line of the text: its heading level (0: none), and whether it follows a line break in its block.
    std::vector<int> lineHeadings_;
    std::vector<bool> lineAfterBreaks_;
    std::vector<UXWebViewLink> links_;
    size_t droppedScripts_ = 0;
    std::vector<std::string> evaluated_;
    size_t evaluatedBeforeLoad_ = 0;
    std::optional<std::string> html_;
    std::optional<std::string> baseURL_;
    int loads_ = 0;
    UXWebViewOptions options_;
    std::string fragment_;
    bool loaded_ = false;
};
