// The city view's life: creation, its two view trees per display mode,
// binding a city and filling the page and the card from it, the card clock
// and the text-size and locale changes.

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "platform/core/KQFormat.h"
#include "platform/core/KQNumber.h"
#include "platform/core/KQShared.h"
#include "platform/intl/KQLocale.h"
#include "platform/intl/KQLocalizedSearch.h"
#include "platform/kits/weather/WeatherDetailFormatting.h"
#include "platform/kits/weather/WeatherUI.h"
#include "platform/ui/UXAccessibility.h"
#include "platform/ui/UXApplication.h"
#include "platform/ui/UXLayer.h"
#include "platform/ui/UXScreen.h"
#include "weather/citypage/YBWeatherCityView.h"
#include "weather/shell/YBWeatherCardView.h"

namespace {

// Local-time texts of the cards, by zone offset and minute; shared by every city view.
struct YBTimeStringCache {
    // Bounded by the largest number of cities, so texts for past minutes cannot pile up without
    // limit. Entries are keyed by _timeCacheKey, not by city, so two cities with the same offset
    // share one.
    KQCache<std::string, std::string> texts{size_t(kMaxAllowedCitiesCount)};
};

std::shared_ptr<YBTimeStringCache> timeStrings()
{
    return KQShared<YBTimeStringCache>::get([] { return std::make_shared<YBTimeStringCache>(); });
}

// The frame starts empty, so a divider has no size until layout gives it one.
std::shared_ptr<UXView> hairlineView()
{
    auto view = UXView::initWithFrame({});
    view->setBackgroundColor(UXColor::colorWithWhiteAlpha(1, WeatherTextAlpha(1)));
    return view;
}

// Accepts a null child, because setMode passes trees that may never have been built, such as the
// page tree while the default image is being made.
void add(UXView& parent, const std::shared_ptr<UXView>& child)
{
    if (child) parent.addSubview(child);
}

void fade(const std::shared_ptr<UXView>& view, double alpha)
{
    if (view) view->setAlpha(alpha);
}

WeatherTemperature celsius(double value) { return {value, kWeatherUnitCelsius}; }

}  // namespace

// Creation takes two steps because _initCityView calls shared_from_this, which works only once a
// shared_ptr owns the object. Moving that work into the constructor would throw.
std::shared_ptr<YBWeatherCityView> YBWeatherCityView::initWithFrame(GRRect frame)
{
    auto view = std::shared_ptr<YBWeatherCityView>(new YBWeatherCityView());
    view->_initWithFrame(frame);
    view->_initCityView();
    return view;
}

void YBWeatherCityView::_initCityView()
{
    isTallDevice_ = WeatherIsTallDevice();
    GRRect screen = UXScreen::mainScreen()->referenceBounds();
    deviceHeight_ = screen.height();
    deviceWidth_ = screen.width();

    // The header and its labels exist from creation so the motion and treatment code never meets a
    // missing one; the header joins a tree with the page.
    pageHeaderView_ = UXView::initWithFrame({});
    pageCityName_ = WeatherLabelMake();
    pageConditionDescription_ = WeatherLabelMake();
    pageTemperature_ = WeatherLabelMake();
    for (const auto& label : {pageCityName_, pageConditionDescription_, pageTemperature_}) pageHeaderView_->addSubview(label);

    // The view owns its recognizers and they own these actions, so a strong capture would form a
    // cycle and the view would never be destroyed.
    std::weak_ptr<YBWeatherCityView> weak = std::static_pointer_cast<YBWeatherCityView>(shared_from_this());
    tap_ = UXTapGestureRecognizer::initWithAction([weak](UXGestureRecognizer& recognizer) {
        if (auto self = weak.lock()) self->tappedCity(recognizer);
    });
    longPress_ = UXLongPressGestureRecognizer::initWithAction([weak](UXGestureRecognizer& recognizer) {
        if (auto self = weak.lock()) self->longPressedOnCity(recognizer);
    });
    // The first cast goes down from the base type that shared_from_this yields to this class, the
    // second goes up to the delegate interface.
    auto delegate = std::static_pointer_cast<UXGestureRecognizerDelegate>(
        std::static_pointer_cast<YBWeatherCityView>(shared_from_this()));
    longPress_->setDelegate(delegate);
    longPress_->setMinimumPressDuration(0.1);

    // The forced condition is observed on internal installs alone. A notification whose object is
    // not a number is ignored.
    if (WeatherInternalPreferences::isInternalInstall()) {
        observe(kYBForceCityConditionCode, [](YBWeatherCityView& self, const KQNotification& note) {
            if (auto number = kq::as<KQNumber>(note.strongObject())) self._forceWeatherDescription(number->value());
        });
    }
    tap_->setDelegate(delegate);
    observe(kYBUpdateClockNotifications, [](YBWeatherCityView& self, const KQNotification&) { self.updateTimeUI(); });
    observe(KQCurrentLocaleDidChangeNotification, [](YBWeatherCityView& self, const KQNotification&) { self.resetLocale(); });
    observe(UXContentSizeCategoryDidChangeNotification,
            [](YBWeatherCityView& self, const KQNotification&) { self.handleContentSizeChange(); });
}

