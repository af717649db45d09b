/*
 * Turns weather values into the texts of the details view and puts an animated treatment over the
 * page header. Each detail setter formats its value, falls back to a placeholder or a cleared row
 * where it handles missing data, and passes the result through setPlain or setStyled under a fixed
 * row number. Without a details view these setters change nothing. The treatment borrows the three
 * header labels by moving their layers into an animation layer, so cleanupTextTreatmentView has to
 * give them back before another treatment is made.
 */
#include "weather/citypage/YBWeatherCityView.h"

#include "platform/core/KQFormat.h"
#include "platform/fs/KQBundle.h"
#include "platform/kits/weather/WeatherView.h"
#include "platform/intl/KQLocalizedPercent.h"
#include "platform/kits/weather/WeatherDetailFormatting.h"
#include "platform/kits/weather/WeatherAnimationPackage.h"
#include "platform/kits/weather/WeatherUI.h"
#include "platform/ui/UXAccessibility.h"
#include "platform/ui/UXScreen.h"

KQ_REGISTER_CLASS(YBWeatherCityView)

namespace {

// The size at progress 0, and also the page size assumed while there are no layout options.
constexpr double kSmallestPageTemperature = 60;
// Number spacing (6): proportional (1); letter case (38): small capitals (1); character alternatives (17).
constexpr UXFontFeature kProportionalDigits{6, 1};
constexpr UXFontFeature kSmallCapitals{38, 1};

std::string localized(const std::string& key) { return WeatherLocalizedString(key); }

// Keeps the font's own point size, so the feature changes the shapes of the characters and not the
// size asked for.
UXFontRef withFeature(const UXFontRef& font, UXFontFeature feature)
{
    return UXFont::fontWithDescriptorSize(font->fontDescriptor().fontDescriptorByAddingFeature(feature), font->pointSize());
}

}  // namespace

WeatherTemperatureFormatter& YBWeatherCityView::temperatureFormatter()
{
    // Made once and kept, while the two settings are written again at each call, so a changed user
    // unit shows in the next text. The returned reference points into this view and must not
    // outlive it.
    if (!temperatureFormatter_) temperatureFormatter_.emplace();
    temperatureFormatter_->outputUnit = WeatherUserTemperatureUnit();
    temperatureFormatter_->includeDegreeSymbol = !WeatherIsChinaDeviceRunningSimplifiedChinese();
    return *temperatureFormatter_;
}

UXFontDescriptor YBWeatherCityView::YBTemperatureFontDescriptor(double pointSize)
{
    // The interface font of type 140 at that size.
    return UXFont::systemFontOfSize(pointSize)
        ->fontDescriptor()
        .fontDescriptorByAddingFeature(kProportionalDigits)
        .fontDescriptorByAddingFeature({17, kWeatherPunctuationSelector});
}

UXAttributedStringRef YBWeatherCityView::degreeAttributedStringWithTemperatureObjectProgress(
    const WeatherTemperature& temperature, double progress)
{
    double pageSize = layoutOptions_ ? layoutOptions_->pageFontSize : kSmallestPageTemperature;
    // Runs in a straight line from 60 to the page size: with a page size of 100, progress 0.5
    // gives 40 * 0.5 + 60 = 80. Without layout options the difference is 0 and the size stays 60.
    // Progress is not clamped here.
    double size = (pageSize - kSmallestPageTemperature) * progress + kSmallestPageTemperature;
    std::string text = temperatureFormatter().stringForTemperature(temperature).value_or("");
    // The descriptor already carries the computed size, hence the 0 as separate size.
    return UXAttributedString::initWithString(
        text, UXTextAttributes::withFont(UXFont::fontWithDescriptorSize(YBTemperatureFontDescriptor(size), 0)));
}

bool YBWeatherCityView::isNilTemperatureString(const std::string& text)
{
    return text == "--\u00B0" || text == WeatherNilTemperatureString();
}

