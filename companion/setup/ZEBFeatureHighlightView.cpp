/*
 * Turns a data source's feature list into rows of image, title and body, and stacks them from top
 * to bottom. The list and its rows use the same pattern: one _sizeThatFits does the arithmetic and
 * sets frames when doLayout is true, so measured size and layout can't drift apart.
 * showFeaturesForDataSource replaces the rows and then forces a layout pass, in which the list
 * sizes a row, frames it and makes it lay itself out. Texts pass through the virtual
 * localizedStringForString, which is how a subclass chooses its string table.
 */
#include "companion/setup/ZEBFeatureHighlightView.h"

#include <algorithm>
#include <cmath>

#include "platform/fs/KQBundle.h"
#include "platform/settingskit/XKTColors.h"
#include "platform/settingskit/XKTScreenValues.h"
#include "platform/ui/UXColor.h"
#include "platform/ui/UXFont.h"
#include "platform/ui/UXImageFlat.h"
#include "platform/ui/UXScreen.h"

namespace {

constexpr double kTallRowExtra = 6;

std::shared_ptr<UXLabel> rowLabel(UXFontWeight weight, UXColorRef color) {
    auto label = UXLabel::initWithFrame({});
    label->setNumberOfLines(0);
    label->setFont(UXFont::systemFontOfSizeWeight(15, weight));
    label->setTextColor(std::move(color));
    label->setBackgroundColor(UXColor::clearColor());
    label->setTextAlignment(UXTextAlignment::Natural);
    return label;
}

// Single-precision floor, as the layout rounds.
double floorHalf(double value) { return std::floor(static_cast<float>(value / 2)); }

}  // namespace

std::shared_ptr<ZEBFeatureHighlightRowView> ZEBFeatureHighlightRowView::initWithFrame(GRRect frame) {
    auto row = std::shared_ptr<ZEBFeatureHighlightRowView>(new ZEBFeatureHighlightRowView());
    row->setFrame(frame);
    row->imageView_ = UXImageView::initWithImage(nullptr);
    row->title_ = rowLabel(UXFontWeight::Medium, UXColor::whiteColor());
    row->body_ = rowLabel(UXFontWeight::Regular, UXColor::systemGrayColor());
    row->addSubview(row->imageView_);
    row->addSubview(row->title_);
    row->addSubview(row->body_);
    return row;
}

GRSize ZEBFeatureHighlightRowView::sizeThatFits(GRSize size) const { return _sizeThatFits(size, false); }

void ZEBFeatureHighlightRowView::layoutSubviews() { _sizeThatFits(bounds().size, true); }

// With W 300, a 60 by 60 image and a gap of 13, the text starts at 73 and is 227 wide. A title of
// 18, line gap of 3 and body of 36 make a block of 57, so the height returned is the image's 60.
// Laid out in 90 points, the image goes to y 15 and the title to y 16 (16.5 floored).
GRSize ZEBFeatureHighlightRowView::_sizeThatFits(GRSize size, bool doLayout) const {
    const double W = size.width, H = size.height;
    const bool rightToLeft = XTLocaleLanguageDirection() == 2;
    const GRSize image = imageView_->sizeThatFits(size);
    const double gap = XKTScreenValueGetRelevantValue({10, 13, 13, 13, 13});
    // In right-to-left layout the text starts at 0 and the image moves to the right edge; the gap
    // stays between them because textWidth already leaves it out.
    const double textX = rightToLeft ? 0 : gap + image.width;
    const double textWidth = W - gap - image.width;
    const double titleHeight = title_->sizeThatFits({textWidth, H}).height;
    const double bodyHeight = body_->sizeThatFits({textWidth, H}).height;
    const double lineGap = XKTScreenValueGetRelevantValue({1, 3, 3, 3, 3});
    const double block = titleHeight + lineGap + bodyHeight;
    if (doLayout) {
        imageView_->setFrame({{rightToLeft ? W - image.width : 0, floorHalf(H - image.height)}, image});
        const double titleY = floorHalf(H - block);
        title_->setFrame({{textX, titleY}, {textWidth, titleHeight}});
        body_->setFrame({{textX, titleY + titleHeight + lineGap}, {textWidth, bodyHeight}});
    }
    return {W, std::max(block, image.height)};
}

std::shared_ptr<ZEBFeatureHighlightView> ZEBFeatureHighlightView::initWithFrame(GRRect frame) {
    return make<ZEBFeatureHighlightView>(frame);
}

std::optional<std::string> ZEBFeatureHighlightView::localizedStringForString(const std::string&) const {
    return std::nullopt;
}

UXImageRef ZEBFeatureHighlightView::imageNamed(const std::string& name) const {
    // The app's images by name come the one way every view's do, so a picture the app ships as a glyph of its
    // image table shows, and one it lacks shows as missing rather than as a row with nothing beside its text.
    if (name.empty()) return nullptr;
    return UXImage::imageNamedInBundleScale(name, nullptr, UXScreen::mainScreen()->scale());
}

void ZEBFeatureHighlightView::showFeaturesForDataSource(const std::shared_ptr<ZEBFeatureHighlightDataSource>& dataSource) {
    // A null source skips this shortcut and so empties the list. An expired weak reference locks
    // to null, which can't equal a live source, so the rows are rebuilt.
    if (dataSource && dataSource_.lock() == dataSource) {
        layoutIfNeeded();
        return;
    }
    dataSource_ = dataSource;
    for (const auto& row : features_) row->removeFromSuperview();
    features_.clear();
    auto list = dataSource ? dataSource->features() : std::nullopt;
    if (list)
        for (const KQValue& entry : *list) {
            const KQDictionary feature = entry.dictionaryValue();
            auto row = ZEBFeatureHighlightRowView::initWithFrame({});
            features_.push_back(row);
            addSubview(row);
            UXImageRef image = imageNamed(feature.get("i").stringValue());
            // The flag is read while rows are built, so set it before showing a source.
            if (flattenImages_) image = UXImageFlatImageWithColor(image, XKTSetupTintColor());
            row->imageView()->setImage(image);
            row->title()->setText(localizedStringForString(feature.get("t").stringValue()).value_or(""));
            row->body()->setText(localizedStringForString(feature.get("b").stringValue()).value_or(""));
        }
    setNeedsLayout();
    layoutIfNeeded();
}

GRSize ZEBFeatureHighlightView::sizeThatFits(GRSize size) const { return _sizeThatFits(size, false); }

void ZEBFeatureHighlightView::layoutSubviews() { _sizeThatFits(bounds().size, true); }

GRSize ZEBFeatureHighlightView::_sizeThatFits(GRSize size, bool doLayout) const {
    double y = 0;
    for (const auto& row : features_) {
        const GRSize fit = row->sizeThatFits({size.width, rowHeight()});
        const double height = std::max(fit.height, rowHeight());
        if (doLayout) {
            row->setFrame({{0, y}, {fit.width, height}});
            row->layoutIfNeeded();
        }
        // With a row height of 90, a row needing 80 advances y by 90 and one needing 110 advances
        // it by 116. The extra also counts after a tall last row, so it is part of the height
        // returned.
        y += height + (height > rowHeight() ? kTallRowExtra : 0);
    }
    return {size.width, y};
}

std::optional<std::string> ZEBSetupFinishedFeatureView::localizedStringForString(const std::string& key) const {
    auto bundle = KQBundle::mainBundle();
    // The caller turns nullopt into an empty text.
    if (!bundle) return std::nullopt;
    return bundle->localizedStringForKey(key, {}, "SetupFeatures");
}
