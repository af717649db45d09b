/*
 * Builds the rows, the empty-list banner and the small row parts that car-screen lists are put
 * together from. Each static factory creates the object, runs its base initialiser and only then
 * adds subviews and constraints, because the content view is needed by the later steps. The
 * generic and menu cells share _initDashloCell for their background and focus colour, and the
 * chevron is added on demand by setShowsChevron. The free functions at the end return views that
 * are already set up for constraint layout but belong to no parent yet.
 */
#include "phone/carscreen/PHDashloGenericCells.h"

#include "phone/shared/UXFont+CallwrightAdditions.h"
#include "phone/shared/UXImage+CallwrightAdditions.h"
#include "platform/ui/UXColor.h"
#include "platform/ui/UXFont.h"
#include "platform/ui/UXImageFlat.h"
#include "platform/ui/UXLayoutConstraint.h"

KQ_REGISTER_CLASS(PHDashloGenericTableViewCell)
KQ_REGISTER_CLASS(PHDashloNoContentBannerView)
KQ_REGISTER_CLASS(PHDashloHardwareMenuTableViewCell)

namespace {
constexpr const char kChevronImageName[] = "dashlo-forward-chevron";
}

std::shared_ptr<PHDashloGenericTableViewCell> PHDashloGenericTableViewCell::initWithStyleReuseIdentifier(
    UXTableViewCellStyle style, std::string reuseIdentifier) {
    auto cell = std::shared_ptr<PHDashloGenericTableViewCell>(new PHDashloGenericTableViewCell());
    // Setup sits in a separate method, not in the constructor, so that a subclass factory can
    // create its own type and run the same steps, as the menu cell does.
    cell->_initDashloCell(style, std::move(reuseIdentifier));
    return cell;
}

void PHDashloGenericTableViewCell::_initDashloCell(UXTableViewCellStyle style, std::string reuseIdentifier) {
    _initWithStyleReuseIdentifier(style, std::move(reuseIdentifier));
    contentView()->setBackgroundColor(UXColor::clearColor());
    // The car's focused row: its teal, dimmed to the black list's depth so the white texts stay clear,
    // not the phone's pale grey.
    auto focused = UXView::initWithFrame({});
    // As 8-bit values this is about 41, 89, 92: dark enough for white text and still distinct from
    // the black table behind the rows.
    focused->setBackgroundColor(UXColor::colorWithRedGreenBlueAlpha(0.16, 0.35, 0.36, 1));
    setSelectedBackgroundView(focused);
}

void PHDashloGenericTableViewCell::setShowsChevron(bool shows) {
    // Acts only on a change, so repeated calls with true on a reused row don't stack up chevrons.
    if (shows != showsChevron_) {
        if (shows) {
            auto chevron = UXImageView::initWithImage(UXImageCallwrightAdditions::phDashloImageNamed(kChevronImageName));
            chevron->setTranslatesAutoresizingMaskIntoConstraints(false);
            auto& content = contentView();
            content->addSubview(chevron);
            // The chevron must already be in the content view here, since constraints between two
            // views need a common ancestor when they are activated. The negative constant moves it
            // inwards, 22 points from the right edge.
            UXLayoutConstraint::activateConstraints(std::vector<UXLayoutConstraintRef>{
                chevron->rightAnchor().constraintEqualToAnchor(content->rightAnchor(), -22),
                chevron->centerYAnchor().constraintEqualToAnchor(content->centerYAnchor()),
            });
            chevronImageView_ = chevron;
        } else if (chevronImageView_) {
            // Only takes the view off the row; chevronImageView_ still points to it. Showing the
            // chevron again builds a new view and replaces the pointer, so a non-null
            // chevronImageView() doesn't prove that a chevron is visible. Ask showsChevron() for
            // that.
            chevronImageView_->removeFromSuperview();
        }
    }
    showsChevron_ = shows;
}

void PHDashloGenericTableViewCell::setHidesChevronWhenUnhighlighted(bool hides) {
    // Without a chevron the call does nothing and the wish is not remembered, so
    // setShowsChevron(true) has to come first.
    if (!showsChevron_) return;
    auto image = UXImageCallwrightAdditions::phDashloImageNamed(kChevronImageName);
    chevronHighlightedImage_ = image;
    if (chevronImageView_) chevronImageView_->setImage(UXImageFlatImageWithColor(image, UXColor::blackColor()));
    hidesChevronWhenUnhighlighted_ = hides;
}

