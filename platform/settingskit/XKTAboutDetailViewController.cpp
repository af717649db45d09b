/*
 * Shows a dark, scrolling text page with a Done bar, and keeps a few process-wide settings beside
 * it. The page's strings, glyph and lists must be set before its view loads, since loadView turns
 * them into views once and the setters do not touch those views. Layout then stacks the views from
 * the top, using a gap recorded for each. Done dismisses the page through its presenter and runs
 * the stored callback. The settings are separate from the page: they sit in one mutex-guarded
 * object that the free functions and the restrictions class read and write.
 */
#include "platform/settingskit/XKTAboutDetailViewController.h"

#include <algorithm>
#include <atomic>
#include <map>
#include <mutex>
#include <utility>

#include "platform/core/KQShared.h"
#include "platform/fs/KQBundle.h"
#include "platform/settingskit/XKTColors.h"
#include "platform/ui/UXColor.h"
#include "platform/ui/UXFont.h"
#include "platform/ui/UXNavigationController.h"

namespace {

// The bar: as tall as a navigation bar under the status bar, Done at its right.
constexpr double kBarHeight = 64, kStatusBarHeight = 20, kMargin = 20;
constexpr double kGlyphSide = 44;

}  // namespace

KQ_REGISTER_CLASS(XKTAboutDetailViewController)

std::shared_ptr<XKTAboutDetailViewController> XKTAboutDetailViewController::init() {
    auto page = std::shared_ptr<XKTAboutDetailViewController>(new XKTAboutDetailViewController());
    page->_initWithLayoutNameBundle(std::nullopt, nullptr);
    return page;
}

void XKTAboutDetailViewController::presentWithControllerAnimated(const std::shared_ptr<UXViewController>& controller,
                                                                 bool animated) {
    if (!controller) return;
    // The navigation controller does the presenting when there is one, and the given controller
    // stands in when it is not inside one.
    std::shared_ptr<UXViewController> presenter = std::static_pointer_cast<UXViewController>(controller->navigationController());
    if (!presenter) presenter = controller;
    presenter->presentViewControllerAnimatedCompletion(std::static_pointer_cast<UXViewController>(shared_from_this()),
                                                        animated, nullptr);
}

void XKTAboutDetailViewController::presentWithControllerOnDismiss(const std::shared_ptr<UXViewController>& controller,
                                                                  std::function<void()> onDismiss) {
    // Stored before presenting, so the callback is in place by the time Done can be pressed. It
    // replaces one left from an earlier presentation.
    onDismiss_ = std::move(onDismiss);
    presentWithControllerAnimated(controller, true);
}

void XKTAboutDetailViewController::loadView() {
    UXViewController::loadView();
    view()->setBackgroundColor(UXColor::blackColor());
    scrollView_ = UXScrollView::initWithFrame({});
    scrollView_->setAlwaysBounceVertical(true);
    view()->addSubview(scrollView_);
    bar_ = UXView::initWithFrame({});
    bar_->setBackgroundColor(UXColor::colorWithWhiteAlpha(0.07, 1));
    view()->addSubview(bar_);
    doneButton_ = UXButton::initWithFrame({});
    doneButton_->_setButtonType(UXButtonType::System);
    doneButton_->setTitleForState(KQBundle::mainBundle()->localizedStringForKey("DONE", {}, "Localizable"), UXControlState::Normal);
    doneButton_->setTitleColorForState(XKTSetupTintColor(), UXControlState::Normal);
    doneButton_->titleLabel()->setFont(UXFont::systemFontOfSizeWeight(17, UXFontWeight::Semibold));
    // The page owns the button and the button holds this closure, so capturing a shared_ptr would
    // form a cycle and the page would never be freed.
    std::weak_ptr<XKTAboutDetailViewController> weak = std::static_pointer_cast<XKTAboutDetailViewController>(shared_from_this());
    doneButton_->addActionForControlEvents(
        [weak](UXControl&) {
            if (auto self = weak.lock()) self->donePressed();
        },
        UXControlEvents::TouchUpInside);
    bar_->addSubview(doneButton_);
    // textViews_ and gaps_ are read by the same index during layout, so a view and its gap must be
    // appended together. Add new content through this lambda to keep the two in step.
    auto add = [this](std::shared_ptr<UXView> shown, double gap) {
        scrollView_->addSubview(shown);
        textViews_.push_back(std::move(shown));
        gaps_.push_back(gap);
    };
    // An empty string adds neither label nor gap, so a missing title or footer leaves no hole in
    // the column.
    auto text = [&add](const std::string& string, UXFontRef font, UXColorRef colour, UXTextAlignment alignment, double gap) {
        if (string.empty()) return;
        auto label = UXLabel::initWithFrame({});
        label->setNumberOfLines(0);
        label->setFont(std::move(font));
        label->setTextColor(std::move(colour));
        label->setTextAlignment(alignment);
        label->setText(string);
        add(label, gap);
    };
    // The glyph has to be added before the texts, because layout recognises it by its place at the
    // front of textViews_.
    if (headerGlyph_) {
        auto glyph = UXImageView::initWithImage(headerGlyph_);
        glyph->setContentMode(UXViewContentMode::ScaleAspectFit);
        glyph->setTintColor(XKTSetupTintColor());
        add(glyph, 24);
    }
    const auto white = UXColor::whiteColor(), grey = UXColor::colorWithWhiteAlpha(0.6, 1);
    // The first item starts 24 below the bar whether it is the glyph or the title; under a glyph
    // the title needs just 12.
    text(titleString_, UXFont::systemFontOfSizeWeight(24, UXFontWeight::Bold), white, UXTextAlignment::Center, headerGlyph_ ? 12 : 24);
    text(headerString_, UXFont::systemFontOfSize(15), white, UXTextAlignment::Left, 16);
    for (const auto& bullet : bullets_) text("\u2022  " + bullet, UXFont::systemFontOfSize(15), white, UXTextAlignment::Left, 8);
    for (const auto& paragraph : paragraphs_) {
        // Heading and text are tested for emptiness separately, so a paragraph with one of them
        // still shows that one.
        text(paragraph.get(XKTAboutTextViewParagraphHeaderKey).stringValue(), UXFont::systemFontOfSizeWeight(17, UXFontWeight::Semibold),
             white, UXTextAlignment::Left, 20);
        text(paragraph.get(XKTAboutTextViewParagraphTextKey).stringValue(), UXFont::systemFontOfSize(15), white, UXTextAlignment::Left, 6);
    }
    text(footerString_, UXFont::systemFontOfSize(13), grey, UXTextAlignment::Left, 20);
}

