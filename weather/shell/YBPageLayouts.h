#pragma once

// What the page presentation rests on: the paged flow layout of the
// full-screen pages (lands exactly on a target page during a transition),
// the toolbar's page indicator (one glyph per city, the location glyph for
// the local city) and the card layout used while the list turns into a page.

#include <map>
#include <memory>
#include <optional>
#include <string>

#include "platform/ui/UXCollectionViewFlowLayout.h"
#include "platform/ui/UXPageViewController.h"
#include "weather/shell/YBCardLayouts.h"

// The named image of the app's bundle at the screen's scale; when the bundle has none (none ships
// here), the app's own drawing of its glyphs ("DivisionDots", "Location", "ProviderLogo") at
// `fallbackSize`, or a blank image of that size.
UXImageRef YBBundleImageNamed(const std::string& name, GRSize fallbackSize);
// The image in white at `alpha`: recoloured where it has pixels, else (a glyph the app draws, white
// already) drawn at that alpha.
UXImageRef YBGlyphInWhiteAtAlpha(const UXImageRef& image, double alpha);

class YBPagedFlowLayout : public UXCollectionViewFlowLayout, public YBCollectionViewLayoutProtocol {
    KQ_CLASS(YBPagedFlowLayout, UXCollectionViewFlowLayout)

public:
    static std::shared_ptr<YBPagedFlowLayout> init();
    const std::optional<UXIndexPath>& targetIndexPath() const { return targetIndexPath_; }
    void setTargetIndexPath(std::optional<UXIndexPath> path) { targetIndexPath_ = path; }
    // On the target page while one is set; the flow layout's answer otherwise.
    GRPoint targetContentOffsetForProposedContentOffsetWithScrollingVelocity(GRPoint proposed, GRPoint velocity) override;
    // Pages have no pan offset.
    double cityViewPanOffsetForCellIndexPathContentOffset(const YBWeatherCollectionViewCell& cell, UXIndexPath indexPath,
                                                          GRPoint contentOffset) override;

protected:
    YBPagedFlowLayout() = default;

private:
    std::optional<UXIndexPath> targetIndexPath_;
};

class TabScrollIndicatorView : public UXPageControl {
    KQ_CLASS(TabScrollIndicatorView, UXPageControl)

public:
    static std::shared_ptr<TabScrollIndicatorView> initWithFrame(GRRect frame);
    UXImageRef _pageIndicatorImageForPage(int64_t page) const override;
    UXImageRef _pageIndicatorCurrentImageForPage(int64_t page) const override;
    GRRect _modernBounds() const override { return {0, 0, 9, 9}; }
    double _indicatorSpacing() const override { return numberOfPages() > 16 ? 5 : 7; }
    double minimumWidth() const;

    // The glyph of `name`, recoloured white (alpha 1 current, 0.4 otherwise), made once per key.
    static UXImageRef glyphImage(const std::string& name, bool current);
    static size_t _glyphCacheCount();

protected:
    TabScrollIndicatorView() = default;
};

class YBTransitionCardLayout : public YBCardLayout {
    KQ_CLASS(YBTransitionCardLayout, YBCardLayout)

public:
    static std::shared_ptr<YBTransitionCardLayout> init();
    void prepareLayout() override;
    GRRect frameForItem(int64_t item) const override;
    GRPoint targetContentOffsetForProposedContentOffset(GRPoint proposed) override;
    double pivotHeight() const { return pivotHeight_; }
    const std::optional<UXIndexPath>& pivotIndexPath() const { return pivotIndexPath_; }
    void setPivotIndexPath(std::optional<UXIndexPath> path) { pivotIndexPath_ = path; }

protected:
    YBTransitionCardLayout() = default;

private:
    double pivotHeight_ = 0;
    std::optional<UXIndexPath> pivotIndexPath_;
};
