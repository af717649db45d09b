/*
 * Shows an HTML page as styled text, without running its scripts. A load asks the delegate, parses
 * the markup with libxml2 and has Walker reduce it to text, links and per-line records of headings
 * and line breaks. pageLines wraps that text to a width; the scroll extent and the drawing both
 * rest on it, so they agree on where lines fall. Scripts handed in are kept as strings, and
 * drawing searches those since the last load, then the user style sheet, for the body's colours.
 */
#include "platform/ui/UXWebView.h"

#include <libxml/HTMLparser.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string_view>

#include "platform/core/KQString.h"
#include "platform/ui/UXAppearanceDrawing.h"
#include "platform/ui/UXTextLayout.h"

KQ_REGISTER_CLASS(UXWebView)

namespace {

// Names are compared in lower case, as libxml2's HTML parser delivers them. br is listed too, so
// walk breaks the line for it by the same path as for a block.
bool isBlock(const char* name) {
    static const std::set<std::string> blocks{"p", "div", "br", "li", "ul", "ol", "h1", "h2", "h3", "h4", "h5", "h6",
                                              "tr", "table", "section", "article", "header", "footer", "blockquote", "pre"};
    return blocks.count(name);
}

int headingLevel(const char* name) {
    // The tests stop at the terminator, so a one-letter name is not read past its end. h3 gives 3;
    // hr, html and h10 give 0.
    return name[0] == 'h' && name[1] >= '1' && name[1] <= '6' && !name[2] ? name[1] - '0' : 0;
}

// Line breaks enter text only through newline, which also adds an entry to headings and
// afterBreaks, so both hold one entry more than text has breaks.
struct Walker {
    std::string text;
    std::vector<UXWebViewLink> links;
    size_t droppedScripts = 0;
    // Per line of the text: the heading it belongs to (0: none), and whether a line break inside its block begins
    // it (no paragraph space above it then).
    std::vector<int> headings{0};
    std::vector<bool> afterBreaks{false};
    int heading = 0;

    // At the start of the text or right after a break nothing is added, so neighbouring blocks
    // leave no empty lines: two paragraphs a and b become a, one break, b. The break comes from
    // the first one closing, and the second one opening adds none.
    void newline(bool lineBreak = false) {
        while (!text.empty() && text.back() == ' ') text.pop_back();
        if (!text.empty() && text.back() != '\n') {
            text += '\n';
            headings.push_back(0);
            afterBreaks.push_back(lineBreak);
        }
    }
    // A run of whitespace becomes one space, and none is put at the start or after a break. The
    // page's text and the link's text each go by their own last character, so a link's text never
    // begins with a space.
    void append(const char* content, std::string* linkText) {
        for (const char* c = content; *c; ++c) {
            const bool space = std::isspace(static_cast<unsigned char>(*c));
            // Marked by a visible character and not on entering the element, so an empty heading
            // leaves no mark on the line the next block fills.
            if (!space && heading) headings.back() = heading;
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
    // Goes through node and its later siblings, recursing into children, so text comes in document
    // order. linkText is null outside a link.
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
            const bool block = isBlock(name);
            // For a br this break is the marked one; the call after its children adds nothing,
            // since the text already ends in a break.
            if (block) newline(!std::strcmp(name, "br"));
            // Kept so that text after a heading goes back to the level around it.
            const int outer = heading;
            if (const int level = headingLevel(name)) heading = level;
            if (!std::strcmp(name, "a")) {
                // xmlGetProp returns a copy that has to be freed, which is done once the link
                // holds its own. An anchor without href is read as ordinary text below.
                xmlChar* href = xmlGetProp(node, reinterpret_cast<const xmlChar*>("href"));
                if (href) {
                    UXWebViewLink link{reinterpret_cast<const char*>(href), {}};
                    xmlFree(href);
                    walk(node->children, &link.text);
                    while (!link.text.empty() && link.text.back() == ' ') link.text.pop_back();
                    links.push_back(std::move(link));
                    // The continue skips the restore at the end of the loop, so it is done here.
                    // An anchor is no block, so no line break is missed.
                    heading = outer;
                    continue;
                }
            }
            walk(node->children, linkText);
            heading = outer;
            if (block) newline();
        }
    }
};

}  // namespace