bool YBWeatherCityView::isNegativeTemperature(const std::string& text)
{
    // The placeholder has to be ruled out first, because it can begin with a hyphen itself: "--°"
    // is no negative temperature, "-5°" is one.
    return !isNilTemperatureString(text) && text.starts_with("-");
}

// Takes a fraction, so callers holding a percentage divide by 100 first: 40 becomes 0.4 and reads
// as 40 per cent.
std::string YBWeatherCityView::percentString(double fraction) { return KQLocalizedPercentString(float(fraction)); }

UXAttributedStringRef YBWeatherCityView::_formattedPercentStringFont(const std::string& text, const UXFontRef& font)
{
    // The whole text starts in the given font and the sign is restyled afterwards. When the locale
    // yields no sign, the text simply stays in that one font.
    auto styled = UXMutableAttributedString::initWithString(text, UXTextAttributes::withFont(font));
    // The per-cent sign the percent style writes in the user's language; only it takes small capitals.
    if (const std::string sign = KQLocalizedPercentSymbol(); !sign.empty())
        styled->setAttributesForString(UXTextAttributes::withFont(withFeature(font, kSmallCapitals)), sign);
    return styled->immutableCopy();
}

UXTextAttributes YBWeatherCityView::windSpeedStringAttributes()
{
    return UXTextAttributes::withFont(withFeature(UXFont::preferredFontForTextStyle(UXFontTextStyleTitle1), kSmallCapitals));
}

std::string YBWeatherCityView::extendedDetailsStringWithNameContent(const std::string& name, const std::string& content)
{
    // A table without the format would show neither the name nor the content: "name: content" then.
    std::string format = WeatherLocalizedString("DETAIL_FORMAT_STRING", std::string("%@: %@"));
    // The default passed above serves a key that is missing; this line serves an entry that exists
    // but is empty. "Humidity" and "40%" give "Humidity: 40%" with the fallback.
    if (format.empty()) format = "%@: %@";
    return KQFormat(format, name, content);
}

UXFontRef YBWeatherCityView::valueFont() const
{
    return detailsView_ ? detailsView_->valueFont() : UXFont::preferredFontForTextStyle(UXFontTextStyleTitle1);
}

// The title is a localization key, not the text shown, and the detail number selects the row to
// fill. A number used by two setters would make them overwrite each other.
void YBWeatherCityView::setPlain(int64_t detail, const char* title, const std::string& value)
{
    if (detailsView_) detailsView_->setTitleValueForDetail(localized(title), value, detail);
}

void YBWeatherCityView::setStyled(int64_t detail, const char* title, const UXAttributedStringRef& value)
{
    if (detailsView_) detailsView_->setTitleAttributedValueForDetail(localized(title), value, detail);
}

void YBWeatherCityView::setSunriseTime(int64_t hhmm)
{
    // The time is one number, hours times 100 plus minutes. Padding restores the zeros the number
    // lost: 630 becomes "0630" and 5 becomes "0005".
    setStyled(0, "SUNRISE", WeatherRegionalTimeForFourDigitTime(KQFormat("%04d", int(hhmm)), valueFont()));
}

void YBWeatherCityView::setSunsetTime(int64_t hhmm)
{
    setStyled(1, "SUNSET", WeatherRegionalTimeForFourDigitTime(KQFormat("%04d", int(hhmm)), valueFont()));
}

void YBWeatherCityView::setPrecipitationsWithPrecipitationForecastHourlyForecasts(
    int64_t type, const std::vector<WeatherHourlyForecast>& hours)
{
    // One chance, in per cent, serves all kinds of precipitation; the type changes the title
    // alone, and an unlisted type reads as rain.
    double chance = WeatherChanceOfRain(hours);
    const char* title = type == 4 ? "CHANCE_OF_HAIL" : type == 3 ? "CHANCE_OF_SNOW" : "CHANCE_OF_RAIN";
    setStyled(2, title, _formattedPercentStringFont(percentString(chance / 100), valueFont()));
}

void YBWeatherCityView::setHumidity(double percent)
{
    // The unset mark is looked for in the raw value, before the division by 100 alters it.
    if (WeatherIsUnsetValue(percent)) return setPlain(3, "HUMIDITY", WeatherNilTemperatureString());
    setStyled(3, "HUMIDITY", _formattedPercentStringFont(percentString(percent / 100), valueFont()));
}

