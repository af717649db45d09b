/*
 * Builds and lays out a scrolling setup page with title, hero image, subtitle and body, and two
 * buttons held at the bottom edge. Subclasses supply the strings and the image; bannerOfClass
 * creates the object and then runs _initWithFrame, which reads them once and builds views and
 * constraints. The spacing constants live in four stored constraints, which _layOutContent reads
 * back to compute frames. layoutSubviews then adjusts insets, scrolling and blur when the content
 * size or the button area has changed.
 */
#include "health/Views/QVFeatureSetupBannerModalView.h"

#include "platform/core/KQAbstractMethod.h"
#include "platform/core/KQException.h"
#include "platform/kits/healthinterface/XJClinicalRecordsUI.h"
#include "platform/kits/healthinterface/XJHealthInterfaceViewControllers.h"
#include "platform/ui/UXApplication.h"
#include "platform/ui/UXDeviceClass.h"
#include "platform/ui/UXFont.h"
#include "platform/ui/UXTextWrapping.h"

KQ_REGISTER_CLASS(QVFeatureSetupBannerModalView)

namespace {

// A base length as the text style scales at the user's text size.
double scaled(double value, const char* textStyle) {
    // Computed anew from the unscaled length on each call, so a later text size never builds on an
    // already scaled value.
    return UXFont::preferredFontForTextStyle(textStyle)->_scaledValueForValue(value);
}

// Zero lines means no limit, so long or enlarged text wraps instead of being cut. No font is set
// here; the caller must set one before the label is measured.
std::shared_ptr<UXLabel> centredLabel(const std::string& text) {
    auto label = UXLabel::initWithFrame({});
    label->setTranslatesAutoresizingMaskIntoConstraints(false);
    label->setNumberOfLines(0);
    label->setTextAlignment(UXTextAlignment::Center);
    label->setText(text);
    label->setAdjustsFontForContentSizeCategory(true);
    return label;
}

// A label's wrapped block at `width`: its height, and its last baseline below its first.
struct Block {
    // lastBaselineFromTop counts from the block's top edge. For a single line it equals ascender.
    double height = 0, ascender = 0, lastBaselineFromTop = 0;
};
Block measure(const UXLabel& label, double width) {
    const UXFontRef font = label.font();
    UXTextAttributes attributes;
    attributes.font = font;
    auto text = UXAttributedString::initWithString(label.text().value_or(""), attributes);
    const auto metrics = UXMeasureWrappedText(*text, width);
    // Empty text still counts as one line, so its last baseline stays at the ascender instead of a
    // line height above it. With ascender 20 and line height 26, three lines give 20 + 2 * 26 =
    // 72.
    const double lines = static_cast<double>(std::max<int64_t>(metrics.lineCount, 1));
    return {metrics.size.height, font->ascender(), font->ascender() + (lines - 1) * font->lineHeight()};
}

}  // namespace

// Creation has two steps because _initWithFrame calls the subclass's overrides and
// shared_from_this. Both need a fully constructed object that a shared_ptr already owns, so the
// work cannot move into a constructor. A nil or unrelated class raises before anything is created.
std::shared_ptr<QVFeatureSetupBannerModalView> QVFeatureSetupBannerModalView::bannerOfClass(const KQClass* viewClass) {
    if (!viewClass || !viewClass->isSubclassOfClass(kqClass()))
        KQ_RAISE(KQInvalidArgumentException, "%@ is not a feature-setup banner class",
                 std::string(viewClass ? viewClass->name() : "nil"));
    auto made = std::dynamic_pointer_cast<QVFeatureSetupBannerModalView>(viewClass->create());
    if (!made) KQ_RAISE(KQInvalidArgumentException, "%@ cannot be made", viewClass->name());
    made->_initWithFrame({});
    return made;
}

