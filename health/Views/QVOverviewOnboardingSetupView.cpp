/*
 * Builds a card from the picture and texts its subclass supplies, and keeps the gaps between them
 * in step with the text size. _initWithFrame creates the views, reading each supplied value once,
 * and then sets up the constraints. Whether a title was supplied decides which gap constraints
 * exist, and later updates touch just those. A tap on the button goes through the card to its
 * weakly held delegate.
 */
#include "health/Views/QVOverviewOnboardingSetupView.h"

#include "platform/core/KQException.h"
#include "platform/kits/healthinterface/XJHealthInterfaceColors.h"
#include "platform/kits/healthinterface/XJHealthInterfaceViewControllers.h"
#include "platform/kits/healthinterface/XJPathmateViews.h"
#include "platform/ui/UXApplication.h"
#include "platform/ui/UXFont.h"

namespace {

// The noreturn mark lets the value-returning methods below consist of this call alone, with no
// return statement.
[[noreturn]] void mustBeOverridden(const char* operation) {
    KQ_RAISE(KQInternalInconsistencyException, "-[QVOverviewOnboardingSetupView %@] must be overridden", operation);
}

// A base length as the text style scales at the user's text size.
double scaled(double value, const char* textStyle) {
    // The font is fetched on each call, so the result fits the text size of that moment and must
    // be computed again after a change.
    return UXFont::preferredFontForTextStyle(textStyle)->_scaledValueForValue(value);
}

std::shared_ptr<UXLabel> centredLabel(const std::string& text, UXFontRef font) {
    auto label = UXLabel::initWithFrame({});
    label->setTranslatesAutoresizingMaskIntoConstraints(false);
    // Zero means no line limit: long or enlarged text wraps, and the card grows with it.
    label->setNumberOfLines(0);
    label->setTextAlignment(UXTextAlignment::Center);
    label->setText(text);
    label->setFont(std::move(font));
    label->setAdjustsFontForContentSizeCategory(true);
    return label;
}

}  // namespace

std::shared_ptr<UXView> QVOverviewOnboardingSetupView::createHeroView() { mustBeOverridden("createHeroView"); }
std::optional<std::string> QVOverviewOnboardingSetupView::titleString() { mustBeOverridden("titleString"); }
std::string QVOverviewOnboardingSetupView::bodyString() { mustBeOverridden("bodyString"); }
std::string QVOverviewOnboardingSetupView::buttonTitleString() { mustBeOverridden("buttonTitleString"); }

// This is separate from the constructor for two reasons: virtual calls made in a base constructor
// would reach the raising versions above, and shared_from_this() needs a shared_ptr that already
// owns the card.
void QVOverviewOnboardingSetupView::_initWithFrame(GRRect frame) {
    setFrame(frame);
    setBackgroundColor(UXColor::clearColor());
    roundedBackgroundView_ = UXView::initWithFrame({});
    roundedBackgroundView_->setTranslatesAutoresizingMaskIntoConstraints(false);
    roundedBackgroundView_->setBackgroundColor(UXColor::whiteColor());
    roundedBackgroundView_->setCornerRadius(XJUIViewDefaultCornerRadius);
    addSubview(roundedBackgroundView_);

    // The result is used at once, so a subclass must not return null.
    heroView_ = createHeroView();
    heroView_->setTranslatesAutoresizingMaskIntoConstraints(false);
    roundedBackgroundView_->addSubview(heroView_);

    // Only an absent title skips the label; a present but empty one still gets a label and the
    // titled layout.
    if (auto title = titleString()) {
        // Bold and tight leading.
        auto descriptor = UXFontDescriptor::preferredFontDescriptorWithTextStyleAddingSymbolicTraitsOptions(UXFontTextStyleTitle1, 0x8002, 0);
        titleLabel_ = centredLabel(*title, UXFont::fontWithDescriptorSize(descriptor, descriptor.pointSize));
        roundedBackgroundView_->addSubview(titleLabel_);
    }
    bodyLabel_ = centredLabel(bodyString(), UXFont::preferredFontForTextStyle(UXFontTextStyleBody));
    roundedBackgroundView_->addSubview(bodyLabel_);

    onboardingButton_ = XJRoundRectButton::multiLineRoundRectButtonWithTintColor(XJHealthKeyColor());
    onboardingButton_->setTranslatesAutoresizingMaskIntoConstraints(false);
    onboardingButton_->setTitleForState(buttonTitleString(), UXControlState::Normal);
    // The card owns the button and the button keeps this action, so a strong capture would form a
    // cycle and the card would never be freed.
    std::weak_ptr<QVOverviewOnboardingSetupView> weak = std::static_pointer_cast<QVOverviewOnboardingSetupView>(shared_from_this());
    onboardingButton_->addActionForControlEvents(
        [weak](UXControl&) {
            if (auto card = weak.lock()) card->_didTapOnboardingButton();
        },
        UXControlEvents::TouchUpInside);
    roundedBackgroundView_->addSubview(onboardingButton_);
    _setUpConstraints();
}

