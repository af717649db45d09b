/*
 * Keeps title and value labels in two maps keyed by detail number, and creates a label when it is
 * first asked for. Setters change text or options and raise contentChanged_, which lets the next
 * layout work run. prepareLayoutForSubviewsOfWidth then measures the texts, chooses one or two
 * columns and builds the dividers; positionSubviews gives labels and dividers their frames and
 * lowers the flag. Both go through shouldRelayoutSubviewsWithFrame, and both read the insets and
 * row height that defaultLineHeight worked out at creation.
 */
#include "weather/citypage/YBCityDetailsView.h"

#include <cmath>

#include "platform/intl/KQLocale.h"
#include "platform/intl/KQLocalizedSearch.h"
#include "platform/kits/weather/WeatherServices.h"
#include "platform/kits/weather/WeatherUI.h"
#include "platform/ui/UXApplication.h"
#include "platform/ui/UXLayoutDirection.h"
#include "platform/ui/UXScreen.h"
#include "weather/citypage/YBWeatherLabelCache.h"

KQ_REGISTER_CLASS(YBCityDetailsView)

namespace {

// Base metrics at the default text size: the title baseline 19 below the top
// of a row, the value baseline 29 below it, 12 below the value baseline.
constexpr double kTitleBaseline = 19.0;
constexpr double kValueBaseline = 29.0;
constexpr double kBelowValue = 12.0;
constexpr double kColumnGap = 5.0;

std::string currentSizeCategory() { return UXApplication::sharedApplication()->preferredContentSizeCategory(); }

UXFontRef captionFont() { return UXFont::preferredFontForTextStyle(UXFontTextStyleCaption1); }
UXFontRef titleOneFont() { return UXFont::preferredFontForTextStyle(UXFontTextStyleTitle1); }

}  // namespace

std::shared_ptr<YBCityDetailsView> YBCityDetailsView::initWithFrame(GRRect frame)
{
    auto view = std::shared_ptr<YBCityDetailsView>(new YBCityDetailsView());
    view->_initWithFrame(frame);
    view->titleFont_ = captionFont();
    view->valueFont_ = titleOneFont();
    view->lineHeight_ = view->defaultLineHeight();
    // The starting frame and text size count as already handled, so the first placement waits for
    // new text, another frame or another size.
    view->previousFrame_ = frame;
    view->previousSizeCategory_ = currentSizeCategory();
    return view;
}

const std::set<std::string>& YBCityDetailsView::excessiveHeightLanguages()
{
    static const std::set<std::string> languages{"th", "hi"};
    return languages;
}

double YBCityDetailsView::defaultLineHeight()
{
    auto value = titleOneFont();
    auto caption = captionFont();
    bool tall = excessiveHeightLanguages().count(KQLocale::currentLocale()->languageCode()) != 0;
    // The insets are stored as well as added here, because the baselines in positionSubviews must
    // include the same extra space as the row height. Other languages get zero insets, so a row at
    // the default text size is 19 + 29 + 12 = 60 high.
    titleInsets_ = tall ? YBWeatherLabelCache::outsetsForFont(*caption) : UXEdgeInsets{};
    valueInsets_ = tall ? YBWeatherLabelCache::outsetsForFont(*value) : UXEdgeInsets{};
    return titleInsets_.top + caption->_scaledValueForValue(kTitleBaseline) + titleInsets_.bottom + valueInsets_.top +
           value->_scaledValueForValue(kValueBaseline) + valueInsets_.bottom +
           caption->_scaledValueForValue(kBelowValue);
}

const std::shared_ptr<UXLabel>& YBCityDetailsView::titleLabelForDetail(int64_t detail)
{
    // operator[] inserts an empty slot that is filled below, so each detail gets one label. The
    // returned reference stays valid as more details are added, since std::map does not move its
    // entries.
    auto& label = titleLabels_[detail];
    if (!label) {
        label = WeatherLabelMake();
        label->setFont(captionFont());
        label->setAdjustsFontForContentSizeCategory(true);
        label->setTextColor(UXColor::colorWithWhiteAlpha(1, 0.6));
        label->setLineBreakMode(UXLineBreakMode::ByTruncatingMiddle);
        label->setAdjustsFontSizeToFitWidth(true);
        addSubview(label);
    }
    return label;
}

const std::shared_ptr<UXLabel>& YBCityDetailsView::valueLabelForDetail(int64_t detail)
{
    auto& label = valueLabels_[detail];
    if (!label) {
        label = WeatherLabelMake();
        label->setFont(titleOneFont());
        label->setAdjustsFontForContentSizeCategory(true);
        label->setAdjustsFontSizeToFitWidth(true);
        addSubview(label);
    }
    return label;
}