// These run from _initWithFrame, so an override must not depend on state that is set up after it.
// The strings are copied into labels and buttons at that point; a different return value later has
// no effect on the page.
std::string QVFeatureSetupBannerModalView::titleString() { KQRaiseAbstractMethod(className(), "titleString"); }
std::string QVFeatureSetupBannerModalView::subtitleString() { KQRaiseAbstractMethod(className(), "subtitleString"); }
std::string QVFeatureSetupBannerModalView::bodyString() { KQRaiseAbstractMethod(className(), "bodyString"); }
std::string QVFeatureSetupBannerModalView::onboardingButtonTitleString() {
    KQRaiseAbstractMethod(className(), "onboardingButtonTitleString");
}
std::string QVFeatureSetupBannerModalView::dismissButtonTitleString() {
    KQRaiseAbstractMethod(className(), "dismissButtonTitleString");
}
// Must return a view, since the result is used without a nil check. Its sizeThatFits decides the
// size given to the image in _layOutContent.
std::shared_ptr<UXView> QVFeatureSetupBannerModalView::createHeroView() {
    KQRaiseAbstractMethod(className(), "createHeroView");
}

void QVFeatureSetupBannerModalView::_initWithFrame(GRRect frame) {
    UXView::_initWithFrame(frame);
    scrollView_ = UXScrollView::initWithFrame({});
    scrollView_->setTranslatesAutoresizingMaskIntoConstraints(false);
    addSubview(scrollView_);
    contentView_ = UXView::initWithFrame({});
    contentView_->setTranslatesAutoresizingMaskIntoConstraints(false);
    scrollView_->addSubview(contentView_);

    titleLabel_ = centredLabel(titleString());
    contentView_->addSubview(titleLabel_);
    heroView_ = createHeroView();
    heroView_->setTranslatesAutoresizingMaskIntoConstraints(false);
    contentView_->addSubview(heroView_);
    subtitleLabel_ = centredLabel(subtitleString());
    contentView_->addSubview(subtitleLabel_);
    // Has to follow the creation of both the title and the subtitle, whose fonts it sets.
    _updateFonts();
    bodyLabel_ = centredLabel(bodyString());
    // Set once; _updateFonts leaves the body alone, and the content size flag from centredLabel
    // covers later text size changes.
    bodyLabel_->setFont(xj_preferredFontForTextStyle(UXFontTextStyleBody));
    contentView_->addSubview(bodyLabel_);

    auto self = std::static_pointer_cast<QVFeatureSetupBannerModalView>(shared_from_this());
    // The order of the titles fixes the indexes used in stackedButtonViewDidTapButtonAtIndex: 0 is
    // onboarding, 1 is dismiss. The delegate is passed weakly because this view owns the button
    // view, and a strong reference back would keep both alive forever.
    stackedButtonView_ = XJStackedButtonView::stackedButtonViewWithTitlesButtonStylesFooterTextFooterTextAlignmentDelegate(
        {onboardingButtonTitleString(), dismissButtonTitleString()}, {XJStackedButtonStyleFilled, XJStackedButtonStylePlain},
        std::nullopt, UXTextAlignment::Natural, std::weak_ptr<XJStackedButtonViewDelegate>(self));
    stackedButtonView_->setTranslatesAutoresizingMaskIntoConstraints(false);
    // Added to the banner rather than the scroll view, and after it, so the buttons stay put and
    // the text scrolls beneath them.
    addSubview(stackedButtonView_);
    stackedButtonView_->alignBlurViewHorizontallyToView(self);
    _setUpConstraints();
}

