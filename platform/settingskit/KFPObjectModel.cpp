/*
 * Turns a page description into views and sends presses back to the model's delegate. A page added
 * to a model gets a weak pointer back to it. When the page's view loads, its paragraphs, table
 * rows, links and buttons become one column of labels and buttons. A press then goes from the
 * button's closure to the page, from there to the model and on to the delegate, with link URLs
 * made absolute on the way. Presses do nothing while the page has no model or the model has no
 * live delegate, so both must be set before a tap can count.
 */
#include "platform/settingskit/KFPObjectModel.h"

#include <algorithm>
#include <cctype>

#include "platform/core/KQString.h"
#include "platform/core/KQURL.h"
#include "platform/ui/UXButton.h"
#include "platform/ui/UXLabel.h"
#include "platform/ui/UXNavigationController.h"
#include "platform/ui/UXScreen.h"

KQ_REGISTER_CLASS(KFPTableCell)
KQ_REGISTER_CLASS(KFPPage)
KQ_REGISTER_CLASS(KFPObjectModel)
KQ_REGISTER_CLASS(XKTFarpaneSetupStyle)

namespace {

constexpr double kLineHeight = 44;

// The colon must follow a run that starts with a letter and holds scheme characters. So "mailto:x"
// has a scheme, while "a/b:c" and "?t=1:2" do not, because '/' and '?' break the run, and they are
// resolved as relative.
bool hasScheme(const std::string& text) {
    const size_t colon = text.find(':');
    if (colon == 0 || colon == std::string::npos) return false;
    if (!std::isalpha(static_cast<unsigned char>(text[0]))) return false;
    return std::all_of(text.begin(), text.begin() + ptrdiff_t(colon), [](unsigned char c) {
        return std::isalnum(c) || c == '+' || c == '-' || c == '.';
    });
}

}  // namespace

std::string KFPResolveURL(const std::string& relative, const std::string& base) {
    if (hasScheme(relative)) return KQURL::URLWithString(relative) ? relative : std::string();
    auto url = KQURL::URLWithString(base);
    if (!url || !url->hasAuthority() || url->scheme().empty()) return {};
    // This test has to come before the one for a single '/', which would also match "//host/x" and
    // append it to the base's own host.
    if (relative.rfind("//", 0) == 0) return url->scheme() + ":" + relative;
    std::string origin = url->scheme() + "://" + url->host();
    if (url->port()) origin += ':' + std::to_string(*url->port());
    // An empty base path counts as "/", so the rfind below finds a slash. With the path
    // "/a/b.xml", the relative "c.xml" keeps "/a/" and becomes "/a/c.xml", "?p=2" becomes
    // "/a/b.xml?p=2", and "#s" also keeps the base's query.
    const std::string path = url->percentEncodedPath().empty() ? "/" : url->percentEncodedPath();
    std::string resolved;
    // An empty reference means the base itself. Without this case it would reach the last branch
    // and yield the base's directory.
    if (relative.empty()) resolved = base;
    else if (relative[0] == '/') resolved = origin + relative;
    else if (relative[0] == '?') resolved = origin + path + relative;
    else if (relative[0] == '#') resolved = origin + path + (url->query().empty() ? "" : "?" + url->query()) + relative;
    else resolved = origin + path.substr(0, path.rfind('/') + 1) + relative;
    return KQURL::URLWithString(resolved) ? resolved : std::string();
}

// ---- page

void KFPPage::pressButtonNamed(const std::string& name) {
    auto model = objectModel();
    auto delegate = model ? model->delegate() : nullptr;
    if (!delegate) return;
    // The first button with the name wins, so names must be unique within a page for each button
    // to send its own attributes.
    for (const KFPButton& button : buttons_)
        if (button.name == name) return delegate->objectModelPressedButtonAttributes(model, button.name, button.attributes);
}

void KFPPage::pressLink(const KFPLink& link) {
    auto model = objectModel();
    auto delegate = model ? model->delegate() : nullptr;
    if (!delegate) return;
    // Resolving at the press rather than at load means a base URL set on the model after the view
    // was built still counts.
    const std::string url = KFPResolveURL(link.url, model->baseURL());
    if (url.empty()) return;
    delegate->objectModelPressedLinkHttpMethod(model, url, KQString::lowercase(link.method));
}