// Everything is computed afresh from the current bounds, so running it again after a size change
// wraps the texts to the new width and moves what follows them.
void XKTAboutDetailViewController::viewDidLayoutSubviews() {
    UXViewController::viewDidLayoutSubviews();
    const GRRect bounds = view()->bounds();
    bar_->setFrame({0, 0, bounds.width(), kBarHeight});
    const GRSize done = doneButton_->sizeThatFits({bounds.width(), kBarHeight});
    // Done is centred in the part of the bar below the status bar. For a 320 wide page and a 40 by
    // 34 button, x is 320 - 20 + 4 - 40 = 264 and y is 20 + (64 - 20 - 34) / 2 = 25.
    doneButton_->setFrame({bounds.width() - kMargin + 4 - done.width, kStatusBarHeight + (kBarHeight - kStatusBarHeight - done.height) / 2,
                           done.width, done.height});
    scrollView_->setFrame({0, kBarHeight, bounds.width(), std::max(0.0, bounds.height() - kBarHeight)});
    const double width = std::max(0.0, bounds.width() - 2 * kMargin);
    double y = 0;
    for (size_t i = 0; i < textViews_.size(); ++i) {
        const auto& shown = textViews_[i];
        y += gaps_[i];
        // The front view is the glyph just when headerGlyph_ is set; otherwise it is a text and
        // must be measured below. This relies on headerGlyph_ being as it was when the view
        // loaded. With a glyph the square spans y = 24 to 68, and a title after it starts at 80.
        if (shown.get() == textViews_.front().get() && headerGlyph_) {
            shown->setFrame({(bounds.width() - kGlyphSide) / 2, y, kGlyphSide, kGlyphSide});
            y += kGlyphSide;
            continue;
        }
        // The huge height leaves the label free to wrap to as many lines as the width demands and
        // report its full height.
        const double height = shown->sizeThatFits({width, 1e6}).height;
        shown->setFrame({kMargin, y, width, height});
        y += height;
    }
    // The width equals the scroll view's own, so the content moves vertically; the extra 32 leaves
    // space under the last text.
    scrollView_->setContentSize({bounds.width(), y + 32});
}

void XKTAboutDetailViewController::donePressed() {
    auto presenter = presentingViewController();
    if (presenter) presenter->dismissViewControllerAnimatedCompletion(true, nullptr);
    // The exchange empties the member before the call, so a second press cannot run the callback
    // again, and the callback may itself store a new one. It is called straight after the
    // dismissal is requested, not from a completion, and also when there was no presenter.
    if (auto onDismiss = std::exchange(onDismiss_, nullptr)) onDismiss();
}

namespace {

struct FrameworkState {
    std::mutex lock;
    bool restrictions = false;
    bool mossleaf = false;
    std::map<std::string, std::string> variants;
};

// Made on first use and never deleted, so the pointer held by the reset hook stays valid for the
// life of the process. The hook takes the same lock as the accessors and restores the initial
// values: both switches off and no variants.
FrameworkState& frameworkState() {
    static FrameworkState* s = [] {
        auto* made = new FrameworkState();
        kq::detail::addTestResetHook([made] {
            std::lock_guard guard(made->lock);
            made->restrictions = false;
            made->mossleaf = false;
            made->variants.clear();
        });
        return made;
    }();
    return *s;
}

}  // namespace

bool XTRestrictionsPasscodeController::settingEnabled() {
    auto& s = frameworkState();
    std::lock_guard guard(s.lock);
    return s.restrictions;
}

void XTRestrictionsPasscodeController::_setSettingEnabledForTesting(bool enabled) {
    auto& s = frameworkState();
    std::lock_guard guard(s.lock);
    s.restrictions = enabled;
}

// The result is a copy made while the lock is held, so a later change to the map cannot affect the
// caller's string. A key without a mapping comes back unchanged.
std::string LocalizableZQStringKeyForKey(const std::string& key) {
    auto& s = frameworkState();
    std::lock_guard guard(s.lock);
    auto found = s.variants.find(key);
    return found == s.variants.end() ? key : found->second;
}

void LocalizableZQStringKeySetVariantForTesting(const std::string& key, const std::string& variant) {
    auto& s = frameworkState();
    std::lock_guard guard(s.lock);
    s.variants[key] = variant;
}

bool XTIsMossleafCapable() {
    auto& s = frameworkState();
    std::lock_guard guard(s.lock);
    return s.mossleaf;
}

void XTSetMossleafCapableForTesting(bool capable) {
    auto& s = frameworkState();
    std::lock_guard guard(s.lock);
    s.mossleaf = capable;
}
