/*
 * Shows a black view with an activity indicator and, on request, a splash message over it.
 * LoadingView creates the SplashMessageView when it is first asked for and fades it in. The splash
 * builds its subviews once in _build() and places them in layoutSubviews(), which relies on the
 * sizes the icon and title got while being built. Taps on its link come back through the text
 * view's delegate method.
 */
#include "fitness/shell/LoadingView.h"

#include <cmath>

#include "fitness/shell/FitnessTextHelpers.h"
#include "fitness/shell/UXView+Rorovuz.h"
#include "platform/core/KQFormat.h"
#include "platform/kits/fitnessinterface/KVUIFitnessServices.h"
#include "platform/ui/UXApplication.h"
#include "platform/ui/UXColor.h"
#include "platform/ui/UXFont.h"
#include "platform/ui/UXGraphics.h"

KQ_REGISTER_CLASS(SplashMessageView)
KQ_REGISTER_CLASS(LoadingView)

namespace {
UXColorRef splashGrey() { return UXColor::colorWithRedGreenBlueAlpha(142 / 255.0, 142 / 255.0, 147 / 255.0, 1); }
}  // namespace

// The protected constructor rules out make_shared. _build() has to wait until the shared pointer
// exists, because it calls shared_from_this() to set the delegate.
std::shared_ptr<SplashMessageView> SplashMessageView::initWithFrame(GRRect frame) {
    auto view = std::shared_ptr<SplashMessageView>(new SplashMessageView());
    view->_initWithFrame(frame);
    view->_build();
    return view;
}

void SplashMessageView::_build() {
    const auto s = [this](double small, double big) { return scaledValueForSmallWidthBigWidth(*this, small, big); };
    fitnessRingView_ = UXImageView::initWithImage(UXImage::imageNamedInBundleScale("fitness-splash-icon", nullptr, 2));
    addSubview(fitnessRingView_);

    titleLabel_ = UXLabel::initWithFrame({});
    titleLabel_->setText(qy::detail::localizedAppString("FITNESS"));
    titleLabel_->setFont(UXFont::systemFontOfSize(s(31, 41)));
    titleLabel_->setTextColor(UXColor::whiteColor());
    // Layout moves the title but keeps this size, so a later change of its text or font needs
    // another sizeToFit().
    titleLabel_->sizeToFit();
    addSubview(titleLabel_);

    messageLabel_ = UXLabel::initWithFrame({});
    messageLabel_->setText(qy::detail::localizedAppString("SPLASH_MSG"));
    messageLabel_->setFont(UXFont::systemFontOfSize(std::round(s(18, 23))));
    messageLabel_->setTextColor(splashGrey());
    // Zero lines means no limit, so the message wraps as far as it needs.
    messageLabel_->setNumberOfLines(0);
    messageLabel_->setAdjustsFontSizeToFitWidth(true);
    addSubview(messageLabel_);

    const std::string display = qy::detail::localizedAppString("WATCH_URL_DISPLAY");
    UXTextAttributes plain = UXTextAttributes::withFont(UXFont::systemFontOfSizeWeight(s(11, 13), UXFontWeight::Medium));
    plain.foregroundColor = splashGrey();
    auto text = UXMutableAttributedString::initWithString(KQFormat(qy::detail::localizedAppString("LEARN_MORE"), display), plain);
    // Only the part of the sentence that shows the address becomes a link. If the address is empty
    // or the translated sentence does not contain it, the text stays plain.
    if (auto range = display.empty() ? std::nullopt : text->rangeOfString(display)) {
        UXTextAttributes link;
        link.link = qy::detail::localizedAppString("WATCH_URL");
        text->addAttributesRange(link, *range);
    }
    learnMoreTextView_ = UXTextView::initWithFrame({});
    learnMoreTextView_->setAttributedText(text);
    learnMoreTextView_->setBackgroundColor(UXColor::clearColor());
    learnMoreTextView_->setEditable(false);
    // Link taps in a text view need it to be selectable, even though it is not editable.
    learnMoreTextView_->setSelectable(true);
    learnMoreTextView_->setScrollEnabled(false);
    UXTextAttributes linkLook;
    linkLook.foregroundColor = splashGrey();
    learnMoreTextView_->setLinkTextAttributes(linkLook);
    learnMoreTextView_->setDelegate(std::dynamic_pointer_cast<SplashMessageView>(shared_from_this()));
    addSubview(learnMoreTextView_);
}

