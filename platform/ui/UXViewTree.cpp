#include "platform/ui/UXViewTree.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <initializer_list>
#include <set>
#include <vector>

#include "platform/ui/UXAlertController.h"
#include "platform/ui/UXAttributedString.h"
#include "platform/ui/UXButton.h"
#include "platform/ui/UXCollectionView.h"
#include "platform/ui/UXControls.h"
#include "platform/ui/UXLabel.h"
#include "platform/ui/UXLayer.h"
#include "platform/ui/UXNavigationController.h"
#include "platform/ui/UXPNGWriter.h"
#include "platform/ui/UXPageViewController.h"
#include "platform/ui/UXPictureTexts.h"
#include "platform/ui/UXScrollView.h"
#include "platform/ui/UXSearchBar.h"
#include "platform/ui/UXTabBarController.h"
#include "platform/ui/UXTableView.h"
#include "platform/ui/UXTableViewScrolling.h"
#include "platform/ui/UXTextView.h"
#include "platform/ui/UXView.h"
#include "platform/ui/UXViewController.h"

namespace kq::detail {

std::string shortestNumber(double value)
{
    if (value == 0) value = 0;  // no "-0"
    char buffer[32];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

std::string quoted(const std::string& text)
{
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\') out += '\\';
        if (c == '\n') {
            out += "\\n";
            continue;
        }
        out += c;
    }
    return out + "\"";
}

namespace {

// "(a, b, …)"; appended piece by piece, since gcc's optimiser misreads a sum that starts with a literal
// (a false -Wrestrict).
std::string numbersText(std::initializer_list<double> values)
{
    std::string out(1, '(');
    for (double v : values) {
        if (out.size() > 1) out += ", ";
        out += shortestNumber(v);
    }
    out += ')';
    return out;
}

std::string rectText(GRRect r) { return numbersText({r.x(), r.y(), r.width(), r.height()}); }

std::string pairText(double a, double b) { return numbersText({a, b}); }

bool truncatingMode(UXLineBreakMode mode)
{
    return mode == UXLineBreakMode::ByTruncatingHead || mode == UXLineBreakMode::ByTruncatingTail ||
           mode == UXLineBreakMode::ByTruncatingMiddle;
}

// In small letters: a text drawn in capitals is the one its view was given.
std::string folded(std::string text)
{
    for (char& c : text) c = char(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// A label's font, the room its text needs at its width as it is drawn, and whether a line too wide ends in an ellipsis.
std::string labelFields(const UXLabel& label)
{
    const auto text = label.attributedText();
    if (!text || text->length() == 0) return {};
    const double scale = label.actualScaleFactor();
    const GRSize needed = label.sizeThatFits({label.bounds().width(), 1e9});
    // The paragraph of the first run decides how lines end, as the picture draws them.
    const auto paragraph = text->attributesAtIndex(0).paragraphStyle;
    const bool truncates = truncatingMode(paragraph ? paragraph->lineBreakMode : label.lineBreakMode());
    // The largest font the text is drawn in (a run's own, else the label's).
    double points = 0;
    for (const auto& run : text->runs()) points = std::max(points, (run.attributes.font ? run.attributes.font : label.font())->pointSize());
    return " font=" + shortestNumber(points * scale) + " textSize=" +
           pairText(needed.width * scale, needed.height * scale) + (truncates ? " truncates=1" : "");
}

std::string kindOf(const UXView& view)
{
    if (kq::as<const UXTextView>(&view)) return "text";
    if (kq::as<const UXScrollView>(&view) || kq::as<const UXCollectionView>(&view)) return "scroll";
    if (kq::as<const UXImageView>(&view)) return "image";
    if (kq::as<const UXControl>(&view)) return "control";
    if (kq::as<const UXTableViewCell>(&view) || kq::as<const UXCollectionReusableView>(&view)) return "cell";
    if (kq::as<const UXTableViewHeaderFooterView>(&view)) return "header";
    if (view._drawsContentForPicture()) return "drawing";
    return "";
}

// Where the content lies: the offset, the size it scrolls over and the room kept around it.
std::string scrollFields(UXView& view)
{
    GRPoint offset;
    GRSize content;
    UXEdgeInsets inset, automatic, adjusted;
    auto takeInsets = [&](const auto& scroller) {
        inset = scroller.contentInset();
        automatic = scroller._automaticContentInset();
        adjusted = scroller.adjustedContentInset();
    };
    if (auto* table = kq::as<UXTableView>(&view)) {
        offset = table->contentOffset();
        content = {table->bounds().width(), UXTableViewContentHeight(*table)};
        takeInsets(*table);
    } else if (auto* scroll = kq::as<UXScrollView>(&view)) {
        offset = scroll->contentOffset();
        content = scroll->contentSize();
        takeInsets(*scroll);
    } else if (auto* collection = kq::as<UXCollectionView>(&view)) {
        offset = collection->contentOffset();
        content = collection->contentSize();
        takeInsets(*collection);
    } else {
        return {};
    }
    // The offsets the content rests between: its start with the leading insets shown, its end with the
    // trailing ones (the bars' share of them lies in from the edges at offset 0 already).
    const GRSize size = view.bounds().size;
    const GRPoint from{-inset.left, -inset.top};
    const GRPoint to{std::max(from.x, content.width + automatic.left + adjusted.right - size.width),
                     std::max(from.y, content.height + automatic.top + adjusted.bottom - size.height)};
    return " offset=" + pairText(offset.x, offset.y) + " content=" + pairText(content.width, content.height) + " inset=(" +
           shortestNumber(inset.top) + ", " + shortestNumber(inset.left) + ", " + shortestNumber(inset.bottom) + ", " +
           shortestNumber(inset.right) + ") adjusted=(" + shortestNumber(adjusted.top) + ", " + shortestNumber(adjusted.left) + ", " +
           shortestNumber(adjusted.bottom) + ", " + shortestNumber(adjusted.right) + ") from=" + pairText(from.x, from.y) +
           " to=" + pairText(to.x, to.y);
}

// The radius of the view's rounded corners, 0 for square ones.
double cornerRadiusOf(const UXView& view)
{
    const auto& layer = view._layerIfMade();
    return std::max(view.cornerRadius(), layer ? layer->cornerRadius() : 0.0);
}

// Whether the view paints an opaque rectangle over all of its bounds (its corners rounded as it rounds
// them), as the picture paints its background.
bool covers(const UXView& view)
{
    const auto& layer = view._layerIfMade();
    UXColorRef background = view.backgroundColor() ? view.backgroundColor() : layer ? layer->backgroundColor() : nullptr;
    // A table without a colour of its own paints its plain or grouped background.
    if (!background && kq::as<const UXTableView>(&view)) return true;
    return background && background->alpha() >= 0.99;
}

// Whether `shown` lies over three quarters or more of `under` (both in the root's coordinates).
bool fillsMostOf(const GRRect& shown, const GRRect& under)
{
    const double w = std::min(shown.maxX(), under.maxX()) - std::max(shown.minX(), under.minX());
    const double h = std::min(shown.maxY(), under.maxY()) - std::max(shown.minY(), under.minY());
    return w > 0 && h > 0 && w * h >= 0.75 * under.width() * under.height();
}

// The controller whose own view was laid last over most of the page's view without being one of its children
// (a page slid over another): a person sees that page, not the one it covers.
std::shared_ptr<UXViewController> overlaidPage(UXViewController& page, UXView& root)
{
    const auto parent = page.viewIfLoaded();
    if (!parent) return nullptr;
    const GRRect p = parent->convertRectToView(parent->bounds(), &root);
    const auto& subviews = parent->subviews();
    for (auto it = subviews.rbegin(); it != subviews.rend(); ++it) {
        const auto& shown = *it;
        if (shown->isHidden() || shown->alpha() < 0.01) continue;
        if (!fillsMostOf(shown->convertRectToView(shown->bounds(), &root), p)) continue;
        auto owner = shown->_viewDelegate();
        // The page's own children are found the page's way (the top of a stack, the selected tab).
        if (owner && owner->viewIfLoaded() == shown) return owner->parentViewController() ? nullptr : owner;
        // An opaque view hides what lies under it, a page laid earlier too.
        if (covers(*shown)) return nullptr;
    }
    return nullptr;
}

// The controller whose page the window shows now (see UXViewTree.h).
std::shared_ptr<UXViewController> currentPage(UXView& root)
{
    auto* window = kq::as<UXWindow>(&root);
    auto page = window ? window->rootViewController() : nullptr;
    if (!page) return nullptr;
    for (;;) {
        auto presented = page->presentedViewController();
        while (presented && kq::as<UXAlertController>(presented.get())) presented = presented->presentedViewController();
        std::shared_ptr<UXViewController> next = presented;
        if (!next) next = overlaidPage(*page, root);
        if (!next) {
            if (auto* navigation = kq::as<UXNavigationController>(page.get())) next = navigation->topViewController();
            else if (auto* tabs = kq::as<UXTabBarController>(page.get())) next = tabs->selectedViewController();
            else {
                // The last child on screen filling most of the page (a paging container's shown page).
                const auto parent = page->viewIfLoaded();
                const auto& children = page->childViewControllers();
                const GRRect p = parent ? parent->convertRectToView(parent->bounds(), &root) : GRRect{};
                for (auto it = children.rbegin(); it != children.rend() && parent; ++it) {
                    auto shown = (*it)->viewIfLoaded();
                    if (!shown || shown->isHidden() || !shown->window()) continue;
                    if (fillsMostOf(shown->convertRectToView(shown->bounds(), &root), p)) {
                        next = *it;
                        break;
                    }
                }
            }
        }
        if (!next || !next->viewIfLoaded()) return page;
        page = next;
    }
}

// A button that shows nothing of its own: no title, image, background or glyph.
bool drawsNothingOfItsOwn(UXButton& button)
{
    const UXControlState state = button.state();
    const auto title = button.titleForState(state);
    if (title && title->find_first_not_of(" \t\n") != std::string::npos) return false;
    if (button.imageForState(state) || button.backgroundImageForState(state)) return false;
    // The info and add buttons draw their glyph.
    if (button.buttonType() == UXButtonType::InfoDark || button.buttonType() == UXButtonType::ContactAdd) return false;
    const auto& layer = button._layerIfMade();
    const UXColorRef background = button.backgroundColor() ? button.backgroundColor() : layer ? layer->backgroundColor() : nullptr;
    if ((background && background->alpha() > 0.01) || (layer && layer->borderWidth() > 0)) return false;
    for (const auto& sub : button.subviews())
        if (!button._drawsSubviewItself(*sub) && !sub->isHidden()) return false;
    return true;
}

// What the view's layer (or a layer under it) shows that a picture draws as a labelled crossed box.
std::optional<std::string> undrawnContentOf(const UXView& view)
{
    const auto& layer = view._layerIfMade();
    if (!layer) return std::nullopt;
    if (auto label = layer->_undrawnContentLabel()) return label;
    for (const auto& sublayer : layer->sublayers())
        if (auto label = sublayer->_undrawnContentLabel()) return label;
    return std::nullopt;
}

class TreeWriter {
public:
    TreeWriter(UXView& root, const UXPictureInk* ink) : root_(root), ink_(ink) { current_ = currentPage(root); }

    std::string write()
    {
        // What lies in the root is placed from its top-left corner; its own line gives its frame.
        visit(root_, {{0, 0}, root_.bounds().size}, 0, true);
        return std::move(out_);
    }

private:
    // `ownLines`: the texts the view draws that the tree gives lines of their own (a bar's title, a
    // table's section titles), left out of its draws= (a wrapped one is drawn a line at a time).
    void line(UXView& view, GRRect frame, int depth, const std::vector<std::string>& ownLines = {})
    {
        out_ += std::string(static_cast<size_t>(depth) * 2, ' ') + view.className() + " frame=" + rectText(frame) +
                " alpha=" + shortestNumber(view.alpha()) + " hidden=" + (view.isHidden() ? "1" : "0");
        if (auto* label = kq::as<const UXLabel>(&view)) out_ += " text=" + quoted(label->text().value_or(""));
        if (auto* pages = kq::as<const UXPageControl>(&view))
            out_ += " page=" + std::to_string(pages->currentPage() + 1) + "/" + std::to_string(pages->numberOfPages());
        if (auto* label = kq::as<const UXLabel>(&view)) out_ += labelFields(*label);
        if (const std::string kind = kindOf(view); !kind.empty()) out_ += " kind=" + kind;
        if (UXPictureClipsContent(view)) out_ += " clips=1";
        if (covers(view)) {
            out_ += " covers=1";
            if (const double radius = cornerRadiusOf(view); radius > 0) out_ += " radius=" + shortestNumber(radius);
        }
        out_ += scrollFields(view);
        if (auto controller = view._viewDelegate(); controller && controller->viewIfLoaded().get() == &view) {
            out_ += " controller=" + controller->className();
            if (controller == current_) {
                out_ += " current=1";
                if (ink_ && ink_->page == &view) out_ += " drawn=" + std::to_string(ink_->pageDrawn);
            }
        }
        if (auto* image = kq::as<const UXImageView>(&view)) {
            const auto& shown = image->image();
            if (!shown || shown->size().width <= 0 || shown->size().height <= 0) out_ += " empty=1";
            // The image's name is in the log: a name that is also a text key would read as a key shown.
            else if (shown->isPlaceholder()) out_ += " placeholder=1";
        }
        if (const auto undrawn = undrawnContentOf(view)) out_ += " placeholder=1 undrawn=" + quoted(*undrawn);
        if (auto* button = kq::as<UXButton>(&view); button && drawsNothingOfItsOwn(*button)) out_ += " content=none";
        if (auto* field = kq::as<const UXTextField>(&view); field && field->isEnabled() && field->isUserInteractionEnabled()) {
            // A search bar's field is titled by the magnifying glass its bar draws.
            out_ += kq::as<const UXSearchBar>(view.superview().get()) ? " field=search" : " field=1";
            if (field->text().empty() && field->placeholder().find_first_not_of(" \t\n") != std::string::npos)
                out_ += " hint=" + quoted(field->placeholder());
        }
        if (const auto title = view._pictureTitle(); title && title->find_first_not_of(" \t\n") != std::string::npos)
            out_ += " title=" + quoted(*title);
        if (ink_ && measured(view)) {
            const auto found = ink_->pixels.find(&view);
            out_ += " ink=" + std::to_string(found == ink_->pixels.end() ? 0 : found->second);
        }
        if (ink_) {
            const auto drawn = ink_->texts.find(&view);
            if (drawn != ink_->texts.end())
                for (const auto& text : drawn->second) {
                    if (std::any_of(ownLines.begin(), ownLines.end(), [&](const std::string& own) { return folded(own).find(folded(text)) != std::string::npos; }))
                        continue;
                    if (text.find_first_not_of(" \t\n") != std::string::npos) out_ += " draws=" + quoted(text);
                }
        }
        out_ += "\n";
    }

    // A text the view (or its controller's bar) draws as a label or a button of its own, at `frame` in the root's coordinates.
    void textLine(const UXPictureText& text, GRRect frame, int depth)
    {
        out_ += std::string(static_cast<size_t>(depth) * 2, ' ') + "text:" + text.role + " frame=" + rectText(frame) + " alpha=1 hidden=0";
        if (!text.text.empty())
            out_ += " text=" + quoted(text.text) + " font=" + shortestNumber(text.points) + " textSize=" +
                    pairText(text.needed.width, text.needed.height) + (text.truncates ? " truncates=1" : "");
        if (text.control) out_ += " kind=control";
        out_ += "\n";
    }

    // A picture measures each label with text (a button's title among them) and image view.
    static bool measured(const UXView& view)
    {
        if (kq::as<const UXImageView>(&view)) return true;
        auto* label = kq::as<const UXLabel>(&view);
        return label && label->text() && label->text()->find_first_not_of(" \t\n") != std::string::npos;
    }

    // `frame` is the view's frame in the root's coordinates; `attached` whether it hangs in the
    // root's own tree (its subviews are then placed by the toolkit's conversion, transforms and all).
    void visit(UXView& view, GRRect frame, int depth, bool attached)
    {
        // Where the view's own coordinates put a frame measured from `from`.
        auto placed = [&](UXView& shown, GRPoint from) {
            const GRRect f = shown.frame();
            return GRRect{frame.x() + f.x() - from.x, frame.y() + f.y() - from.y, f.width(), f.height()};
        };
        // Where a rectangle of its drawing lies.
        auto drawnAt = [&](GRRect r) { return GRRect{frame.x() + r.x(), frame.y() + r.y(), r.width(), r.height()}; };
        // What its controller shows over it is listed under the bars, not here.
        std::vector<UXViewController::PictureBar> bars;
        std::vector<std::pair<UXView*, GRRect>> overViews;
        std::set<const UXView*> inBars;
        auto controller = view._viewDelegate();
        if (controller && controller->viewIfLoaded().get() == &view) {
            bars = controller->_barsForPicture();
            controller->_forEachViewOverViewForPicture([&](UXView& shown, GRPoint from) {
                overViews.emplace_back(&shown, placed(shown, from));
                inBars.insert(&shown);
            });
            for (const auto& bar : bars)
                if (bar.view) inBars.insert(bar.view.get());
        }
        // The texts it draws as labels of their own, painted before its subviews; a bar's over them all.
        auto* table = kq::as<UXTableView>(&view);
        const auto texts = table ? UXTableViewSectionTitlesForPicture(*table) : std::vector<UXPictureText>{};
        std::vector<std::vector<UXPictureText>> barTexts(bars.size());
        if (auto* navigation = kq::as<UXNavigationController>(controller.get()); navigation && !bars.empty())
            for (size_t i = 0; i < bars.size(); ++i) barTexts[i] = UXNavigationControllerBarTextsForPicture(*navigation, bars[i].kind);
        std::vector<std::string> ownLines;
        for (const auto& text : texts) ownLines.push_back(text.text);
        for (const auto& shown : barTexts)
            for (const auto& text : shown) ownLines.push_back(text.text);
        line(view, &view == &root_ ? root_.frame() : frame, depth, ownLines);
        for (const auto& text : texts) textLine(text, drawnAt(text.frame), depth + 1);
        // An alert draws its boxes over its view: what they hide of the page below is covered.
        if (auto* alert = kq::as<UXAlertController>(controller.get()); alert && controller->viewIfLoaded().get() == &view)
            for (const GRRect& box : alert->_boxesDrawnForPicture())
                out_ += std::string(static_cast<size_t>(depth + 1) * 2, ' ') + "box:alert frame=" + rectText(drawnAt(box)) +
                        " alpha=1 hidden=0 covers=1 radius=" +
                        shortestNumber(UXAlertController::kBoxCornerRadius) + "\n";
        auto* button = kq::as<UXButton>(&view);
        for (const auto& sub : view.subviews()) {
            if (inBars.count(sub.get())) continue;
            GRRect subFrame = attached ? view.convertRectToView(sub->frame(), &root_) : placed(*sub, view.bounds().origin);
            // A button draws its title where it places it, which its label's frame may not say.
            if (button && kq::as<UXLabel>(sub.get()) && view._drawsSubviewItself(*sub)) {
                const GRRect title = button->_titleRectForPicture();
                subFrame = {frame.x() + title.x(), frame.y() + title.y(), title.width(), title.height()};
            }
            visit(*sub, subFrame, depth + 1, attached);
        }
        view._forEachDetachedSubviewForPicture([&](UXView& shown, GRPoint from) { visit(shown, placed(shown, from), depth + 1, false); });
        if (bars.empty()) {
            for (const auto& [shown, shownFrame] : overViews) visit(*shown, shownFrame, depth + 1, false);
            return;
        }
        // The views shown over the root view belong to the navigation bar (a palette extends it), else to the first bar.
        size_t owner = 0;
        for (size_t i = 0; i < bars.size(); ++i)
            if (bars[i].kind == "navigation") {
                owner = i;
                break;
            }
        for (size_t i = 0; i < bars.size(); ++i) {
            const GRRect& f = bars[i].frame;
            out_ += std::string(static_cast<size_t>(depth + 1) * 2, ' ') + "bar:" + bars[i].kind + " frame=" +
                    rectText(drawnAt(f)) + " alpha=1 hidden=0\n";
            for (const auto& text : barTexts[i]) textLine(text, drawnAt(text.frame), depth + 2);
            if (const auto& barView = bars[i].view)
                visit(*barView, attached ? view.convertRectToView(barView->frame(), &root_) : placed(*barView, view.bounds().origin),
                      depth + 2, attached);
            if (i == owner)
                for (const auto& [shown, shownFrame] : overViews) visit(*shown, shownFrame, depth + 2, false);
        }
    }

    UXView& root_;
    const UXPictureInk* ink_;
    std::shared_ptr<UXViewController> current_;
    std::string out_;
};

}  // namespace
}  // namespace kq::detail

UXPictureText UXPictureText::single(std::string role, std::string text, const UXFontRef& font, GRRect frame, bool control)
{
    UXPictureText shown;
    shown.role = std::move(role);
    shown.text = std::move(text);
    shown.frame = frame;
    shown.points = font->pointSize();
    if (!shown.text.empty()) shown.needed = UXAttributedString::initWithString(shown.text, UXTextAttributes::withFont(font))->size();
    shown.truncates = true;
    shown.control = control;
    return shown;
}

std::string UXViewTreeText(UXView& root, const UXPictureInk* ink) { return kq::detail::TreeWriter(root, ink).write(); }

UXView* UXViewTreeCurrentPageView(UXView& root)
{
    auto page = kq::detail::currentPage(root);
    return page ? page->viewIfLoaded().get() : nullptr;
}

std::string UXViewTreePathForPicture(const std::string& picturePath)
{
    const std::string suffix = ".png";
    const bool png = picturePath.size() > suffix.size() && picturePath.compare(picturePath.size() - suffix.size(), suffix.size(), suffix) == 0;
    return (png ? picturePath.substr(0, picturePath.size() - suffix.size()) : picturePath) + ".tree.txt";
}