// Removes each registration that observe stored, so the notification center keeps no entries for a
// dead view.
YBWeatherCityView::~YBWeatherCityView()
{
    for (const auto& token : observers_) KQNotificationCenter::defaultCenter().removeObserver(token);
}

// The handler receives the view as an argument, so handlers need not capture it, and the center is
// given a weak pointer so that registering does not keep the view alive. The returned token must
// stay in observers_, since the destructor unregisters from that list.
void YBWeatherCityView::observe(const std::string& name,
                                std::function<void(YBWeatherCityView&, const KQNotification&)> handler)
{
    std::weak_ptr<YBWeatherCityView> weak = std::static_pointer_cast<YBWeatherCityView>(shared_from_this());
    observers_.push_back(KQNotificationCenter::defaultCenter().addObserver<YBWeatherCityView>(
        weak, name, nullptr, nullptr, std::move(handler)));
}

// Null until _createCardModeViews has run, so callers have to test the result.
std::shared_ptr<YBWeatherCardView> YBWeatherCityView::cardView() const
{
    return std::dynamic_pointer_cast<YBWeatherCardView>(card_.cardView);
}

// MARK: - Trees

void YBWeatherCityView::_createCardModeViews()
{
    // Makes the call repeatable: setMode asks for the card tree on every switch that needs it, and
    // the first one built is kept.
    if (card_.cardView) return;
    const GRRect sa = safeAreaLayoutFrame_;
    // The stacking flag is read here, so a setShouldStackView call made before the card exists
    // still takes effect.
    auto card = YBWeatherCardView::initWithFrameStackView(
        {sa.origin.x, 0, sa.size.width, sa.size.height - textTopMargin_}, shouldStackCardView_);
    card->layer()->setAllowsGroupOpacity(false);
    auto mask = UXView::initWithFrame(sa);
    // The mask cuts off whatever part of the card reaches beyond the safe area.
    mask->setClipsToBounds(true);
    mask->addSubview(card);
    card_ = {mask, card};
    addSubview(mask);
}

