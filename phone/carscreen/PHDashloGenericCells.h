#pragma once

// The cells every car-screen list shares, the banner over an empty list,
// and the cell of one main-menu item.

#include <memory>
#include <optional>
#include <string>

#include "platform/ui/UXDateLabel.h"
#include "platform/ui/UXFont.h"
#include "platform/ui/UXLabel.h"
#include "platform/ui/UXPageViewController.h"
#include "platform/ui/UXTableView.h"
#include "platform/ui/UXView.h"

class PHDashloGenericTableViewCell : public UXTableViewCell {
    KQ_CLASS(PHDashloGenericTableViewCell, UXTableViewCell)

public:
    static std::shared_ptr<PHDashloGenericTableViewCell> initWithStyleReuseIdentifier(UXTableViewCellStyle style,
                                                                                      std::string reuseIdentifier);
    // The class-wide reuse identifier: the class's name followed by "ReuseIdentifier"
    // (a static of the cell's own name would hide the cell's reuseIdentifier()).
    template <class Cell>
    static std::string reuseIdentifierFor() { return Cell::kqClass()->name() + "ReuseIdentifier"; }

    const std::shared_ptr<UXImageView>& chevronImageView() const { return chevronImageView_; }
    void setChevronImageView(std::shared_ptr<UXImageView> view) { chevronImageView_ = std::move(view); }
    bool showsChevron() const { return showsChevron_; }
    void setShowsChevron(bool shows);
    bool hidesChevronWhenUnhighlighted() const { return hidesChevronWhenUnhighlighted_; }
    void setHidesChevronWhenUnhighlighted(bool hides);
    // The chevron's image on a highlighted row (the image view shows the normal one).
    const UXImageRef& chevronHighlightedImage() const { return chevronHighlightedImage_; }

protected:
    PHDashloGenericTableViewCell() = default;
    void _initDashloCell(UXTableViewCellStyle style, std::string reuseIdentifier);

private:
    std::shared_ptr<UXImageView> chevronImageView_;
    UXImageRef chevronHighlightedImage_;
    bool showsChevron_ = false;
    bool hidesChevronWhenUnhighlighted_ = false;
};

class PHDashloNoContentBannerView : public UXView {
    KQ_CLASS(PHDashloNoContentBannerView, UXView)

public:
    static std::shared_ptr<PHDashloNoContentBannerView> initWithFrame(GRRect frame);
    static std::shared_ptr<PHDashloNoContentBannerView> init() { return initWithFrame({}); }

    const std::shared_ptr<UXLabel>& titleLabel() const { return titleLabel_; }
    const std::shared_ptr<UXLabel>& subtitleLabel() const { return subtitleLabel_; }
    std::optional<std::string> titleString() const { return titleLabel_->text(); }
    void setTitleString(std::optional<std::string> text) { titleLabel_->setText(std::move(text)); }
    std::optional<std::string> subtitleString() const { return subtitleLabel_->text(); }
    void setSubtitleString(std::optional<std::string> text) { subtitleLabel_->setText(std::move(text)); }

protected:
    PHDashloNoContentBannerView() = default;

private:
    std::shared_ptr<UXLabel> titleLabel_, subtitleLabel_;
};

class PHDashloHardwareMenuTableViewCell : public PHDashloGenericTableViewCell {
    KQ_CLASS(PHDashloHardwareMenuTableViewCell, PHDashloGenericTableViewCell)

public:
    static std::shared_ptr<PHDashloHardwareMenuTableViewCell> initWithStyleReuseIdentifier(UXTableViewCellStyle style,
                                                                                           std::string reuseIdentifier);
    const std::shared_ptr<UXLabel>& mainLabel() const { return mainLabel_; }
    const std::shared_ptr<UXImageView>& iconImageView() const { return iconImageView_; }

protected:
    PHDashloHardwareMenuTableViewCell() = default;

private:
    std::shared_ptr<UXLabel> mainLabel_;
    std::shared_ptr<UXImageView> iconImageView_;
};

// A label of a car-screen row: laid out by constraints, white unless told, on a clear background.
std::shared_ptr<UXLabel> PHDashloRowLabel(const UXFontRef& font, const UXColorRef& color = nullptr);
// The horizontal stack under a row's name: fill proportionally, centred, 8 points apart.
std::shared_ptr<UXStackView> PHDashloRowStack(std::vector<std::shared_ptr<UXView>> arranged = {});
// The date at a row's right end: 12 points with digits of one width, white, on a clear background.
std::shared_ptr<UXDateLabel> PHDashloRowDateLabel();
