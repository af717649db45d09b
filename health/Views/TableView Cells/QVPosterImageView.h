#pragma once

// A video's poster: the image, rounded, with the play button and a large
// spinner centred on it; without an image, the box a video frame stands in. Display states: 0 ready (button shown, taps
// taken), 1 loading (spinner turning, no taps), 2 playing (neither, no taps).

#include <memory>

#include "health/Views/TableView Cells/QVPlayButton.h"
#include "platform/kits/mediaui/MDPlayerLayer.h"
#include "platform/ui/UXActivityIndicatorView.h"
#include "platform/ui/UXLayoutConstraint.h"
#include "platform/ui/UXView.h"

// The rounding of a poster, also given to a player showing it.
inline constexpr double QVPosterImageViewCornerRadius = 10.0;

class QVPosterImageView : public UXImageView {
    KQ_CLASS(QVPosterImageView, UXImageView)

public:
    static std::shared_ptr<QVPosterImageView> init() { return initWithImageHighlightedImage(nullptr, nullptr); }
    static std::shared_ptr<QVPosterImageView> initWithFrame(GRRect frame);
    static std::shared_ptr<QVPosterImageView> initWithImage(UXImageRef image) { return initWithImageHighlightedImage(std::move(image), nullptr); }
    static std::shared_ptr<QVPosterImageView> initWithImageHighlightedImage(UXImageRef image, UXImageRef highlightedImage);

    int64_t displayState() const { return displayState_; }
    void setDisplayState(int64_t state);
    const std::shared_ptr<QVPlayButton>& playButton() const { return playButton_; }
    const std::shared_ptr<UXActivityIndicatorView>& activityIndicator() const { return activityIndicator_; }
    void didMoveToWindow() override;
    void layoutSubviews() override;
    // Shown while the view has no image.
    const std::shared_ptr<MDPlayerLayer>& videoBoxLayer() const { return videoBoxLayer_; }
    const UXImageRef& highlightedImage() const { return highlightedImage_; }

protected:
    QVPosterImageView() = default;
    void commonInit();
    void setupSubviews();
    void _updateViewsForDisplayState();

private:
    int64_t displayState_ = 0;
    std::shared_ptr<QVPlayButton> playButton_;
    std::shared_ptr<UXActivityIndicatorView> activityIndicator_;
    UXImageRef highlightedImage_;
    std::shared_ptr<MDPlayerLayer> videoBoxLayer_;
    UXLayoutConstraintRef playButtonCentreY_;
};