void YBWeatherCityView::_createPageModeViews()
{
    // Besides guarding against a second build, this leaves page_ empty while the default image is
    // made. That is one reason why other methods test the page views before using them.
    if (page_.pageView || UXApplication::shouldMakeUIForDefaultPNG()) return;
    auto pageView = UXView::initWithFrame(bounds());
    pageView->layer()->setAllowsGroupOpacity(false);
    pageView->setAutoresizingMask(static_cast<UXViewAutoresizing>(
        uint64_t(UXViewAutoresizing::FlexibleWidth) | uint64_t(UXViewAutoresizing::FlexibleHeight)));
    // Both recognizers sit on the page view, not on the city view, so they leave the hierarchy
    // with the page when setMode switches to the card.
    pageView->addGestureRecognizer(tap_);
    pageView->addGestureRecognizer(longPress_);
    page_.pageView = pageView;

    // With this debug preference set, the page is a bare view that still takes gestures. The
    // scroll view, day rows, belt and details view then stay null although page_.pageView exists.
    if (!WeatherInternalPreferences::boolForKey("ModernUIDebugSuppressForeground")) {
        page_.upperView = UXView::initWithFrame({});
        page_.upperView->setAutoresizingMask(UXViewAutoresizing::FlexibleBottomMargin);
        const double y0 = _pageScrollViewOriginY();
        const GRSize size = pageView->bounds().size;
        // The scroll view fills the space between its origin and the toolbar. With a page 800
        // high, a toolbar of 44 and an origin of 300, its height is 800 - 44 - 300 = 456.
        page_.scrollView = UXScrollView::initWithFrame({0, y0, size.width, size.height - toolbarHeight_ - y0});
        page_.scrollView->panGestureRecognizer();
        page_.scrollView->setDelegate(std::static_pointer_cast<UXScrollViewDelegate>(
            std::static_pointer_cast<YBWeatherCityView>(shared_from_this())));

        pageHeaderView_->setFrame({});
        pageCityName_->setAdjustsFontSizeToFitWidth(true);
        pageCityName_->setMinimumScaleFactor(0.6);
        pageCityName_->setTextAlignment(UXTextAlignment::Left);
        pageCityName_->setLineBreakMode(UXLineBreakMode::ByTruncatingTail);
        pageHeaderView_->addSubview(pageCityName_);
        pageConditionDescription_->setAdjustsFontSizeToFitWidth(true);
        pageConditionDescription_->setFont(cappedConditionDescriptionFont());
        pageConditionDescription_->setTextAlignment(UXTextAlignment::Center);
        pageHeaderView_->addSubview(pageConditionDescription_);
        page_.upperView->addSubview(pageHeaderView_);
        pageTemperature_->setTextAlignment(UXTextAlignment::Center);
        pageHeaderView_->addSubview(pageTemperature_);

        // Both helpers need page_.scrollView, and the first also adds to page_.pageView, so they
        // must run after those two are set.
        _createPinnedContainerViews();
        _createContentViewsForPageModeScrollView();
        // The pinned container was already added to the page view by its helper, so the upper view
        // and the scroll view come after it in sibling order.
        pageView->addSubview(page_.upperView);
        pageView->addSubview(page_.scrollView);
    }
    addSubview(pageView);
}

void YBWeatherCityView::_createPinnedContainerViews()
{
    // The width follows the scroll view when there is one and otherwise falls back to the city
    // view's own bounds.
    const double width = page_.scrollView ? page_.scrollView->frame().size.width : bounds().size.width;
    page_.pinnedContainer = UXView::initWithFrame({0, 0, width, 0});
    page_.pinnedContainer->setClipsToBounds(true);
    page_.pageView->addSubview(page_.pinnedContainer);
    // The today row gives up the left safe area inset: with a width of 800 and an inset of 44 it
    // is 756 wide. Its height of 0 is a placeholder for layout.
    page_.todayRow = YBDayForecastView::initWithFrameToday({0, 0, width - safeAreaLayoutFrame_.origin.x, 0}, true);
    page_.pinnedContainer->addSubview(page_.todayRow);
    page_.overDivider = hairlineView();
    page_.pinnedContainer->addSubview(page_.overDivider);
    page_.hourlyBelt = HourlyScrollerBeltView::initWithFrame({});
    page_.hourlyBelt->setHourlyScrollerDelegate(
        std::static_pointer_cast<HourlyScrollerBeltDelegate>(std::static_pointer_cast<YBWeatherCityView>(shared_from_this())));
    page_.hourlyBelt->setLayoutOptions(layoutOptions_);
    page_.pinnedContainer->addSubview(page_.hourlyBelt);
    page_.underDivider = hairlineView();
    page_.pinnedContainer->addSubview(page_.underDivider);
}

