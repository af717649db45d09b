// The city page's hand layout: the header labels on their baselines, where
// the scroll view starts, the pinned container under the header, the scroll
// content in one column or two, and the scroll extent.

#include <algorithm>
#include <cmath>

#include "platform/intl/KQLocale.h"
#include "platform/intl/KQLocalizedPercent.h"
#include "platform/kits/weather/WeatherDetailFormatting.h"
#include "platform/kits/weather/WeatherUI.h"
#include "platform/ui/UXFont.h"
#include "platform/ui/UXLayoutDirection.h"
#include "platform/ui/UXScreen.h"
#include "weather/citypage/YBWeatherCityView.h"
#include "weather/citypage/YBWeatherLabelCache.h"

namespace {

double pixelRound(double length) { return YBRoundToPixel(length, UXScreen::mainScreen()->scale()); }

void place(const std::shared_ptr<UXView>& view, GRRect frame)
{
    if (view) view->setFrame(frame);
}

// Erases each minus sign and degree sign wherever it stands, so "-12°" becomes "12". The erase
// length comes from the sign's own string because the degree sign takes more than one byte in
// UTF-8; erasing a single char would leave a broken sequence behind.
std::string withoutSignAndDegree(std::string text)
{
    for (const char* part : {"-", "\u00B0"}) {
        for (size_t at; (at = text.find(part)) != std::string::npos;) text.erase(at, std::string_view(part).size());
    }
    return text;
}

}  // namespace

bool YBWeatherCityView::shouldUseExcessiveHeight()
{
    // The lookup runs on the first call and its answer is kept for the life of the process, so a
    // language change while running has no effect on it.
    static const bool excessive = [] {
        const std::string language = KQLocale::currentLocale()->languageCode();
        return YBCityDetailsView::excessiveHeightLanguages().count(language) > 0;
    }();
    return excessive;
}

// The order matters because each step reads frames set by the one before. The header fixes the
// condition label's frame, from which _pageScrollViewOriginY derives the scroll view's top; the
// scroll view's width then sizes the pinned container, and the belt placed there gives the scroll
// content its starting height.
void YBWeatherCityView::layoutSubviews()
{
    WeatherView::layoutSubviews();
    const GRSize size = bounds().size;
    const GRRect sa = safeAreaLayoutFrame_;
    // The page fills the city view (autoresizing masks are data here), so touches reach its parts.
    place(page_.pageView, bounds());
    place(card_.cardMaskView, bounds());
    place(card_.cardView, {sa.origin.x, 0, sa.size.width, size.height - textTopMargin_});
    // Placing the mask and the card above overwrote their vertical positions, so the stored pan is
    // applied again here.
    setPanOffset(panOffset_);
    // _layoutHeader dereferences layoutOptions_ without a check, so a missing set has to stop the
    // pass here. In card mode the page's inner parts simply keep their last frames.
    if (mode_ == YBWeatherCityViewModeCard || !layoutOptions_) return;

    const double sx = sa.origin.x;
    const double width = size.width - sx;
    _layoutHeader(width);

    const double y0 = _pageScrollViewOriginY();
    const double bottom = bottomDivider_ ? bottomDivider_->frame().origin.y : size.height - toolbarHeight_;
    place(page_.scrollView, {sx, y0, width, bottom - y0});
    // The pinned container goes back to y 0 here, and the header three lines on, which undoes any
    // collapse. _layoutPinnedContainer converts the temperature's baseline from one to the other,
    // so a leftover scroll shift in either would move the first day row.
    place(page_.pinnedContainer, {sx, 0, width, size.height - toolbarHeight_});
    // The over divider as the previous pass left it: 0 on the first pass.
    const double m = page_.overDivider ? page_.overDivider->frame().maxY() : 0;
    pageHeaderView_->setFrame({0, 0, width, m / 2});
    place(page_.upperView, {sx, 0, width, m});

    _layoutPinnedContainer();
    _layoutScrollViewContent();
    // The frames above are those of an expanded page. Replaying the current scroll offset restores
    // the collapse, so a layout pass in mid-scroll does not make the header jump.
    if (page_.scrollView) scrollViewDidScroll(*page_.scrollView);
}