std::shared_ptr<UXWebView> UXWebView::initWithFrame(GRRect frame) {
    auto view = std::shared_ptr<UXWebView>(new UXWebView());
    view->_initWithFrame(frame);
    view->scrollView_ = UXScrollView::initWithFrame({{0, 0}, frame.size});
    (void)view->scrollView_->panGestureRecognizer();
    // Touches stay off until updateContentSize finds the page taller than the view.
    view->scrollView_->setUserInteractionEnabled(false);
    view->addSubview(view->scrollView_);
    return view;
}

void UXWebView::layoutSubviews()
{
    UXView::layoutSubviews();
    // Read before the new frame and put back after it, so resizing keeps the reader's place;
    // updateContentSize then pulls it back if the rewrapped page has become too short.
    const GRPoint offset = scrollView_->contentOffset();
    scrollView_->setFrame({{0, 0}, bounds().size});
    scrollView_->setContentOffset(offset);
    updateContentSize();
}

namespace {
// The page's text stands this far inside the web view's edges (below the bars over it).
constexpr double kPagePadding = 8;
// Between two paragraphs, and more above a heading.
constexpr double kParagraphSpacing = 8, kHeadingSpacing = 14;
UXFontRef pageFont() { return UXFont::systemFontOfSize(15); }
// A heading's font by its level: the first two larger than the text, the others bold at its size.
UXFontRef headingFont(int level) {
    return UXFont::systemFontOfSizeWeight(level == 1 ? 22 : level == 2 ? 18 : 15, UXFontWeight::Bold);
}
}  // namespace

// Stacks the wrapped lines from y 0, leaving out page padding and bars, which the callers add.
// Ranges index the whole text: for Ab, a break and cd, the second paragraph begins at unit 3.
// Empty text, or a width not above 0, gives no lines.
std::vector<UXWebView::PageLine> UXWebView::pageLines(double width)
{
    std::vector<PageLine> lines;
    if (text_.empty() || width <= 0) return lines;
    double y = 0;
    size_t start = 0, unit = 0;
    for (size_t paragraph = 0; start <= text_.size(); ++paragraph) {
        const size_t end = std::min(text_.find('\n', start), text_.size());
        const std::string line = text_.substr(start, end - start);
        const int heading = paragraph < lineHeadings_.size() ? lineHeadings_[paragraph] : 0;
        const UXFontRef font = heading ? headingFont(heading) : pageFont();
        if (paragraph > 0 && !(paragraph < lineAfterBreaks_.size() && lineAfterBreaks_[paragraph]))
            y += heading ? kHeadingSpacing : kParagraphSpacing;
        // Counted in the attributed string's units, while start and end are byte offsets: a
        // precomposed é is two bytes but one unit.
        const size_t units = UXMutableAttributedString::initWithString(line)->length();
        for (const auto& broken : UXBreakTextIntoLines(line, font, width)) {
            lines.push_back({{unit + broken.range.location, broken.range.length}, y, font->lineHeight()});
            y += font->lineHeight();
        }
        unit += units + 1;
        if (end >= text_.size()) break;
        start = end + 1;
    }
    return lines;
}

void UXWebView::updateContentSize()
{
    const GRSize size = bounds().size;
    const UXEdgeInsets bars = safeAreaInsets();
    const auto lines = pageLines(size.width - 2 * kPagePadding);
    // A last line at 400, 18 high, under a top bar of 20 gives 16 + 20 + 418 = 454, so a view 300
    // high scrolls at most 154.
    const double height = lines.empty() ? 0 : 2 * kPagePadding + bars.top + bars.bottom + lines.back().y + lines.back().height;
    scrollView_->setContentSize({size.width, height});
    const double furthest = std::max(0.0, height - size.height);
    if (scrollView_->contentOffset().y > furthest) scrollView_->setContentOffset({0, furthest});
    scrollView_->setUserInteractionEnabled(height > size.height);
}