void YBCityDetailsView::setTitleValueForDetail(const std::string& title, const std::string& value, int64_t detail)
{
    // The uppercase form is what gets stored, so the later width measurement sees the text as
    // shown.
    titleLabelForDetail(detail)->setText(KQLocalizedUppercaseString(title));
    valueLabelForDetail(detail)->setText(value);
    // New text can leave the frame and text size as they were; without this flag the relayout
    // check would skip it.
    contentChanged_ = true;
    setNeedsLayout();
}

void YBCityDetailsView::setTitleAttributedValueForDetail(const std::string& title, const UXAttributedStringRef& value,
                                                         int64_t detail)
{
    titleLabelForDetail(detail)->setText(KQLocalizedUppercaseString(title));
    valueLabelForDetail(detail)->setAttributedText(value);
    contentChanged_ = true;
    setNeedsLayout();
}

void YBCityDetailsView::clearDetailsTextForDetail(int64_t detail)
{
    titleLabelForDetail(detail)->setText(std::nullopt);
    valueLabelForDetail(detail)->setText(std::nullopt);
}

void YBCityDetailsView::clearDetailsText()
{
    for (int64_t detail = 0; detail < kDetailCount; ++detail) clearDetailsTextForDetail(detail);
}

void YBCityDetailsView::setLayoutOptions(const std::shared_ptr<YBWeatherCityViewLayoutOptions>& options)
{
    // Options that are equal in value but held in another object also count as the same: the old
    // object stays and no layout is asked for.
    bool same = options == layoutOptions_ || (options && layoutOptions_ && options->isEqual(*layoutOptions_));
    if (same) return;
    layoutOptions_ = options;
    contentChanged_ = true;
    setNeedsLayout();
}

void YBCityDetailsView::setLastDetailToShow(uint64_t last)
{
    if (last == lastDetailToShow_) return;
    lastDetailToShow_ = last;
    contentChanged_ = true;
    // The number of rows, and so the intrinsic height, follows from this index.
    _invalidateContentSize();
    setNeedsLayout();
}

double YBCityDetailsView::titleLineHeight() const
{
    return titleFont_->_scaledValueForValue(kTitleBaseline) + titleInsets_.top + titleInsets_.bottom;
}

double YBCityDetailsView::valueLineHeight() const
{
    return valueFont_->_scaledValueForValue(kValueBaseline) + valueInsets_.top + valueInsets_.bottom;
}

double YBCityDetailsView::textWidth(const std::map<int64_t, std::shared_ptr<UXLabel>>& labels, int64_t detail,
                                    double height) const
{
    auto it = labels.find(detail);
    // A detail without a label measures 0, so it can't force stacking, and find avoids creating
    // one just to measure it.
    if (it == labels.end()) return 0;
    // The plain text in the label's own font, also for a styled value.
    const auto& label = it->second;
    return widthForTextWithFontAndHeight(label->text().value_or(""), *label->font(), height);
}

void YBCityDetailsView::prepareLayoutForSubviewsOfWidth(double width)
{
    if (!shouldRelayoutSubviewsWithFrame(frame())) return;
    previousFrame_ = frame();
    resetDividers();
    stacked_ = false;
    // With a width of 320 the limit is 155: a text of 155 still fits its column, one of 156 stacks
    // every row.
    double limit = width * 0.5 - kColumnGap;
    for (uint64_t k = 0; k <= lastDetailToShow_ / 2 && !stacked_; ++k) {
        int64_t leading = int64_t(2 * k), trailing = leading + 1;
        const double widths[] = {textWidth(titleLabels_, leading, titleLineHeight()),
                                 textWidth(valueLabels_, leading, valueLineHeight()),
                                 textWidth(titleLabels_, trailing, titleLineHeight()),
                                 textWidth(valueLabels_, trailing, valueLineHeight())};
        for (double measured : widths)
            if (measured > limit) {
                stacked_ = true;
                break;
            }
    }
    // The last row has no divider below it: with 11 as the last detail, six paired rows get 5
    // dividers and twelve stacked rows get 11. They have empty frames until positionSubviews runs.
    uint64_t count = stacked_ ? lastDetailToShow_ : lastDetailToShow_ / 2;
    for (uint64_t i = 0; i < count; ++i) {
        auto divider = UXView::initWithFrame({});
        divider->setBackgroundColor(UXColor::colorWithWhiteAlpha(247.0 / 255.0, 0.5));
        addSubview(divider);
        dividers_.push_back(divider);
    }
}