// Places the three labels by baseline: the y put into each frame is the baseline, not the top
// edge. With a centred header they stack as name, condition, temperature. With a side header the
// name and the temperature share one baseline and the condition has its own.
void YBWeatherCityView::_layoutHeader(double width)
{
    const auto& o = *layoutOptions_;
    const double fullWidth = bounds().size.width;
    const double sx = safeAreaLayoutFrame_.origin.x;
    const double inset = o.pageScrollViewInset, pad = o.edgePadding;
    const bool centred = o.basicInfoConfiguration == 0;

    // The digits alone are measured, in the graded temperature font.
    const GRSize temperature = pageTemperature_->sizeThatFits({});
    const auto measuring =
        UXFont::fontWithDescriptorSize(YBTemperatureFontDescriptor(o.temperatureFontSize), 0)->fontWithGrade(2);
    const std::string text = pageTemperature_->text().value_or("");
    const std::string digits = isNilTemperatureString(text) ? WeatherNilTemperatureString() : withoutSignAndDegree(text);
    // Leaves 30 points between the digits and the right edge, and a trailing degree sign hangs
    // into that gap. With no safe area inset, a width of 736 and digits 70 wide give 636.
    const double rightX = width - 30 - measuring->widthOfText(digits) - sx;

    const GRSize name = pageCityName_->sizeThatFits({});
    const auto conditionFont = cappedConditionDescriptionFont();
    // For set 4 this is 34 + 40 = 74 before text scaling, while the condition's baseline is 40, so
    // the condition sits above the name in the side header.
    const double sideBaseline = UXFont::preferredFontForTextStyle(UXFontTextStyleLargeTitle)->_scaledValueForValue(o.pageBaselineOffset) +
                                conditionFont->_scaledValueForValue(o.conditionBaselineOffset);
    GRRect nameFrame;
    if (centred) {
        const double w = std::min(name.width, width - 2 * pad);
        nameFrame = {std::floor(float((width - w) / 2)), o.pageCityNameBaselineY, w, name.height};
    } else {
        // Keeps one edge padding free between name and temperature. With rightX 636, inset 0 and
        // padding 32 the name may be 572 wide; it starts at 32 and so ends by 604.
        const double w = std::min(name.width, rightX - (inset + 2 * pad));
        nameFrame = {inset + pad, sideBaseline, w, name.height};
    }
    WeatherSetFrameOnBaseline(*pageCityName_, nameFrame);

    // Both outsets stay 0 unless the language needs extra height. When it does, the condition
    // moves down by the name font's bottom outset plus its own font's top outset, so that tall
    // glyphs in the two lines do not collide.
    double top = 0, bottomOutset = 0;
    if (shouldUseExcessiveHeight()) {
        if (auto font = pageConditionDescription_->font()) top = YBWeatherLabelCache::outsetsForFont(*font).top;
        if (auto font = pageCityName_->font()) bottomOutset = YBWeatherLabelCache::outsetsForFont(*font).bottom;
    }
    const GRSize condition = pageConditionDescription_->sizeThatFits({});
    double conditionBaseline;
    GRRect conditionFrame;
    if (centred) {
        const double w = std::min(condition.width, fullWidth - 2 * pad);
        const auto font = pageConditionDescription_->font() ? pageConditionDescription_->font() : conditionFont;
        // The condition hangs a scaled 25 points below the name. In set 2, without outsets or text
        // scaling, the name is at 82, the condition at 107 and the temperature, 90 further down,
        // at 197.
        conditionBaseline = o.pageCityNameBaselineY + font->_scaledValueForValue(bottomOutset + 25 + top);
        conditionFrame = {pixelRound(width / 2 - w / 2), conditionBaseline, w, condition.height};
    } else {
        conditionBaseline = top + bottomOutset + o.conditionBaseline;
        conditionFrame = {pixelRound(inset + pad), conditionBaseline, condition.width, condition.height};
    }
    WeatherSetFrameOnBaseline(*pageConditionDescription_, conditionFrame);

    if (centred) {
        // Centre the digits rather than digits plus degree sign.
        double shift = 0;
        if (text.find("\u00B0") != std::string::npos) shift = isNegativeTemperature(text) ? -6 : 6;
        // Arabic-Indic digits reverse the direction of the shift. For a width of 375 and a label
        // 100 wide, "72°" starts at 137.5 + 6 = 143.5, and with "arab" digits at 131.5, before
        // pixel rounding.
        const double sign = KQLocaleNumberingSystem() == "arab" ? -1 : 1;
        WeatherSetFrameOnBaseline(*pageTemperature_,
                                  {pixelRound((width - temperature.width) / 2 + sign * shift),
                                   conditionBaseline + o.temperatureBaselineOffset, temperature.width, temperature.height});
    } else {
        WeatherSetFrameOnBaseline(*pageTemperature_, {pixelRound(rightX), sideBaseline, temperature.width, temperature.height});
        // Only the side header needs mirroring, as centred labels have no side. The labels are
        // moved after they have been set on their baselines, so just x changes and the vertical
        // placement holds.
        if (UXIsRightToLeft()) {
            // The degree sign hangs outside the padding.
            auto moveX = [](UXLabel& label, double x) {
                GRRect frame = label.frame();
                frame.origin.x = x;
                label.setFrame(frame);
            };
            moveX(*pageCityName_, width - 30 - pageCityName_->frame().size.width);
            moveX(*pageTemperature_, inset + pad - measuring->widthOfText("\u00B0"));
            moveX(*pageConditionDescription_, width - inset - pad - pageConditionDescription_->frame().size.width);
        }
    }
}

