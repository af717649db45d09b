#include "health/Views/TableView Cells/QVPosterImageView.h"

#include "platform/kits/healthinterface/XJHealthInterfaceViewControllers.h"

std::shared_ptr<QVPosterImageView> QVPosterImageView::initWithFrame(GRRect frame) {
    auto poster = std::shared_ptr<QVPosterImageView>(new QVPosterImageView());
    poster->_initWithFrame(frame);
    poster->commonInit();
    return poster;
}

std::shared_ptr<QVPosterImageView> QVPosterImageView::initWithImageHighlightedImage(UXImageRef image, UXImageRef highlightedImage) {
    auto poster = std::shared_ptr<QVPosterImageView>(new QVPosterImageView());
    poster->_initWithFrame({{0, 0}, image ? image->size() : GRSize{}});
    poster->setImage(std::move(image));
    poster->highlightedImage_ = std::move(highlightedImage);
    poster->commonInit();
    return poster;
}

void QVPosterImageView::commonInit() {
    setClipsToBounds(true);
    layer()->setCornerRadius(XJUIViewDefaultCornerRadius);
    layer()->setMasksToBounds(true);
    displayState_ = 0;
    setupSubviews();
    _updateViewsForDisplayState();
}

void QVPosterImageView::setupSubviews() {
    if (!videoBoxLayer_) {
        videoBoxLayer_ = MDPlayerLayer::playerLayerWithPlayer(nullptr);
        layer()->addSublayer(videoBoxLayer_);
    }
    if (!playButton_) {
        playButton_ = QVPlayButton::init();
        playButton_->setUserInteractionEnabled(true);
        playButton_->setTranslatesAutoresizingMaskIntoConstraints(false);
        addSubview(playButton_);
        playButtonCentreY_ = playButton_->centerYAnchor().constraintEqualToAnchor(centerYAnchor());
        UXLayoutConstraint::activateConstraints({playButton_->centerXAnchor().constraintEqualToAnchor(centerXAnchor()), playButtonCentreY_});
    }
    if (!activityIndicator_) {
        activityIndicator_ = UXActivityIndicatorView::initWithFrame({});
        activityIndicator_->setActivityIndicatorViewStyle(UXActivityIndicatorViewStyle::WhiteLarge);
        activityIndicator_->setHidesWhenStopped(true);
        activityIndicator_->setHidden(true);
        activityIndicator_->setTranslatesAutoresizingMaskIntoConstraints(false);
        addSubview(activityIndicator_);
        UXLayoutConstraint::activateConstraints({activityIndicator_->centerXAnchor().constraintEqualToAnchor(centerXAnchor()),
                                                 activityIndicator_->centerYAnchor().constraintEqualToAnchor(centerYAnchor())});
    }
}

void QVPosterImageView::setDisplayState(int64_t state) {
    displayState_ = state;
    _updateViewsForDisplayState();
}

void QVPosterImageView::_updateViewsForDisplayState() {
    playButton_->setHidden(displayState_ != 0);
    if (displayState_ == 1) activityIndicator_->startAnimating();
    else activityIndicator_->stopAnimating();
    setUserInteractionEnabled(displayState_ == 0);
}

void QVPosterImageView::layoutSubviews() {
    UXImageView::layoutSubviews();
    videoBoxLayer_->setFrame(bounds());
    videoBoxLayer_->setHidden(image() != nullptr);
    // Over the box the button stands below the middle, clear of the box's label.
    const double offset = image() ? 0 : bounds().height() / 4;
    if (playButtonCentreY_->constant() != offset) {
        playButtonCentreY_->setConstant(offset);
        setNeedsLayout();
    }
}

void QVPosterImageView::didMoveToWindow() {
    UXImageView::didMoveToWindow();
    // A spinner stopped while off screen turns again.
    _updateViewsForDisplayState();
}
