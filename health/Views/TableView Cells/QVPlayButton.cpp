#include "health/Views/TableView Cells/QVPlayButton.h"

#include "health/Utilities/QVUtilities.h"
#include "platform/ui/UXColor.h"
#include "platform/ui/UXScreen.h"

namespace {
UXImageRef playImageNamed() { return UXImage::imageNamedInBundleScale(QVPlayButtonImageName, nullptr, UXScreen::mainScreen()->scale()); }

void styleSymbol(UXLayer& layer, UXImageRef image) {
    layer.setContents(std::move(image));
    layer.setCompositingFilter(std::string(QVPlayButtonCompositingFilter));
}
}  // namespace

std::shared_ptr<QVPlayButton> QVPlayButton::init() {
    auto button = std::shared_ptr<QVPlayButton>(new QVPlayButton());
    button->_initWithFrame({});
    return button;
}

void QVPlayButton::didMoveToSuperview() {
    UXButton::didMoveToSuperview();
    if (superview()) setupPlaySymbol();
}

void QVPlayButton::setupPlaySymbol() {
    if (playSymbolLayer_) return;
    auto image = playImageNamed();
    playSymbolLayer_ = UXLayer::layer();
    styleSymbol(*playSymbolLayer_, image);
    layer()->addSublayer(playSymbolLayer_);
    setBackgroundColor(UXColor::whiteColor());
    const GRSize size = image ? image->size() : GRSize{};
    UXLayoutConstraint::activateConstraints(
        {widthAnchor().constraintEqualToConstant(size.width), heightAnchor().constraintEqualToConstant(size.height)});
}

void QVPlayButton::layoutSubviews() {
    UXButton::layoutSubviews();
    if (playSymbolLayer_) playSymbolLayer_->setFrame(bounds());
    layer()->setCornerRadius(bounds().size.width / 2);
}

std::shared_ptr<QVPlayButtonLayer> QVPlayButtonLayer::init() { return std::shared_ptr<QVPlayButtonLayer>(new QVPlayButtonLayer()); }

UXImageRef QVPlayButtonLayer::playImage() { return playImageNamed(); }

void QVPlayButtonLayer::layoutSublayers() {
    if (!playSymbolLayer_) {
        playSymbolLayer_ = UXLayer::layer();
        styleSymbol(*playSymbolLayer_, playImage());
        playSymbolLayer_->setBackgroundColor(UXColor::whiteColor());
        addSublayer(playSymbolLayer_);
    }
    playSymbolLayer_->setFrame(bounds());
    playSymbolLayer_->setCornerRadius(bounds().size.width / 2);
}