void YBWeatherCityView::_createContentViewsForPageModeScrollView()
{
    // Dereferenced without a test, so the caller must have created the scroll view first.
    auto& scroll = *page_.scrollView;
    const double width = scroll.frame().size.width;
    page_.dayRows.clear();
    page_.dayRows.reserve(city() ? city()->dayForecasts().size() : 0);
    // Nine rows here plus the pinned today row make ten. fillPage puts forecast 0 in the today row
    // and forecasts 1 to 9 in these.
    for (int i = 0; i < 9; ++i) {
        auto row = YBDayForecastView::initWithFrameToday({0, 0, width, 0}, false);
        page_.dayRows.push_back(row);
        scroll.addSubview(row);
    }
    page_.verticalDivider = hairlineView();
    page_.afterDayForecastsDivider = hairlineView();
    page_.naturalLanguageDescriptionLabel = WeatherLabelMake();
    page_.naturalLanguageDescriptionLabel->setFont(UXFont::preferredFontForTextStyle(UXFontTextStyleBody));
    // Zero means no line limit, so the day's description can wrap to as many lines as it needs.
    page_.naturalLanguageDescriptionLabel->setNumberOfLines(0);
    page_.naturalLanguageDescriptionLabel->setTextAlignment(UXTextAlignment::Natural);
    page_.afterNaturalLanguageDivider = hairlineView();
    detailsView_ = YBCityDetailsView::initWithFrame({});
    // The explicit conversions give the braced list a single element type, without which the loop
    // would not compile.
    for (const std::shared_ptr<UXView>& part :
         {page_.verticalDivider, page_.afterDayForecastsDivider,
          std::shared_ptr<UXView>(page_.naturalLanguageDescriptionLabel), page_.afterNaturalLanguageDivider,
          std::shared_ptr<UXView>(detailsView_)})
        scroll.addSubview(part);
}

// Trees are built on first need and then kept. A settled mode takes the other tree out of the
// hierarchy but holds on to it, so switching back reuses its views. An unknown mode is stored and
// changes no view.
void YBWeatherCityView::setMode(int64_t mode)
{
    mode_ = mode;
    switch (mode) {
    case YBWeatherCityViewModePage:
        _createPageModeViews();
        add(*this, page_.pageView);
        if (card_.cardMaskView) card_.cardMaskView->removeFromSuperview();
        pageCityName_->setHidden(false);
        pageTemperature_->setHidden(false);
        fade(page_.pageView, 1);
        fade(card_.cardView, 0);
        // A vertical drag anywhere on the page, header included, scrolls it.
        if (page_.scrollView) addGestureRecognizer(page_.scrollView->panGestureRecognizer());
        break;
    case YBWeatherCityViewModeCard:
        _createCardModeViews();
        add(*this, card_.cardMaskView);
        if (page_.pageView) page_.pageView->removeFromSuperview();
        fade(page_.pageView, 0);
        fade(card_.cardView, 1);
        // Hands the pan recognizer back to the scroll view, undoing the page case, which moves it
        // to the city view. Otherwise a drag over the card would still scroll the hidden page.
        if (page_.scrollView) page_.scrollView->addGestureRecognizer(page_.scrollView->panGestureRecognizer());
        break;
    // Both trees are needed at once during a transition. The alphas are set to its starting state:
    // page to card begins with the page at 1 and the card at 0, card to page the other way round.
    case YBWeatherCityViewModePageToCard:
    case YBWeatherCityViewModeCardToPage:
        _createPageModeViews();
        _createCardModeViews();
        add(*this, page_.pageView);
        add(*this, card_.cardMaskView);
        fade(page_.pageView, mode == YBWeatherCityViewModePageToCard ? 1 : 0);
        fade(card_.cardView, mode == YBWeatherCityViewModePageToCard ? 0 : 1);
        break;
    default:
        break;
    }
}

// MARK: - Binding

void YBWeatherCityView::setLayoutOptions(std::shared_ptr<YBWeatherCityViewLayoutOptions> options)
{
    // Two non-null options are compared by content. If either is null the pointers are compared,
    // so that counts as the same only when both are null.
    const bool same = options && layoutOptions_ ? layoutOptions_->isEqual(*options) : options == layoutOptions_;
    if (same) return;
    layoutOptions_ = std::move(options);
    setNeedsLayout();
}

// Returns whether the value changed. A card that does not exist yet picks up the flag when it is
// created.
bool YBWeatherCityView::setShouldStackView(bool stacked)
{
    if (stacked == shouldStackCardView_) return false;
    shouldStackCardView_ = stacked;
    if (auto card = cardView()) card->setIsViewStacked(stacked);
    return true;
}

void YBWeatherCityView::showCityIsActiveIndex(std::shared_ptr<City> city, bool active)
{
    setCity(city);
    if (auto card = cardView()) card->setIsLocalWeatherCity(city && city->isLocalWeatherCity());
    // A view that is neither in a window nor active is only bound to its city here, which spares
    // the cost of filling pages nobody sees.
    if (window() || active) updateUI();
}