void YBWeatherCityView::_layoutScrollViewContent()
{
    // The code below takes the front and back of dayRows, so an empty list must leave here. The
    // content size then stays as it was.
    if (!page_.scrollView || !layoutOptions_ || page_.dayRows.empty()) return;
    const auto& o = *layoutOptions_;
    const double ws = page_.scrollView->frame().size.width;
    const double inset = o.pageScrollViewInset, pad = o.edgePadding;
    const bool shortDevice = WeatherIsShortDevice();
    const auto title3 = UXFont::preferredFontForTextStyle(UXFontTextStyleTitle3);
    const auto body = UXFont::preferredFontForTextStyle(UXFontTextStyleBody);
    const double pitch = title3->_scaledValueForValue(shortDevice ? 28 : 32);
    // The belt's bottom edge in the scroll view's terms. This is the same length as
    // collapseDistance in the motion code, so the first row reaches the scroll view's top just as
    // the header finishes collapsing. Changing one without the other leaves a gap or an overlap.
    const double top = (page_.hourlyBelt ? page_.hourlyBelt->frame().maxY() : 0) - _pageScrollViewOriginY();
    const bool rtl = UXIsRightToLeft();
    const bool oneColumn = o.columnConfiguration == 0;
    const double hairline = WeatherHairline();
    if (detailsView_) detailsView_->setLastDetailToShow(city() && city()->details().airQualityIdx ? 11 : 9);

    auto placeRows = [&](double x, double w, double h) {
        // Rows are aligned by their bottom edges, the first one pitch below the top. With top 80,
        // pitch 32 and height 24 the first row spans 88 to 112 and the second starts at 120.
        double y = top + pitch - h;
        for (const auto& row : page_.dayRows) {
            row->setFrame({x, y, w, h});
            y += pitch;
        }
    };
    // Lays out the description text below d and returns the y of the divider under it. Without a
    // label the result is d itself, so whatever follows moves up into the space.
    auto placeText = [&](double d) {
        const auto& label = page_.naturalLanguageDescriptionLabel;
        double y2 = d;
        if (label) {
            const GRSize fit = label->sizeThatFits({ws - 2 * inset - 2 * pad, 1e9});
            const double x = rtl ? ws - inset - pad - fit.width : inset + pad;
            // Solves for the frame's top so that the first baseline falls a scaled 30 points under
            // d. With d at 300 and a first baseline 14 into the label, the top is 316 before
            // scaling.
            label->setFrame({x, d + body->_scaledValueForValue(30) - WeatherFirstBaselineOffsetFromTop(*label), fit.width,
                             fit.height});
            y2 = body->_scaledValueForValue(19) + pixelRound(label->frame().origin.y + label->lastLineBaseline());
        }
        place(page_.afterNaturalLanguageDivider, {inset, y2, ws - 2 * inset, hairline});
        return y2;
    };

    if (oneColumn) {
        const double w = ws - 2 * pad - 2 * inset;
        // Every one-column set has an inset of 0, so the margins are just the edge padding: a
        // scroll width of 375 and padding 20 give x 20 and width 335.
        placeRows(2 * inset + pad, w, std::ceil(page_.dayRows.front()->rowHeight()));
        const double d = page_.dayRows.back()->frame().maxY() + 6;
        place(page_.afterDayForecastsDivider, {inset, d, ws - 2 * inset, hairline});
        const double y2 = placeText(d);
        if (detailsView_) {
            // The column width is handed over before intrinsicContentSize is read, so that the
            // height taken below belongs to this width.
            detailsView_->prepareLayoutForSubviewsOfWidth(w);
            detailsView_->setFrame({2 * inset + pad, y2, w, detailsView_->intrinsicContentSize().height});
            detailsView_->setLayoutOptions(layoutOptions_);
        }
    } else {
        const double half = ws / 2, lateral = o.verticalDividerLateralPadding;
        // Both columns get the same width on either side of the middle. In set 6, with a scroll
        // width of 1024, half is 512, inset 30, padding 20 and lateral 50: columns are 412 wide,
        // from 50 to 462 and from 562 to 974. Right to left swaps their contents.
        const double cw = half - inset - pad - lateral;
        placeRows(rtl ? half + lateral : inset + pad, cw, page_.dayRows.front()->rowHeight());
        double d = page_.dayRows.back()->frame().maxY() + 6;
        if (detailsView_) {
            detailsView_->prepareLayoutForSubviewsOfWidth(cw);
            detailsView_->setFrame({rtl ? inset + pad : half + lateral, top, cw, detailsView_->intrinsicContentSize().height});
            detailsView_->setSafeAreaInsetX(safeAreaLayoutFrame_.origin.x);
            detailsView_->setLayoutOptions(layoutOptions_);
            // The taller column decides where the dividers and the text go. Rows ending at 400 and
            // details ending at 460 put the horizontal divider at 460.
            d = std::max(d, detailsView_->frame().maxY());
        }
        place(page_.afterDayForecastsDivider, {inset, d, ws - 2 * inset, hairline});
        place(page_.verticalDivider, {half, top, hairline, d - top});
        placeText(d);
    }

    const bool show = _shouldShowExtendedWeather();
    if (page_.verticalDivider) page_.verticalDivider->setHidden(oneColumn);
    if (page_.afterDayForecastsDivider) page_.afterDayForecastsDivider->setHidden(!show);
    if (page_.afterNaturalLanguageDivider) page_.afterNaturalLanguageDivider->setHidden(!show || !oneColumn);
    // This comes last because the extent is read from the frames set above.
    setContentSizeForExtendedWeatherVisible(show);
}

