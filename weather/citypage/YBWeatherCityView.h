#pragma once

// One city shown as a page or as a card. The view builds its page and card
// trees lazily per display mode, binds a city and fills both presentations
// from it, formats the detail values, lays the page out by hand from the
// page metrics, shows animated condition texts over the header for a few
// conditions, and collapses, bounces and cross-fades the header while the
// page scrolls or the list transition runs.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/KQCache.h"
#include "platform/kits/weather/WeatherFormatting.h"
#include "platform/intl/KQTimeZone.h"
#include "platform/kits/weather/WeatherView.h"
#include "platform/notify/KQNotificationCenter.h"
#include "platform/ui/UXAttributedString.h"
#include "platform/ui/UXGestureRecognizer.h"
#include "platform/ui/UXLabel.h"
#include "platform/ui/UXScrollView.h"
#include "platform/ui/UXScrollViewDelegate.h"
#include "platform/ui/UXView.h"
#include "weather/citypage/YBCityDetailsView.h"
#include "weather/citypage/YBDayForecastView.h"
#include "weather/citypage/HourlyScrollerBeltView.h"
#include "weather/citypage/YBWeatherCityViewLayoutOptions.h"

// Posted on taps off the bounce area; the debug tools step the simulated condition on them.
inline constexpr const char* kYBDebugNextFlintaCondition = "NextFlintaCondition";
inline constexpr const char* kYBDebugPreviousFlintaCondition = "PreviousFlintaCondition";
// Posted every second by the city list's clock.
inline constexpr const char* kYBUpdateClockNotifications = "YBUpdateClockNotifications";
// Internal builds: the debug tools force a condition text (object: the code as a number).
inline constexpr const char* kYBForceCityConditionCode = "ForceCityConditionCode";

class YBWeatherCardView;

enum YBWeatherCityViewMode : int64_t {
    YBWeatherCityViewModePage = 0,
    YBWeatherCityViewModeCard = 1,
    YBWeatherCityViewModePageToCard = 2,
    YBWeatherCityViewModeCardToPage = 3,
};