void YBWeatherCityView::updateUIIncludingExtendedWeather(bool includingExtended)
{
    const auto log = YBLogForCategory(0);
    const auto& city = this->city();
    const std::string name = city ? city->name() : std::string();
    KQLogDefault(log, "Updating weather for city view \"%@\" (local=%@)", name,
                 int64_t(city && city->isLocalWeatherCity()));
    // Without a city the page is treated as daytime with no condition, so the treatment code below
    // still gets defined input.
    const int64_t code = city ? city->conditionCode() : kConditionCodeNone;
    const bool day = city ? city->isDay() : true;
    const int64_t icon = WeatherConditionCodeForDayNight(code, day);
    const int64_t textIndex = WeatherConditionCodeForDayNight(code, day);

    // The old treatment has to go before updateTextTreatmentForConditionIndex sets up the one for
    // the new condition.
    cleanupTextTreatmentView();
    // The largest title style.
    pageCityName_->setFont(UXFont::preferredFontForTextStyle(UXFontTextStyleLargeTitle));
    updateTextTreatmentForConditionIndex(icon);
    setShowingDay(day);

    // Moving from card to page fills both trees, since both are visible. Moving from page to card
    // fills the card alone, and the page keeps the content it already shows.
    if (mode_ == YBWeatherCityViewModePage || mode_ == YBWeatherCityViewModeCardToPage) fillPage(textIndex);
    if (mode_ != YBWeatherCityViewModePage) fillCard();

    setNeedsLayout();
    if (card_.cardView) card_.cardView->setNeedsLayout();
    // Outside a window the extended part is put off. If it has not been filled since the last
    // reuse, scrollViewWillBeginDragging does so when the user starts to scroll.
    if (includingExtended && window()) updateExtendedWeather();
}

void YBWeatherCityView::fillPage(int64_t textIndex)
{
    if (!this->city()) return;
    const auto log = YBLogForCategory(0);
    const auto& city = *this->city();
    KQLogDefault(log, "Weather view is page view for city: %@", city.name());
    std::vector<std::shared_ptr<YBDayForecastView>> rows;
    // The today row must come first so that rows[i] lines up with forecasts[i].
    if (page_.todayRow) rows.push_back(page_.todayRow);
    rows.insert(rows.end(), page_.dayRows.begin(), page_.dayRows.end());

    // An age of 2 counts as out of date. The day rows are hidden, but the header and the belt are
    // still filled below.
    if (city.weatherDataAge() == 2) {
        KQLogDefault(log, "Weather data is out of date for city: %@", city.name());
        for (const auto& row : rows) row->setHidden(true);
    } else {
        KQLogDefault(log, "Weather data is fresh for city: %@", city.name());
        const auto& forecasts = city.dayForecasts();
        if (!forecasts.empty() && !rows.empty()) {
            KQLogDefault(log, "Has dayForecasts for city: %@, dayForecast: %@", city.name(),
                         int64_t(forecasts.size()));
            const int32_t unit = temperatureUnit();
            double widest = 0;
            // Today and at most nine more; rows past the forecasts keep what they showed.
            for (size_t i = 0; i < forecasts.size() && i < rows.size(); ++i) {
                rows[i]->setForecastTemperatureUnit(&forecasts[i], unit);
                widest = std::max(widest, rows[i]->lowTempWidth());
                rows[i]->setHidden(false);
            }
            // Needs its own pass because the widest low temperature is known only after the rows
            // are filled. Widths of 18, 27 and 22 give every row a padding of 27, which keeps the
            // high temperatures in one column.
            for (const auto& row : rows) row->setHighTempPadding(widest);
            for (const auto& row : page_.dayRows) row->setNeedsLayout();
        }
    }

    pageCityName_->setText(city.name());
    const auto& details = city.details();
    // The category is tested before it is dereferenced, so a city without air quality data falls
    // through to the normal condition text.
    const bool warn = details.airQualityCategory &&
                      WeatherAirQualityIsSignificant(uint64_t(*details.airQualityCategory), details.isoCountryCode);
    // A significant air quality level takes the place of the condition line in the header.
    if (warn) {
        pageConditionDescription_->setText(
            WeatherAirQualityLongDescription(uint64_t(*details.airQualityCategory), details.isoCountryCode));
    } else if (city.conditionCode() == kConditionCodeNone || city.locationID().empty()) {
        // Blank text replaces whatever the previously shown city left in the label.
        pageConditionDescription_->setText(std::string());
    } else {
        pageConditionDescription_->setText(WeatherConditionLine(textIndex));
    }
    pageConditionDescription_->setTextColor(WeatherTextColor(0));
    if (auto temperature = currentTemperature())
        pageTemperature_->setAttributedText(degreeAttributedStringWithTemperatureObjectProgress(*temperature, 1.0));
    else
        pageTemperature_->setText(std::string());

    if (page_.hourlyBelt) {
        // The belt gets its layout options before the forecasts, so the update already works with
        // the current ones.
        page_.hourlyBelt->setLayoutOptions(layoutOptions_);
        KQLogDefault(log, "Has hourlyForecasts for city: %@, hourlyForecast: %@", city.name(),
                     int64_t(city.hourlyForecasts().size()));
        page_.hourlyBelt->updateForecasts(city.hourlyForecasts());
    }
}

