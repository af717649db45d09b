#include "platform/ui/UXWebView.h"

#include <libxml/HTMLparser.h>

#include <cctype>
#include <cstring>
#include <set>

#include "platform/ui/UXAppearanceDrawing.h"

KQ_REGISTER_CLASS(UXWebView)

namespace {

bool isBlock(const char* name) {
    static const std::set<std::string> blocks{"p", "div", "br", "li", "ul", "ol", "h1", "h2", "h3", "h4", "h5", "h6",
                                              "tr", "table", "section", "article", "header", "footer", "blockquote", "pre"};
    return blocks.count(name);
}

struct Walker {
    std::string text;
    std::vector<UXWebViewLink> links;
    size_t droppedScripts = 0;

    void newline() {
        while (!text.empty() && text.back() == ' ') text.pop_back();
        if (!text.empty() && text.back() != '\n') text += '\n';
    }
    void append(const char* content, std::string* linkText) {
        for (const char* c = content; *c; ++c) {
            const bool space = std::isspace(static_cast<unsigned char>(*c));
            std::string* outs[2] = {&text, linkText};
            for (std::string* out : outs) {
                if (!out) continue;
                if (space) {
                    if (!out->empty() && out->back() != ' ' && out->back() != '\n') *out += ' ';
                } else {
                    *out += *c;
                }
            }
        }
    }
    void walk(xmlNode* node, std::string* linkText) {
        for (; node; node = node->next) {
            if (node->type == XML_TEXT_NODE || node->type == XML_CDATA_SECTION_NODE) {
                if (node->content) append(reinterpret_cast<const char*>(node->content), linkText);
                continue;
            }
            if (node->type != XML_ELEMENT_NODE) continue;
            const char* name = reinterpret_cast<const char*>(node->name);
            if (!std::strcmp(name, "script")) {
                ++droppedScripts;
                continue;
            }
            if (!std::strcmp(name, "style") || !std::strcmp(name, "head") || !std::strcmp(name, "title")) continue;
            if (isBlock(name)) newline();
            if (!std::strcmp(name, "a")) {
                xmlChar* href = xmlGetProp(node, reinterpret_cast<const xmlChar*>("href"));
                if (href) {
                    UXWebViewLink link{reinterpret_cast<const char*>(href), {}};
                    xmlFree(href);
                    walk(node->children, &link.text);
                    while (!link.text.empty() && link.text.back() == ' ') link.text.pop_back();
                    links.push_back(std::move(link));
                    continue;
                }
            }
            walk(node->children, linkText);
            if (isBlock(name)) newline();
        }
    }
};

}  // namespace

std::shared_ptr<UXWebView> UXWebView::initWithFrame(GRRect frame) {
    auto view = std::shared_ptr<UXWebView>(new UXWebView());
    view->_initWithFrame(frame);
    return view;
}

bool UXWebView::ask(const std::string& url, UXWebViewNavigationType kind) {
    auto delegate = delegate_.lock();
    return !delegate || delegate->webViewShouldStartLoadWithRequestNavigationType(*this, url, kind);
}

void UXWebView::loadHTMLStringBaseURL(const std::string& markup, const std::optional<std::string>& baseURL) {
    if (!ask(baseURL.value_or("about:blank"), UXWebViewNavigationType::Other)) return;
    html_ = markup;
    baseURL_ = baseURL;
    ++loads_;
    evaluatedBeforeLoad_ = evaluated_.size();
    Walker walker;
    if (htmlDocPtr doc = htmlReadMemory(markup.data(), int(markup.size()), baseURL ? baseURL->c_str() : nullptr, "UTF-8",
                                        HTML_PARSE_RECOVER | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING | HTML_PARSE_NONET)) {
        walker.walk(xmlDocGetRootElement(doc), nullptr);
        xmlFreeDoc(doc);
    }
    while (!walker.text.empty() && (walker.text.back() == '\n' || walker.text.back() == ' ')) walker.text.pop_back();
    text_ = std::move(walker.text);
    links_ = std::move(walker.links);
    droppedScripts_ = walker.droppedScripts;
    fragment_.clear();
    loaded_ = true;
    if (auto delegate = delegate_.lock()) delegate->webViewDidFinishLoad(*this);
}

std::string UXWebView::stringByEvaluatingJavaScriptFromString(const std::string& script) {
    evaluated_.push_back(script);
    return {};
}

std::vector<std::string> UXWebView::scripts() const {
    return {evaluated_.begin() + std::ptrdiff_t(evaluatedBeforeLoad_), evaluated_.end()};
}

bool UXWebView::_tapLinkAtIndex(size_t index) {
    if (index >= links_.size()) return false;
    const std::string href = links_[index].href;
    if (!ask(href, UXWebViewNavigationType::LinkClicked)) return true;
    // Only the markup's own anchors load in the view.
    if (!href.empty() && href[0] == '#') fragment_ = href.substr(1);
    return true;
}

void UXWebView::_drawAppearanceInContext(UXGraphicsContext& context)
{
    const GRSize size = bounds().size;
    if (!backgroundColor()) kq::detail::fillRoundedRect(context, {{0, 0}, size}, 0, UXColor::whiteColor());
    if (text_.empty()) return;
    UXTextAttributes attributes = UXTextAttributes::withFont(UXFont::systemFontOfSize(15));
    attributes.foregroundColor = UXColor::blackColor();
    auto text = UXMutableAttributedString::initWithString(text_, attributes);
    // Each link's first occurrence in the tint.
    UXTextAttributes link = attributes;
    link.foregroundColor = kq::detail::effectiveTintColor(*this);
    for (const auto& l : links_)
        if (auto range = l.text.empty() ? std::nullopt : text->rangeOfString(l.text)) text->setAttributesRange(link, *range);
    kq::detail::drawWrappedTextInRect(context, text, {8, 8, size.width - 16, size.height - 16});
}