// Without a living delegate the load is allowed. The locked pointer keeps the delegate alive
// during the call.
bool UXWebView::ask(const std::string& url, UXWebViewNavigationType kind) {
    auto delegate = delegate_.lock();
    return !delegate || delegate->webViewShouldStartLoadWithRequestNavigationType(*this, url, kind);
}

void UXWebView::loadHTMLStringBaseURL(const std::string& markup, const std::optional<std::string>& baseURL) {
    // Asked before anything changes, so a refused load leaves the old page whole.
    if (!ask(baseURL.value_or("about:blank"), UXWebViewNavigationType::Other)) return;
    html_ = markup;
    baseURL_ = baseURL;
    ++loads_;
    // Marks where this page's scripts begin, so colours set on an earlier page no longer count.
    evaluatedBeforeLoad_ = evaluated_.size();
    Walker walker;
    // Recovery lets broken markup still give a tree, and NONET keeps the parser off the network.
    // If no document comes back, the walker stays empty and the page loads without text.
    if (htmlDocPtr doc = htmlReadMemory(markup.data(), int(markup.size()), baseURL ? baseURL->c_str() : nullptr, "UTF-8",
                                        HTML_PARSE_RECOVER | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING | HTML_PARSE_NONET)) {
        walker.walk(xmlDocGetRootElement(doc), nullptr);
        xmlFreeDoc(doc);
    }
    while (!walker.text.empty() && (walker.text.back() == '\n' || walker.text.back() == ' ')) walker.text.pop_back();
    text_ = std::move(walker.text);
    const size_t lines = size_t(std::count(text_.begin(), text_.end(), '\n')) + 1;
    // The trimming above may remove the final break while its entries stay, so both lists are cut
    // to the text's lines: a lone paragraph has two entries by then and needs one.
    walker.headings.resize(lines);
    walker.afterBreaks.resize(lines);
    lineHeadings_ = std::move(walker.headings);
    lineAfterBreaks_ = std::move(walker.afterBreaks);
    links_ = std::move(walker.links);
    droppedScripts_ = walker.droppedScripts;
    fragment_.clear();
    loaded_ = true;
    scrollView_->setContentOffset({0, 0});
    updateContentSize();
    // Told last, so the delegate finds the new text, links and scroll position in place.
    if (auto delegate = delegate_.lock()) delegate->webViewDidFinishLoad(*this);
}

// Nothing is run: the script is recorded, for bodyStyle to search for colour assignments, and the
// result is an empty string.
std::string UXWebView::stringByEvaluatingJavaScriptFromString(const std::string& script) {
    evaluated_.push_back(script);
    return {};
}

std::vector<std::string> UXWebView::scripts() const {
    return {evaluated_.begin() + std::ptrdiff_t(evaluatedBeforeLoad_), evaluated_.end()};
}

// True means the link exists, even where the delegate refuses it; false means the index is past
// the last link.
bool UXWebView::_tapLinkAtIndex(size_t index) {
    if (index >= links_.size()) return false;
    // A copy, since the delegate asked next could load another page and replace links_.
    const std::string href = links_[index].href;
    if (!ask(href, UXWebViewNavigationType::LinkClicked)) return true;
    // Only the markup's own anchors load in the view.
    if (!href.empty() && href[0] == '#') fragment_ = href.substr(1);
    return true;
}

