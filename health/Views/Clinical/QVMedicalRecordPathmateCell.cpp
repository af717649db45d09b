/*
 * Builds a centred introduction card inside a clear table cell and reports its two button taps.
 * The initialiser makes the views, then the constraints, then calls _updateForCurrentSizeCategory,
 * which supplies the label fonts and the three baseline gaps that the constraints were made
 * without. The same method runs again whenever the text size changes, so first layout and later
 * updates share one path. Taps go to a weakly held delegate and are dropped when there is none.
 */
#include "health/Views/Clinical/QVMedicalRecordPathmateCell.h"

#include "platform/kits/healthinterface/XJHealthInterfaceColors.h"
#include "platform/kits/healthinterface/XJHealthInterfaceStrings.h"
#include "platform/stores/health/XJBehavior.h"
#include "platform/ui/UXApplication.h"
#include "platform/ui/UXScreen.h"

KQ_REGISTER_CLASS(QVMedicalRecordPathmateCell)

std::shared_ptr<QVMedicalRecordPathmateCell> QVMedicalRecordPathmateCell::initWithStyleReuseIdentifier(UXTableViewCellStyle style,
                                                                                                       std::string reuseIdentifier) {
    // Built with new because the constructor is protected and make_shared could not call it.
    auto cell = std::shared_ptr<QVMedicalRecordPathmateCell>(new QVMedicalRecordPathmateCell());
    cell->_initWithStyleReuseIdentifier(style, std::move(reuseIdentifier));
    cell->_setupSubviews();
    cell->_setupConstraints();
    // Needed for the first layout: until this runs the labels have no font from this class and the
    // three gap constraints have a constant of 0. It must follow _setupConstraints, which creates
    // those constraints.
    cell->_updateForCurrentSizeCategory();
    // Both backgrounds are cleared so that the white rounded card is what stands out from the
    // table.
    cell->contentView()->setBackgroundColor(UXColor::clearColor());
    cell->setBackgroundColor(UXColor::clearColor());
    cell->setSelectionStyle(UXTableViewCellSelectionStyle::None);
    // Targets are held weakly, so the buttons can point at the cell that owns them.
    cell->learnMoreButton_->addTargetActionForControlEvents(cell, &QVMedicalRecordPathmateCell::learnMoreButtonTapped,
                                                            UXControlEvents::TouchUpInside);
    cell->getStartedButton_->addTargetActionForControlEvents(cell, &QVMedicalRecordPathmateCell::getStartButtonTapped,
                                                             UXControlEvents::TouchUpInside);
    return cell;
}

void QVMedicalRecordPathmateCell::_setupSubviews() {
    // Turns off the constraints a view would otherwise derive from its frame, which would clash
    // with those made in _setupConstraints.
    auto constrained = [](const std::shared_ptr<UXView>& view) { view->setTranslatesAutoresizingMaskIntoConstraints(false); };
    card_ = UXView::initWithFrame({});
    card_->setCornerRadius(12);
    card_->setBackgroundColor(UXColor::whiteColor());
    constrained(card_);
    contentView()->addSubview(card_);
    logoView_ = UXImageView::initWithImage(UXImage::imageNamedInBundleScale("health_records_pathmate", nullptr,
                                                                            UXScreen::mainScreen()->scale()));
    logoView_->setContentMode(UXViewContentMode::ScaleAspectFit);
    constrained(logoView_);
    // The logo is added to the content view after the card, so it is drawn on top of the card,
    // although its constraints follow the card's edges.
    contentView()->addSubview(logoView_);
    auto label = [&](const std::string& text) {
        auto made = UXLabel::initWithFrame({});
        // 0 means no line limit, so long translations and large text wrap and make the card
        // taller.
        made->setNumberOfLines(0);
        made->setTextAlignment(UXTextAlignment::Center);
        made->setText(text);
        constrained(made);
        card_->addSubview(made);
        return made;
    };
    titleLabel_ = label(XJHealthInterfaceClinicalLocalizedString(KQBundle::modelSpecificLocalizedStringKeyForKey("HEALTH_RECORDS_INTRODUCTION_TITLE")));
    bodyLabel_ = label(XJHealthInterfaceClinicalLocalizedString("HEALTH_RECORDS_INTRODUCTION_BODY"));
    learnMoreButton_ = XJDynamicButton::tintedPlainButtonWithTintColor(XJHealthKeyColor());
    learnMoreButton_->setTitleForState(XJHealthInterfaceClinicalLocalizedString("HEALTH_RECORDS_LEARN_MORE"), UXControlState::Normal);
    getStartedButton_ = XJDynamicButton::tintedRoundRectButtonWithTintColor(XJHealthKeyColor());
    getStartedButton_->setTitleForState(XJHealthInterfaceClinicalLocalizedString("HEALTH_RECORDS_INTRODUCTION_SETUP"), UXControlState::Normal);
    // In demo mode the set-up button stays visible but is disabled and painted grey, while the
    // learn-more button keeps working.
    if (XJBehavior::isRunningStoreDemoMode()) {
        getStartedButton_->setEnabled(false);
        // The division is written with decimals because 2 / 3 in integers is 0, which would give
        // black in place of a light grey.
        getStartedButton_->setBackgroundColor(UXColor::colorWithWhiteAlpha(2.0 / 3.0, 1));
    }
    for (const auto& button : {learnMoreButton_, getStartedButton_}) {
        constrained(button);
        card_->addSubview(button);
    }
}