std::shared_ptr<PHDashloNoContentBannerView> PHDashloNoContentBannerView::initWithFrame(GRRect frame) {
    auto banner = std::shared_ptr<PHDashloNoContentBannerView>(new PHDashloNoContentBannerView());
    banner->_initWithFrame(frame);
    // Builds one label and adds it to the banner straight away, so both labels are in the view
    // tree before the constraints below are activated. Both must exist before the factory returns,
    // because the banner's text getters and setters use them without a null check.
    auto make = [&](double size, int64_t lines) {
        auto label = UXLabel::initWithFrame({});
        label->setFont(UXFont::systemFontOfSize(size));
        label->setTextColor(UXColor::colorWithWhiteAlpha(1, 1));
        label->setTextAlignment(UXTextAlignment::Center);
        label->setNumberOfLines(lines);
        label->setTranslatesAutoresizingMaskIntoConstraints(false);
        banner->addSubview(label);
        return label;
    };
    // A line count of 0 means no limit, so a long title wraps; the subtitle keeps to one line.
    banner->titleLabel_ = make(28, 0);
    banner->titleLabel_->setLineBreakMode(UXLineBreakMode::ByWordWrapping);
    banner->subtitleLabel_ = make(16, 1);
    std::vector<UXLayoutConstraintRef> constraints;
    for (const auto& label : {banner->titleLabel_, banner->subtitleLabel_}) {
        // Wrapping needs a bounded width: tying the label to the banner's width gives the title a
        // limit to break at and lets centred text sit in the middle.
        constraints.push_back(label->widthAnchor().constraintEqualToAnchor(banner->widthAnchor()));
        constraints.push_back(label->centerXAnchor().constraintEqualToAnchor(banner->centerXAnchor()));
    }
    // Anchors the last line of the title, not its centre, to the middle of the banner. A title
    // that wraps to two or three lines grows upwards, and the subtitle below stays where it is.
    constraints.push_back(banner->titleLabel_->lastBaselineAnchor().constraintEqualToAnchor(banner->centerYAnchor()));
    for (auto& c : UXLayoutConstraint::constraintsWithVisualFormat(
             "V:[titleLabel]-[subtitleLabel]", {}, {{"titleLabel", banner->titleLabel_}, {"subtitleLabel", banner->subtitleLabel_}}))
        constraints.push_back(c);
    UXLayoutConstraint::activateConstraints(constraints);
    return banner;
}

std::shared_ptr<PHDashloHardwareMenuTableViewCell> PHDashloHardwareMenuTableViewCell::initWithStyleReuseIdentifier(
    UXTableViewCellStyle style, std::string reuseIdentifier) {
    auto cell = std::shared_ptr<PHDashloHardwareMenuTableViewCell>(new PHDashloHardwareMenuTableViewCell());
    cell->_initDashloCell(style, std::move(reuseIdentifier));
    auto& content = cell->contentView();
    cell->mainLabel_ = UXLabel::initWithFrame({});
    cell->mainLabel_->setTranslatesAutoresizingMaskIntoConstraints(false);
    cell->mainLabel_->setFont(UXFont::systemFontOfSize(16));
    cell->mainLabel_->setTextColor(UXColor::whiteColor());
    cell->mainLabel_->setBackgroundColor(UXColor::blackColor());
    content->addSubview(cell->mainLabel_);
    cell->iconImageView_ = UXImageView::initWithImage(nullptr);
    cell->iconImageView_->setTranslatesAutoresizingMaskIntoConstraints(false);
    content->addSubview(cell->iconImageView_);
    std::vector<UXLayoutConstraintRef> constraints;
    const std::map<std::string, std::shared_ptr<UXView>> views{{"mainLabel", cell->mainLabel_}, {"iconImage", cell->iconImageView_}};
    // Both distances are from the leading edge, so the text starts 53 - 22 = 31 points after the
    // icon does. The two are not tied to each other: a missing icon leaves the text in place, and
    // an icon wider than 31 points would run under it.
    for (const char* format : {"|-53-[mainLabel]", "|-22-[iconImage]"})
        for (auto& c : UXLayoutConstraint::constraintsWithVisualFormat(format, {}, views)) constraints.push_back(c);
    // Placed by baseline from the top of the row, so the text doesn't move with the row's height,
    // while the icon and the chevron are centred and do.
    constraints.push_back(cell->mainLabel_->lastBaselineAnchor().constraintEqualToAnchor(content->topAnchor(), 28.5));
    constraints.push_back(cell->iconImageView_->centerYAnchor().constraintEqualToAnchor(content->centerYAnchor()));
    UXLayoutConstraint::activateConstraints(constraints);
    // The flag starts as false, so this call counts as a change and really adds the chevron.
    cell->setShowsChevron(true);
    return cell;
}

std::shared_ptr<UXLabel> PHDashloRowLabel(const UXFontRef& font, const UXColorRef& color) {
    auto label = UXLabel::initWithFrame({});
    label->setTranslatesAutoresizingMaskIntoConstraints(false);
    label->setFont(font);
    label->setTextColor(color ? color : UXColor::whiteColor());
    label->setBackgroundColor(UXColor::clearColor());
    return label;
}

std::shared_ptr<UXStackView> PHDashloRowStack(std::vector<std::shared_ptr<UXView>> arranged) {
    auto stack = UXStackView::initWithArrangedSubviews(std::move(arranged));
    stack->setTranslatesAutoresizingMaskIntoConstraints(false);
    stack->setAxis(UXLayoutConstraintAxis::Horizontal);
    // Shares out the width in proportion to the natural sizes of the arranged views, so a long
    // text gets more room than a small icon beside it.
    stack->setDistribution(UXStackViewDistribution::FillProportionally);
    stack->setAlignment(UXStackViewAlignment::Center);
    stack->setSpacing(8);
    return stack;
}

std::shared_ptr<UXDateLabel> PHDashloRowDateLabel() {
    auto label = UXDateLabel::initWithFrame({});
    label->setTranslatesAutoresizingMaskIntoConstraints(false);
    label->setFont(UXFontCallwrightAdditions::monospacedDigitSystemFontOfSize(12));
    label->setTextColor(UXColor::whiteColor());
    label->setBackgroundColor(UXColor::clearColor());
    return label;
}
