#include "health/Views/TableView Cells/QVPlayButton.h"

#include "health/Utilities/QVUtilities.h"
#include "platform/ui/UXColor.h"
#include "platform/ui/UXScreen.h"

namespace {
constexpr double kSideWithoutImage = 60;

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
    if (!image) {
        // A triangle stands in for the missing symbol.
        fallbackGlyph_ = UXShapeLayer::layer();
        fallbackGlyph_->setFillColor(UXColor::colorWithWhiteAlpha(0.25, 1));
        layer()->addSublayer(fallbackGlyph_);
    }
    setBackgroundColor(UXColor::whiteColor());
    // Without its image the button keeps a finger's size, so it still shows and takes taps.
    const GRSize size = image ? image->size() : GRSize{kSideWithoutImage, kSideWithoutImage};
    UXLayoutConstraint::activateConstraints(
        {widthAnchor().constraintEqualToConstant(size.width), heightAnchor().constraintEqualToConstant(size.height)});
}

void QVPlayButton::layoutSubviews() {
    UXButton::layoutSubviews();
    if (playSymbolLayer_) playSymbolLayer_->setFrame(bounds());
    layer()->setCornerRadius(bounds().size.width / 2);
    if (fallbackGlyph_) {
        const GRSize size = bounds().size;
        fallbackGlyph_->setFrame(bounds());
        UXShapePath triangle;
        triangle.moveToPoint({size.width * 0.4, size.height * 0.3});
        triangle.addLineToPoint({size.width * 0.4, size.height * 0.7});
        triangle.addLineToPoint({size.width * 0.72, size.height * 0.5});
        triangle.closePath();
        fallbackGlyph_->setPath(triangle);
    }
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