void QVFeatureSetupBannerModalView::_setUpConstraints() {
    // The four spacing constraints start without a constant and are kept as members so that
    // _updateConstraintConstants can change them later.
    topToTitleFirstBaseline_ = titleLabel_->firstBaselineAnchor().constraintEqualToAnchor(contentView_->topAnchor());
    titleLastBaselineToImageTop_ = heroView_->topAnchor().constraintEqualToAnchor(titleLabel_->lastBaselineAnchor());
    imageBottomToSubtitleFirstBaseline_ =
        subtitleLabel_->firstBaselineAnchor().constraintEqualToAnchor(heroView_->bottomAnchor());
    subtitleLastBaselineToBodyFirstBaseline_ =
        bodyLabel_->firstBaselineAnchor().constraintEqualToAnchor(subtitleLabel_->lastBaselineAnchor());
    if (UXDeviceHas4InchScreen()) {
        // On the small screen the image gets three quarters of its natural height, for example 150
        // instead of 200, while _layOutContent keeps its full width. On other screens heroHeight_
        // stays nil, which is how _layOutContent knows to use the natural height.
        heroHeight_ = heroView_->heightAnchor().constraintEqualToConstant(0.75 * heroView_->sizeThatFits({}).height);
        heroHeight_->setActive(true);
    }
    // Writes through the four constraints made above, so it cannot run earlier.
    _updateConstraintConstants();

    std::vector<UXLayoutConstraintRef> constraints = {
        scrollView_->leadingAnchor().constraintEqualToAnchor(leadingAnchor()),
        scrollView_->trailingAnchor().constraintEqualToAnchor(trailingAnchor()),
        scrollView_->topAnchor().constraintEqualToAnchor(topAnchor()),
        scrollView_->bottomAnchor().constraintEqualToAnchor(bottomAnchor()),
        contentView_->leadingAnchor().constraintEqualToAnchor(scrollView_->leadingAnchor()),
        contentView_->topAnchor().constraintEqualToAnchor(scrollView_->topAnchor()),
        contentView_->widthAnchor().constraintEqualToAnchor(scrollView_->widthAnchor()),
    };
    for (const auto& label : {titleLabel_, subtitleLabel_, bodyLabel_}) {
        constraints.push_back(label->leadingAnchor().constraintEqualToAnchor(contentView_->leadingAnchor(), 16));
        constraints.push_back(label->trailingAnchor().constraintEqualToAnchor(contentView_->trailingAnchor(), -16));
    }
    constraints.push_back(heroView_->centerXAnchor().constraintEqualToAnchor(contentView_->centerXAnchor()));
    constraints.insert(constraints.end(), {topToTitleFirstBaseline_, titleLastBaselineToImageTop_,
                                           imageBottomToSubtitleFirstBaseline_, subtitleLastBaselineToBodyFirstBaseline_});
    constraints.push_back(contentView_->bottomAnchor().constraintEqualToAnchor(bodyLabel_->bottomAnchor()));
    constraints.push_back(stackedButtonView_->leadingAnchor().constraintEqualToAnchor(leadingAnchor(), 16));
    constraints.push_back(stackedButtonView_->trailingAnchor().constraintEqualToAnchor(trailingAnchor(), -16));
    constraints.push_back(stackedButtonView_->bottomAnchor().constraintEqualToAnchor(bottomAnchor()));
    UXLayoutConstraint::activateConstraints(constraints);
}

void QVFeatureSetupBannerModalView::_updateConstraintConstants() {
    // The lengths run from baseline to baseline or to an image edge, not between frames. The two
    // around the title grow with the Title1 style, the two below the image with Body.
    topToTitleFirstBaseline_->setConstant(scaled(UXDeviceHas4InchScreen() ? 44 : 50, UXFontTextStyleTitle1));
    titleLastBaselineToImageTop_->setConstant(scaled(24, UXFontTextStyleTitle1));
    imageBottomToSubtitleFirstBaseline_->setConstant(scaled(34, UXFontTextStyleBody));
    subtitleLastBaselineToBodyFirstBaseline_->setConstant(scaled(24, UXFontTextStyleBody));
}

void QVFeatureSetupBannerModalView::_updateFonts() {
    const char* titleStyle = UXDeviceHas4InchScreen() ? UXFontTextStyleTitle2 : UXFontTextStyleTitle1;
    titleLabel_->setFont(xj_preferredFontForTextStyleSymbolicTraits(
        titleStyle, UXFontDescriptorTraitBold | UXFontDescriptorTraitTightLeading));
    subtitleLabel_->setFont(xj_preferredFontForTextStyleSymbolicTraits(UXFontTextStyleBody, UXFontDescriptorTraitBold));
}

void QVFeatureSetupBannerModalView::stackedButtonViewDidTapButtonAtIndex(XJStackedButtonView&, int64_t index) {
    auto listener = delegate();
    // Without a delegate a tap does nothing, and indexes other than 0 and 1 are ignored.
    if (!listener) return;
    if (index == 0) listener->didTapOnboardingButton();
    else if (index == 1) listener->didTapDismissButton();
}

