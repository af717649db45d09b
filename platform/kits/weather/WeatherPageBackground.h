#pragma once

// What the paged city view stands on in the weather services: the shared
// condition background behind all pages (one dynamic background that shows
// the active city, follows the scroll, is lent to a cell during a page / list
// transition and taken back), the shared asset loader that loads the
// condition assets of a delegate's cities active city first, the provider's
// page of a city and the keys of the viewed-city user activity. Calls are
// kept as journals, for tests and sessions. Main thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/KQURL.h"
#include "platform/kits/weather/WeatherConditionBackground.h"
#include "platform/kits/weather/WeatherServices.h"

// The viewed-city activity: its type, user-info keys and values.
inline constexpr const char* kWeatherUserActivityType = "com.orvane.weather.useractivity";
inline constexpr const char* kWeatherUserActivityCityNameKey = "CityName";
inline constexpr const char* kWeatherUserActivityDestinationViewKey = "DestinationView";
inline constexpr const char* kWeatherUserActivityCityLatitudeKey = "CityLatitude";
inline constexpr const char* kWeatherUserActivityCityLongitudeKey = "CityLongitude";
inline constexpr const char* kWeatherUserActivityCityDetailValue = "CityDetail";
inline constexpr const char* kWeatherUserActivityCityListValue = "CityList";
// Stands for the local city in activities (name and persistent identifier).
inline constexpr const char* kWeatherLocalCityMarker = "LocalCity";

class WeatherPageBackgroundView : public UXView {
    KQ_CLASS(WeatherPageBackgroundView, UXView)

public:
    static std::shared_ptr<WeatherPageBackgroundView> initWithFrame(GRRect frame);

    // The dynamic background: the one condition background that shows the active city; none while lent.
    const std::shared_ptr<WeatherConditionBackgroundView>& background() const { return background_; }
    // The condition layers, in order: the previous city's, the shown one's (the dynamic background's
    // condition view; left out while lent) and the next city's.
    std::vector<std::shared_ptr<WeatherConditionView>> conditions() const;

    void setCitiesActiveCityIndex(const CityList& cities, uint64_t index);
    void setCitiesActiveCityIndexAnimationDuration(const CityList& cities, uint64_t index, double duration);
    void updateConditionsAboutCityIndex(uint64_t index);
    void updateConditionIfNeededWithCitiesActiveCityIndex(const CityList& cities, uint64_t index);
    void setScrollOffset(double offset);
    double scrollOffset() const { return scrollOffset_; }
    void setScrollEnded();
    // Lends the dynamic background to a cell (none when it is lent already).
    std::shared_ptr<WeatherConditionBackgroundView> relinquishConditionViewForCityAtIndex(uint64_t index);
    // Takes it back (nothing for none) and shows the active city.
    void useConditionViewActiveCityIndex(std::shared_ptr<WeatherConditionBackgroundView> view, uint64_t index);
    void animateTransitionToSize(GRSize size);
    void didTransitionToSize(GRSize size);
    bool hasViewAppeared() const { return appeared_; }
    void setHasViewAppeared(bool appeared);

    // "cities 3 active 1", "offset 0.25", "ended", "lend 1", ... in order.
    const std::vector<std::string>& journal() const { return journal_; }
    void _clearJournal() { journal_.clear(); }

protected:
    WeatherPageBackgroundView() = default;

private:
    void show(const CityList& cities, uint64_t index, bool animated);
    std::shared_ptr<WeatherConditionBackgroundView> background_;
    std::shared_ptr<WeatherConditionView> previous_, next_;
    double scrollOffset_ = 0;
    bool appeared_ = false;
    std::vector<std::string> journal_;
};

class WeatherAssetLoaderDelegate {
public:
    virtual ~WeatherAssetLoaderDelegate() = default;
    virtual const CityList& cities() const = 0;
    virtual uint64_t activeCityIndex() const = 0;
};

// Loads the condition assets of the delegate's cities, the active one first.
class WeatherAssetLoader {
public:
    static WeatherAssetLoader& sharedLoader();
    std::shared_ptr<WeatherAssetLoaderDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<WeatherAssetLoaderDelegate>& delegate) { delegate_ = delegate; }
    // Records the order it would load in: "load 1,0,2" (active first), or "load" without a delegate.
    void beginLoading();
    void cancelLoading();
    // The animation file of a condition by day or night ("condition-<code>-day.wxpkg").
    std::string filenameForConditionIsDay(int64_t code, bool day) const;
    // Loads the file's root layer off the main thread; the completion runs on a global queue
    // with the file name and whether a layer was read.
    void loadRootLayerForFileCompletion(const std::string& file, std::function<void(const std::string&, bool)> completion);
    bool isLoading() const { return loading_; }
    const std::vector<std::string>& _journal() const { return journal_; }
    void _reset();

private:
    std::weak_ptr<WeatherAssetLoaderDelegate> delegate_;
    bool loading_ = false;
    std::vector<std::string> journal_;
};

// The provider's page of a city (its location identifier, letters and digits only).
KQURL WeatherProviderURLForCity(const City& city);