// Needs the condition label's frame from _layoutHeader. In set 3, a label ending at 200 less the
// header shift of 27 gives 173, which beats the set's minimum of 151; the belt's height is then
// added, leaving room for the belt above the scroll view once collapsed.
double YBWeatherCityView::_pageScrollViewOriginY() const
{
    const double maximumShift = layoutOptions_ ? layoutOptions_->headerMaximumScrollOffset : 0;
    const double origin = layoutOptions_ ? layoutOptions_->pageScrollViewOriginY : 0;
    return std::max(pageConditionDescription_->frame().maxY() - maximumShift, origin) +
           HourlyScrollerBeltView::height();
}

void YBWeatherCityView::_layoutPinnedContainer()
{
    const auto& pinned = page_.pinnedContainer;
    const auto& today = page_.todayRow;
    if (!pinned || !today || !page_.scrollView || !layoutOptions_) return;
    const double scrollWidth = page_.scrollView->bounds().size.width;
    const double sx = safeAreaLayoutFrame_.origin.x;
    const double inset = layoutOptions_->pageScrollViewInset;
    const double pad = layoutOptions_->edgePadding;
    const bool shortDevice = WeatherIsShortDevice();
    const UXFontRef font = UXFont::preferredFontForTextStyle(shortDevice ? UXFontTextStyleBody : UXFontTextStyleTitle3);

    // The temperature's baseline, in this view.
    const UXView* labelParent = pageTemperature_->superview().get();
    GRPoint baseline{0, pageTemperature_->frame().origin.y + pageTemperature_->firstBaseline()};
    if (labelParent) baseline = labelParent->convertPointToView(baseline, this);
    // Finds the row's top from its baseline. In set 2, a temperature baseline at 197 plus 52 less
    // a first baseline 20 into the row gives 229 before scaling, which is then converted to the
    // pinned container's space.
    GRPoint rowTop{0, baseline.y + font->_scaledValueForValue(layoutOptions_->temperatureBaselineToFirstDayBaseline) -
                          today->firstBaselineOffsetFromTop()};
    rowTop = convertPointToView(rowTop, pinned.get());

    const double width = scrollWidth - 2 * inset;
    today->sizeToFitWidth(width - 2 * pad - sx);
    today->setFrame({{inset + pad, rowTop.y}, today->frame().size});

    const double dividerY =
        font->_scaledValueForValue(shortDevice ? 9 : 17) + today->frame().origin.y + today->lastBaselineOffsetFromTop();
    const double belt = HourlyScrollerBeltView::height();
    // The over divider and the belt share one top edge, and the under divider marks the belt's
    // bottom. The scroll code reads both dividers to work out how far the header collapses and
    // where the container stops.
    if (page_.overDivider) page_.overDivider->setFrame({inset, dividerY, width, WeatherHairline()});
    if (page_.hourlyBelt) page_.hourlyBelt->setFrame({inset, dividerY, width, belt});
    if (page_.underDivider) page_.underDivider->setFrame({inset, dividerY + belt, width, WeatherHairline()});
    if (page_.pageView) page_.pageView->bringSubviewToFront(pinned);
}

// When visible, the extent reaches the lower of the details and the text divider, whichever column
// is taller. When not, it stops at the top of the divider after the day forecasts. Call it only
// once those frames are up to date.
void YBWeatherCityView::setContentSizeForExtendedWeatherVisible(bool visible)
{
    if (!page_.scrollView) return;
    const double inset = layoutOptions_ ? layoutOptions_->pageScrollViewInset : 0;
    const double width = bounds().size.width - 2 * inset - safeAreaLayoutFrame_.origin.x;
    double height = 0;
    if (visible) {
        if (detailsView_) height = detailsView_->frame().maxY();
        if (page_.afterNaturalLanguageDivider)
            height = std::max(height, page_.afterNaturalLanguageDivider->frame().maxY());
    } else if (page_.afterDayForecastsDivider) {
        height = page_.afterDayForecastsDivider->frame().origin.y;
    }
    page_.scrollView->setContentSize({width, height});
}