class YBWeatherCityView : public WeatherView,
                          public HourlyScrollerBeltDelegate,
                          public UXGestureRecognizerDelegate,
                          public UXScrollViewDelegate {
    KQ_CLASS(YBWeatherCityView, WeatherView)

public:
    // No subview yet: setMode builds the trees.
    static std::shared_ptr<YBWeatherCityView> initWithFrame(GRRect frame);
    ~YBWeatherCityView() override;

    const std::shared_ptr<YBWeatherCityViewLayoutOptions>& layoutOptions() const { return layoutOptions_; }
    // Stored, with a layout request, only when the set differs from the current one.
    void setLayoutOptions(std::shared_ptr<YBWeatherCityViewLayoutOptions> options);

    // Binding. Outside a window and not active, the city is bound and nothing is updated.
    void showCityIsActiveIndex(std::shared_ptr<City> city, bool active);
    void showCity(std::shared_ptr<City> city) { showCityIsActiveIndex(std::move(city), true); }
    void updateUI() { updateUIIncludingExtendedWeather(true); }
    void updateUIIncludingExtendedWeather(bool includingExtended);
    void updateExtendedWeather();
    // Not for out-of-date data or a city without a condition.
    bool _shouldShowExtendedWeather() const;
    bool hasExtendedWeatherData() const { return hasExtendedWeatherData_; }
    // Whether day and night swapped; the view is refreshed in every case.
    bool updateWeatherDisplayForCity(const std::shared_ptr<City>& city);
    // Called so by the cell when it is reused.
    void prepareForResuse();
    void resetVerticalScrollOffset();

    // The card's local time, shared per zone and minute by every city view.
    void updateTimeUI();
    static std::string _timeCacheKey(int64_t secondsFromGMT, double secondsSinceReferenceDate);
    static size_t _timeStringCacheCount();
    // Empties the shared time texts and drops this view's formatter.
    void resetLocale();
    void handleContentSizeChange();
    // The body font, capped at the accessibility-medium size.
    static UXFontRef cappedConditionDescriptionFont(const std::string& category);
    UXFontRef cappedConditionDescriptionFont() const;
    void _forceWeatherDescription(const KQValue& code);
    bool hasDateFormatter() const { return hasDateFormatter_; }

    // Returns NO, touching nothing, when the value is the current one.
    bool setShouldStackView(bool stacked);
    bool shouldStackCardView() const { return shouldStackCardView_; }
    const std::shared_ptr<UXView>& bottomDivider() const { return bottomDivider_; }
    void setBottomDivider(std::shared_ptr<UXView> divider) { bottomDivider_ = std::move(divider); }
    bool isTallDevice() const { return isTallDevice_; }
    double deviceWidth() const { return deviceWidth_; }
    double deviceHeight() const { return deviceHeight_; }

    // The trees, each built at most once (none of the page while the launch image is drawn).
    void _createCardModeViews();
    void _createPageModeViews();
    void _createPinnedContainerViews();
    void _createContentViewsForPageModeScrollView();
    const std::shared_ptr<UXTapGestureRecognizer>& detailedConditionsRecognizer() const { return tap_; }
    const std::shared_ptr<UXLongPressGestureRecognizer>& longPressGestureRecognizer() const { return longPress_; }
    std::shared_ptr<YBWeatherCardView> cardView() const;

    // Answers to the hourly belt.
    std::optional<WeatherTemperature> currentTemperature() override;
    int64_t currentHourIndex() override;
    int64_t currentCondition() override;
    std::vector<WeatherHourlyForecast> hourlyForecasts() override;
    int32_t temperatureUnit() override;
    bool isDay() override { return showingDay(); }
    uint64_t sunriseTime() override;
    uint64_t sunsetTime() override;
    uint64_t observationTime() override;
    void didBeginScrolling() override {}
    void didEndScrolling() override {}
    // A city's update began: nothing to show yet. It ended: day or night and every text again.
    void cityDidStartWeatherUpdate(const std::shared_ptr<City>& city) { (void)city; }
    void cityDidFinishWeatherUpdate(const std::shared_ptr<City>& city) { updateWeatherDisplayForCity(city); }
    const std::shared_ptr<YBCityDetailsView>& detailsView() const { return detailsView_; }
    void setDetailsView(std::shared_ptr<YBCityDetailsView> view) { detailsView_ = std::move(view); }
    // The city's ISO 3166 country code, for the air-quality texts.
    const std::string& countryCode() const { return countryCode_; }
    void setCountryCode(std::string code) { countryCode_ = std::move(code); }

    // Its output unit is the user's and its degree sign follows the China test, on every call.
    WeatherTemperatureFormatter& temperatureFormatter();
    UXAttributedStringRef degreeAttributedStringWithTemperatureObjectProgress(const WeatherTemperature& temperature,
                                                                             double progress);
    static UXFontDescriptor YBTemperatureFontDescriptor(double pointSize);
    static bool isNilTemperatureString(const std::string& text);
    static bool isNegativeTemperature(const std::string& text);
    // The text of a fraction in the percent style of the current locale.
    static std::string percentString(double fraction);
    static UXAttributedStringRef _formattedPercentStringFont(const std::string& text, const UXFontRef& font);
    static UXTextAttributes windSpeedStringAttributes();
    static std::string extendedDetailsStringWithNameContent(const std::string& name, const std::string& content);

    void setSunriseTime(int64_t hhmm);
    void setSunsetTime(int64_t hhmm);
    void setPrecipitationsWithPrecipitationForecastHourlyForecasts(int64_t type,
                                                                   const std::vector<WeatherHourlyForecast>& hours);
    void setHumidity(double percent);
    void setWindWithSpeedAndDirection(double speed, double direction);
    void setFeelsLikeWithTemperature(const std::optional<WeatherTemperature>& temperature);
    void setPrecipitation(double centimetres);
    void setPressureWithDataCelsius(double millibars, bool unused);
    void setVisibilityWithDataCelsius(double kilometres, bool unused);
    void setUVIndex(int64_t index);
    void setAirQualityIdx(std::optional<double> index);
    void setAirQualityCategory(std::optional<double> category);

    // Display modes: 0 page, 1 card, 2 page to card, 3 card to page; other values are only stored.
    int64_t mode() const { return mode_; }
    void setMode(int64_t mode);
    // The page header and its three labels (made with the view, placed in the page tree).
    const std::shared_ptr<UXView>& pageHeaderView() const { return pageHeaderView_; }
    const std::shared_ptr<UXLabel>& pageCityName() const { return pageCityName_; }
    const std::shared_ptr<UXLabel>& pageConditionDescription() const { return pageConditionDescription_; }
    const std::shared_ptr<UXLabel>& pageTemperature() const { return pageTemperature_; }

    // The package's file name: "%.2d_treatment@%1dx-%3dh" (code, scale, height; 19–22 share 19, 480 uses 568).
    static std::string textTreatmentFileNameForCondition(int64_t conditionCode);
    // A new treatment view for the condition, or nullptr (no package, one that does not decode, or one
    // without the "Text_Effect_Layer" layer).
    std::shared_ptr<UXView> newTextTreatmentViewForCondition(int64_t conditionCode);
    void cleanupTextTreatmentView();
    // What every update does: undo the treatment, then treat the header when the device is tall, motion is
    // not reduced, the small-icon index is 2, 24 or 36 and the view is a page.
    void updateTextTreatmentForConditionIndex(int64_t smallIconIndex);
    const std::shared_ptr<UXView>& textTreatmentView() const { return textTreatmentView_; }

    // The page's parts; tests may hand in their own.
    struct PageTree {
        std::shared_ptr<UXView> pageView, upperView, pinnedContainer, overDivider, underDivider;
        std::shared_ptr<UXScrollView> scrollView;
        std::shared_ptr<YBDayForecastView> todayRow;
        std::vector<std::shared_ptr<YBDayForecastView>> dayRows;
        std::shared_ptr<HourlyScrollerBeltView> hourlyBelt;
        std::shared_ptr<UXView> afterDayForecastsDivider, afterNaturalLanguageDivider, verticalDivider;
        std::shared_ptr<UXLabel> naturalLanguageDescriptionLabel;
    };
    struct CardTree {
        std::shared_ptr<UXView> cardMaskView, cardView;
    };
    void _installPageTree(PageTree tree) { page_ = std::move(tree); }
    void _installCardTree(CardTree tree) { card_ = std::move(tree); }
    const PageTree& pageTree() const { return page_; }
    const CardTree& cardTree() const { return card_; }

    GRRect safeAreaLayoutFrame() const { return safeAreaLayoutFrame_; }
    void setSafeAreaLayoutFrame(GRRect frame) { safeAreaLayoutFrame_ = frame; }
    double toolbarHeight() const { return toolbarHeight_; }
    void setToolbarHeight(double height) { toolbarHeight_ = height; }

    // The layout pass: card frames, then (not in card mode) header, scroll view, pinned container and
    // scroll content, and the current scroll position.
    void layoutSubviews() override;
    // Daily rows, natural-language text and details in one column or two.
    void _layoutScrollViewContent();
    // The current language needs more line height than its fonts give (once per process).
    static bool shouldUseExcessiveHeight();

    // Header motion while the page scrolls.
    void scrollViewDidScroll(UXScrollView& scrollView);
    // A drag that would stop with the header part collapsed ends fully collapsed.
    void scrollViewWillEndDraggingWithVelocityTargetContentOffset(UXScrollView& scrollView, GRPoint velocity,
                                                                  GRPoint& targetContentOffset);
    // Taps and presses in the bottom 75 points are ignored.
    bool gestureRecognizerShouldBegin(const UXGestureRecognizer& recognizer) const override;
    // Alongside any pan and the page's tap.
    bool gestureRecognizerShouldRecognizeSimultaneouslyWithGestureRecognizer(
        const UXGestureRecognizer& recognizer, const UXGestureRecognizer& other) const override;
    // A reused page fills its extended weather on its first drag.
    void scrollViewWillBeginDragging(UXScrollView& scrollView);
    // The page scroll view's delegate calls, handed to the three above.
    void scrollViewWillBeginDragging(UXView& scrollView) override;
    void scrollViewDidScroll(UXView& scrollView) override;
    void scrollViewWillEndDraggingWithVelocityTargetContentOffset(UXView& scrollView, GRPoint velocity,
                                                                  GRPoint& targetContentOffset) override;
    bool gestureShouldBeginAtLocation(GRPoint location) const;
    void tappedCity(const UXGestureRecognizer& recognizer);
    // Upper half of a page at rest that can scroll: bounce; anywhere else: step the debug condition by side.
    void tappedCityAtLocation(GRPoint location);
    void bounceScrollView();
    // A press at rest pulls the page down until the finger lifts.
    void longPressedOnCity(const UXGestureRecognizer& recognizer);
    void longPressedOnCityWithState(UXGestureRecognizerState state);
    bool isBouncing() const { return isBouncing_; }

    // The page / card cross-fade and slide of the list transition.
    double transitionProgress() const { return transitionProgress_; }
    void setTransitionProgress(double progress);
    void setStaggerOffset(double offset);
    double panOffset() const { return panOffset_; }
    void setPanOffset(double offset);
    double textTopMargin() const { return textTopMargin_; }
    void setTextTopMargin(double margin);

    // Page layout pieces. The scroll view starts just under where the belt sits once the header collapsed.
    double _pageScrollViewOriginY() const;
    // Today's row, the over and under dividers and the belt, docked under the temperature.
    void _layoutPinnedContainer();
    // Without extended weather the page ends with the daily rows.
    void setContentSizeForExtendedWeatherVisible(bool visible);

    // A size change in three steps: before it, inside its animation, after it. The header's name and
    // temperature are stand-in snapshots meanwhile, scaled and moved to where the new layout puts the labels.
    void willTransitionToSizeLayoutOptions(GRSize size, std::shared_ptr<YBWeatherCityViewLayoutOptions> options);
    void animateTransitionToSizeLayoutOptions(GRSize size, std::shared_ptr<YBWeatherCityViewLayoutOptions> options);
    void didTransitionToSize(GRSize size);
    const std::shared_ptr<UXView>& pageCityNameSnapshotView() const { return pageCityNameSnapshotView_; }
    const std::shared_ptr<UXView>& pageTemperatureSnapshotView() const { return pageTemperatureSnapshotView_; }

protected:
    YBWeatherCityView() = default;

private:
    void _initCityView();
    void observe(const std::string& name, std::function<void(YBWeatherCityView&, const KQNotification&)> handler);
    void fillPage(int64_t textIndex);
    void fillCard();
    // The header labels' frames (the first steps of the layout pass).
    void _layoutHeader(double width);
    void setPlain(int64_t detail, const char* title, const std::string& value);
    // The pulled page goes back to the top; the bounce is over when it arrives.
    void returnScrollViewAfter(double delay);
    void setStyled(int64_t detail, const char* title, const UXAttributedStringRef& value);
    UXFontRef valueFont() const;

    std::shared_ptr<YBWeatherCityViewLayoutOptions> layoutOptions_;
    std::shared_ptr<YBCityDetailsView> detailsView_;
    std::optional<WeatherTemperatureFormatter> temperatureFormatter_;
    std::string countryCode_;
    int64_t mode_ = 0;
    std::shared_ptr<UXView> pageHeaderView_;
    std::shared_ptr<UXLabel> pageCityName_, pageConditionDescription_, pageTemperature_;
    std::shared_ptr<UXView> textTreatmentView_;
    PageTree page_;
    CardTree card_;
    GRRect safeAreaLayoutFrame_;
    double toolbarHeight_ = 0;
    double transitionProgress_ = 0;
    double panOffset_ = 0;
    double textTopMargin_ = 0;
    bool isBouncing_ = false;
    bool hasExtendedWeatherData_ = false;
    bool shouldStackCardView_ = false;
    bool isTallDevice_ = false;
    double deviceWidth_ = 0, deviceHeight_ = 0;
    std::shared_ptr<UXView> bottomDivider_;
    std::shared_ptr<UXTapGestureRecognizer> tap_;
    std::shared_ptr<UXLongPressGestureRecognizer> longPress_;
    std::vector<KQObserverToken> observers_;
    // The card's local-time formatter: its zone, made on first use and dropped on a locale change.
    std::shared_ptr<KQTimeZone> dateFormatterZone_;
    bool hasDateFormatter_ = false;
    std::shared_ptr<UXView> pageCityNameSnapshotView_, pageTemperatureSnapshotView_;
};