void YBWeatherCityView::fillCard()
{
    const auto& city = this->city();
    KQLogDefault(YBLogForCategory(0), "Weather view is card view for city: %@", city ? city->name() : std::string());
    // Runs before the card test and does its own checks. Even without a card it can store the time
    // text for other city views.
    updateTimeUI();
    auto card = cardView();
    if (!card || !city) return;
    card->setCityName(city->name());
    // A missing temperature that yields no string shows as blank instead of leaving the last
    // city's value.
    card->setTemperature(temperatureFormatter().stringForTemperature(currentTemperature()).value_or(""));
}

bool YBWeatherCityView::_shouldShowExtendedWeather() const
{
    const auto& city = this->city();
    // Out-of-date data or a missing condition hides the whole extended section, just as a missing
    // city does.
    return city && city->weatherDataAge() != 2 && city->conditionCode() != kConditionCodeNone;
}

void YBWeatherCityView::updateExtendedWeather()
{
    const auto log = YBLogForCategory(0);
    const auto& city = this->city();
    const std::string name = city ? city->name() : std::string();
    KQLogDefault(log, "Updating Extended Weather Data: %@", name);
    if (!_shouldShowExtendedWeather()) {
        KQLogDefault(log, "Don't show extended weather for City: %@", name);
        // Clears old texts so that another city's details do not linger. This branch leaves
        // hasExtendedWeatherData_ as it was, so if it is still false the next drag tries again.
        if (detailsView_) detailsView_->clearDetailsText();
        if (page_.naturalLanguageDescriptionLabel) page_.naturalLanguageDescriptionLabel->setText(std::string());
        setContentSizeForExtendedWeatherVisible(false);
        setNeedsLayout();
        return;
    }
    KQLogDefault(log, "Showing extended weather for City: %@", name);
    const auto& details = city->details();
    countryCode_ = details.isoCountryCode;
    std::string today = extendedDetailsStringWithNameContent(WeatherLocalizedString("TODAY_TITLE"),
                                                             details.naturalLanguageDescription);
    KQLogDefault(log, "Today string for city:%@, String: %@", name, today);
    if (page_.naturalLanguageDescriptionLabel) page_.naturalLanguageDescriptionLabel->setText(today);
    setSunriseTime(int64_t(details.sunriseTime));
    setSunsetTime(int64_t(details.sunsetTime));
    setPrecipitationsWithPrecipitationForecastHourlyForecasts(details.precipitationForecast, city->hourlyForecasts());
    setHumidity(details.humidity);
    setWindWithSpeedAndDirection(details.windSpeed, details.windDirection);
    // An absent value stays empty instead of becoming 0, which would read as a real temperature at
    // freezing point.
    std::optional<WeatherTemperature> feelsLike;
    if (details.feelsLike) feelsLike = celsius(*details.feelsLike);
    setFeelsLikeWithTemperature(feelsLike);
    setPrecipitation(details.precipitationPast24Hours);
    setPressureWithDataCelsius(details.pressure, true);
    setVisibilityWithDataCelsius(details.visibility, true);
    setUVIndex(details.uvIndex);
    setAirQualityIdx(details.airQualityIdx);
    setAirQualityCategory(details.airQualityCategory);
    setContentSizeForExtendedWeatherVisible(true);
    setNeedsLayout();
    // From here on the start of a drag no longer refills the details, until prepareForResuse
    // clears the flag.
    hasExtendedWeatherData_ = true;
}