// Icon and title hang from the top, the message follows the title, and the link is anchored to the
// bottom. The order matters: each of the upper three is placed from the maxY() of the one before.
void SplashMessageView::layoutSubviews() {
    UXView::layoutSubviews();
    const auto s = [this](double small, double big) { return scaledValueForSmallWidthBigWidth(*this, small, big); };
    const double W = bounds().width(), H = bounds().height();
    const bool rtl = KVUILocaleIsRightToLeft();
    const double margin = s(30, 36);
    GRRect icon = fitnessRingView_->frame();
    // With W 320, a margin of 30 and an icon 60 wide, x is 30, or 320 - 30 - 60 = 230 from right
    // to left.
    icon.origin = {rtl ? W - margin - icon.width() : margin, s(115, 142)};
    fitnessRingView_->setFrame(icon);

    // The column is what remains between the two side margins: 320 - 30 - 36 = 254 for W 320 and
    // the small values.
    const double x0 = s(36, 43), column = W - s(30, 36) - x0;
    GRRect title = titleLabel_->frame();
    title.origin = {rtl ? W - title.width() - x0 : x0, icon.maxY() + s(20, 30)};
    titleLabel_->setFrame(title);

    // The huge height leaves only the width as a limit, so the result is the full height of the
    // wrapped text.
    GRSize message = messageLabel_->sizeThatFits({column, 1e9});
    messageLabel_->setFrame({x0, title.maxY() + s(5, 10), message.width, message.height});

    GRSize link = learnMoreTextView_->sizeThatFits({column, 1e9});
    // Subtracting the text's own height keeps its bottom edge at a fixed distance from the view's,
    // however many lines it takes.
    learnMoreTextView_->setFrame({x0, H - s(33, 32) - link.height, link.width, link.height});
}

// Takes the target from the link attribute at the start of the tapped range, not from the URL
// passed in. A range past the end, a missing link or a string that gives no URL opens nothing.
bool SplashMessageView::textViewShouldInteractWithURLInRangeInteraction(UXTextView& textView, const KQURL&, UXRange range,
                                                                        UXTextItemInteraction) {
    const auto& text = textView.attributedText();
    if (text && range.location < text->length()) {
        if (auto link = text->attributesAtIndex(range.location).link)
            if (auto url = KQURL::URLWithString(*link)) UXApplication::sharedApplication()->openURLOptionsCompletionHandler(*url, {});
    }
    // False keeps the text view from also handling the tap itself.
    return false;
}

// The indicator is not started here; callers reach it through indicatorView().
std::shared_ptr<LoadingView> LoadingView::initWithFrame(GRRect frame) {
    auto view = std::shared_ptr<LoadingView>(new LoadingView());
    view->_initWithFrame(frame);
    view->indicatorView_ = UXActivityIndicatorView::initWithFrame(frame);
    view->setBackgroundColor(UXColor::blackColor());
    view->addSubview(view->indicatorView_);
    return view;
}

void LoadingView::showSplashMessageIfNeeded() {
    // The stored view doubles as the "already shown" mark, so repeated calls neither add a second
    // splash nor replay the animation.
    if (splashMessageView_) return;
    splashMessageView_ = SplashMessageView::initWithFrame(bounds());
    // Transparency and the 0.9 scale are set before the animation starts; they are the state it
    // runs from.
    splashMessageView_->setAlpha(0);
    splashMessageView_->setTransform(GRAffineTransform::scale(0.9, 0.9));
    indicatorView_->stopAnimating();
    addSubview(splashMessageView_);
    // The block gets its own reference to the splash, so it does not depend on the LoadingView.
    auto splash = splashMessageView_;
    UXView::animateWithDuration(0.5, [splash] {
        splash->setAlpha(1);
        splash->setTransform(GRAffineTransform::identity());
    });
}