namespace {

// A colour as the page's style gives it: "#rgb", "#rrggbb", "rgb(r, g, b)" or "rgba(r, g, b, a)".
UXColorRef cssColor(std::string_view text) {
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
    if (!text.empty() && text.front() == '#' && (text.size() == 4 || text.size() == 7)) {
        const std::string digits(text.substr(1));
        char* end = nullptr;
        const unsigned long value = std::strtoul(digits.c_str(), &end, 16);
        if (!end || *end) return nullptr;
        // Each of three digits is a part over 15, so #f80 gives 1, 8/15 and 0; six digits give two
        // a part, over 255.
        if (digits.size() == 3)
            return UXColor::colorWithRedGreenBlueAlpha(((value >> 8) & 0xF) / 15.0, ((value >> 4) & 0xF) / 15.0, (value & 0xF) / 15.0, 1);
        return UXColor::colorWithRedGreenBlueAlpha(((value >> 16) & 0xFF) / 255.0, ((value >> 8) & 0xFF) / 255.0, (value & 0xFF) / 255.0, 1);
    }
    const size_t open = text.find('('), close = text.rfind(')');
    if (open == std::string_view::npos || close == std::string_view::npos || close < open) return nullptr;
    const std::string name(text.substr(0, open));
    if (name != "rgb" && name != "rgba") return nullptr;
    std::string inside(text.substr(open + 1, close - open - 1));
    double parts[4] = {0, 0, 0, 1};
    size_t count = 0;
    // Commas and blanks both separate numbers, and a fourth is the alpha, 1 if absent. Anything
    // else where one of the four should begin, such as the % after a first 10%, gives null.
    for (const char* at = inside.c_str(); *at && count < 4;) {
        char* end = nullptr;
        const double value = std::strtod(at, &end);
        if (end == at) return nullptr;
        parts[count++] = value;
        at = end;
        while (*at == ',' || std::isspace(static_cast<unsigned char>(*at))) ++at;
    }
    if (count < 3) return nullptr;
    return UXColor::colorWithRedGreenBlueAlpha(parts[0] / 255, parts[1] / 255, parts[2] / 255, parts[3]);
}

// What the page's body is styled with: the last value the app's scripts set on document.body.style (a plain
// assignment, the only form read), else the body rule of its user style sheet.
std::optional<std::string> bodyStyle(const std::vector<std::string>& scripts, const std::string& sheet,
                                     const std::string& scriptProperty, const std::string& cssProperty) {
    std::optional<std::string> found;
    const std::string assignment = "document.body.style." + scriptProperty;
    for (const auto& script : scripts)
        for (size_t at = script.find(assignment); at != std::string::npos; at = script.find(assignment, at + 1)) {
            size_t i = at + assignment.size();
            while (i < script.size() && script[i] == ' ') ++i;
            if (i >= script.size() || script[i] != '=') continue;
            ++i;
            while (i < script.size() && script[i] == ' ') ++i;
            // A second = is no quote, so a comparison with == is passed over.
            if (i >= script.size() || (script[i] != '\'' && script[i] != '"')) continue;
            const size_t end = script.find(script[i], i + 1);
            if (end != std::string::npos) found = script.substr(i + 1, end - i - 1);
        }
    if (found) return found;
    for (size_t at = sheet.find("body"); at != std::string::npos; at = sheet.find("body", at + 1)) {
        const bool starts = at == 0 || !std::isalnum(static_cast<unsigned char>(sheet[at - 1]));
        const size_t open = sheet.find('{', at), close = sheet.find('}', at);
        if (!starts || open == std::string::npos || close == std::string::npos || close < open) continue;
        // Only blanks may stand between body and its brace, so a list such as body, p is skipped;
        // the test before the name drops tbody.
        if (sheet.find_first_not_of(" \t\n", at + 4) != open) continue;
        const std::string rule = sheet.substr(open + 1, close - open - 1);
        for (size_t p = rule.find(cssProperty); p != std::string::npos; p = rule.find(cssProperty, p + 1)) {
            // Keeps color from matching inside background-color.
            if (p > 0 && (std::isalnum(static_cast<unsigned char>(rule[p - 1])) || rule[p - 1] == '-')) continue;
            const size_t colon = rule.find_first_not_of(' ', p + cssProperty.size());
            if (colon == std::string::npos || rule[colon] != ':') continue;
            const size_t end = rule.find(';', colon);
            found = rule.substr(colon + 1, end == std::string::npos ? std::string::npos : end - colon - 1);
        }
    }
    return found;
}

}  // namespace

