// The city page's hand layout: where the scroll view starts, the pinned
// container under the header and the scroll extent.

#include <algorithm>

#include "platform/kits/weather/WeatherUI.h"
#include "platform/ui/UXFont.h"
#include "weather/citypage/YBWeatherCityView.h"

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
    GRPoint rowTop{0, baseline.y + font->_scaledValueForValue(layoutOptions_->temperatureBaselineToFirstDayBaseline) -
                          today->firstBaselineOffsetFromTop()};
    rowTop = convertPointToView(rowTop, pinned.get());

    const double width = scrollWidth - 2 * inset;
    today->sizeToFitWidth(width - 2 * pad - sx);
    today->setFrame({{inset + pad, rowTop.y}, today->frame().size});

    const double dividerY =
        font->_scaledValueForValue(shortDevice ? 9 : 17) + today->frame().origin.y + today->lastBaselineOffsetFromTop();
    const double belt = HourlyScrollerBeltView::height();
    if (page_.overDivider) page_.overDivider->setFrame({inset, dividerY, width, WeatherHairline()});
    if (page_.hourlyBelt) page_.hourlyBelt->setFrame({inset, dividerY, width, belt});
    if (page_.underDivider) page_.underDivider->setFrame({inset, dividerY + belt, width, WeatherHairline()});
    if (page_.pageView) page_.pageView->bringSubviewToFront(pinned);
}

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