// Returns true when the day or night state changed, and also whenever there is no city. The
// display is refreshed in either case, so false does not mean that nothing was updated.
bool YBWeatherCityView::updateWeatherDisplayForCity(const std::shared_ptr<City>& city)
{
    bool swapped = true;
    if (!city) {
        setShowingDay(true);
    } else if (city->isDay() != showingDay()) {
        setShowingDay(city->isDay());
    } else {
        swapped = false;
    }
    updateUIIncludingExtendedWeather(true);
    return swapped;
}

void YBWeatherCityView::prepareForResuse()
{
    pageConditionDescription_->setAlpha(1);
    pageTemperature_->setAlpha(1);
    if (page_.hourlyBelt) page_.hourlyBelt->prepareForReuse();
    if (page_.scrollView) page_.scrollView->setContentOffset({0, 0});
    // Makes the first drag after reuse load the extended details for the new city.
    hasExtendedWeatherData_ = false;
}

void YBWeatherCityView::resetVerticalScrollOffset()
{
    // Keeps the horizontal offset, unlike prepareForResuse, which resets both axes.
    if (page_.scrollView) page_.scrollView->setContentOffset({page_.scrollView->contentOffset().x, 0});
}

void YBWeatherCityView::scrollViewWillBeginDragging(UXScrollView&)
{
    if (!hasExtendedWeatherData_) updateExtendedWeather();
}

bool YBWeatherCityView::gestureRecognizerShouldRecognizeSimultaneouslyWithGestureRecognizer(
    const UXGestureRecognizer&, const UXGestureRecognizer& other) const
{
    // Lets this view's tap and long press run alongside any pan, so a touch that turns into a drag
    // can still scroll, and lets the long press run alongside the view's own tap.
    return kq::as<UXPanGestureRecognizer>(&other) != nullptr || &other == tap_.get();
}

// MARK: - Answers to the belt

std::optional<WeatherTemperature> YBWeatherCityView::currentTemperature()
{
    const auto& city = this->city();
    if (!city || !city->temperature()) return std::nullopt;
    // City temperatures are taken as Celsius. Conversion to the user's unit is left to the code
    // that formats them.
    return celsius(*city->temperature());
}

// timeDigit carries the hour in its hundreds, so 1435 / 100 gives hour 14.
int64_t YBWeatherCityView::currentHourIndex() { return city() ? city()->details().timeDigit / 100 : 0; }
int64_t YBWeatherCityView::currentCondition() { return city() ? city()->conditionCode() : kConditionCodeNone; }
std::vector<WeatherHourlyForecast> YBWeatherCityView::hourlyForecasts()
{
    return city() ? city()->hourlyForecasts() : std::vector<WeatherHourlyForecast>{};
}
int32_t YBWeatherCityView::temperatureUnit() { return WeatherUserTemperatureUnit(); }
uint64_t YBWeatherCityView::sunriseTime() { return city() ? city()->details().sunriseTime : 0; }
uint64_t YBWeatherCityView::sunsetTime() { return city() ? city()->details().sunsetTime : 0; }
uint64_t YBWeatherCityView::observationTime() { return city() ? city()->details().observationTime : 0; }

// MARK: - Card clock, text size and locale

std::string YBWeatherCityView::_timeCacheKey(int64_t secondsFromGMT, double secondsSinceReferenceDate)
{
    // The key joins the zone offset and the whole minute. An offset of 7200 at 600000125 seconds
    // gives "7200-10000002". A new minute makes a new key, so an old text is never found again.
    return KQFormat("%d-%d", int(secondsFromGMT), int(int64_t(secondsSinceReferenceDate) / 60));
}

size_t YBWeatherCityView::_timeStringCacheCount() { return timeStrings()->texts.count(); }