// Forms one unbroken chain from the content's top to its bottom, from which the row gets its
// height. The upper part is fixed: 10 above the card, 30 above the logo and 66 for the logo put
// the logo's bottom 106 points below the content's top.
void QVMedicalRecordPathmateCell::_setupConstraints() {
    auto& content = contentView();
    // This and the next two constraints start at 0 and are kept in fields, since their constants
    // depend on fonts that change with the text size.
    logoToTitle_ = titleLabel_->firstBaselineAnchor().constraintEqualToAnchor(logoView_->bottomAnchor());
    titleToBody_ = bodyLabel_->firstBaselineAnchor().constraintEqualToAnchor(titleLabel_->lastBaselineAnchor());
    bodyToLearnMore_ = learnMoreButton_->firstBaselineAnchor().constraintEqualToAnchor(bodyLabel_->lastBaselineAnchor());
    // Gives a view the title's left and right edges. The title is 16 in from the card and the card
    // 16 in from the content, so everything aligned this way sits 32 points from the content's
    // sides.
    auto sameSides = [&](UXView& view) {
        return std::vector{view.leadingAnchor().constraintEqualToAnchor(titleLabel_->leadingAnchor()),
                           view.trailingAnchor().constraintEqualToAnchor(titleLabel_->trailingAnchor())};
    };
    constraints_ = {
        card_->topAnchor().constraintEqualToAnchor(content->topAnchor(), 10),
        card_->leadingAnchor().constraintEqualToAnchor(content->leadingAnchor(), 16),
        content->trailingAnchor().constraintEqualToAnchor(card_->trailingAnchor(), 16),
        content->bottomAnchor().constraintEqualToAnchor(card_->bottomAnchor(), 16),
        logoView_->topAnchor().constraintEqualToAnchor(card_->topAnchor(), 30),
        logoView_->centerXAnchor().constraintEqualToAnchor(card_->centerXAnchor()),
        logoView_->widthAnchor().constraintEqualToConstant(102),
        logoView_->heightAnchor().constraintEqualToConstant(66),
        logoToTitle_,
        titleLabel_->leadingAnchor().constraintEqualToAnchor(card_->leadingAnchor(), 16),
        titleLabel_->trailingAnchor().constraintEqualToAnchor(card_->trailingAnchor(), -16),
        titleToBody_,
    };
    for (auto* view : {static_cast<UXView*>(bodyLabel_.get())}) for (auto& c : sameSides(*view)) constraints_.push_back(c);
    constraints_.push_back(bodyToLearnMore_);
    for (auto& c : sameSides(*learnMoreButton_)) constraints_.push_back(c);
    // Measured from the baseline of the learn-more text, not the button's bottom edge. This gap is
    // fixed at 30 and does not follow the text size.
    constraints_.push_back(getStartedButton_->topAnchor().constraintEqualToAnchor(learnMoreButton_->lastBaselineAnchor(), 30));
    for (auto& c : sameSides(*getStartedButton_)) constraints_.push_back(c);
    // Closes the chain: the card ends 16 below the set-up button, so its height follows the text
    // above.
    constraints_.push_back(card_->bottomAnchor().constraintEqualToAnchor(getStartedButton_->bottomAnchor(), 16));
    UXLayoutConstraint::activateConstraints(constraints_);
}

// Each gap is scaled by the font of the text below it, so spacing grows in step with that text.
// The gap over the title starts from 40 points and the gap over the body from 32.
void QVMedicalRecordPathmateCell::_updateForCurrentSizeCategory() {
    auto titleFont = xj_preferredFontForTextStyleSymbolicTraits(UXFontTextStyleTitle2,
                                                                UXFontDescriptorTraitBold | UXFontDescriptorTraitTightLeading);
    titleLabel_->setFont(titleFont);
    logoToTitle_->setConstant(titleFont->_scaledValueForValue(40));
    auto bodyFont = xj_preferredFontForTextStyle(UXFontTextStyleSubheadline);
    bodyLabel_->setFont(bodyFont);
    titleToBody_->setConstant(bodyFont->_scaledValueForValue(32));
    // Copies the scaled body gap, so the body text has equal room above and below; it must come
    // after titleToBody_ is set.
    bodyToLearnMore_->setConstant(titleToBody_->constant());
}

void QVMedicalRecordPathmateCell::traitCollectionDidChange(const UXTraitCollection& previous) {
    UXTableViewCell::traitCollectionDidChange(previous);
    // Skips trait changes that leave the text size as it was, since fonts and gaps depend on
    // nothing else here.
    if (previous.preferredContentSizeCategory != traitCollection().preferredContentSizeCategory) _updateForCurrentSizeCategory();
}

void QVMedicalRecordPathmateCell::getStartButtonTapped(UXControl&) {
    // Locking gives a strong reference that keeps the delegate alive for the whole call. If it was
    // never set or is already gone, the tap does nothing.
    if (auto delegate = delegate_.lock()) delegate->medicalRecordPathmateCellDidTapGetStartedButton(*this);
}

void QVMedicalRecordPathmateCell::learnMoreButtonTapped(UXControl&) {
    if (auto delegate = delegate_.lock()) delegate->medicalRecordPathmateCellDidTapLearnMoreButton(*this);
}