void YBWeatherCityView::setWindWithSpeedAndDirection(double speed, double direction)
{
    setStyled(4, "WIND",
              WeatherWindFormatter::sharedFormatter().attributedStringForSpeedDirection(
                  float(speed), float(direction), windSpeedStringAttributes(), UXTextAttributes::withFont(valueFont())));
}

void YBWeatherCityView::setFeelsLikeWithTemperature(const std::optional<WeatherTemperature>& temperature)
{
    setPlain(5, "FEELS_LIKE", temperatureFormatter().stringForTemperature(temperature).value_or(""));
}

void YBWeatherCityView::setPrecipitation(double centimetres)
{
    setPlain(6, "PRECIPITATION",
             WeatherIsUnsetValue(centimetres)
                 ? WeatherNilTemperatureString()
                 : WeatherPrecipitationFormatter::sharedFormatter().stringForCentimetres(centimetres));
}

void YBWeatherCityView::setPressureWithDataCelsius(double millibars, bool)
{
    // The test sees the value as given; it is narrowed to float only once it is known to be set.
    setPlain(7, "PRESSURE",
             WeatherIsUnsetValue(millibars) ? WeatherNilTemperatureString()
                                            : WeatherPressureFormatter::sharedFormatter().stringForMillibars(float(millibars)));
}

void YBWeatherCityView::setVisibilityWithDataCelsius(double kilometres, bool)
{
    setPlain(8, "VISIBILITY",
             WeatherIsUnsetValue(kilometres) ? WeatherNilTemperatureString()
                                             : WeatherVisibilityFormatter::sharedFormatter().stringForKilometres(kilometres));
}

void YBWeatherCityView::setUVIndex(int64_t index) { setPlain(9, "UV_INDEX", KQLocalizedDecimalString(double(index))); }

void YBWeatherCityView::setAirQualityIdx(std::optional<double> index)
{
    // A missing index empties the row instead of showing the placeholder that humidity or pressure
    // would.
    if (!index) {
        if (detailsView_) detailsView_->clearDetailsTextForDetail(10);
        return;
    }
    setPlain(10, "AQI", KQLocalizedDecimalString(*index));
}

void YBWeatherCityView::setAirQualityCategory(std::optional<double> category)
{
    if (!category) {
        if (detailsView_) detailsView_->clearDetailsTextForDetail(11);
        return;
    }
    // The country code selects the wording, so it has to be set before this call. The cast drops a
    // fraction, 2.7 giving 2, and expects a category of zero or more.
    setStyled(11, "AQ_DESCRIPTION",
              UXAttributedString::initWithString(
                  WeatherAirQualityShortDescription(uint64_t(*category), countryCode_)));
}

// MARK: - Condition text treatments

std::string YBWeatherCityView::textTreatmentFileNameForCondition(int64_t conditionCode)
{
    // Code 20 on a screen 480 high at scale 2 gives "19_treatment@2x-568h"; a one-digit code is
    // padded, so 2 starts the name with "02".
    int64_t code = conditionCode >= 19 && conditionCode <= 22 ? 19 : conditionCode;
    auto height = static_cast<unsigned>(UXScreen::mainScreen()->referenceBounds().height());
    if (height == 480) height = 568;
    auto scale = static_cast<int>(UXScreen::mainScreen()->scale());
    return KQFormat("%.2d_treatment@%1dx-%3dh", int(code), scale, int(height));
}