GRSize YBCityDetailsView::intrinsicContentSize() const
{
    // The last detail is an inclusive index: 11 gives 11 / 2 + 1 = 6 rows, or 12 when stacked. The
    // height reflects stacking only after prepareLayoutForSubviewsOfWidth has chosen it.
    double rows = double(lastDetailToShow_ / 2 + 1);
    return {kYBNoIntrinsicMetric, lineHeight_ * rows * (stacked_ ? 2 : 1)};
}

void YBCityDetailsView::layoutSubviews()
{
    UXView::layoutSubviews();
    if (shouldRelayoutSubviewsWithFrame(frame())) positionSubviews();
}

bool YBCityDetailsView::shouldRelayoutSubviewsWithFrame(GRRect rect) const
{
    bool changed = rect != previousFrame_ || currentSizeCategory() != previousSizeCategory_ || contentChanged_;
    // Until at least one title and one value label exist nothing is laid out; contentChanged_
    // stays raised meanwhile, so the work is delayed and not lost.
    return changed && !titleLabels_.empty() && !valueLabels_.empty();
}

void YBCityDetailsView::positionSubviews()
{
    ++positions_;
    previousSizeCategory_ = currentSizeCategory();
    previousFrame_ = frame();
    GRRect b = bounds();
    for (size_t i = 0; i < dividers_.size(); ++i)
        dividers_[i]->setFrame(GRRect(0, lineHeight_ * double(i + 1), b.width() - safeAreaInsetX_, WeatherHairline()));

    double titleBaseline = titleFont_->_scaledValueForValue(kTitleBaseline) + titleInsets_.top;
    // At the default text size without insets, the first row has its title baseline at 19 and its
    // value baseline at 19 + 29 = 48; the next row adds 60 to both.
    double valueBaseline =
        titleBaseline + valueFont_->_scaledValueForValue(kValueBaseline) + titleInsets_.bottom + valueInsets_.top;
    bool rtl = UXIsRightToLeft();
    auto place = [&](int64_t detail, double row, bool trailingColumn) {
        for (auto* labels : {&titleLabels_, &valueLabels_}) {
            auto it = labels->find(detail);
            if (it == labels->end()) continue;
            UXLabel& label = *it->second;
            // The natural width is needed again here, because an earlier pass may have narrowed
            // the frame.
            label.sizeToFit();
            double w = label.frame().width();
            double x;
            // In right-to-left the label ends at the right edge; the clamp to 0 keeps the start of
            // one wider than the block from going negative.
            if (!trailingColumn) x = rtl ? std::max(b.maxX() - w, 0.0) : 0;
            else x = std::ceil(rtl ? b.midX() - kColumnGap - w : b.midX() + kColumnGap);
            double baseline = (labels == &titleLabels_ ? titleBaseline : valueBaseline) + lineHeight_ * row;
            resizeLabelWithMaxWidthAndOrigin(label, b.width(), {x, baseline});
        }
    };
    for (uint64_t k = 0; k <= lastDetailToShow_ / 2; ++k) {
        // For k = 1, details 2 and 3 share row 1 side by side, or take rows 2 and 3 when stacked.
        double row = stacked_ ? double(2 * k) : double(k);
        place(int64_t(2 * k), row, false);
        place(int64_t(2 * k + 1), stacked_ ? row + 1 : row, !stacked_);
    }
    contentChanged_ = false;
}

void YBCityDetailsView::resizeLabelWithMaxWidthAndOrigin(UXLabel& label, double maxWidth, GRPoint origin)
{
    GRRect frame = label.frame();
    // origin.y carries a baseline, not a top edge. Only the width is capped; the height stays as
    // fitted.
    WeatherSetFrameOnBaseline(label, GRRect(origin.x, origin.y, std::min(frame.width(), maxWidth), frame.height()));
}

void YBCityDetailsView::resetDividers()
{
    // Dropping the references alone would leave the old lines in the view, and each new
    // preparation would add more.
    for (const auto& divider : dividers_) divider->removeFromSuperview();
    dividers_.clear();
}

double YBCityDetailsView::widthForTextWithFontAndHeight(const std::string& text, const UXFont& font, double)
{
    // Rounds up so that a fractional width isn't cut short; the height plays no part in the
    // result.
    return std::ceil(font.widthOfText(text));
}

double YBCityDetailsView::widthForAttributedTextAndHeight(const UXAttributedString& text, double)
{
    return std::ceil(text.size().width);
}