void QVOverviewOnboardingSetupView::_setUpConstraints() {
    std::vector<UXLayoutConstraintRef> baselines;
    if (titleLabel_) {
        imageBottomToTitleFirstBaseline_ = titleLabel_->firstBaselineAnchor().constraintEqualToAnchor(heroView_->bottomAnchor());
        titleLastBaselineToBodyFirstBaseline_ =
            bodyLabel_->firstBaselineAnchor().constraintEqualToAnchor(titleLabel_->lastBaselineAnchor());
        baselines = {imageBottomToTitleFirstBaseline_, titleLastBaselineToBodyFirstBaseline_};
    } else {
        imageBottomToBodyFirstBaseline_ = bodyLabel_->firstBaselineAnchor().constraintEqualToAnchor(heroView_->bottomAnchor());
        baselines = {imageBottomToBodyFirstBaseline_};
    }
    bodyLastBaselineToButtonTop_ = onboardingButton_->topAnchor().constraintEqualToAnchor(bodyLabel_->lastBaselineAnchor());
    baselines.push_back(bodyLastBaselineToButtonTop_);
    // The constraints above were made with a gap of zero; setting the constants before activation
    // gives the first layout the real gaps.
    _updateConstraintConstants();
    UXLayoutConstraint::activateConstraints(baselines);

    auto& card = roundedBackgroundView_;
    // Together with the baseline gaps, these form an unbroken chain from the card's top to its
    // bottom, which gives the card its height. The picture is only centred and pinned at the top,
    // so its width and height must come from the picture view itself.
    std::vector<UXLayoutConstraintRef> rest = {
        card->leadingAnchor().constraintEqualToAnchor(leadingAnchor(), 16),
        trailingAnchor().constraintEqualToAnchor(card->trailingAnchor(), 16),
        card->topAnchor().constraintEqualToAnchor(topAnchor()),
        card->bottomAnchor().constraintEqualToAnchor(bottomAnchor()),
        heroView_->centerXAnchor().constraintEqualToAnchor(card->centerXAnchor()),
        heroView_->topAnchor().constraintEqualToAnchor(card->topAnchor(), 30),
        card->bottomAnchor().constraintEqualToAnchor(onboardingButton_->bottomAnchor(), 16),
    };
    std::vector<std::shared_ptr<UXView>> inset = {bodyLabel_, onboardingButton_};
    if (titleLabel_) inset.insert(inset.begin(), titleLabel_);
    // The two insets add up: in a view 375 wide the card is 343 wide, and the labels and button
    // are 311.
    for (const auto& view : inset) {
        rest.push_back(view->leadingAnchor().constraintEqualToAnchor(card->leadingAnchor(), 16));
        rest.push_back(card->trailingAnchor().constraintEqualToAnchor(view->trailingAnchor(), 16));
    }
    UXLayoutConstraint::activateConstraints(rest);
}

// The null checks let one method serve both layouts. Before scaling, a titled card has 48 from
// picture to title and 32 from title to body; an untitled one has a single gap of 34. Each gap
// scales with the style of the text it leads to or follows, so spacing and type grow together.
void QVOverviewOnboardingSetupView::_updateConstraintConstants() {
    if (imageBottomToTitleFirstBaseline_) imageBottomToTitleFirstBaseline_->setConstant(scaled(48, UXFontTextStyleTitle1));
    if (titleLastBaselineToBodyFirstBaseline_)
        titleLastBaselineToBodyFirstBaseline_->setConstant(scaled(32, UXFontTextStyleTitle1));
    if (imageBottomToBodyFirstBaseline_) imageBottomToBodyFirstBaseline_->setConstant(scaled(34, UXFontTextStyleBody));
    if (bodyLastBaselineToButtonTop_) bodyLastBaselineToButtonTop_->setConstant(scaled(30, UXFontTextStyleBody));
}

void QVOverviewOnboardingSetupView::_didTapOnboardingButton() {
    if (auto d = delegate()) d->didTapOnboardingButton();
}

void QVOverviewOnboardingSetupView::traitCollectionDidChange(const UXTraitCollection& previous) {
    UXView::traitCollectionDidChange(previous);
    // Other trait changes stop here. The labels are set to adjust their own fonts, so only the
    // gaps need new values.
    if (previous.preferredContentSizeCategory == traitCollection().preferredContentSizeCategory) return;
    _updateConstraintConstants();
}
