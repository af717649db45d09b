/*
 * Pins a poster view to the top and sides of the row and computes its height from the image and a
 * content width. The initialiser stores the image, and _setupUI builds the poster and sends that
 * image through setVideoPosterImageContentWidth, the same path a later change of image takes. Taps
 * on the poster and on its play button meet in playButtonTapped, which calls the block.
 */
#include "health/Views/TableView Cells/QVZeroruZataCategoryVideoTableViewCell.h"

#include "health/Views/UXView+QVLayoutMargins.h"
#include "platform/core/KQException.h"
#include "platform/kits/healthinterface/UXImage+XJScaling.h"
#include "platform/ui/UXGestureRecognizer.h"
#include "platform/ui/UXScreen.h"

std::shared_ptr<QVZeroruZataCategoryVideoTableViewCell> QVZeroruZataCategoryVideoTableViewCell::initWithVideoImageReuseIdentifier(
    UXImageRef image, std::string reuseIdentifier) {
    auto cell = std::shared_ptr<QVZeroruZataCategoryVideoTableViewCell>(new QVZeroruZataCategoryVideoTableViewCell());
    cell->_initWithStyleReuseIdentifier(UXTableViewCellStyle::Default, std::move(reuseIdentifier));
    // Stored before _setupUI, which reads it from the member and replaces it with the mirrored
    // form.
    cell->videoPosterImage_ = std::move(image);
    cell->_setupUI();
    return cell;
}

std::shared_ptr<QVZeroruZataCategoryVideoTableViewCell> QVZeroruZataCategoryVideoTableViewCell::initWithStyleReuseIdentifier(
    UXTableViewCellStyle, std::string) {
    KQ_RAISE(KQInvalidArgumentException, "The -%@ method is not available on %@", "initWithStyle:reuseIdentifier:",
             "QVZeroruZataCategoryVideoTableViewCell");
}

void QVZeroruZataCategoryVideoTableViewCell::_setupUI() {
    const double contentWidth = UXScreen::mainScreen()->bounds().size.width - 2 * qv_defaultDirectionalLayoutMargins().leading;
    setupVideoPosterImageButtonWithContentWidth(contentWidth);
    contentView()->setNeedsUpdateConstraints();
    setSelectionStyle(UXTableViewCellSelectionStyle::None);
}

void QVZeroruZataCategoryVideoTableViewCell::setupVideoPosterImageButtonWithContentWidth(double contentWidth) {
    auto poster = QVPosterImageView::init();
    poster->setTranslatesAutoresizingMaskIntoConstraints(false);
    poster->setClipsToBounds(true);
    poster->layer()->setCornerRadius(10);
    poster->layer()->setMasksToBounds(true);
    // The cell owns the poster, which holds these handlers, so a strong pointer in them would keep
    // the cell alive for good. shared_from_this works here because the initialiser puts the cell
    // in a shared pointer before the setup.
    std::weak_ptr<QVZeroruZataCategoryVideoTableViewCell> weak =
        std::static_pointer_cast<QVZeroruZataCategoryVideoTableViewCell>(shared_from_this());
    poster->addGestureRecognizer(UXTapGestureRecognizer::initWithAction([weak](UXGestureRecognizer&) {
        if (auto cell = weak.lock()) cell->playButtonTapped();
    }));
    poster->playButton()->addActionForControlEvents(
        [weak](UXControl&) {
            if (auto cell = weak.lock()) cell->playButtonTapped();
        },
        UXControlEvents::TouchUpInside);
    // The member must be set before the image is applied below, since that method reaches the
    // poster through it.
    videoPosterImageView_ = poster;
    const auto& content = contentView();
    content->addSubview(poster);
    // The image is passed by value, so the method can overwrite the member it came from.
    setVideoPosterImageContentWidth(videoPosterImage_, contentWidth);
    const double inset = qv_defaultDirectionalLayoutMargins().leading;
    // The bottom is an inequality, so the content may be taller than the poster but not shorter
    // than the top gap plus the poster: a height of 180 needs at least 188.
    UXLayoutConstraint::activateConstraints({
        poster->topAnchor().constraintEqualToAnchor(content->topAnchor(), kPosterTop),
        content->bottomAnchor().constraintGreaterThanOrEqualToAnchor(poster->bottomAnchor()),
        poster->leadingAnchor().constraintEqualToAnchor(content->leadingAnchor(), inset),
        content->trailingAnchor().constraintEqualToAnchor(poster->trailingAnchor(), inset),
    });
}

// Serves both the setup and later changes. A null image clears the poster and falls back to the
// box: a width of 320 gives 320 * 9 / 16 = 180.
void QVZeroruZataCategoryVideoTableViewCell::setVideoPosterImageContentWidth(UXImageRef image, double contentWidth) {
    videoPosterImage_ = image ? UXImage::imageFlippedForRightToLeftLayoutDirection(image) : nullptr;
    videoPosterImageView_->setImage(videoPosterImage_);
    // Without a poster the video keeps a film's 16:9 box, so its play button has room.
    const double height = videoPosterImage_ ? xj_scaledImageViewHeightWithScaledWidth(videoPosterImage_, contentWidth) : contentWidth * 9 / 16;
    // Made once and then only adjusted, so there are never two height constraints competing. The
    // priority is set before it becomes active.
    if (!videoPosterImageHeightConstraint_) {
        videoPosterImageHeightConstraint_ = videoPosterImageView_->heightAnchor().constraintEqualToConstant(height);
        videoPosterImageHeightConstraint_->setPriority(kPosterHeightPriority);
        videoPosterImageHeightConstraint_->setActive(true);
    } else {
        videoPosterImageHeightConstraint_->setConstant(height);
    }
    contentView()->setNeedsUpdateConstraints();
}

// The number is kept for state() and passed on as it is, without a range check.
void QVZeroruZataCategoryVideoTableViewCell::setState(int64_t state) {
    state_ = state;
    videoPosterImageView_->setDisplayState(state);
}

void QVZeroruZataCategoryVideoTableViewCell::playButtonTapped() {
    // Without a block a tap does nothing.
    if (playButtonTappedBlock_) playButtonTappedBlock_();
}