// Rows are placed at fixed offsets of kLineHeight, so the third one starts at y = 88. The page's
// contents are read here once; items added to the page later do not appear in a view that is
// already built.
void KFPPage::loadView() {
    const GRRect bounds = UXScreen::mainScreen()->bounds();
    auto root = UXView::initWithFrame(bounds);
    setView(root);
    double y = 0;
    auto line = [&](const std::shared_ptr<UXView>& view) {
        view->setFrame({{16, y}, {bounds.size.width - 32, kLineHeight}});
        root->addSubview(view);
        y += kLineHeight;
    };
    auto label = [&](const std::string& text) {
        auto l = UXLabel::initWithFrame({});
        l->setNumberOfLines(0);
        l->setText(text);
        line(l);
    };
    // The closures live in buttons inside this page's own view tree, so a strong pointer there
    // would keep the page alive through itself. shared_from_this needs a page owned by a
    // shared_ptr, as init() makes it.
    std::weak_ptr<KFPPage> weak = std::static_pointer_cast<KFPPage>(shared_from_this());
    // Links and buttons are the platform's tinted system buttons.
    auto linkButton = [&](const KFPLink& link) {
        auto b = UXButton::buttonWithType(UXButtonType::System);
        b->setTitleForState(link.title, UXControlState::Normal);
        b->addActionForControlEvents(
            [weak, link](UXControl&) {
                if (auto self = weak.lock()) self->pressLink(link);
            },
            UXControlEvents::TouchUpInside);
        line(b);
    };
    for (const std::string& text : paragraphs_) label(text);
    for (const KFPSection& section : table_.sections) {
        if (!section.title.empty()) label(section.title);
        for (const KFPRow& row : section.rows) {
            // The row's label serves as the button title; the title stored in the row's own link
            // is not used.
            if (row.link) linkButton(KFPLink{row.link->url, row.link->method, row.label});
            else label(row.label);
        }
    }
    for (const KFPLink& link : links_) linkButton(link);
    for (const KFPButton& button : buttons_) {
        auto b = UXButton::buttonWithType(UXButtonType::System);
        b->setTitleForState(button.title, UXControlState::Normal);
        b->addActionForControlEvents(
            [weak, name = button.name](UXControl&) {
                if (auto self = weak.lock()) self->pressButtonNamed(name);
            },
            UXControlEvents::TouchUpInside);
        line(b);
    }
}

// ---- object model

void KFPObjectModel::addPage(std::shared_ptr<KFPPage> page) {
    if (!page) return;
    // The back pointer is set before the move below, which leaves `page` empty. It is weak because
    // the model already owns the page.
    page->objectModel_ = std::static_pointer_cast<KFPObjectModel>(shared_from_this());
    pages_.push_back(std::move(page));
}

std::vector<std::shared_ptr<KFPPage>> KFPObjectModel::defaultPages() const {
    std::vector<std::shared_ptr<KFPPage>> pages;
    std::copy_if(pages_.begin(), pages_.end(), std::back_inserter(pages), [](const auto& p) { return p->isDefaultPage(); });
    return pages;
}

std::vector<std::shared_ptr<KFPPage>> KFPObjectModel::displayedPages() const {
    std::vector<std::shared_ptr<KFPPage>> pages;
    std::copy_if(pages_.begin(), pages_.end(), std::back_inserter(pages), [](const auto& p) { return p->navigationController() != nullptr; });
    return pages;
}

// The displayed list follows the order of pages_, not of the navigation stack. Its last entry is
// the top page when pages were pushed in that same order, as presentInNavigationControllerAnimated
// does.
std::shared_ptr<KFPPage> KFPObjectModel::visiblePage() const {
    auto displayed = displayedPages();
    if (!displayed.empty()) return displayed.back();
    auto defaults = defaultPages();
    return defaults.empty() ? nullptr : defaults.front();
}

void KFPObjectModel::presentInNavigationControllerAnimated(const std::shared_ptr<UXNavigationController>& navigation,
                                                          bool animated) {
    if (!navigation) return;
    const auto pages = defaultPages();
    // With three default pages and `animated` true, the flags are false, false, true, so one
    // transition is seen instead of three.
    for (size_t i = 0; i < pages.size(); ++i) navigation->pushViewControllerAnimated(pages[i], animated && i + 1 == pages.size());
}
