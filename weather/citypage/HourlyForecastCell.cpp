/*
 * Builds one hourly entry from three labels and an image, and centres them across the width that
 * the content inset leaves free. The setters only fill the subviews and request a layout pass;
 * layoutSubviews then measures the labels and places everything from baselines scaled by the
 * current fonts. Fonts, metrics and height all follow the same short-device check, so a caller
 * that sizes the cell with heightForLayout should pass the record for the same device.
 */
#include "weather/citypage/HourlyForecastCell.h"

#include <cmath>

#include "platform/intl/KQLocalizedPercent.h"
#include "platform/kits/weather/WeatherFormatting.h"
#include "platform/kits/weather/WeatherServices.h"
#include "platform/kits/weather/WeatherUI.h"
#include "platform/ui/UXScreen.h"

KQ_REGISTER_CLASS(HourlyForecastCell)

namespace {

UXFontRef styled(const char* style) { return UXFont::preferredFontForTextStyle(style); }

const YBHourlyForecastCellLayout& cellMetrics()
{
    return WeatherIsShortDevice() ? kYBHourlyForecastCellLayoutShort : kYBHourlyForecastCellLayoutDefault;
}

// Looks for ASCII digits only. A time without one, such as a word for the present hour, is drawn
// in the bold font; the belt measures with the same test, so the two must change together.
bool hasDigit(const std::string& text)
{
    for (char c : text)
        if (c >= '0' && c <= '9') return true;
    return false;
}

double roundToPixel(double value) { return YBRoundToPixel(value, UXScreen::mainScreen()->scale()); }

}  // namespace

UXFontRef HourlyForecastCell::timeFont()
{
    return styled(WeatherIsShortDevice() ? UXFontTextStyleFootnote : UXFontTextStyleBody);
}

UXFontRef HourlyForecastCell::boldTimeFont()
{
    return WeatherIsShortDevice() ? WeatherBoldFont(styled(UXFontTextStyleFootnote)) : styled(UXFontTextStyleHeadline);
}

UXFontRef HourlyForecastCell::precipitationFont()
{
    return styled(WeatherIsShortDevice() ? UXFontTextStyleCaption2 : UXFontTextStyleFootnote);
}

UXFontRef HourlyForecastCell::temperatureFont()
{
    return styled(WeatherIsShortDevice() ? UXFontTextStyleCallout : UXFontTextStyleTitle3);
}

UXFontRef HourlyForecastCell::boldTemperatureFont() { return WeatherBoldFont(temperatureFont()); }

// Adds up the column from top to bottom. Text distances grow with their fonts, while the image and
// its 2 extra points stay fixed. At a scale of one the default record gives 25 + 16 + 42 + 21 + 17
// = 121, the short one 19 + 15 + 39 + 12 + 13 = 98.
double HourlyForecastCell::heightForLayout(const YBHourlyForecastCellLayout& l)
{
    auto precipitation = precipitationFont();
    return timeFont()->_scaledValueForValue(l.timeBaseline) +
           precipitation->_scaledValueForValue(l.precipitationBaselineOffset) + (l.imageSize + 2.0) +
           precipitation->_scaledValueForValue(l.spacingAboveImage + l.spacingBelowImage) +
           temperatureFont()->_scaledValueForValue(l.temperatureBaselineFromBottom);
}

std::shared_ptr<HourlyForecastCell> HourlyForecastCell::initWithFrame(GRRect frame)
{
    auto cell = std::shared_ptr<HourlyForecastCell>(new HourlyForecastCell());
    cell->_initWithFrame(frame);
    cell->setBackgroundColor(UXColor::clearColor());
    cell->timeLabel_ = UXLabel::initWithFrame({});
    cell->timeLabel_->setTextColor(WeatherTextColor(0));
    cell->timeLabel_->setFont(timeFont());
    cell->percentChanceLabel_ = UXLabel::initWithFrame({});
    cell->percentChanceLabel_->setTextColor(WeatherPrecipitationColor());
    cell->percentChanceLabel_->setFont(precipitationFont());
    cell->percentChanceLabel_->setText(" ");
    cell->conditionImageView_ = UXImageView::initWithImage(nullptr);
    // Unscaled: on a short device the 40-point image overhangs its 37-point square instead of shrinking.
    cell->conditionImageView_->setContentMode(UXViewContentMode::Top);
    cell->detailLabel_ = UXLabel::initWithFrame({});
    cell->detailLabel_->setTextColor(WeatherTextColor(0));
    cell->detailLabel_->setFont(temperatureFont());
    for (const std::shared_ptr<UXView>& view : std::initializer_list<std::shared_ptr<UXView>>{
             cell->timeLabel_, cell->percentChanceLabel_, cell->conditionImageView_, cell->detailLabel_})
        cell->addSubview(view);
    return cell;
}

