#include "fitness/workouts/QYWorkoutDetailExpandingHeaderView.h"

#include "fitness/workouts/QYWorkoutDetailLayout.h"
#include "fitness/workouts/QYWorkoutDetailRowParts.h"
#include "platform/ui/UXFont.h"
#include "platform/ui/UXScreen.h"

KQ_REGISTER_CLASS(QYWorkoutDetailExpandingHeaderView)

using namespace qy::detail;

std::shared_ptr<QYWorkoutDetailExpandingHeaderView> QYWorkoutDetailExpandingHeaderView::initWithReuseIdentifier(
    std::string reuseIdentifier) {
    auto header = std::shared_ptr<QYWorkoutDetailExpandingHeaderView>(new QYWorkoutDetailExpandingHeaderView());
    header->_initWithReuseIdentifier(std::move(reuseIdentifier));
    auto& content = *header->contentView();
    content.setTranslatesAutoresizingMaskIntoConstraints(false);
    content.setBackgroundColor(UXColor::blackColor());
    header->setTintColor(UXColor::whiteColor());
    header->_createTitleLabel();
    header->_createExpandButton();
    header->_createSeparator();
    return header;
}

double QYWorkoutDetailExpandingHeaderView::preferredHeight() {
    return UXFont::preferredFontForTextStyle(UXFontTextStyleCallout)->_scaledValueForValue(25) + 14;
}

void QYWorkoutDetailExpandingHeaderView::_createTitleLabel() {
    titleLabel_ = UXLabel::initWithFrame({});
    titleLabel_->setTranslatesAutoresizingMaskIntoConstraints(false);
    auto font = UXFont::preferredFontForTextStyle(UXFontTextStyleBody);
    titleLabel_->setFont(font);
    titleLabel_->setTextColor(UXColor::whiteColor());
    titleLabel_->setBackgroundColor(UXColor::blackColor());
    auto& content = *contentView();
    content.addSubview(titleLabel_);
    UXLayoutConstraint::activateConstraints({
        titleLabel_->leadingAnchor().constraintEqualToAnchor(leadingAnchor(), WorkoutDetailLeadingMargin()),
        titleLabel_->firstBaselineAnchor().constraintEqualToAnchor(content.topAnchor(), font->_scaledValueForValue(25)),
    });
}

void QYWorkoutDetailExpandingHeaderView::_createExpandButton() {
    expandButton_ = UXButton::initWithFrame({});
    expandButton_->_setButtonType(UXButtonType::System);
    expandButton_->setTranslatesAutoresizingMaskIntoConstraints(false);
    expandButton_->setImageForState(
        UXImage::imageWithRenderingMode(UXImage::imageNamedInBundleScale("SplitsChevronBlack", nullptr, UXScreen::mainScreen()->scale()), 2),
        UXControlState::Normal);
    expandButton_->sizeToFit();
    auto self = std::static_pointer_cast<QYWorkoutDetailExpandingHeaderView>(shared_from_this());
    expandButton_->addTargetActionForControlEvents(self, &QYWorkoutDetailExpandingHeaderView::_buttonTapped,
                                                   UXControlEvents::TouchUpInside);
    contentView()->addSubview(expandButton_);
    UXLayoutConstraint::activateConstraints({
        expandButton_->trailingAnchor().constraintEqualToAnchor(trailingAnchor(), -8),
        expandButton_->centerYAnchor().constraintEqualToAnchor(titleLabel_->firstBaselineAnchor(), -3),
        expandButton_->widthAnchor().constraintEqualToConstant(44),
        expandButton_->heightAnchor().constraintEqualToConstant(44),
    });
}

void QYWorkoutDetailExpandingHeaderView::_createSeparator() {
    separatorView_ = workoutDetailSeparatorView();
    auto& content = *contentView();
    content.addSubview(separatorView_);
    UXLayoutConstraint::activateConstraints(WorkoutDetailSeparatorConstraints(*separatorView_, content, true, 0));
}

void QYWorkoutDetailExpandingHeaderView::prepareForReuse() {
    setTitle(std::nullopt);
    section_ = kNoSection;
}

void QYWorkoutDetailExpandingHeaderView::configureWithTitleSectionExpanded(std::string title, int64_t section, bool expanded) {
    setExpanded(expanded);
    setSection(section);
    setTitle(std::move(title));
}

void QYWorkoutDetailExpandingHeaderView::setTitle(std::optional<std::string> title) {
    title_ = std::move(title);
    titleLabel_->setText(title_);
}

void QYWorkoutDetailExpandingHeaderView::_buttonTapped(UXControl&) { setExpanded(!expanded_); }

void QYWorkoutDetailExpandingHeaderView::setExpanded(bool expanded) {
    expanded_ = expanded;
    _transformButtonForExpandedState(expanded);
    // The delegate may drop the header from its table.
    auto keep = shared_from_this();
    if (auto delegate = delegate_.lock()) delegate->expandingHeaderViewDidChangeExpanded(*this, expanded_);
}

void QYWorkoutDetailExpandingHeaderView::_transformButtonForExpandedState(bool expanded) {
    auto button = expandButton_;
    UXView::animateWithDuration(kChevronAnimationDuration, [button, expanded] {
        button->setTransform(expanded ? GRAffineTransform::scale(1, -1) : GRAffineTransform::identity());
    });
}

void QYWorkoutDetailExpandingHeaderView::restoreExpandedState(bool expanded) {
    expanded_ = expanded;
    _transformButtonForExpandedState(expanded);
}