// The baseline chain is worked out here, as the constraints say, since the
// resolver places edges only: the content's height is the scroll view's content size.
void QVFeatureSetupBannerModalView::_layOutContent() {
    const GRRect bounds = this->bounds();
    scrollView_->setFrame(bounds);
    // A banner starts with an empty frame, where width - 32 would be negative; the clamp keeps the
    // labels at zero width.
    const double width = bounds.width(), labelWidth = std::max(0.0, width - 32);
    // Converts a first baseline into a frame and returns the last baseline, from which the next
    // gap is measured. With first baseline 50, ascender 28 and two lines of height 34, the top is
    // 22 and the result is 22 + 62 = 84.
    auto place = [&](const std::shared_ptr<UXLabel>& label, double firstBaseline) {
        const Block block = measure(*label, labelWidth);
        label->setFrame({16, firstBaseline - block.ascender, labelWidth, block.height});
        return firstBaseline - block.ascender + block.lastBaselineFromTop;
    };
    double baseline = place(titleLabel_, topToTitleFirstBaseline_->constant());
    const GRSize heroSize = heroView_->sizeThatFits({});
    const double heroHeight = heroHeight_ ? heroHeight_->constant() : heroSize.height;
    const double heroTop = baseline + titleLastBaselineToImageTop_->constant();
    heroView_->setFrame({(width - heroSize.width) / 2, heroTop, heroSize.width, heroHeight});
    baseline = place(subtitleLabel_, heroTop + heroHeight + imageBottomToSubtitleFirstBaseline_->constant());
    place(bodyLabel_, baseline + subtitleLastBaselineToBodyFirstBaseline_->constant());
    // The body is the last element, so its lower edge is the content height; room for the buttons
    // comes from the inset, not from here.
    const double contentHeight = bodyLabel_->frame().maxY();
    contentView_->setFrame({0, 0, width, contentHeight});
    scrollView_->setContentSize({width, contentHeight});
    const double buttons = stackedButtonView_->preferredHeight();
    stackedButtonView_->setFrame({16, bounds.height() - buttons, std::max(0.0, width - 32), buttons});
}

void QVFeatureSetupBannerModalView::layoutSubviews() {
    UXView::layoutSubviews();
    _layOutContent();
    // Must follow _layOutContent, which sets both values compared here.
    if (scrollView_->contentSize() == lastScrollViewContentSize_ &&
        stackedButtonView_->bounds() == lastStackedButtonViewBounds_)
        return;
    // Stored before the insets change, so a layout pass started from that call would find equal
    // values and stop here.
    lastScrollViewContentSize_ = scrollView_->contentSize();
    lastStackedButtonViewBounds_ = stackedButtonView_->bounds();
    updateScrollViewContentInset();
}

// The bottom inset equals the button height, so the end of the text can be scrolled clear of the
// buttons. With a scroll view 600 high and buttons of 150, 450 remain visible: content of 449
// fits, while exactly 450 still scrolls because the test is strict.
void QVFeatureSetupBannerModalView::updateScrollViewContentInset() {
    const double buttons = stackedButtonView_->bounds().height();
    scrollView_->setContentInset({0, 0, buttons, 0});
    scrollView_->setScrollIndicatorInsets({XJUIViewDefaultCornerRadius, 0, buttons, 0});
    const UXEdgeInsets inset = scrollView_->contentInset();
    const double visible = scrollView_->bounds().height() - inset.bottom - inset.top;
    const bool fits = scrollView_->contentSize().height < visible;
    scrollView_->setScrollEnabled(!fits);
    // When everything fits, no text passes under the buttons and the blur behind them is not
    // needed.
    stackedButtonView_->setBlurHidden(fits);
}

void QVFeatureSetupBannerModalView::traitCollectionDidChange(const UXTraitCollection& previous) {
    UXView::traitCollectionDidChange(previous);
    // Other trait changes affect neither fonts nor gaps. On a new text size both are updated
    // together, since the gaps are measured from the baselines of the resized text.
    if (previous.preferredContentSizeCategory == traitCollection().preferredContentSizeCategory) return;
    _updateConstraintConstants();
    _updateFonts();
}