void UXWebView::_drawAppearanceInContext(UXGraphicsContext& context)
{
    const GRSize size = bounds().size;
    // The page's body colours, where the app styled them; a page without its own background is white.
    const auto pageBackground = bodyStyle(scripts(), userStyleSheet_, "backgroundColor", "background-color");
    // A body colour that can be read is painted even where the view has a background of its own;
    // one that cannot be read counts as absent.
    if (UXColorRef fill = pageBackground ? cssColor(*pageBackground) : nullptr)
        kq::detail::fillRoundedRect(context, {{0, 0}, size}, 0, fill);
    else if (!backgroundColor())
        kq::detail::fillRoundedRect(context, {{0, 0}, size}, 0, UXColor::whiteColor());
    if (text_.empty()) return;
    const auto text = styledText();
    const double width = size.width - 2 * kPagePadding;
    const auto lines = pageLines(width);
    // Scrolled: from the first line whole below the offset, so the page's last line shows at the furthest one.
    const double offset = scrollView_->contentOffset().y;
    // With lines at 0, 18 and 36 and an offset of 20, drawing begins with the third, moved up to
    // the top edge. The 1e-6 forgives rounding where a line begins right at the offset.
    size_t first = 0;
    while (first < lines.size() && lines[first].y < offset - 1e-6) ++first;
    if (first >= lines.size()) return;
    // The page's scroll view keeps its content clear of the bars over the web view, as a scroll view's insets do.
    const UXEdgeInsets bars = safeAreaInsets();
    const double top = kPagePadding + bars.top, bottom = size.height - kPagePadding - bars.bottom;
    for (size_t i = first; i < lines.size(); ++i) {
        const double y = top + lines[i].y - lines[first].y;
        // Stops at the first line that does not fit whole, with half a point allowed for rounding.
        if (y + lines[i].height > bottom + 0.5) break;
        // The line's own runs: the text cut to its range, without the spaces and the break it ends on.
        auto piece = UXMutableAttributedString::mutableCopyOf(*text);
        const size_t end = std::min(lines[i].range.location + lines[i].range.length, piece->length());
        // The tail goes first: removing the front would shift the positions the range counts by.
        piece->deleteCharactersInRange({end, piece->length() - end});
        piece->deleteCharactersInRange({0, std::min(lines[i].range.location, piece->length())});
        while (piece->length() > 0 && (piece->string().back() == '\n' || piece->string().back() == ' '))
            piece->deleteCharactersInRange({piece->length() - 1, 1});
        if (piece->length() > 0) context.drawText(piece, {kPagePadding, y, width, lines[i].height});
    }
}

// Uses the same units as pageLines, whose ranges cut this string when it is drawn. Headings are
// set before links, so a link inside a heading starts from the heading's attributes and changes
// only its colour.
UXAttributedStringRef UXWebView::styledText()
{
    UXTextAttributes attributes = UXTextAttributes::withFont(pageFont());
    const auto ink = bodyStyle(scripts(), userStyleSheet_, "color", "color");
    attributes.foregroundColor = ink ? cssColor(*ink) : nullptr;
    if (!attributes.foregroundColor) attributes.foregroundColor = UXColor::blackColor();
    auto text = UXMutableAttributedString::initWithString(text_, attributes);
    // Headings in their sizes.
    size_t start = 0, unit = 0;
    for (size_t paragraph = 0; paragraph < lineHeadings_.size() && start <= text_.size(); ++paragraph) {
        const size_t end = std::min(text_.find('\n', start), text_.size());
        const size_t units = KQString::utf16Length(std::string_view(text_).substr(start, end - start));
        if (lineHeadings_[paragraph]) {
            UXTextAttributes heading = attributes;
            heading.font = headingFont(lineHeadings_[paragraph]);
            text->setAttributesRange(heading, {unit, units});
        }
        unit += units + 1;
        start = end + 1;
    }
    // Each link's first occurrence in the tint.
    for (const auto& l : links_)
        if (auto range = l.text.empty() ? std::nullopt : text->rangeOfString(l.text)) {
            UXTextAttributes link = text->attributesAtIndex(range->location);
            link.foregroundColor = kq::detail::effectiveTintColor(*this);
            text->setAttributesRange(link, *range);
        }
    return text;
}
