#pragma once

// A scroll view as data: its content size and offset and the style of its
// scroll indicators. Nothing scrolls; subviews are placed as in any view.

#include "platform/ui/UXGraphics.h"
#include "platform/ui/UXView.h"

enum class UXScrollViewIndicatorStyle : int64_t { Default = 0, Black = 1, White = 2 };

class UXScrollView : public UXView {
    KQ_CLASS(UXScrollView, UXView)

public:
    static std::shared_ptr<UXScrollView> initWithFrame(GRRect frame);

    GRSize contentSize() const { return contentSize_; }
    void setContentSize(GRSize size) { contentSize_ = size; }
    GRPoint contentOffset() const { return contentOffset_; }
    void setContentOffset(GRPoint offset) { contentOffset_ = offset; }
    UXScrollViewIndicatorStyle indicatorStyle() const { return indicatorStyle_; }
    void setIndicatorStyle(UXScrollViewIndicatorStyle style) { indicatorStyle_ = style; }

protected:
    UXScrollView() = default;

private:
    GRSize contentSize_;
    GRPoint contentOffset_;
    UXScrollViewIndicatorStyle indicatorStyle_ = UXScrollViewIndicatorStyle::Default;
};

// The bar of a navigation controller, as data: style, tint, background
// image per bar metrics (0 default) and shadow image.
class UXNavigationBar : public UXView {
    KQ_CLASS(UXNavigationBar, UXView)

public:
    static std::shared_ptr<UXNavigationBar> init();

    int64_t barStyle() const { return barStyle_; }
    void setBarStyle(int64_t style) { barStyle_ = style; }
    UXColorRef barTintColor() const { return barTintColor_; }
    void setBarTintColor(UXColorRef color) { barTintColor_ = std::move(color); }
    UXImageRef backgroundImageForBarMetrics(int64_t metrics) const { return metrics == 0 ? background_ : nullptr; }
    void setBackgroundImageForBarMetrics(UXImageRef image, int64_t metrics) {
        if (metrics == 0) background_ = std::move(image);
    }
    UXImageRef shadowImage() const { return shadow_; }
    void setShadowImage(UXImageRef image) { shadow_ = std::move(image); }

protected:
    UXNavigationBar() = default;

private:
    int64_t barStyle_ = 0;
    UXColorRef barTintColor_;
    UXImageRef background_;
    UXImageRef shadow_;
};