std::shared_ptr<UXView> YBWeatherCityView::newTextTreatmentViewForCondition(int64_t conditionCode)
{
    auto bundle = WeatherServicesBundle();
    auto path = bundle ? bundle->pathForResource(textTreatmentFileNameForCondition(conditionCode),
                                                 kWeatherAnimationPackageExtension)
                       : std::nullopt;
    // A condition without a package is an ordinary case and passes silently; a package that fails
    // to load is logged.
    if (!path) return nullptr;
    KQErrorRef error;
    auto package = WeatherAnimationPackage::packageWithContentsOfFile(*path, &error);
    if (!package) {
        KQLogError(YBLogForCategory(0), "Failed to decode animation package. Error %@", error);
        return nullptr;
    }
    double scale = UXScreen::mainScreen()->scale();
    GRRect screen = UXScreen::mainScreen()->referenceBounds();
    const auto& root = package->rootLayer();
    // Scales the package down by the screen scale, so at scale 2 a width of 640 covers 320 points,
    // and centres it on the screen.
    root->setTransform(UXTransform3D::makeScale(1 / scale, 1 / scale, 1));
    root->setPosition({screen.width() * 0.5, screen.height() * 0.5});
    auto treatment = UXView::initWithFrame(bounds());
    treatment->setUserInteractionEnabled(false);
    treatment->setBackgroundColor(UXColor::clearColor());
    treatment->layer()->addSublayer(root);
    treatment->layer()->setGeometryFlipped(true);

    // Looked up before the labels move: without it there is no treatment and the header text stays drawn.
    auto effect = package->publishedObjectWithName("Text_Effect_Layer");
    if (!effect) {
        KQLogDefault(YBLogForCategory(0), "Missing Text Effect layer");
        return nullptr;
    }
    // From here on nothing fails, so the labels can leave the header. They leave their superview
    // before their layers join the holder; the other way round, the removal could pull the layers
    // out again.
    for (const auto& label : {pageCityName_, pageConditionDescription_, pageTemperature_}) label->removeFromSuperview();
    auto holder = UXLayer::layer();
    holder->setBounds(treatment->bounds());
    GRRect effectBounds = effect->bounds();
    // The holder becomes a sublayer of the effect layer, so its position is given in that layer's
    // own coordinates.
    holder->setPosition({effectBounds.midX(), effectBounds.midY()});
    // For a view 320 wide the factor is 2, which cancels the root's 0.5 at scale 2 and keeps the
    // labels at their size. A view without width gets 1, avoiding a division by zero.
    double factor = treatment->bounds().width() > 0 ? 640 / treatment->bounds().width() : 1;
    holder->setTransform(UXTransform3D::makeScale(factor, factor, 1));
    // The treatment's layer is flipped too; this second flip turns the labels upright again.
    holder->setGeometryFlipped(true);
    effect->addSublayer(holder);
    for (const auto& label : {pageCityName_, pageConditionDescription_, pageTemperature_}) holder->addSublayer(label->layer());
    return treatment;
}

void YBWeatherCityView::cleanupTextTreatmentView()
{
    // Relies on textTreatmentView_ being stored: a treatment made by
    // newTextTreatmentViewForCondition and not kept there would leave the labels out of the
    // header.
    if (!textTreatmentView_) return;
    for (const auto& label : {pageCityName_, pageConditionDescription_, pageTemperature_}) {
        // The layers come out of the holder before the treatment is dropped, and the labels, left
        // without a superview, go back under the header.
        label->layer()->removeFromSuperlayer();
        if (label->superview() != pageHeaderView_) pageHeaderView_->addSubview(label);
    }
    textTreatmentView_->removeFromSuperview();
    textTreatmentView_.reset();
}

void YBWeatherCityView::updateTextTreatmentForConditionIndex(int64_t smallIconIndex)
{
    // Runs before any test, so a change to an untreated condition or another mode also returns the
    // labels to the header, and two treatments cannot pile up.
    cleanupTextTreatmentView();
    bool treated = smallIconIndex == 2 || smallIconIndex == 24 || smallIconIndex == 36;
    if (!WeatherIsTallDevice() || UXAccessibility::isReduceMotionEnabled() || !treated || mode_ != 0) return;
    textTreatmentView_ = newTextTreatmentViewForCondition(smallIconIndex);
    // A null result needs no repair: newTextTreatmentViewForCondition gives up before it moves a
    // label, so the header still draws its own text.
    if (textTreatmentView_) addSubview(textTreatmentView_);
}
