#pragma once

// The poster row of a category page: the category video's poster, rounded,
// as wide as the screen's content and as tall as the image at that width
// (at priority 999, so the table's own height wins). Its state is the
// poster's display state; a tap on the poster or its button calls the block.

#include <functional>
#include <memory>
#include <string>

#include "health/Views/TableView Cells/QVPosterImageView.h"
#include "platform/ui/UXLayoutConstraint.h"
#include "platform/ui/UXTableView.h"

class QVZeroruZataCategoryVideoTableViewCell : public UXTableViewCell {
    KQ_CLASS(QVZeroruZataCategoryVideoTableViewCell, UXTableViewCell)

public:
    static constexpr float kPosterHeightPriority = 999;
    static constexpr double kPosterTop = 8;

    static std::shared_ptr<QVZeroruZataCategoryVideoTableViewCell> initWithVideoImageReuseIdentifier(UXImageRef image,
                                                                                                    std::string reuseIdentifier);
    // Raises: the row needs its image.
    static std::shared_ptr<QVZeroruZataCategoryVideoTableViewCell> initWithStyleReuseIdentifier(UXTableViewCellStyle, std::string);

    // The image as shown: mirrored for right-to-left layouts.
    const UXImageRef& videoPosterImage() const { return videoPosterImage_; }
    void setVideoPosterImageContentWidth(UXImageRef image, double contentWidth);
    int64_t state() const { return state_; }
    void setState(int64_t state);
    const std::function<void()>& playButtonTappedBlock() const { return playButtonTappedBlock_; }
    void setPlayButtonTappedBlock(std::function<void()> block) { playButtonTappedBlock_ = std::move(block); }
    const std::shared_ptr<QVPosterImageView>& videoPosterImageView() const { return videoPosterImageView_; }
    const UXLayoutConstraintRef& videoPosterImageHeightConstraint() const { return videoPosterImageHeightConstraint_; }
    void playButtonTapped();

protected:
    QVZeroruZataCategoryVideoTableViewCell() = default;
    void _setupUI();
    void setupVideoPosterImageButtonWithContentWidth(double contentWidth);

private:
    UXLayoutConstraintRef videoPosterImageHeightConstraint_;
    UXImageRef videoPosterImage_;
    int64_t state_ = 0;
    std::function<void()> playButtonTappedBlock_;
    std::shared_ptr<QVPosterImageView> videoPosterImageView_;
};