void YBWeatherCityView::updateTimeUI()
{
    auto cache = timeStrings();
    const auto& city = this->city();
    if (!city || city->timeZone().empty()) return;
    auto zone = KQTimeZone::timeZoneWithName(city->timeZone());
    if (!zone) return;
    const KQDate now = KQDate::now();
    // The offset is taken for the current moment, so daylight saving time is included and the key
    // changes when the clocks do.
    const int64_t offset = zone->secondsFromGMTForDate(now);
    const std::string key = _timeCacheKey(offset, now.timeIntervalSinceReferenceDate());
    auto text = cache->texts.find(key);
    if (!text) {
        hasDateFormatter_ = true;
        if (!dateFormatterZone_ || !dateFormatterZone_->isEqual(*zone)) dateFormatterZone_ = zone;
        // Reference time starts at midnight GMT, so adding the zone offset lets the minute of the
        // day come from plain division.
        const int64_t local = int64_t(std::floor(now.timeIntervalSinceReferenceDate())) + offset;
        // The second modulo keeps the result in 0 to 1439 for negative input: -5 becomes 1435. A
        // local value of 52496 seconds gives minute 874, passed on as 14 * 100 + 34 = 1434.
        const int64_t minuteOfDay = ((local / 60) % 1440 + 1440) % 1440;
        std::string time = WeatherFullRegionalTimeString(WeatherTimeStringFromHHMM(uint32_t(minuteOfDay / 60 * 100 + minuteOfDay % 60)),
                                                         UXFont::systemFontOfSize(UXFont::kDefaultLabelFontSize))
                               ->string();
        // Uppercasing happens before the text is stored, so cache hits already have their final
        // form.
        if (WeatherRegionUsesCapitalMeridiem()) time = KQLocalizedUppercaseString(time);
        cache->texts.setObjectForKey(time, key);
        text = time;
    }
    auto card = cardView();
    if (!card) return;
    const auto& label = card->timeLabel();
    // The label is set and resized only when the text differs, so repeated clock notifications
    // within a minute cost no layout work.
    if (label->text() != *text) {
        label->setText(*text);
        label->sizeToFit();
    }
}

void YBWeatherCityView::resetLocale()
{
    // The cached texts follow the region's time format but their keys do not name it, so without
    // this a locale change would keep serving texts in the old format.
    timeStrings()->texts.removeAllObjects();
    hasDateFormatter_ = false;
    dateFormatterZone_.reset();
}

UXFontRef YBWeatherCityView::cappedConditionDescriptionFont(const std::string& category)
{
    const auto& all = UXContentSizeCategories();
    auto at = std::find(all.begin(), all.end(), category);
    auto cap = std::find(all.begin(), all.end(), UXContentSizeCategoryAccessibilityMedium);
    // Compares positions in the category list, which therefore has to run from small to large.
    // Sizes above accessibility medium are held there, and a category not in the list is passed
    // through unchanged.
    if (at != all.end() && at > cap)
        return UXFont::preferredFontForTextStyleCompatibleWithContentSizeCategory(UXFontTextStyleBody,
                                                                                 UXContentSizeCategoryAccessibilityMedium);
    return UXFont::preferredFontForTextStyleCompatibleWithContentSizeCategory(UXFontTextStyleBody, category);
}

UXFontRef YBWeatherCityView::cappedConditionDescriptionFont() const
{
    return cappedConditionDescriptionFont(UXApplication::sharedApplication()->preferredContentSizeCategory());
}

void YBWeatherCityView::handleContentSizeChange()
{
    // The font was fixed when the page was built, so a new text size has to be applied by hand,
    // with the same cap.
    pageConditionDescription_->setFont(cappedConditionDescriptionFont());
    setNeedsLayout();
}

void YBWeatherCityView::_forceWeatherDescription(const KQValue& value)
{
    // The sign is dropped, so -12 and 12 force the same condition.
    const int64_t code = std::llabs(int64_t(value.intValue()));
    const int64_t index = WeatherConditionCodeForDayNight(code, city() ? city()->isDay() : true);
    const std::string key = WeatherConditionDescriptionKey(index);
    // A code without a description key blanks the label. The forced text lasts until fillPage next
    // writes the real one.
    pageConditionDescription_->setText(key.empty() ? std::string() : WeatherLocalizedString(key));
    setNeedsLayout();
}
