#pragma once

// The badge cell's earned-count pill: a number on a capsule drawn from one
// process-wide cache of pill images, one per colour and size.

#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "platform/ui/UXGraphics.h"
#include "platform/ui/UXLabel.h"
#include "platform/ui/UXView.h"

// The pill's grey until it is given a colour.
UXColorRef QYAchievementsSystemTextGrayColor();

class QYPillLabelView : public UXView {
    KQ_CLASS(QYPillLabelView, UXView)

public:
    static constexpr double kPillHeight = 14;
    static constexpr double kHorizontalPadding = 6;

    static std::shared_ptr<QYPillLabelView> initWithFrame(GRRect frame);
    // What a collection view makes from the registered class.
    static std::shared_ptr<QYPillLabelView> init() { return initWithFrame({}); }

    void setIntegerValue(int64_t value);
    const UXColorRef& pillBackgroundColor() const { return pillBackgroundColor_; }
    void setPillBackgroundColor(UXColorRef color);
    // (max(label width + 6, 14), 14).
    GRSize intrinsicContentSize() const;
    const std::shared_ptr<UXImageView>& imageView() const { return imageView_; }
    const std::shared_ptr<UXLabel>& label() const { return label_; }
    void layoutSubviews() override;

    // "red_green_blue_alpha_width_height", each in its shortest decimal form.
    static std::string cacheKeyForColorSize(const UXColor& color, GRSize size);
    static UXImageRef imageForCacheKey(const std::string& key);
    static void setImageForCacheKey(UXImageRef image, const std::string& key);
    static UXImageRef pillImageForColorSize(const UXColorRef& color, GRSize size);
    static size_t _pillImageCount();

protected:
    QYPillLabelView() = default;

private:
    std::shared_ptr<UXImageView> imageView_;
    std::shared_ptr<UXLabel> label_;
    UXColorRef pillBackgroundColor_;
};