void HourlyForecastCell::setTimeHourlyEventType(const std::string& time, uint64_t eventType)
{
    time_ = time;
    auto font = hasDigit(time) ? timeFont() : boldTimeFont();
    switch (eventType) {
    case 1:
    case 2: timeLabel_->setAttributedText(WeatherFullRegionalTimeString(time, font)); break;
    case 0: timeLabel_->setAttributedText(WeatherCondensedRegionalTimeString(time, font)); break;
    case 3:
        timeLabel_->setFont(font);
        timeLabel_->setText(time);
        break;
    // An unknown type updates time_ but leaves the label's text as it was.
    default: break;
    }
    setNeedsLayout();
}

void HourlyForecastCell::setPrecipitation(double fraction)
{
    // Negated so that NaN, which fails every comparison, is blanked along with negative values.
    if (!(fraction >= 0)) {
        percentChanceLabel_->setText(" ");
    } else {
        // To the nearest tenth, halves away from zero; nudged so 0.05 is a half and not a hair below.
        double tenths = std::round(fraction * 10 + 1e-9) / 10;
        // 0.34 becomes 3 tenths and shows as 0.3; 0.04 rounds to 0 and is still written as a
        // percentage, not blanked.
        percentChanceLabel_->setText(KQLocalizedPercentString(tenths));
    }
    setNeedsLayout();
}

void HourlyForecastCell::setDetailBold(const std::optional<std::string>& detail, bool isBold)
{
    detail_ = detail;
    // The label starts with the regular font and the flag starts false, so changing both together
    // keeps them in step.
    if (isBold != hasBoldDetail_) {
        hasBoldDetail_ = isBold;
        detailLabel_->setFont(isBold ? boldTemperatureFont() : temperatureFont());
    }
    detailLabel_->setText(detail);
    setNeedsLayout();
}

void HourlyForecastCell::setImage(UXImageRef image)
{
    conditionImageView_->setImage(std::move(image));
    setNeedsLayout();
}

// The belt sets a chance of precipitation only for wet conditions, so without this reset a reused
// cell would show the chance of its former hour. The time label keeps its text until the next time
// is set.
void HourlyForecastCell::clearCellContent()
{
    setPrecipitation(kWeatherUnsetPrecipitation);
    setImage(nullptr);
    setDetailBold(std::nullopt, false);
    time_.reset();
}

void HourlyForecastCell::prepareForReuse() { clearCellContent(); }

void HourlyForecastCell::layoutSubviews()
{
    UXCollectionViewCell::layoutSubviews();
    const auto& m = cellMetrics();
    GRRect b = bounds();
    double timeLine = timeFont()->_scaledValueForValue(m.timeBaseline);
    double precipitationLine = precipitationFont()->_scaledValueForValue(m.precipitationBaselineOffset);
    double temperatureLine = temperatureFont()->_scaledValueForValue(m.temperatureBaselineFromBottom);
    double content = b.width() - contentInset_.left - contentInset_.right;
    auto place = [&](UXLabel& label, double baseline) {
        label.sizeToFit();
        GRRect f = label.frame();
        // The label takes its fitted size at the origin first, so that the baseline read below
        // belongs to that size.
        label.setFrame(GRRect(0, 0, f.width(), f.height()));
        double x = contentInset_.left + (content - f.width()) / 2;
        // With a baseline wanted at 25 and the label's own at 16, the label starts at 9.
        double y = baseline - label.firstBaseline();
        label.setFrame(GRRect(roundToPixel(x), roundToPixel(y), f.width(), f.height()));
    };
    place(*timeLabel_, timeLine);
    place(*percentChanceLabel_, timeLine + precipitationLine);
    place(*detailLabel_, b.maxY() - temperatureLine);
    double side = m.imageSize;
    double x = contentInset_.left + (content - side) / 2;
    // Midway between the time's bottom and the detail's top, so both labels must be placed first.
    // With edges at 30 and 90 and a side of 40, the image starts at 40.
    double y = (timeLabel_->frame().maxY() + detailLabel_->frame().minY()) / 2 - side / 2;
    conditionImageView_->setFrame(GRRect(roundToPixel(x), roundToPixel(y), side, side));
}
