/*
 * Draws a number on a coloured pill that grows with its text. The background is one small circle
 * per colour and size, made resizable so that it stretches into a pill, and kept in a cache shared
 * by all views in the process. Setting a value or colour changes the label or image, and layout
 * then centres both in the bounds. The cache functions lock for themselves, so a caller must not
 * hold the mutex when calling them.
 */
#include "fitness/awards/QYPillLabelView.h"

#include <algorithm>
#include <cstdio>

#include "platform/intl/KQDecimalNumber.h"
#include "platform/intl/KQLocale.h"
#include "platform/intl/KQNumberFormatter.h"
#include "platform/ui/UXResizableImage.h"
#include "platform/ui/UXScreen.h"

KQ_REGISTER_CLASS(QYPillLabelView)

namespace {

// The mutex guards the map; each access in this file takes it first.
struct PillImages {
    std::mutex mutex;
    std::map<std::string, UXImageRef> images;
};

// Made once, never emptied.
PillImages& pillImages() {
    // On the heap and never deleted, so no destructor runs at exit and late callers still find a
    // working cache.
    static PillImages* images = new PillImages();
    return *images;
}

// Gives the shortest text that reads back as the same number: 17 fails as 2e+01 with one digit and
// succeeds with two, and 0.25 also needs two. Seventeen digits are enough for any finite double,
// so different values get different text.
std::string shortest(double value) {
    char text[32];
    for (int precision = 1; precision <= 17; ++precision) {
        std::snprintf(text, sizeof text, "%.*g", precision, value);
        if (std::strtod(text, nullptr) == value) break;
    }
    return text;
}

}  // namespace

UXColorRef QYAchievementsSystemTextGrayColor() {
    static const UXColorRef gray = UXColor::colorWithRedGreenBlueAlpha(0.556863, 0.556863, 0.576471, 1);
    return gray;
}

// Joins the components and the size with underscores: red 0.5, green 0.25, blue 0, alpha 1 at 20
// by 20 gives 0.5_0.25_0_1_20_20.
std::string QYPillLabelView::cacheKeyForColorSize(const UXColor& color, GRSize size) {
    bool pattern = color.patternImage() != nullptr;
    double r = pattern ? 0 : color.red(), g = pattern ? 0 : color.green(), b = pattern ? 0 : color.blue(), a = pattern ? 0 : color.alpha();
    return shortest(r) + "_" + shortest(g) + "_" + shortest(b) + "_" + shortest(a) + "_" + shortest(size.width) + "_" + shortest(size.height);
}

UXImageRef QYPillLabelView::imageForCacheKey(const std::string& key) {
    std::lock_guard lock(pillImages().mutex);
    auto it = pillImages().images.find(key);
    return it == pillImages().images.end() ? nullptr : it->second;
}

void QYPillLabelView::setImageForCacheKey(UXImageRef image, const std::string& key) {
    std::lock_guard lock(pillImages().mutex);
    pillImages().images[key] = std::move(image);
}

size_t QYPillLabelView::_pillImageCount() {
    std::lock_guard lock(pillImages().mutex);
    return pillImages().images.size();
}

// The color must not be null. No lock is held while drawing, so two threads may draw the same
// pill; the later store replaces the earlier one with an equal image.
UXImageRef QYPillLabelView::pillImageForColorSize(const UXColorRef& color, GRSize size) {
    std::string key = cacheKeyForColorSize(*color, size);
    if (auto cached = imageForCacheKey(key)) return cached;
    UXGraphicsBeginImageContextWithOptions(size, true, UXScreen::mainScreen()->scale());
    color->setFill();
    // The toolkit's paths are rounded rectangles: a square with half-side corners is the circle.
    UXBezierPath::bezierPathWithRoundedRectCornerRadius({0, 0, size.width, size.height}, std::min(size.width, size.height) / 2).fill();
    auto drawn = UXGraphicsGetImageFromCurrentImageContext();
    UXGraphicsEndImageContext();
    // Caps of half the width keep the round ends unstretched: a circle 20 wide has caps of 10 on
    // the left and right.
    auto pill = UXResizableImage::resizableImageWithCapInsetsResizingMode(drawn, {0, size.width * 0.5, 0, size.width * 0.5},
                                                                          UXImageResizingMode::Stretch);
    // A failed drawing is not cached, so the next request tries again.
    if (pill) setImageForCacheKey(pill, key);
    return pill;
}

std::shared_ptr<QYPillLabelView> QYPillLabelView::initWithFrame(GRRect frame) {
    auto view = std::shared_ptr<QYPillLabelView>(new QYPillLabelView());
    view->_initWithFrame(frame);
    view->setBackgroundColor(UXColor::blackColor());
    view->imageView_ = UXImageView::initWithImage(pillImageForColorSize(QYAchievementsSystemTextGrayColor(), {kPillHeight, kPillHeight}));
    view->label_ = UXLabel::initWithFrame({});
    view->label_->setFont(UXFont::systemFontOfSizeWeight(9, UXFontWeight::Semibold));
    view->label_->setTextColor(UXColor::blackColor());
    view->addSubview(view->imageView_);
    view->addSubview(view->label_);
    return view;
}

void QYPillLabelView::setIntegerValue(int64_t value) {
    auto formatter = KQNumberFormatter::init();
    // The formatter is made anew for each value, so a changed locale shows from the next call on.
    formatter->setLocale(KQLocale::currentLocale());
    formatter->setNumberStyle(KQNumberFormatterStyle::None);
    label_->setText(formatter->stringFromNumber(KQDecimalNumber::fromInteger(value)));
    // The label's frame comes from its text width, so new text needs a new layout.
    setNeedsLayout();
}

void QYPillLabelView::setPillBackgroundColor(UXColorRef color) {
    pillBackgroundColor_ = color;
    // Null is stored but leaves the present pill in place, since there is no colour to draw with.
    if (color) imageView_->setImage(pillImageForColorSize(color, {kPillHeight, kPillHeight}));
}

GRSize QYPillLabelView::intrinsicContentSize() const {
    // The huge limits keep the text from being constrained. The lower bound keeps short text on a
    // full circle: taking a height of 20 and padding of 8 as an example, text 6 wide gives 20 and
    // text 18 wide gives 26.
    double labelWidth = label_->sizeThatFits({1e9, 1e9}).width;
    return {std::max(labelWidth + kHorizontalPadding, kPillHeight), kPillHeight};
}

void QYPillLabelView::layoutSubviews() {
    UXView::layoutSubviews();
    GRSize text = label_->sizeThatFits({1e9, 1e9});
    GRRect b = bounds();
    double cx = b.origin.x + b.size.width / 2, cy = b.origin.y + b.size.height / 2;
    label_->setFrame({cx - text.width / 2, cy - text.height / 2, text.width, text.height});
    // Must stay the same formula as in intrinsicContentSize, or the drawn pill and the size the
    // view asks for would differ. The pill keeps this size in larger bounds and is centred there,
    // not stretched to fill them.
    double width = std::max(text.width + kHorizontalPadding, kPillHeight);
    imageView_->setFrame({cx - width / 2, cy - kPillHeight / 2, width, kPillHeight});
}
